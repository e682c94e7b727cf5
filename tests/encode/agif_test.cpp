// Animated GIF writer: the FLI's colours, the changed rectangle, the blocks
// of the file, whole runs through ConvertAnimatedGif and their failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/names.h"
#include "encode/agifmake.h"
#include "encode/encode.h"
#include "support.h"
#include "support/scratch_dir.h"
#include "support/tga_fixtures.h"

using namespace base;
using namespace core;
using namespace encode;
using namespace enc_test;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Each case puts one value at entry 5 of an all-zero palette. The cases show the low two bits
// dropped (3 shows as 0) and the six left widened back to eight bits, so 64 comes out 65, 128
// comes out 130, 240 comes out 243 and 255 stays 255. Entry 4 checks that a zero beside it stays
// 0.
TEST(AnimatedGifPalette, FliColoursWidenedAsPlayersShowThem) {
    struct Case {
        uint8_t chosen, shown;
    } cases[] = {{0, 0}, {16, 16}, {64, 65}, {128, 130}, {240, 243}, {255, 255}, {3, 0}, {4, 4}};
    for (const Case& c : cases) {
        Palette pal{};
        pal[5] = c.chosen;
        const Palette shown = FliShownPalette(pal);
        EXPECT_EQ(shown[5], c.shown) << int(c.chosen);
        EXPECT_EQ(shown[4], 0);
    }
}

// Field-by-field equality, so EXPECT_TRUE can compare a decoded rectangle with an expected one.
bool operator==(const GifRect& a, const GifRect& b) {
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

// Each case changes some pixels of a flat picture of index 9 to 10 and expects the smallest box
// that holds them all. For (300,2) and (3,150) the box has left 3 and top 2, width 300 - 3 + 1 =
// 298 and height 150 - 2 + 1 = 149. With no change the result is the 1x1 box at the top-left
// pixel, not an empty one.
TEST(AnimatedGifRect, BoundsEveryChangedIndex) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> changed;  // x, y
        GifRect rect;
    } cases[] = {
        {"nothing: the top-left pixel", {}, {0, 0, 1, 1}},
        {"one pixel", {{5, 7}}, {5, 7, 1, 1}},
        {"the last pixel", {{319, 199}}, {319, 199, 1, 1}},
        {"two opposite corners of a box", {{300, 2}, {3, 150}}, {3, 2, 298, 149}},
        {"left and right ends on other rows than top and bottom",
         {{100, 10}, {0, 50}, {319, 60}, {100, 90}},
         {0, 10, 320, 81}},
        {"the whole picture", {{0, 0}, {319, 199}}, {0, 0, 320, 200}},
    };
    const Bytes prev(kPicturePixels, 9);
    for (const Case& c : cases) {
        Bytes frame = prev;
        // Pixels are row-major with kPictureWidth to a row, so (319,199) is the last byte of the
        // picture.
        for (auto [x, y] : c.changed) frame[y * kPictureWidth + x] = 10;
        EXPECT_TRUE(ChangedRect(prev.data(), frame.data(), kPictureWidth, kPictureHeight) == c.rect)
            << c.name;
    }
}

// Frames of noise indices with a block, a repeat, a whole change, one pixel
// and two pixels far apart. The block and the whole change show all 256
// indices.
std::vector<Bytes> IndexFrames() {
    std::vector<Bytes> frames;
    // Each index comes from two channels of a 3-byte pixel of seeded noise: the middle byte ORed
    // with the high nibble of the third. The frames are random but the same on every run.
    const Frame base = NoiseFrame(5, kPicturePixels);
    Bytes f(kPicturePixels);
    for (int i = 0; i < kPicturePixels; ++i) f[i] = base[i * 3 + 1] | (base[i * 3 + 2] >> 4);
    frames.push_back(f);
    for (int y = 30; y < 70; ++y)
        for (int x = 200; x < 250; ++x) f[y * kPictureWidth + x] ^= 0x55;
    frames.push_back(f);
    frames.push_back(f);  // no change
    // Adding 1 changes every pixel (255 wraps to 0), so this frame's rectangle is the whole
    // picture.
    for (uint8_t& v : f) v = static_cast<uint8_t>(v + 1);
    frames.push_back(f);
    f[kPicturePixels - 1] ^= 1;  // the bottom-right pixel alone
    frames.push_back(f);
    f[10 * kPictureWidth + 10] ^= 0x80;  // two pixels far apart: a box of unchanged ones between
    f[150 * kPictureWidth + 300] ^= 0x80;
    frames.push_back(f);
    return frames;
}

