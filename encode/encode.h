// What the frame loop calls of the output encoders.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/result.h"
#include "core/picture.h"
#include "encode/histogram.h"
#include "encode/tempframes.h"
#include "pc/dos_memory.h"

namespace encode {

// The frame loop's conventional block, by the names the encoders take it.
using pc::kRunBlockBytes;
using pc::kSegmentBytes;
using pc::RunBlock;

// Sets every histogram counter to 0: once per run for FLI output, before
// every frame for GIF output.
void CLEARHIST(Histogram& hist);
// Adds the finished frame to the histogram.
void ADDHIST(Histogram& hist, const core::Picture& frame);
// Writes the frame as a GIF with a palette from `hist` (consumed), through a
// temporary file in `scratch` ("" beside it). On failure a file already of
// that name is left as it was.
base::Result DOGIF(const char* fname, const core::Picture& frame, Histogram& hist,
                   const std::string& scratch = "");

// What the animation is made of: the first picture, the temporary frames
// start..end, the second picture (Morph mode only: null in Warp mode), and
// the first picture again as the ring frame.
struct FlicSources {
    const core::Picture& first;
    const core::Picture* second = nullptr;
    int start = 1, end = 1;
    std::string scratch;  // where the temporary frames lie, and the animation is written until done
    // The frames the run kept; those it does not hold are read from
    // `scratch`, as all of them are without it.
    const TempFrames* frames = nullptr;
};
// Told the frame being converted, or -1 while the palette is chosen.
using ConvertProgress = std::function<void(int frame)>;

// A picture of an animation: a source picture, or a temporary frame as the
// histogram cells of its pixels (all the writers need of it).
struct AnimationPicture {
    const core::Picture* picture = nullptr;
    const uint16_t* cells = nullptr;  // kPicturePixels of them, when there is no picture
};
// Its palette indices through `table`; false for a picture that is not whole.
bool RemapAnimationPicture(const RemapTable& table, const AnimationPicture& picture, uint8_t* indices);

// Hands `take` each picture of the animation in order: the first picture,
// the temporary frames (each told to `progress` before it is taken) and the
// second picture when there is one. Stops at the first failure.
base::Result ForEachAnimationPicture(const FlicSources& sources, const ConvertProgress& progress,
                                     const std::function<base::Result(const AnimationPicture&)>& take);

// Writes "MORPH.FLI" from `sources` and the run's histogram (consumed) in
// the block's three segments, then deletes the temporary frames read from
// files (those of `sources.frames` are its owner's to drop). On failure
// an existing MORPH.FLI is left as it was, and the temporary frames are
// deleted all the same.
base::Result ConvertFlic(RunBlock& block, Histogram& hist, const FlicSources& sources,
                         const ConvertProgress& progress);
// Writes "MORPH.GIF", a GIF that loops for ever, from the pictures of
// `sources` (without the ring frame, as a GIF starts again by itself) and
// the run's histogram (consumed): the palette, order and pixels of the FLI
// the same run would make, each frame shown `delay` hundredths of a second.
// Then deletes the temporary frames; failures as for ConvertFlic.
base::Result ConvertAnimatedGif(Histogram& hist, const FlicSources& sources, uint16_t delay,
                                const ConvertProgress& progress);
// Deletes MORPH<first>.TFM .. MORPH<last>.TFM in `scratch` where they exist (after Esc).
void DeleteTempFrames(const std::string& scratch, int first, int last);

}  // namespace encode
