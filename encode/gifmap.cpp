/*
 * Maps BGR frames onto a palette of up to 256 colours. NearestColour finds the closest entry by
 * squared RGB distance: it searches a copy sorted by green outward from the pixel's green and
 * caches answers in a hashed table. GifFrameMapper walks each frame in serpentine order. It can
 * keep the previous frame's index when that colour is close enough. It spreads quantisation error
 * Floyd–Steinberg style through two rows of error held in sixteenths.
 */
#include "encode/gifmap.h"

#include <algorithm>
#include <cmath>

namespace encode {

namespace {

constexpr int kCacheBits = 16;
// Carried error beyond this (in a channel's units) only smears an edge
// into its neighbours.
constexpr int kMaxCarry = 40;

int Squared(int d) { return d * d; }

}  // namespace

NearestColour::NearestColour(const std::vector<GifColour>& palette)
    : by_green_(257),
      seen_(size_t{1} << kCacheBits),
      seen_index_(seen_.size()),
      seen_distance_(seen_.size()) {
    // Entries past 256 are ignored; each keeps its original index.
    for (size_t i = 0; i < palette.size() && i < 256; ++i)
        sorted_.push_back({palette[i].r, palette[i].g, palette[i].b, static_cast<uint8_t>(i)});
    // The stable sort keeps entries of equal green in palette order.
    std::stable_sort(sorted_.begin(), sorted_.end(),
                     [](const Entry& a, const Entry& b) { return a.g < b.g; });
    size_t at = 0;
    // by_green_[g] is the first sorted entry with green at least g. For greens 10, 10, 40 it is 0
    // up to g = 10, 2 for 11 to 40, and 3 above that.
    for (int g = 0; g <= 256; ++g) {
        while (at < sorted_.size() && sorted_[at].g < g) ++at;
        by_green_[g] = static_cast<uint16_t>(at);
    }
}

uint8_t NearestColour::find(int r, int g, int b, int& distance) {
    // The +1 keeps every key nonzero, so that the zero-filled seen_ never matches by mistake.
    const uint32_t key = (static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b) + 1;
    // A multiplicative hash whose top 16 bits pick one cache slot; a newer colour overwrites
    // whatever held the slot.
    const size_t slot = (key * 2654435761u) >> (32 - kCacheBits);
    if (seen_[slot] == key) {
        distance = seen_distance_[slot];
        return seen_index_[slot];
    }
    int best = 1 << 30;
    uint8_t index = 0;
    const int n = static_cast<int>(sorted_.size());
    const int start = by_green_[g];
    // Outward from the first entry of green g: up, then down, each side
    // ending where green alone is as far as the best.
    for (int i = start; i < n; ++i) {
        const Entry& e = sorted_[i];
        const int dg = Squared(e.g - g);
        // Entries further out differ more in green alone, so none of them can beat best.
        if (dg >= best) break;
        const int d = dg + Squared(e.r - r) + Squared(e.b - b);
        if (d < best) best = d, index = e.index;
    }
    for (int i = start - 1; i >= 0; --i) {
        const Entry& e = sorted_[i];
        const int dg = Squared(e.g - g);
        if (dg >= best) break;
        const int d = dg + Squared(e.r - r) + Squared(e.b - b);
        if (d < best) best = d, index = e.index;
    }
    seen_[slot] = key;
    seen_index_[slot] = index;
    seen_distance_[slot] = best;
    distance = best;
    return index;
}

GifFrameMapper::GifFrameMapper(const std::vector<GifColour>& palette, int width, int height,
                               const GifMapSettings& settings)
    // An empty palette maps every pixel to a black entry 0 rather than
    // reading past it.
    : palette_(palette.empty() ? std::vector<GifColour>(1) : palette),
      nearest_(palette_),
      width_(width),
      height_(height),
      settings_(settings),
      errors_(static_cast<size_t>(width + 2) * 3 * 2) {}

void GifFrameMapper::map(const uint8_t* bgr, const uint8_t* prev, uint8_t* indices) {
    const bool diffuse = settings_.dither == GifDither::Diffusion && settings_.strength > 0;
    const int slack = settings_.keep_slack;
    const size_t row_ints = static_cast<size_t>(width_ + 2) * 3;
    std::fill(errors_.begin(), errors_.end(), 0);
    int* cur = errors_.data();
    int* next = errors_.data() + row_ints;
    for (int y = 0; y < height_; ++y) {
        // Serpentine: every other row right to left, so that the carried
        // error does not lean one way.
        const bool back = (y & 1) != 0;
        const int dir = back ? -1 : 1;
        std::fill(next, next + row_ints, 0);
        for (int k = 0; k < width_; ++k) {
            const int x = back ? width_ - 1 - k : k;
            const size_t at = static_cast<size_t>(y) * width_ + x;
            const uint8_t* p = bgr + at * 3;
            int* e = cur + (x + 1) * 3;
            // The pixel and the error carried to it, in sixteenths.
            const int r = std::clamp(p[2] + ((e[0] + 8) >> 4), 0, 255);
            const int g = std::clamp(p[1] + ((e[1] + 8) >> 4), 0, 255);
            const int b = std::clamp(p[0] + ((e[2] + 8) >> 4), 0, 255);
            int best = 0;
            uint8_t index = nearest_.find(r, g, b, best);
            if (prev) {
                const uint8_t was = prev[at];
                const GifColour& c = palette_[was];
                const int d = Squared(c.r - r) + Squared(c.g - g) + Squared(c.b - b);
                // The previous index is also kept when it lies within keep_slack of the best
                // colour's distance. Example: best 100 (distance 10) and slack 5 give a reach of
                // 15, so any d up to 225 keeps it.
                if (d <= best) {
                    index = was;
                } else {
                    const float reach = std::sqrt(static_cast<float>(best)) + static_cast<float>(slack);
                    if (static_cast<float>(d) <= reach * reach) index = was;
                }
            }
            indices[at] = index;
            if (!diffuse) continue;
            const GifColour& shown = palette_[index];
            const int strength = settings_.strength;
            // The error is scaled by strength / 256 and clamped to plus or minus kMaxCarry. The
            // shares 7 + 3 + 5 + 1 make 16, which matches the sixteenths.
            const int q[3] = {std::clamp((r - shown.r) * strength / 256, -kMaxCarry, kMaxCarry),
                              std::clamp((g - shown.g) * strength / 256, -kMaxCarry, kMaxCarry),
                              std::clamp((b - shown.b) * strength / 256, -kMaxCarry, kMaxCarry)};
            // Floyd and Steinberg's shares: 7 ahead, 3 behind below, 5 below, 1 ahead below.
            int* ahead = cur + (x + 1 + dir) * 3;
            int* below = next + (x + 1) * 3;
            int* below_behind = next + (x + 1 - dir) * 3;
            int* below_ahead = next + (x + 1 + dir) * 3;
            for (int c = 0; c < 3; ++c) {
                ahead[c] += 7 * q[c];
                below_behind[c] += 3 * q[c];
                below[c] += 5 * q[c];
                below_ahead[c] += q[c];
            }
        }
        // The row just filled becomes current; the old one is cleared at the start of the next row
        // before it is reused.
        std::swap(cur, next);
    }
}

}  // namespace encode
