// The GIF loader: the first image of a 320 x 200 GIF, colours first and
// then the pixels line by line straight onto the target, so that the
// picture builds up on the display as it is decoded. Reports go to the
// interface's message box and its memory from the heap, both of the
// installed hooks (player_hooks.h); no allocation of its own says anything.
#pragma once
#include <cstdint>
#include <string>

#include "player/core/screen.h"

namespace player {

// A buffered byte reader over a DOS handle, one global instance for the
// loader: the decoder takes its bytes one at a time, and a DOS call each
// would be far too slow.
constexpr int kReaderBuffer = 2048;
struct ByteReader {
    uint16_t handle = 0;
    uint16_t left = 0;  // unread bytes in the buffer
    uint8_t* buffer = nullptr;
    uint8_t* next = nullptr;
};
extern ByteReader gif_reader;

int reader_open(const char* name, ByteReader& reader);  // 1 or 0, nothing kept on failure
int reader_getc(ByteReader& reader);                    // 0..255, or -1 at the end or on an error
int reader_read(ByteReader& reader, void* to, int n);   // how many bytes it got
void reader_close(ByteReader& reader);

// 1 when the first image was decoded onto `target`, 0 otherwise (failures
// already reported, except a file that cannot be opened or no memory for
// the reader; every failure is recorded in gif_problem). A load stopped
// by gif_poll is no failure: 0, nothing reported or recorded.
int gif_load(const char* name, Screen& target);

// While a picture is decoded the window's events are taken in every so
// many data sub-blocks, and a close of the window ends the program there;
// then this is asked, when set, whether to go on: 0 stops the load. A show
// puts its own look at the keys here for as long as it loads.
using LoadPoll = int (*)();
extern LoadPoll gif_poll;

// What went wrong in the last load that failed, for the command line's
// last word; the loader's boxes say the same to the user.
enum class GifFault : uint8_t {
    None,
    CantOpen,   // the file cannot be opened: `error` says why
    Truncated,  // the file ends before the picture does
    WrongSize,  // the image is not 320 x 200
    NoMemory,   // no memory for the decoder's tables
};
struct GifProblem {
    GifFault fault = GifFault::None;
    std::string name;
    int error = 0;                   // CantOpen: a file_open_error (files.h)
    uint16_t width = 0, height = 0;  // WrongSize: the image's size
};
// Whoever wants to know how one show went clears it first.
extern GifProblem gif_problem;
// The record on one line, as "NAME: File truncated!" or
// "Cannot open NAME: No such file or directory".
std::string gif_problem_line(const GifProblem& problem);
// 1 when the picture can be opened; else 0 with the reason in gif_problem.
// Nothing is shown: the loader passes over a picture it cannot open
// without a word, and a caller that must say so does it itself.
int gif_can_open(const char* name);
// 1 when the file opens and reaches a 320 x 200 image: something of it
// would be shown. Nothing is shown, nothing recorded.
int gif_can_show(const char* name);

// Where gif_put_line puts the next line. gif_load sets it for each load:
// the target, and the image's height and interlacing from its descriptor.
struct LinePlacement {
    uint16_t lines_done = 0;  // lines delivered so far
    uint8_t pass = 0;         // interlace pass, 0 to 3 (4 once the last pass is full)
    uint16_t pass_line = 0;   // next row of the current pass
    uint16_t image_height = 0;
    uint8_t interlaced = 0;
    Screen* target = nullptr;
};
extern LinePlacement gif_lines;

// The GIF LZW method over the image data that follows the image
// descriptor in gif_reader, each completed line handed to gif_put_line.
// 0 on success, or one of the LzwEnd values below. A data sub-block of
// size 0 ends the data as the end code does: encoders that leave the end
// code out still mark the end of the data with it. Once gif_lines holds
// every line of the image the rest of the data is only read through to its
// end, never expanded.
// Plain values, not a scoped enum: lzw_next_code returns codes and these
// alike, and no code is negative.
enum LzwEnd : int {
    kLzwFileEnded = -1,     // the file ended or a read failed
    kLzwNoTables = -10,     // the decoder's tables cannot be had
    kLzwBadCodeSize = -20,  // the initial code size is not 2 to 9
    kLzwStopped = -30,      // gif_poll said to stop
};
int lzw_decode(int width);
// The next code of the current width from the data sub-blocks, the end
// code at a sub-block of size 0, -1 when the file ended, or kLzwStopped.
int lzw_next_code();
// Places a line on gif_lines.target, in interlaced order when the image is
// interlaced; rows outside the target are dropped, a line longer than a
// row is centred and cut. Always 0.
int gif_put_line(const uint8_t* line, int length);

// Fills the colours after the first `n` with blends of each pair of them
// (nothing for more than 16 colours), so that a picture of few colours
// leaves the rest of the palette to smooth shades of its own.
void blend_palette(uint8_t* cmap, int n);

// The reader closed and the loader's record, placement and decoder back to
// their state before start-up.
void reset_gif_loader_state();

}  // namespace player
