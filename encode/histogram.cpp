#include "encode/histogram.h"

#include <cstdlib>

#include "encode/encode.h"

void CLEARHIST(Histogram& hist) { hist.fill(0); }

void ADDHIST(Histogram& hist, const Picture& frame) {
    if (frame.size() == kPictureBytes) AddPixels(hist, frame.data(), kPicturePixels);
}

void AddPixels(Histogram& hist, const uint8_t* bgr, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i, bgr += 3) ++hist[CellOf(bgr[0], bgr[1], bgr[2])];
}

void PICKPAL(Histogram& hist, Palette& pal) {
    for (int i = 0; i < 256; ++i) {
        // Blue outermost, red innermost; ">=" lets the later cell win a tie,
        // so with nothing left the last cell (240, 240, 240) is chosen.
        uint32_t best = 0;
        int cell = 0;
        for (int b = 0; b < 16; ++b) {
            for (int g = 0; g < 16; ++g) {
                for (int r = 0; r < 16; ++r) {
                    const int k = (r << 8) | (g << 4) | b;
                    if (hist[k] >= best) {
                        best = hist[k];
                        cell = k;
                    }
                }
            }
        }
        pal[i * 3 + 0] = static_cast<uint8_t>((cell >> 8) << 4);
        pal[i * 3 + 1] = static_cast<uint8_t>(((cell >> 4) & 15) << 4);
        pal[i * 3 + 2] = static_cast<uint8_t>((cell & 15) << 4);
        hist[cell] = 0;
    }
}

void MAKEREMAP(const Palette& pal, RemapTable& table) {
    for (int k = 0; k < kHistCells; ++k) {
        const int red = (k >> 8) << 4;
        const int green = ((k >> 4) & 15) << 4;
        const int blue = (k & 15) << 4;
        int best = 0;
        int nearest = 1 << 30;
        for (int p = 0; p < 256; ++p) {
            const int d = std::abs(red - pal[p * 3]) + std::abs(green - pal[p * 3 + 1]) +
                          std::abs(blue - pal[p * 3 + 2]);
            if (d <= nearest) {
                nearest = d;
                best = p;
            }
        }
        table[k] = static_cast<uint8_t>(best);
    }
}

void RemapPixels(const RemapTable& table, const uint8_t* bgr, size_t pixels, uint8_t* out) {
    for (size_t i = 0; i < pixels; ++i, bgr += 3) out[i] = table[CellOf(bgr[0], bgr[1], bgr[2])];
}
