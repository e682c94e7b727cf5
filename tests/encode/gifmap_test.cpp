// The full-size animated GIF's mapping to its palette: the nearest-colour
// search against its plain twin, and the dither standing still.
#include "encode/gifmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

using namespace encode;

namespace {

std::vector<GifColour> RandomPalette(std::mt19937& random, int count) {
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<GifColour> palette(count);
    for (GifColour& c : palette)
        c = {static_cast<uint8_t>(byte(random)), static_cast<uint8_t>(byte(random)),
             static_cast<uint8_t>(byte(random))};
    return palette;
}

// The plain twin: every entry tried.
int NearestDistance(const std::vector<GifColour>& palette, int r, int g, int b) {
    int best = 1 << 30;
    for (const GifColour& c : palette)
        best = std::min(best, (c.r - r) * (c.r - r) + (c.g - g) * (c.g - g) + (c.b - b) * (c.b - b));
    return best;
}

int Distance(const GifColour& c, int r, int g, int b) {
    return (c.r - r) * (c.r - r) + (c.g - g) * (c.g - g) + (c.b - b) * (c.b - b);
}

TEST(NearestColour, FindsWhatTryingEveryEntryFinds) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    for (const int count : {1, 2, 17, 255, 256}) {
        const std::vector<GifColour> palette = RandomPalette(random, count);
        NearestColour nearest(palette);
        // Each colour twice: the second time from what was remembered.
        std::vector<std::array<int, 3>> colours(3000);
        for (auto& c : colours) c = {byte(random), byte(random), byte(random)};
        for (int pass = 0; pass < 2; ++pass) {
            for (const auto& [r, g, b] : colours) {
                int distance = -1;
                const uint8_t index = nearest.find(r, g, b, distance);
                ASSERT_LT(index, count);
                const int expected = NearestDistance(palette, r, g, b);
                ASSERT_EQ(distance, expected) << count << " entries, " << r << " " << g << " " << b;
                ASSERT_EQ(Distance(palette[index], r, g, b), expected);
            }
        }
    }
}

// A frame of smooth colours with a square that moves.
std::vector<uint8_t> Frame(int width, int height, int square_at) {
    std::vector<uint8_t> bgr(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &bgr[(static_cast<size_t>(y) * width + x) * 3];
            const bool square = x >= square_at && x < square_at + 8 && y >= 8 && y < 16;
            p[0] = static_cast<uint8_t>(square ? 255 : 40 + x);
            p[1] = static_cast<uint8_t>(square ? 255 : 30 + 2 * y);
            p[2] = static_cast<uint8_t>(square ? 0 : 100 + (x + y) / 2);
        }
    }
    return bgr;
}

TEST(GifFrameMapper, UnditheredPixelsTakeTheNearestEntry) {
    std::mt19937 random(11);
    const std::vector<GifColour> palette = RandomPalette(random, 64);
    constexpr int kWidth = 64, kHeight = 40;
    const std::vector<uint8_t> bgr = Frame(kWidth, kHeight, 5);
    GifFrameMapper mapper(palette, kWidth, kHeight, {.dither = GifDither::None});
    std::vector<uint8_t> indices(kWidth * kHeight);
    mapper.map(bgr.data(), nullptr, indices.data());
    for (size_t i = 0; i < indices.size(); ++i)
        ASSERT_EQ(Distance(palette[indices[i]], bgr[i * 3 + 2], bgr[i * 3 + 1], bgr[i * 3]),
                  NearestDistance(palette, bgr[i * 3 + 2], bgr[i * 3 + 1], bgr[i * 3]))
            << i;
}

// Both ways of mapping: a frame mapped again after itself is the same, and
// after the square moved the indices that change stay near it, where the
// frame changed, rather than the dither moving all over the picture.
TEST(GifFrameMapper, TheDitherStandsStillWhereTheFrameDoes) {
    std::mt19937 random(5);
    const std::vector<GifColour> palette = RandomPalette(random, 200);
    constexpr int kWidth = 96, kHeight = 64;
    const std::vector<uint8_t> before = Frame(kWidth, kHeight, 10);
    const std::vector<uint8_t> after = Frame(kWidth, kHeight, 12);
    for (const GifDither dither : {GifDither::Diffusion, GifDither::None}) {
        GifFrameMapper mapper(palette, kWidth, kHeight, {.dither = dither});
        std::vector<uint8_t> first(kWidth * kHeight), again(first.size()), moved(first.size());
        mapper.map(before.data(), nullptr, first.data());
        mapper.map(before.data(), first.data(), again.data());
        EXPECT_EQ(again, first);
        mapper.map(after.data(), first.data(), moved.data());
        int changed = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) changed += moved[y * kWidth + x] != first[y * kWidth + x];
        // The 10 by 8 pixels the square covers before or after, and as many
        // more at most.
        EXPECT_GT(changed, 0);
        EXPECT_LE(changed, 2 * 8 * 10) << static_cast<int>(dither);
    }
    // Without the frame before, the same dither changes much more.
    GifFrameMapper mapper(palette, kWidth, kHeight, {.dither = GifDither::Diffusion});
    std::vector<uint8_t> first(kWidth * kHeight), fresh(first.size());
    mapper.map(before.data(), nullptr, first.data());
    mapper.map(after.data(), nullptr, fresh.data());
    int changed = 0;
    for (size_t i = 0; i < first.size(); ++i) changed += fresh[i] != first[i];
    EXPECT_GT(changed, 2 * 8 * 10);
}

}  // namespace
