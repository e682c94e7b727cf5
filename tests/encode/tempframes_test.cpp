// The temporary frames of an animation run: kept as cells in memory up to
// the budget, as picture files beyond it, and read by both animation
// writers exactly as if every frame had been a file.
#include "encode/tempframes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/matrix.h"
#include "core/names.h"
#include "core/tga.h"
#include "encode/encode.h"
#include "encode/histogram.h"
#include "support.h"
#include "support/scratch_dir.h"

using namespace base;
using namespace core;
using namespace encode;
using namespace enc_test;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;
using TempFramesTest = support::ScratchDirTest;

// Every channel value anywhere: each of the 4096 cells, and the low bits
// that a cell leaves out, differ from pixel to pixel.
Picture RandomPicture(uint32_t seed) {
    std::mt19937 rng(seed);
    Picture p(kPictureBytes);
    for (uint8_t& v : p) v = static_cast<uint8_t>(rng());
    return p;
}

std::string Tfm(int b) { return FrameName(b, OutputFormat::Fli); }

TEST_F(TempFramesTest, FramesAreHeldUpToTheBudgetAndWrittenBeyondIt) {
    struct Case {
        const char* name;
        size_t budget;
        int held;  // of four frames
    } cases[] = {
        {"all held", kTempFrameBudget, 4},
        {"two held", 2 * kHeldFrameBytes + kHeldFrameBytes / 2, 2},
        {"none held", 0, 0},
    };
    fs::create_directory("scratch");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFrames frames;
        frames.scratch = "scratch/";
        frames.budget = c.budget;
        std::vector<Picture> pictures;
        for (int b = 1; b <= 4; ++b) {
            pictures.push_back(RandomPicture(static_cast<uint32_t>(b)));
            ASSERT_TRUE(PutTempFrame(frames, Tfm(b), pictures.back()));
        }
        EXPECT_LE(frames.held_bytes, c.budget);
        for (int b = 1; b <= 4; ++b) {
            std::vector<uint16_t> cells(kPicturePixels, 0xFFFF), expected(kPicturePixels);
            PictureCells(pictures[b - 1], expected.data());
            const bool held = HeldTempFrame(frames, Tfm(b), cells.data());
            EXPECT_EQ(held, b <= c.held) << b;
            if (held) {
                EXPECT_TRUE(cells == expected) << b;
                EXPECT_FALSE(fs::exists("scratch/" + Tfm(b))) << b;
            } else {
                // Beyond the budget: the picture file the frame stands for.
                Picture read;
                ASSERT_TRUE(ReadTga("scratch/" + Tfm(b), read).ok()) << b;
                EXPECT_TRUE(read == pictures[b - 1]) << b;
                EXPECT_EQ(fs::file_size("scratch/" + Tfm(b)), kTgaFileBytes);
            }
        }
        DropTempFrames(frames);
        EXPECT_TRUE(fs::is_empty("scratch"));
        std::vector<uint16_t> cells(kPicturePixels);
        EXPECT_FALSE(HeldTempFrame(frames, Tfm(1), cells.data()));
    }
}

TEST_F(TempFramesTest, CellsAreThoseTheHistogramCounts) {
    const Picture p = RandomPicture(7);
    std::vector<uint16_t> cells(kPicturePixels);
    PictureCells(p, cells.data());
    for (size_t i = 0; i < kPicturePixels; ++i)
        ASSERT_EQ(cells[i], ((p[3 * i + 2] >> 4) << 8) | ((p[3 * i + 1] >> 4) << 4) | (p[3 * i] >> 4)) << i;
}

TEST_F(TempFramesTest, FrameThatCannotBeWrittenIsNamedAndNotKept) {
    TempFrames frames;
    frames.budget = 0;
    fs::create_directory(Tfm(3));  // in the way of the file
    const Result put = PutTempFrame(frames, Tfm(3), RandomPicture(3));
    EXPECT_FALSE(put);
    EXPECT_EQ(put.why(), "Unable to write MORPH003.TFM");
    EXPECT_TRUE(fs::is_directory(Tfm(3)));
    DropTempFrames(frames);
    EXPECT_TRUE(fs::is_directory(Tfm(3)));
}

// Both animations of five frames: from picture files only (as the writers
// read them when nobody holds the frames), and from a run's store that
// holds all, some or none of them. The files are the same byte for byte.
TEST_F(TempFramesTest, AnimationsAreTheSameFromMemoryAndFromFiles) {
    const Picture first = NoiseFrame(1, 30000), second = NoiseFrame(2, 5000);
    std::vector<Picture> pictures;
    for (int b = 1; b <= 5; ++b) pictures.push_back(NoiseFrame(10 + b, 8000 * b));
    struct Format {
        OutputFormat format;
        const char* name;
    };
    for (const Format& f :
         {Format{OutputFormat::Fli, "MORPH.FLI"}, Format{OutputFormat::AnimatedGif, "MORPH.GIF"}}) {
        SCOPED_TRACE(f.name);
        auto convert = [&](const FlicSources& sources) {
            Histogram hist{};
            ADDHIST(hist, first);
            ADDHIST(hist, second);
            for (const Picture& p : pictures) ADDHIST(hist, p);
            RunBlock block;
            const Result made = f.format == OutputFormat::Fli ? ConvertFlic(block, hist, sources, {})
                                                              : ConvertAnimatedGif(hist, sources, 6, {});
            EXPECT_TRUE(made) << made.why();
            const Bytes bytes = ReadFile(f.name);
            fs::remove(f.name);
            return bytes;
        };
        for (int b = 1; b <= 5; ++b) ASSERT_TRUE(WriteTga(Tfm(b), pictures[b - 1]));
        const Bytes from_files = convert(FlicSources{first, &second, 1, 5, ""});
        ASSERT_FALSE(from_files.empty());
        for (int b = 1; b <= 5; ++b) EXPECT_FALSE(fs::exists(Tfm(b))) << "read and deleted";

        for (const size_t budget : {kTempFrameBudget, 3 * kHeldFrameBytes, size_t{0}}) {
            SCOPED_TRACE(budget);
            TempFrames frames;
            frames.budget = budget;
            for (int b = 1; b <= 5; ++b) ASSERT_TRUE(PutTempFrame(frames, Tfm(b), pictures[b - 1]));
            EXPECT_TRUE(convert(FlicSources{first, &second, 1, 5, "", &frames}) == from_files);
            DropTempFrames(frames);
            EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 0);
        }
    }
}

}  // namespace
