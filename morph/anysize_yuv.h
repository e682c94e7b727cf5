// A full-size renderer straight into the planes a 4:2:0 encoder takes
// (Y' at full size, Cb and Cr at half width and height), so that no frame
// is rendered as blue, green, red and converted. The warp and the dissolve
// are linear, so they commute with the colour matrix: the pictures are
// converted once, and each frame warps their planes, the chroma made at
// half size by averaging after the warp, as converting the blue, green,
// red frame would. Runs do not use it yet: its 8-bit planes are rounded at
// every pass, which leaves Y' about twice the rounding error of the colour
// frame converted (1 to 2 dB further from the exact frame); the benches
// time it beside the colour renderer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "morph/anysize.h"
#include "morph/planewarp.h"

namespace morph {

// Blue, green, red to studio-range Y'CbCr in 256ths, as the video writer
// makes them (the run passes the writer's own coefficients in):
// Y' = 16 + (y_r R + y_g G + y_b B + 128) / 256, and Cb and Cr 128 plus
// the same sum of their own coefficients.
struct YuvMatrix {
    int y_r, y_g, y_b;
    int cb_r, cb_g, cb_b;
    int cr_r, cr_g, cr_b;
};

// Both pictures of a job as planes of Y', Cb and Cr, each width by height
// (the chroma at full size too: it is halved after the warp). Made once
// for a run.
struct YuvPictures {
    std::vector<uint8_t> plane[2][3];  // picture 1 and 2; Y', Cb, Cr
};
void MakeYuvPictures(const FullSizeJob& job, const YuvMatrix& m, YuvPictures& pictures);

// The bytes of a 4:2:0 frame of width by height: Y' (width * height), then
// Cb, then Cr, each (width + 1) / 2 by (height + 1) / 2 (an odd last row or
// column has its own chroma, from the pixels there are).
int ChromaSide(int side);
size_t YuvFrameBytes(int width, int height);

// The working buffers of one renderer, kept from frame to frame.
struct FullSizeYuvScratch {
    PlaneWarpScratch warp;
    // Where a place does not fill the frame: the frame's chroma at full
    // size, and the second picture's planes before they are dissolved.
    std::vector<uint8_t> chroma[2], second[3];
};

// RenderFullSizeFrame's frame of weight f as 4:2:0 planes in `frame`
// (YuvFrameBytes): the same warp of the same pictures, black outside a
// picture's place (Y' 16, Cb and Cr 128), the same dissolve, made from
// `pictures` (MakeYuvPictures of the same job; the job's blue, green, red
// pictures are not read). Where both places fill the frame (one, in Warp
// mode), the chroma is warped straight to half size; otherwise at full
// size, with the black around the places, and halved after. Each sample
// lies within a few levels of the blue, green, red frame converted (the
// bound the tests state).
void RenderFullSizeFrameYuv(const FullSizeJob& job, const YuvPictures& pictures, double f,
                            FullSizeYuvScratch& scratch, std::vector<uint8_t>& frame);

// ---- Pieces of the frame, also used by the tests ----

// Blue, green, red pixels (count of them) to Y', Cb and Cr each at the
// same size.
void BgrToPlanes(const uint8_t* bgr, size_t count, const YuvMatrix& m, uint8_t* y, uint8_t* cb, uint8_t* cr);
// A plane of width by height halved both ways: each output the average of
// the (up to four) samples of its block, rounded.
void HalvePlane(const uint8_t* in, int width, int height, uint8_t* out);

}  // namespace morph
