// The temporary frames of an animation run (MORPH001.TFM and so on): what
// the frame loop hands the FLI and animated GIF writers. Both writers see a
// frame only through the histogram cell of each pixel (the remap table
// gives the palette index of a cell), so a frame is kept as its 64000 cells
// of 12 bits, 96,000 bytes, until the palette is known. Frames are held in
// memory up to a budget; beyond it they go to the run's own directory as
// the .TFM pictures they stand for, and are read from there.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "base/result.h"
#include "core/picture.h"

namespace encode {

// Bytes of one frame held in memory: two cells in three bytes.
constexpr size_t kHeldFrameBytes = base::kPicturePixels / 2 * 3;
// Memory the held frames of a run may take: every frame of the longest run
// (255 frames, 24.5 MB) fits.
constexpr size_t kTempFrameBudget = 32u << 20;

struct TempFrames {
    std::string scratch;               // the run's own directory and "/": where frames beyond the budget go
    size_t budget = kTempFrameBudget;  // bytes of frames held in memory at most
    std::mutex lock;                   // workers put frames side by side
    size_t held_bytes = 0;             // bytes of `held`
    std::map<std::string, std::vector<uint8_t>> held;  // packed cells, by frame name
    std::vector<std::string> spilled;                  // names of the frames written to `scratch`
};

// The histogram cell of every pixel of `picture` (kPicturePixels of them).
void PictureCells(const core::Picture& picture, uint16_t* cells);

// Keeps frame `name` (MORPHnnn.TFM): in memory while the budget allows,
// else as a picture file of that name in the scratch directory. Names a
// failure after the frame; it is then not kept.
base::Result PutTempFrame(TempFrames& frames, const std::string& name, const core::Picture& frame);

// The cells of frame `name`, held or written, into `cells`. False when the
// frame is not held; `cells` is then untouched.
bool HeldTempFrame(const TempFrames& frames, const std::string& name, uint16_t* cells);

// Deletes the frames written to the scratch directory and lets go of those held.
void DropTempFrames(TempFrames& frames);

}  // namespace encode
