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
#include "morph/runview.h"

// What stays the same for every frame of a run.
struct RenderJob {
    const Picture& first;
    const Picture& second;
    MorphMode mode = MorphMode::Morph;
    OutputFormat format = OutputFormat::Tga;
    int max_x = 2, max_y = 2;
    std::string tables;   // where the frame's tables MTX3.DAT to MTX6.DAT lie ("" or a directory and "/")
    std::string scratch;  // the run's own directory: the pictures' tables MTX1.DAT and MTX2.DAT, the
                          // temporary frames of FLI output and the files not yet complete
};

// The working pictures and tables of one renderer, kept from frame to frame
// so that a run does not take and give back fresh pages for every frame.
// Each working picture has one byte to spare at its end for the four-byte
// move of its last pixel.
struct Renderer {
    std::vector<uint8_t> first, second, transposed;
    std::vector<uint16_t> source, target;
    Picture frame;  // the finished frame
    Renderer();
};

// Renders frame `fname` of weight w into r.frame, adds it to `hist` for GIF
// output and animations, writes it (a frame file for TGA output, a GIF with the
// palette of `hist` for GIF output, a temporary frame in the scratch
// directory for an animation) and shows it. A file that cannot be written is
// counted in `failures`.
void MORPHASM(Renderer& r, const RenderJob& job, const char* fname, int w, Histogram& hist, RunView& view,
              FailureTally& failures);

// ---- Pieces of the frame, also used by the tests ----

// The line resampler, as both passes use it: a line of n three-byte pixels
// from `in` to `out`, so that source crossings s[0..k-1] move to target
// crossings t[0..k-1]. Reads and writes stay inside the n pixels whatever
// the crossings hold.
void ResampleLine(const uint8_t* in, uint8_t* out, int n, const uint16_t* s, const uint16_t* t, int k,
                  RunView& view);

// Every byte of a becomes (a * (256 - w) + b * w) / 256.
void Dissolve(uint8_t* a, const uint8_t* b, size_t count, int w);
