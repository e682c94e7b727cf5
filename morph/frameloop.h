// The frame loop behind the "Go" button and batch rendering: the tables of
// both pictures, then every frame from Start_Frame to End_Frame, Esc between
// frames, the FLI conversion and the clean-up. One loop serves both front
// ends; what the user sees goes through View.
#pragma once
#include <string>

#include "morph/runview.h"

struct RunResult {
    int frames = 0;             // frames rendered
    bool aborted = false;       // Esc was read between frames
    bool no_memory = false;     // the 0x3000-paragraph block could not be reserved; nothing rendered
    bool bad_settings = false;  // frame settings outside 1 <= start <= end <= total <= 255
    int table_failures = 0;     // warp tables that could not be written (those pictures stay unwarped)
    int frame_failures = 0;     // frame files (or the animation) that could not be written
    int failures = 0;           // both together
};

// Frame weight of frame a: a * 256 / (total + 1), in 256ths.
int FrameWeight(int a, int total);
// "MORPH" + three-digit frame number + "." + TGA, GIF or (for FLI output) TFM.
std::string FrameName(int a, int out_format);

// Steps 2 to 11 of a run, from the program-wide values, shown through View.
// The caller hides and shows the pointer and redraws the matrices.
RunResult RunMorph();

void GoMorph();

// The texts shown at the end of a run in which some file could not be written.
inline constexpr const char* kMissingFramesText = "Some frames could not be written.";
inline constexpr const char* kMissingTablesText = "Some frames were not warped.";
