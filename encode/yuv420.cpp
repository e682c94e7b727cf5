// The colour conversion of every video frame, on the thread that feeds the
// encoder: written for the vectoriser and built for wider vectors where the
// processor has them, as the same arithmetic to the bit.
#include <vector>

#include "encode/video.h"

// Three-byte pixels keep a loop over them scalar below AVX2's shuffles; the
// machine's own is chosen when the program starts.
#if defined(__x86_64__) && defined(__ELF__)
#define WIDER_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define WIDER_VECTORS
#endif

namespace encode {

namespace {

// One row's blue, green and red apart, each widened to 16 bits.
inline void SplitRow(const uint8_t* p, int width, uint16_t* b, uint16_t* g, uint16_t* r) {
    for (int x = 0; x < width; ++x) {
        b[x] = p[3 * x];
        g[x] = p[3 * x + 1];
        r[x] = p[3 * x + 2];
    }
}

inline void LumaRow(const YuvCoefficients& m, const uint16_t* b, const uint16_t* g, const uint16_t* r,
                    int width, uint8_t* out) {
    for (int x = 0; x < width; ++x)
        out[x] = static_cast<uint8_t>(((m.y_r * r[x] + m.y_g * g[x] + m.y_b * b[x] + 128) >> 8) + 16);
}

}  // namespace

WIDER_VECTORS void BgrToYuv420(const uint8_t* bgr, int width, int height, const YuvCoefficients& m,
                               uint8_t* y, int y_stride, uint8_t* cb, uint8_t* cr, int c_stride) {
    if (width <= 0 || height <= 0) return;
    // Both rows of a pair, split: Y of each, then Cb and Cr of their blocks.
    std::vector<uint16_t> planes(static_cast<size_t>(width) * 6);
    uint16_t* const top[3] = {planes.data(), planes.data() + width, planes.data() + 2 * width};
    uint16_t* const low[3] = {top[0] + 3 * width, top[1] + 3 * width, top[2] + 3 * width};
    const size_t row_bytes = static_cast<size_t>(width) * 3;
    int row = 0;
    for (; row + 1 < height; row += 2) {
        SplitRow(bgr + row * row_bytes, width, top[0], top[1], top[2]);
        SplitRow(bgr + (row + 1) * row_bytes, width, low[0], low[1], low[2]);
        LumaRow(m, top[0], top[1], top[2], width, y + static_cast<size_t>(row) * y_stride);
        LumaRow(m, low[0], low[1], low[2], width, y + static_cast<size_t>(row + 1) * y_stride);
        uint8_t* u = cb + static_cast<size_t>(row / 2) * c_stride;
        uint8_t* v = cr + static_cast<size_t>(row / 2) * c_stride;
        for (int h = 0; h < width / 2; ++h) {
            const int x = 2 * h;
            // The block's sums, four times the average.
            const int b = top[0][x] + top[0][x + 1] + low[0][x] + low[0][x + 1];
            const int g = top[1][x] + top[1][x + 1] + low[1][x] + low[1][x + 1];
            const int r = top[2][x] + top[2][x + 1] + low[2][x] + low[2][x + 1];
            u[h] = static_cast<uint8_t>(((m.cb_r * r + m.cb_g * g + m.cb_b * b + 512) >> 10) + 128);
            v[h] = static_cast<uint8_t>(((m.cr_r * r + m.cr_g * g + m.cr_b * b + 512) >> 10) + 128);
        }
    }
    // An odd last row has Y alone, as 4:2:0 gives it no block of its own.
    if (row < height) {
        SplitRow(bgr + row * row_bytes, width, top[0], top[1], top[2]);
        LumaRow(m, top[0], top[1], top[2], width, y + static_cast<size_t>(row) * y_stride);
    }
}

}  // namespace encode
