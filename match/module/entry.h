// The one door between the program and the matching module: plain structs
// and one C function, so that no C++ type (whose layout the program, built
// with its own copy of the C++ library, and the module may see differently)
// and no exception ever crosses it. Both sides include this header; the
// version says which layout a module was built with, and a module of
// another version is refused before it is called.
#pragma once
#include <stdint.h>

#define ZENTIX_MATCH_VERSION 1

// Matrix arrays as core::Matrices holds them: [column][row], both from 1.
#define ZENTIX_MATCH_LINES 33

// What is asked of the module.
enum ZentixMatchTask {
    ZENTIX_MATCH_SECOND = 1,     // the second matrix found from the first
    ZENTIX_MATCH_FACE_GRID = 2,  // the first matrix laid through the first picture's face
};

// How a call ended.
enum ZentixMatchOutcome {
    ZENTIX_MATCH_DONE = 0,
    ZENTIX_MATCH_FAILED = 1,     // `error` says why; nothing was written
    ZENTIX_MATCH_CANCELLED = 2,  // the progress callback said stop; nothing was written
    ZENTIX_MATCH_NO_MEMORY = 3,
    ZENTIX_MATCH_REFUSED = 4,  // the call itself is not one this module takes (`error` says why)
};

// Blue, green, red, three bytes a pixel, top row first, no padding.
struct ZentixMatchPicture {
    int32_t width, height;
    const uint8_t* bgr;
};

struct ZentixMatchCall {
    int32_t version;  // ZENTIX_MATCH_VERSION of the caller: read before anything else
    int32_t size;     // sizeof(struct ZentixMatchCall) of the caller
    int32_t task;     // a ZentixMatchTask
    struct ZentixMatchPicture first, second;
    int32_t faces;  // nonzero: follow the faces' landmarks near the faces
    // Columns and rows in use (2 to 32); for the face grid, at most these
    // on the way in and those laid on the way out.
    int32_t columns, rows;
    // Matrix 1 (x in 0..319) and matrix 2 (x in 320..639), y in 0..199.
    int16_t x1[ZENTIX_MATCH_LINES][ZENTIX_MATCH_LINES], y1[ZENTIX_MATCH_LINES][ZENTIX_MATCH_LINES];
    int16_t x2[ZENTIX_MATCH_LINES][ZENTIX_MATCH_LINES], y2[ZENTIX_MATCH_LINES][ZENTIX_MATCH_LINES];
    // Called between stages with 0..100; returning 0 stops the work.
    // May be null.
    int (*progress)(void* user, int percent);
    void* user;
    char error[256];  // why, when the outcome is not DONE
};

#define ZENTIX_MATCH_ENTRY "zentix_match_run"
#define ZENTIX_MATCH_VERSION_ENTRY "zentix_match_version"

#ifdef __cplusplus
extern "C" {
#endif
// The version this module was built with: the caller checks it first.
int zentix_match_version(void);
// Does the task; returns a ZentixMatchOutcome. The matrices are written
// only when the outcome is DONE.
int zentix_match_run(struct ZentixMatchCall* call);
#ifdef __cplusplus
}
#endif
