// Colour histogram, popularity palette and remap table, shared by the GIF and
// FLI writers so that both choose their palettes by the same rules.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "core/picture.h"

namespace encode {

// A colour reduced to the high nibble of each channel: R4 * 256 + G4 * 16 + B4.
constexpr int kHistCells = 4096;
inline int CellOf(uint8_t blue, uint8_t green, uint8_t red) {
    return ((red >> 4) << 8) | ((green >> 4) << 4) | (blue >> 4);
}

// 32-bit counters: a 255-frame run puts at most 16,320,000 pixels in a cell.
using Histogram = std::array<uint32_t, kHistCells>;
// 256 entries of red, green, blue; 8-bit values, multiples of 16.
using Palette = std::array<uint8_t, 768>;
// Palette index for each cell.
using RemapTable = std::array<uint8_t, kHistCells>;

constexpr size_t kStripBytes = 19200;  // 20 rows, the piece pictures are counted and remapped in

// Adds `pixels` blue, green, red triples.
void AddPixels(Histogram& hist, const uint8_t* bgr, size_t pixels);
// Chooses 256 entries by popularity; the chosen cells are zeroed.
void PICKPAL(Histogram& hist, Palette& pal);
// Nearest palette entry for each cell (sum of channel distances; the highest
// index wins among equals).
void MAKEREMAP(const Palette& pal, RemapTable& table);
// Palette indices of `pixels` blue, green, red triples.
void RemapPixels(const RemapTable& table, const uint8_t* bgr, size_t pixels, uint8_t* out);

}  // namespace encode