// Builds a GIF from IndexFrames with palette entries i * 7 (wrapping at 256) and a delay of 13,
// then decodes it. It checks each frame's rectangle and transparency, and that drawing the frames
// in turn rebuilds each picture.
TEST(AnimatedGifFile, FramesAreTheChangedRectanglesOverTheFrameBefore) {
    Palette pal;
    for (size_t i = 0; i < pal.size(); ++i) pal[i] = static_cast<uint8_t>(i * 7);
    const std::vector<Bytes> frames = IndexFrames();
    AnimatedGif gif;
    // The writer is driven in the order Begin, one AddAnimatedGifFrame per picture, End, and
    // gif.bytes is decoded only after End.
    BeginAnimatedGif(gif, pal, 13);
    for (const Bytes& f : frames) AddAnimatedGifFrame(gif, f.data());
    EndAnimatedGif(gif);

    const AnimatedGifSeen seen = DecodeAnimatedGif(gif.bytes);
    ASSERT_TRUE(seen.ok) << seen.error;
    // After GIF89a come width 320 as 0x40 0x01 and height 200 as 0xC8 0x00, little-endian, then
    // 0xFF, background index 0 and aspect byte 0.
    EXPECT_EQ(seen.header, (Bytes{'G', 'I', 'F', '8', '9', 'a', 0x40, 0x01, 0xC8, 0x00, 0xFF, 0x00, 0x00}));
    EXPECT_EQ(seen.palette, Bytes(pal.begin(), pal.end()));
    // A loop count of 0, which GIF players take as looping without end.
    EXPECT_EQ(seen.loops, 0);
    const GifRect rects[] = {{0, 0, 320, 200}, {200, 30, 50, 40}, {0, 0, 1, 1},
                             {0, 0, 320, 200}, {319, 199, 1, 1},  {10, 10, 291, 141}};
    // Transparent when some index is free of changed pixels, never the first.
    const bool transparent[] = {false, false, true, false, true, true};
    ASSERT_EQ(seen.frames.size(), frames.size());
    EXPECT_EQ(gif.frames, static_cast<int>(frames.size()));
    for (size_t k = 0; k < frames.size(); ++k) {
        const GifFrameSeen& s = seen.frames[k];
        // Disposal 1 leaves each frame in place, so the next frame only needs to draw its changed
        // rectangle over it.
        EXPECT_EQ(s.disposal, 1) << "frame " << k;
        EXPECT_EQ(s.delay, 13) << "frame " << k;
        EXPECT_EQ(s.transparent, transparent[k]) << "frame " << k;
        EXPECT_TRUE((GifRect{s.left, s.top, s.width, s.height} == rects[k]))
            << "frame " << k << ": " << s.left << "," << s.top << " " << s.width << "x" << s.height;
        // screen is the picture after drawing frames 0..k in turn, so it must equal input frame k
        // exactly.
        EXPECT_TRUE(s.screen == frames[k]) << "frame " << k;
    }
    // Frame 2 repeats frame 1, so its 1x1 rectangle holds a single unchanged pixel, written as the
    // transparent index.
    EXPECT_EQ(seen.frames[2].indices, Bytes{static_cast<uint8_t>(seen.frames[2].transparent_index)});
    // Between the two changed pixels every one is the transparent index.
    const GifFrameSeen& box = seen.frames[5];
    // Of the 291x141 box only the two XORed pixels changed, so every index but those 2 is
    // transparent.
    EXPECT_EQ(std::count(box.indices.begin(), box.indices.end(), box.transparent_index),
              static_cast<ptrdiff_t>(box.indices.size() - 2));
}

