#include "encode/histogram.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "encode/encode.h"

using namespace base;
using namespace core;

namespace encode {

void CLEARHIST(Histogram& hist) { hist.fill(0); }

void ADDHIST(Histogram& hist, const Picture& frame) {
    if (frame.size() == kPictureBytes) AddPixels(hist, frame.data(), kPicturePixels);
}

void AddPixels(Histogram& hist, const uint8_t* bgr, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i, bgr += 3) ++hist[CellOf(bgr[0], bgr[1], bgr[2])];
}

void PICKPAL(Histogram& hist, Palette& pal) {
    // Entry i is the i-th counted cell by count, then by scan position
    // (blue outermost, red innermost), the later position first: the order
    // in which repeated passes keeping the greatest, ties to the later cell,
    // would take them. One sort of the counted cells instead of 256 passes.
    // The key holds the count above the 12-bit scan position.
    std::array<uint64_t, kHistCells> keys;
    int counted = 0;
    for (int k = 0; k < kHistCells; ++k) {
        if (hist[k] == 0) continue;
        const int scan = ((k & 15) << 8) | (((k >> 4) & 15) << 4) | (k >> 8);
        keys[counted++] = (static_cast<uint64_t>(hist[k]) << 12) | static_cast<uint64_t>(scan);
    }
    const int chosen = counted < 256 ? counted : 256;
    std::partial_sort(keys.begin(), keys.begin() + chosen, keys.begin() + counted, std::greater<>());
    for (int i = 0; i < 256; ++i) {
        // With nothing left every cell ties at 0 and the last in the scan,
        // cell 4095 (240, 240, 240), is chosen.
        int cell = kHistCells - 1;
        if (i < chosen) {
            const int scan = static_cast<int>(keys[i] & 0xFFF);
            cell = ((scan & 15) << 8) | (((scan >> 4) & 15) << 4) | (scan >> 8);
        }
        pal[i * 3 + 0] = static_cast<uint8_t>((cell >> 8) << 4);
        pal[i * 3 + 1] = static_cast<uint8_t>(((cell >> 4) & 15) << 4);
        pal[i * 3 + 2] = static_cast<uint8_t>((cell & 15) << 4);
        hist[cell] = 0;
    }
}

void MAKEREMAP(const Palette& pal, RemapTable& table) {
    // The distance from a cell (red, green, blue) to entry p is
    // a(p) + |blue - blue of p| with a(p) the red and green part. For the
    // entries at or below the cell's blue that is a(p) - blue of p + blue,
    // for those at or above a(p) + blue of p - blue: with the entries sorted
    // by blue, the nearest of each side is the minimum over a prefix or a
    // suffix, found once per row of 16 cells instead of 256 sums per cell.
    // Each candidate is a key (distance part << 8) | (255 - p), so that the
    // smallest key is the smallest distance and, among equals, the highest index.
    std::array<uint8_t, 256> order;
    for (int p = 0; p < 256; ++p) order[p] = static_cast<uint8_t>(p);
    std::stable_sort(order.begin(), order.end(),
                     [&](uint8_t x, uint8_t y) { return pal[x * 3 + 2] < pal[y * 3 + 2]; });
    std::array<int, 256> blue;
    std::array<int, 512> rg;         // red and green of each entry in that order
    std::array<int, 256> index_key;  // 255 - its index: the higher index, the smaller key
    for (int j = 0; j < 256; ++j) {
        index_key[j] = 255 - order[j];
        blue[j] = pal[order[j] * 3 + 2];
        rg[j * 2] = pal[order[j] * 3];
        rg[j * 2 + 1] = pal[order[j] * 3 + 1];
    }
    // For each cell blue b: the entries below it end at cut[2 + 2 * b4] (the
    // first entry bluer than b), those above it start at cut[1 + 2 * b4] (the
    // first entry at least as blue). These bounds cut the sorted entries into
    // 33 runs, and each side's best is the best of its whole runs.
    std::array<int, 34> cut;
    cut[0] = 0;
    for (int b4 = 0; b4 < 16; ++b4) {
        const int b = b4 << 4;
        cut[1 + 2 * b4] = static_cast<int>(std::lower_bound(blue.begin(), blue.end(), b) - blue.begin());
        cut[2 + 2 * b4] = static_cast<int>(std::upper_bound(blue.begin(), blue.end(), b) - blue.begin());
    }
    cut[33] = 256;
    constexpr int kNone = 1 << 30;
    for (int r4 = 0; r4 < 16; ++r4) {
        for (int g4 = 0; g4 < 16; ++g4) {
            const int red = r4 << 4, green = g4 << 4;
            std::array<int, 256> low_key, high_key;
            for (int j = 0; j < 256; ++j) {
                const int a = std::abs(red - rg[j * 2]) + std::abs(green - rg[j * 2 + 1]);
                low_key[j] = ((a - blue[j] + 256) << 8) | index_key[j];
                high_key[j] = ((a + blue[j]) << 8) | index_key[j];
            }
            std::array<int, 33> low_run, high_run;
            for (int run = 0; run < 33; ++run) {
                int low = kNone, high = kNone;
                for (int j = cut[run]; j < cut[run + 1]; ++j) {
                    low = low_key[j] < low ? low_key[j] : low;
                    high = high_key[j] < high ? high_key[j] : high;
                }
                low_run[run] = low;
                high_run[run] = high;
            }
            // below[b4]: best of the runs before cut[2 + 2 * b4]; above[b4]:
            // best of the runs from cut[1 + 2 * b4] on.
            std::array<int, 16> below, above;
            int best = kNone;
            for (int b4 = 0; b4 < 16; ++b4) {
                best = std::min({best, low_run[2 * b4], low_run[2 * b4 + 1]});
                below[b4] = best;
            }
            best = high_run[32];
            for (int b4 = 15; b4 >= 0; --b4) {
                best = std::min({best, high_run[2 * b4 + 1], high_run[2 * b4 + 2]});
                above[b4] = best;
            }
            for (int b4 = 0; b4 < 16; ++b4) {
                const int b = b4 << 4;
                // Both sides as (distance << 8) | (255 - p).
                const int low = below[b4] == kNone ? kNone : below[b4] + ((b - 256) << 8);
                const int high = above[b4] == kNone ? kNone : above[b4] - (b << 8);
                const int nearest = low < high ? low : high;
                table[(r4 << 8) | (g4 << 4) | b4] = static_cast<uint8_t>(255 - (nearest & 255));
            }
        }
    }
}

void RemapPixels(const RemapTable& table, const uint8_t* bgr, size_t pixels, uint8_t* out) {
    for (size_t i = 0; i < pixels; ++i, bgr += 3) out[i] = table[CellOf(bgr[0], bgr[1], bgr[2])];
}

}  // namespace encode
