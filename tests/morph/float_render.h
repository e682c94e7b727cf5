// Measuring sticks for the full-size renderer: the frame RenderFullSizeFrame
// defines, computed in double from start to end, and the same frame with
// every pass rounded to bytes, built from the plain line resampler. A fast
// renderer is held to the rounded one's distance from the exact frame.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "encode/video.h"
#include "morph/anysize.h"

namespace reference {

// The frame of weight f as RenderFullSizeFrame defines it (the same mesh
// crossings, places, bars, two passes and dissolve), blue, green, red as
// doubles: no value is rounded, between the passes or at the end.
std::vector<double> FloatFullSizeFrame(const morph::FullSizeJob& job, double f);

// The frame of weight f with each line of each pass rounded to bytes by
// ResampleFilteredLine and the two pictures dissolved by FullDissolve.
std::vector<uint8_t> RoundedPassesFrame(const morph::FullSizeJob& job, double f);

// Peak signal to noise ratio of `count` bytes against exact values, peak
// 255, in dB: infinity where they are equal.
double Psnr(const uint8_t* frame, const double* exact, size_t count);

// Studio-range 4:2:0 of an exact frame, in double: Y' for every pixel,
// Cb and Cr for every whole 2 by 2 block from its average ((width / 2) by
// (height / 2), as BgrToYuv420 makes them), each plane's rows packed.
struct FloatYuv420Planes {
    int width = 0, height = 0;
    std::vector<double> y, cb, cr;
};
FloatYuv420Planes FloatYuv420(const std::vector<double>& bgr, int width, int height,
                              const encode::YuvCoefficients& m);

// The PSNR of the three planes of a 4:2:0 frame against exact ones, all
// samples of all three together in one mean squared error.
double PsnrYuv420(const uint8_t* y, int y_stride, const uint8_t* cb, const uint8_t* cr, int c_stride,
                  const FloatYuv420Planes& exact);

}  // namespace reference