// Frames whose changed pixels use some or all of the 256 indices, among
// unchanged pixels of every index, the chosen one too.
TEST(AnimatedGifTransparency, UnchangedPixelsTakeAnIndexNoChangedPixelUses) {
    // Each case changes `used` pixels in rows 10..29 and expects the highest index that no changed
    // pixel shows. Used 3 leaves 252, used 40 leaves 255 - 40 = 215, used 255 leaves 0, and 256
    // leaves none, so the result is -1.
    struct Case {
        const char* name;
        int used;         // the changed pixels show 255, 254, ... down to 256 - used
        int transparent;  // expected
    } cases[] = {
        {"few colours: the last entry free", 3, 252},
        {"the last 40 entries shown", 40, 215},
        {"all but index 0", 255, 0},
        {"all 256: no transparency", 256, -1},
    };
    // The rectangle is rows 10..29 across the full width; rect below is a copy of those rows of
    // the new frame.
    const GifRect r{0, 10, kPictureWidth, 20};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes prev(kPicturePixels);
        // The old picture holds every index many times, so the chosen index also turns up among
        // unchanged pixels.
        for (int i = 0; i < kPicturePixels; ++i) prev[i] = static_cast<uint8_t>(i * 31 + (i >> 9));
        Bytes frame = prev;
        for (int n = 0; n < c.used; ++n) {
            // n walks down the 20 rows of a column, then moves two columns right: n = 25 lands at
            // row 10 + 5 = 15, column 2 * 1 + 1 = 3.
            const size_t at =
                static_cast<size_t>(r.top + n % r.height) * kPictureWidth + 2 * (n / r.height) + 1;
            frame[at] = static_cast<uint8_t>(255 - n);
            // The old pixel is the new one plus 1, so every one of these counts as changed, even
            // 255, which wraps to 0.
            prev[at] = static_cast<uint8_t>(frame[at] + 1);
        }
        Bytes rect(frame.begin() + r.top * kPictureWidth, frame.begin() + (r.top + r.height) * kPictureWidth);
        const Bytes before = rect;
        // MarkUnchanged rewrites rect in place and returns the index it wrote, or -1.
        const int transparent = MarkUnchanged(rect.data(), prev.data(), frame.data(), r);
        EXPECT_EQ(transparent, c.transparent);
        for (size_t i = 0; i < rect.size(); ++i) {
            const size_t at = r.top * kPictureWidth + i;
            // With no free index nothing is rewritten; otherwise changed pixels keep their index
            // and unchanged ones take the chosen one.
            if (transparent < 0 || frame[at] != prev[at])
                ASSERT_EQ(rect[i], before[i]) << "pixel " << i << " drawn as it is";
            else
                ASSERT_EQ(rect[i], transparent) << "pixel " << i << " left as before";
        }
    }
}

// ---- Whole runs ----

std::string Tfm(int k) { return FrameName(k, OutputFormat::AnimatedGif); }

// Fixture for whole runs; its setup and teardown all come from support::ScratchDirTest.
class AnimatedGifRun : public support::ScratchDirTest {};

// The run's pictures in the FLI's order without its ring frame, through the
// colours the FLI shows.
TEST_F(AnimatedGifRun, ConvertWritesTheFliPicturesOfTheRun) {
    // Morph ends with the second picture, 1 + 5 + 1 = 7 frames; Warp passes no second picture and
    // gets 6.
    struct Case {
        MorphMode mode;
        size_t frames;
    } cases[] = {{MorphMode::Morph, 7}, {MorphMode::Warp, 6}};
    const Frame first = Gradient(0), second = Gradient(40);
    std::vector<Frame> rendered;
    for (int k = 1; k <= 5; ++k) rendered.push_back(RunFrame(k));
    std::vector<const Frame*> counted;
    for (const Frame& f : rendered) counted.push_back(&f);
    // The expected palette comes from the five rendered frames alone, not from the first or second
    // picture.
    const Remapped r = PaletteFor(counted);

    for (const Case& c : cases) {
        // The frames are written again for each case because a finished run deletes them, as
        // checked below.
        Histogram hist{};
        for (int k = 1; k <= 5; ++k) {
            support::WriteTga(Tfm(k), rendered[k - 1]);
            AddPixels(hist, rendered[k - 1].data(), kPicturePixels);
        }
        std::vector<int> told;
        const FlicSources sources{first, c.mode == MorphMode::Morph ? &second : nullptr, 1, 5, ""};
        // A delay of 6; the callback records each frame number it is told.
        const Result converted = ConvertAnimatedGif(hist, sources, 6, [&](int b) { told.push_back(b); });
        ASSERT_TRUE(converted.ok()) << converted.why();
        // -1 is told once before any frame, then frames 1 to 5 in order.
        EXPECT_EQ(told, (std::vector<int>{-1, 1, 2, 3, 4, 5}));
        for (int k = 1; k <= 5; ++k) EXPECT_FALSE(fs::exists(Tfm(k))) << k;
        EXPECT_EQ(support::TemporaryFiles(), std::vector<std::string>{});

        const AnimatedGifSeen seen = DecodeAnimatedGif(ReadFile(kAnimatedGifName));
        ASSERT_TRUE(seen.ok) << seen.error;
        // The file carries the palette as FliShownPalette widens it, not r.pal itself.
        const Palette shown = FliShownPalette(r.pal);
        EXPECT_EQ(seen.palette, Bytes(shown.begin(), shown.end()));
        std::vector<Bytes> expected = {Indices(r, first)};
        for (const Frame& f : rendered) expected.push_back(Indices(r, f));
        if (c.mode == MorphMode::Morph) expected.push_back(Indices(r, second));
        ASSERT_EQ(seen.frames.size(), c.frames);
        for (size_t k = 0; k < c.frames; ++k) {
            EXPECT_TRUE(seen.frames[k].screen == expected[k]) << "frame " << k;
            EXPECT_EQ(seen.frames[k].delay, 6) << "frame " << k;
        }
        // The square moves 7 pixels a frame: only its rows and columns change.
        EXPECT_EQ(seen.frames[2].top, 40);
        EXPECT_EQ(seen.frames[2].height, 50);
        EXPECT_EQ(seen.frames[2].width, 67);
    }
}

