// The frame loop behind the "Go" button and batch rendering: the tables of
// both pictures, then every frame from the start to the end frame, Esc
// between frames, the making of an animation and the clean-up. One loop
// serves both front ends; what the user sees goes through the view.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/matrix.h"
#include "core/picture.h"
#include "encode/agifmake.h"
#include "encode/flimake.h"
#include "encode/tempframes.h"
#include "morph/runview.h"

namespace morph {

struct RunSettings {
    core::FrameSettings frames;
    core::MorphMode mode = core::MorphMode::Morph;
    core::OutputFormat format = core::OutputFormat::Tga;
    // Hundredths of a second each frame of an animated GIF is shown.
    uint16_t gif_delay = encode::kDefaultGifDelay;
    // Frames rendered at once. More than one only for a view that draws no
    // dots and reads no keys: the frames are then rendered out of order and
    // told to the view in order once done.
    int workers = 1;
    // Memory the temporary frames of an animation may take; frames beyond
    // it go to the run's own directory and are read back from there.
    size_t frame_budget = encode::kTempFrameBudget;
    // An FLI run that hands its pictures here instead of writing MORPH.FLI:
    // every frame is held in memory and no file or directory is made.
    encode::FlicPictures* keep = nullptr;
};

struct RunResult {
    int frames = 0;          // frames rendered
    bool aborted = false;    // Esc was read between frames
    bool no_memory = false;  // the 0x3000-paragraph block could not be reserved; nothing rendered
    bool no_scratch =
        false;  // the run's own directory could not be made (told as a failure); nothing rendered
    bool bad_settings = false;  // frame settings outside 1 <= start <= end <= total <= 255
    int table_failures = 0;     // warp tables that could not be written (those pictures stay unwarped)
    int frame_failures = 0;     // frame files (or the animation) that could not be written
    int failures = 0;           // both together
};

// Renders the frames of `matrices` (matrix 0 is the loop's own) from the two
// pictures, writes them in the current directory and tells `view`. The
// current directory is never changed.
RunResult RunMorph(const core::Matrices& matrices, const RunSettings& settings, const core::Picture& first,
                   const core::Picture& second, RunView& view);

}  // namespace morph
