// How close a frame rendered straight in 4:2:0 stays to the blue, green,
// red frame of the same run converted as the video writer converts it:
// the bound both the renderer's tests and the program's video tests hold
// it to, and the measure they take.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace support {

// Each plane of each frame (Y', Cb, Cr apart). The differences come from
// rounding the pictures' planes, each pass of the warp and the dissolve in
// Y'CbCr instead of in blue, green, red, and the chroma's second pass
// taking one half column's crossings for both of its full columns; on
// the tests' noisy pictures and moved meshes they stay near 52 dB and 3
// levels at worst.
constexpr double kYuvMinPsnr = 48.0;  // dB
constexpr int kYuvMaxDifference = 4;  // levels, any one sample

struct PlaneAgreement {
    double psnr = 99;  // dB; 99 when the two are the same
    int largest = 0;   // the largest difference of one sample
};

inline PlaneAgreement ComparePlanes(const uint8_t* a, const uint8_t* b, size_t n) {
    PlaneAgreement g;
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
        const int d = std::abs(a[i] - b[i]);
        sum += static_cast<double>(d) * d;
        g.largest = std::max(g.largest, d);
    }
    if (sum > 0 && n > 0) g.psnr = 10 * std::log10(255.0 * 255.0 / (sum / static_cast<double>(n)));
    return g;
}

}  // namespace support