// A run that cannot be finished fails with the text to tell the user, leaves
// an older MORPH.GIF as it was and no temporary frames.
TEST_F(AnimatedGifRun, ConvertFailures) {
    // The first picture of every run; each case brings its own second picture.
    const Frame whole = Gradient(0);
    struct Case {
        const char* name;
        // Captureless lambdas, so each converts to this plain function pointer.
        void (*prepare)();
        Frame second;  // as the run passes it
        const char* message;
        Access access;
    } cases[] = {
        {"missing frame", [] { fs::remove(Tfm(3)); }, Gradient(30), "Can't read MORPH003.TFM", Access::Read},
        {"frame one byte short", [] { fs::resize_file(Tfm(3), fs::file_size(Tfm(3)) - 1); }, Gradient(30),
         "Can't read MORPH003.TFM", Access::Read},
        {"second picture not a picture", [] {}, Frame(whole.begin(), whole.end() - 3),
         "Can't write MORPH.GIF", Access::Write},
        {"old file read-only", [] { fs::permissions(kAnimatedGifName, fs::perms::owner_read); }, Gradient(30),
         "Can't write MORPH.GIF", Access::Write},
        {"disk full", [] { support::SetFileSizeLimit(200); }, Gradient(30), "Can't write MORPH.GIF",
         Access::Write},
    };
    // Each case starts from five frames and an old MORPH.GIF holding "old", then breaks one thing
    // before converting.
    for (const Case& c : cases) {
        Histogram hist{};
        for (int k = 1; k <= 5; ++k) {
            const Frame f = RunFrame(k);
            support::WriteTga(Tfm(k), f);
            AddPixels(hist, f.data(), kPicturePixels);
        }
        WriteFile(kAnimatedGifName, {'o', 'l', 'd'});
        c.prepare();
        // No progress callback is passed here.
        const Result converted = ConvertAnimatedGif(hist, FlicSources{whole, &c.second, 1, 5, ""}, 6, {});
        // The size limit is lifted before the checks, so reading the old file back is not cut
        // short.
        support::ClearFileSizeLimit();
        EXPECT_FALSE(converted.ok()) << c.name;
        EXPECT_EQ(converted.why(), c.message) << c.name;
        EXPECT_EQ(converted.access(), c.access) << c.name;
        // The old MORPH.GIF survives every failure, the read-only case too.
        EXPECT_EQ(ReadFile(kAnimatedGifName), (Bytes{'o', 'l', 'd'})) << c.name;
        EXPECT_EQ(support::TemporaryFiles(), std::vector<std::string>{}) << c.name;
        // The run's frames are deleted even when it fails.
        for (int k = 1; k <= 5; ++k) EXPECT_FALSE(fs::exists(Tfm(k))) << c.name << " " << k;
        // Removed so the next case writes its own old file.
        fs::remove(kAnimatedGifName);
    }
}

}  // namespace
