// The renderer: one frame from the two source pictures, warped in two passes
// by the warp tables, blended, written and shown.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/matrix.h"
#include "core/picture.h"
#include "encode/histogram.h"
#include "encode/tempframes.h"
#include "morph/runview.h"
#include "morph/warptables.h"

namespace morph {

// What stays the same for every frame of a run.
struct RenderJob {
    const core::Picture& first;
    const core::Picture& second;
    core::MorphMode mode = core::MorphMode::Morph;
    core::OutputFormat format = core::OutputFormat::Tga;
    int max_x = 2, max_y = 2;
    std::string scratch;  // the run's own directory ("" or a directory and "/"): the files not yet complete
    encode::TempFrames* frames = nullptr;  // where an animation's temporary frames go
};

// The working pictures of one renderer, kept from frame to frame so that a
// run does not take and give back fresh pages for every frame. The second
// warped picture has one byte to spare at its end for the four-byte move
// of its last pixel; the transposed one keeps four bytes a pixel. The first
// picture is warped into the frame itself.
struct Renderer {
    std::vector<uint8_t> second, transposed;
    core::Picture frame;  // the finished frame
    Renderer();
};

// Renders frame `fname` of weight w into r.frame with the tables of both
// pictures and of the frame, adds it to `hist` for GIF output and
// animations, writes it (a frame file for TGA output, a GIF with the
// palette of `hist` for GIF output) or, for an animation, keeps it among
// the job's temporary frames, and shows it. A file or temporary frame that
// cannot be written is counted in `failures`.
void MORPHASM(Renderer& r, const RenderJob& job, const WarpTables& tables, const char* fname, int w,
              encode::Histogram& hist, RunView& view, FailureTally& failures);

// ---- Pieces of the frame, also used by the tests ----

// The line resampler, as both passes use it: a line of n three-byte pixels
// from `in` to `out`, so that source crossings s[0..k-1] move to target
// crossings t[0..k-1]. Reads and writes stay inside the n pixels whatever
// the crossings hold.
void ResampleLine(const uint8_t* in, uint8_t* out, int n, const uint16_t* s, const uint16_t* t, int k,
                  RunView& view);

// Every byte of a becomes (a * (256 - w) + b * w) / 256.
void Dissolve(uint8_t* a, const uint8_t* b, size_t count, int w);

}  // namespace morph
