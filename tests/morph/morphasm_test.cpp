/*
 * Tests of the renderer's parts and of whole frames: ResampleLine against hand-worked lines and
 * against ErrorLoop, a step-by-step model of its error-term stepping; Dissolve's weighted average
 * and rounding; and frames rendered through MORPHASM. The Morphasm fixture holds a Renderer, the
 * WarpTables and a TempFrames with a budget of 0; tables come from PictureTables followed by
 * WarpMatrix, or are written by hand into tables.mtx. Pictures are built so each pixel tells where
 * it came from, as a gradient, a grid of one-pixel black lines, or a coordinate code, so that a
 * resampled pixel can be traced back to its source.
 */
#include "morph/morphasm.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/matrix.h"
#include "core/names.h"
#include "core/picture.h"
#include "encode/histogram.h"
#include "morph/frameloop.h"
#include "morph/runview.h"
#include "morph/warptables.h"
#include "morph_util.h"

using namespace core;
using namespace encode;
using namespace morph;

namespace {

using namespace morphtest;

// ---- Line resampler ----

struct ResampleCase {
    const char* what;
    int n;
    std::vector<uint16_t> s, t;
    // One entry per output pixel, matched against the pixel's channel values as set below.
    std::vector<int> expected;  // source pixel of each output pixel
};

// First case traced: target 0 to 5 with source length 0 writes source pixel 0 five times, then
// target 5 to 9 covers source 0 to 9 in four steps (0, 2, 4, 6), and the last pixel is the end of
// the line, 9.
TEST(ResampleLine, SegmentsMapSourceToTarget) {
    const std::vector<ResampleCase> cases = {
        {"source 0 against target 5 repeats one pixel",
         10,
         {0, 0, 9},
         {0, 5, 9},
         {0, 0, 0, 0, 0, 0, 2, 4, 6, 9}},
        {"source 10 against target 1 skips nine",
         12,
         {0, 10, 11},
         {0, 1, 11},
         {0, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 11}},
        {"target 0: no output, the source moves on",
         10,
         {0, 5, 9},
         {0, 0, 9},
         {5, 5, 5, 6, 6, 7, 7, 8, 8, 9}},
        {"same crossings copy the line", 6, {0, 2, 5}, {0, 2, 5}, {0, 1, 2, 3, 4, 5}},
        {"folded source stays on the line", 10, {0, 8, 2, 9}, {0, 3, 7, 9}, {0, 2, 5, 8, 9, 9, 9, 9, 9, 9}},
        {"target beyond the line stops at its end", 10, {0, 9}, {0, 300}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"target short of the line repeats its last pixel",
         10,
         {0, 9},
         {0, 4},
         {0, 2, 4, 6, 9, 9, 9, 9, 9, 9}},
        {"folded target", 8, {0, 3, 7}, {0, 7, 2}, {0, 0, 0, 1, 1, 2, 2, 3}},
    };
    for (const ResampleCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Pixel i holds i, 100 + i and 200 - i, so any output pixel gives its source index.
        std::vector<uint8_t> in(c.n * 3);
        for (int i = 0; i < c.n; ++i) {
            in[i * 3] = static_cast<uint8_t>(i);
            in[i * 3 + 1] = static_cast<uint8_t>(100 + i);
            in[i * 3 + 2] = static_cast<uint8_t>(200 - i);
        }
        // Four guard pixels past the line's end.
        std::vector<uint8_t> out((c.n + 4) * 3, 0xAB);  // the 4 pixels after the line must stay untouched
        RecordingView counter;
        ResampleLine(in.data(), out.data(), c.n, c.s.data(), c.t.data(), static_cast<int>(c.s.size()),
                     counter);
        for (int i = 0; i < c.n; ++i) {
            const int p = c.expected[i];
            ASSERT_EQ(out[i * 3], p) << "pixel " << i;
            ASSERT_EQ(out[i * 3 + 1], 100 + p) << "pixel " << i;
            ASSERT_EQ(out[i * 3 + 2], 200 - p) << "pixel " << i;
        }
        for (size_t i = c.n * 3; i < out.size(); ++i) ASSERT_EQ(out[i], 0xAB);
        // The view counts one pixel for each output pixel of the line.
        EXPECT_EQ(counter.pixels, c.n);
    }
}

// The error-term loop as it is described: the source pixel of every output
// pixel of a line. A target segment of length 0 moves the source on by its
// length; crossings that fold or do not run from the first pixel to the last
// hold the source on the last pixel, stop at the end of the line and repeat
// the last source pixel to its end.
std::vector<int> ErrorLoop(int n, const uint16_t* s, const uint16_t* t, int k) {
    std::vector<int> out;
    int p = 0;
    // Stops when the segments run out or n pixels have been written, whichever comes first.
    for (int j = 0; j + 1 < k && static_cast<int>(out.size()) < n; ++j) {
        // Absolute lengths, so a folded segment still moves the source forward.
        const int ls = std::abs(s[j + 1] - s[j]), lt = std::abs(t[j + 1] - t[j]);
        // Each segment starts at p, the sum of all earlier source lengths, not at wherever the
        // previous segment's stepping ended.
        int source = p, e = 0;
        for (int i = 0; i < lt && static_cast<int>(out.size()) < n; ++i) {
            // Clamped to the last pixel, so a source that runs past the line repeats its end.
            out.push_back(std::min(source, n - 1));
            e += ls;
            // Each output adds the source length to e and the source steps once for each full
            // target length; with ls 9 and lt 4 the outputs are 0, 2, 4, 6.
            while (e >= lt) {
                e -= lt;
                ++source;
            }
        }
        // The source moves on by its full length even when lt is 0 and nothing was written.
        p += ls;
    }
    while (static_cast<int>(out.size()) < n) out.push_back(std::min(p, n - 1));
    return out;
}

TEST(ResampleLine, WellFormedLinesFollowTheErrorLoop) {
    // A fixed seed, so every round is the same on every run.
    std::mt19937 rng(5);
    for (int round = 0; round < 300; ++round) {
        // Rounds alternate between line lengths 320 and 200.
        const int n = round % 2 ? 320 : 200;
        // Between 2 and 32 crossings per line.
        const int k = 2 + static_cast<int>(rng() % 31);
        auto crossings = [&] {
            std::vector<uint16_t> c(k);
            // The first crossing stays 0 and the last is n - 1, and sorting keeps them rising, so
            // these lines are well formed.
            for (int i = 1; i + 1 < k; ++i) c[i] = static_cast<uint16_t>(rng() % n);
            c[k - 1] = static_cast<uint16_t>(n - 1);
            std::sort(c.begin(), c.end());
            return c;
        };
        const std::vector<uint16_t> s = crossings(), t = crossings();
        std::vector<uint8_t> in(n * 3), out(n * 3);
        for (int i = 0; i < n; ++i) {
            // Index stored low byte first, then high byte, because 320 does not fit in one byte.
            in[i * 3] = static_cast<uint8_t>(i);
            in[i * 3 + 1] = static_cast<uint8_t>(i >> 8);
        }
        QuietView quiet;
        ResampleLine(in.data(), out.data(), n, s.data(), t.data(), k, quiet);
        const std::vector<int> expected = ErrorLoop(n, s.data(), t.data(), k);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(out[i * 3] | (out[i * 3 + 1] << 8), expected[i]) << round << " " << i;
    }
}

// ---- Dissolve ----

TEST(Dissolve, WeightsTheTwoPictures) {
    struct Case {
        int a, b, w, expected;
    };
    // The results fit (a * (256 - w) + b * w) / 256 rounded down: 0, 255 at 128 gives 32640 / 256
    // = 127; 100, 200 at 64 gives 32000 / 256 = 125.
    for (const Case& c : {Case{0, 255, 128, 127}, Case{255, 255, 128, 255}, Case{255, 0, 1, 254},
                          Case{0, 255, 255, 254}, Case{100, 200, 64, 125}, Case{7, 7, 200, 7}}) {
        uint8_t a = static_cast<uint8_t>(c.a);
        const uint8_t b = static_cast<uint8_t>(c.b);
        // The result is written into a; b is only read.
        Dissolve(&a, &b, 1, c.w);
        EXPECT_EQ(a, c.expected) << c.a << " " << c.b << " " << c.w;
    }
}

TEST(Dissolve, HalfWeightHalvesTheSumRoundingDown) {
    std::vector<uint8_t> a, b;
    for (int x = 0; x < 256; ++x) {
        for (int y = 0; y < 256; ++y) {
            a.push_back(static_cast<uint8_t>(x));
            b.push_back(static_cast<uint8_t>(y));
        }
    }
    Dissolve(a.data(), b.data(), a.size(), 128);
    // Byte i came from x = i / 256 and y = i % 256.
    for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], (i / 256 + i % 256) / 2) << i;
}

// ---- Frames ----

// A frame at a time, through the tables in `tables`. Temporary frames of
// an animation go to the current directory, as beyond the budget.
class Morphasm : public MorphTest {
  protected:
    // The frames of `first` and `second` with the counts of `matrices`.
    RenderJob Job(const Picture& first, const Picture& second, MorphMode mode = MorphMode::Warp,
                  OutputFormat format = OutputFormat::Tga) {
        // The empty string and the fixture's temp_frames are passed as the job's last two fields.
        return RenderJob{first, second, mode, format, matrices.max_x, matrices.max_y, "", &temp_frames};
    }
    // Frame `name` of weight w into renderer.frame.
    void Render(const RenderJob& job, const char* name, int w) {
        // The frame goes to renderer.frame, its file to name, a failure to frame_failures.
        MORPHASM(renderer, job, tables, name, w, hist, view, frame_failures);
    }
    // The tables of both pictures and those of the frame of weight w.
    void MakeRunTables(int w) {
        // Tables of both pictures first, then those of the frame of weight w.
        PictureTables(matrices, tables, view);
        WarpMatrix(matrices, w, tables, view);
    }

    void SetUp() override {
        MorphTest::SetUp();
        // With a budget of 0 no temporary frame is held in memory.
        temp_frames.budget = 0;
    }

    Renderer renderer;
    WarpTables tables;
    TempFrames temp_frames;
    Histogram hist{};
    FailureTally frame_failures;
};

TEST_F(Morphasm, BorderTablesGiveThePictureOrThePureDissolve) {
    const Picture first = Gradient(0), second = Gradient(90);
    // The starting matrices lie along the borders, so every table maps each line onto itself.
    MakeRunTables(128);
    // An uncompressed true-colour TGA header: type 2, width 320 (0x0140), height 200 (0xC8), 24
    // bits per pixel, descriptor 0x20 for rows from the top.
    const std::vector<uint8_t> header = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0x01, 0xC8, 0, 24, 0x20};
    struct Case {
        MorphMode mode;
        OutputFormat format;
        const char* name;
    };
    for (const Case& c : {Case{MorphMode::Warp, OutputFormat::Tga, "MORPH001.TGA"},
                          Case{MorphMode::Morph, OutputFormat::Tga, "MORPH002.TGA"},
                          Case{MorphMode::Morph, OutputFormat::Fli, "MORPH003.TFM"}}) {
        SCOPED_TRACE(c.name);
        view.pixels = 0;
        view.frames_shown = 0;
        Render(Job(first, second, c.mode, c.format), c.name, 128);
        Picture expected = first;
        if (c.mode == MorphMode::Morph) {
            // At weight 128 the dissolve halves the sum, rounding down.
            for (size_t i = 0; i < expected.size(); ++i)
                expected[i] = static_cast<uint8_t>((first[i] + second[i]) / 2);
        }
        EXPECT_TRUE(renderer.frame == expected);
        EXPECT_TRUE(view.last_frame == expected);
        const std::vector<uint8_t> file = ReadFile(c.name);
        ASSERT_EQ(file.size(), 192018u);
        EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 18), header);
        EXPECT_TRUE(std::equal(file.begin() + 18, file.end(), expected.begin()));
        // 64000 pixels per pass, two passes per picture, and a second picture only in Morph mode.
        EXPECT_EQ(view.pixels, (c.mode == MorphMode::Morph ? 2 : 1) * 2 * 64000);
        EXPECT_EQ(view.frames_shown, 1);
        // Rendering must leave both input pictures as they were.
        EXPECT_TRUE(first == Gradient(0));
        EXPECT_TRUE(second == Gradient(90));
    }
    EXPECT_EQ(frame_failures.count, 0);
}

// A white picture with black grid lines at x = 80, 160, 240 and y = 50, 100,
// 150 (first) or x = 100, 200, 260 and y = 70, 140, 170 (second), and a 3 by
// 3 matrix pair whose middle column and row lie on the middle grid lines.
struct GridPair {
    // Line positions are picture coordinates; every other pixel is white.
    static Picture Grid(std::array<int, 3> xs, std::array<int, 3> ys) {
        return MakePicture([=](int x, int y) {
            const bool line =
                x == xs[0] || x == xs[1] || x == xs[2] || y == ys[0] || y == ys[1] || y == ys[2];
            const uint8_t v = line ? 0 : 255;
            return Pixel{v, v, v};
        });
    }
    // x and y are indexed by matrix (1 first, 2 second), then column, then row; the second
    // matrix's x values are stored shifted by 320.
    static void SetMatrices(Matrices& mx) {
        mx.max_x = mx.max_y = 3;
        for (int m = 1; m <= 2; ++m) {
            const int off = m == 2 ? 320 : 0;
            for (int i = 1; i <= 3; ++i) {
                mx.x[m][1][i] = static_cast<int16_t>(off);
                mx.x[m][2][i] = static_cast<int16_t>(off + (m == 1 ? 160 : 200));
                mx.x[m][3][i] = static_cast<int16_t>(off + 319);
                mx.y[m][i][1] = 0;
                mx.y[m][i][2] = static_cast<int16_t>(m == 1 ? 100 : 140);
                mx.y[m][i][3] = 199;
            }
        }
    }
};

bool ColumnBlack(const std::vector<uint8_t>& pixels, int x) {
    for (int y = 0; y < 200; ++y) {
        // Only the first and third bytes are checked.
        if (pixels[(y * 320 + x) * 3] != 0 || pixels[(y * 320 + x) * 3 + 2] != 0) return false;
    }
    return true;
}
bool RowBlack(const std::vector<uint8_t>& pixels, int y) {
    for (int x = 0; x < 320; ++x) {
        if (pixels[(y * 320 + x) * 3] != 0 || pixels[(y * 320 + x) * 3 + 2] != 0) return false;
    }
    return true;
}

TEST_F(Morphasm, GridLinesLandWhereTheInBetweenMatrixPutsThem) {
    GridPair::SetMatrices(matrices);
    const Picture first = GridPair::Grid({80, 160, 240}, {50, 100, 150});
    const Picture second = GridPair::Grid({100, 200, 260}, {70, 140, 170});
    RunSettings settings;
    settings.frames.total = 25;
    for (MorphMode mode : {MorphMode::Warp, MorphMode::Morph}) {
        for (int a : {1, 12, 25}) {
            SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(mode) << " frame " << a);
            settings.mode = mode;
            settings.frames.start = settings.frames.end = static_cast<int16_t>(a);
            const RunResult result = RunMorph(matrices, settings, first, second, view);
            ASSERT_EQ(result.frames, 1);
            // For frame 12, w = 118, so xm = (160 * 138 + 200 * 118) / 256 = 178 and ym = 118.
            const int w = FrameWeight(a, 25);
            const int xm = (160 * (256 - w) + 200 * w) / 256, ym = (100 * (256 - w) + 140 * w) / 256;
            const std::vector<uint8_t> file = ReadFile(FrameName(a, OutputFormat::Tga));
            ASSERT_EQ(file.size(), 192018u);
            const std::vector<uint8_t> pixels(file.begin() + 18, file.end());
            // The middle lines of both pictures land on the in-between lines.
            EXPECT_TRUE(ColumnBlack(pixels, xm));
            EXPECT_TRUE(RowBlack(pixels, ym));
            // The neighbours are not black, so each line is exactly one pixel wide.
            EXPECT_FALSE(ColumnBlack(pixels, xm - 1));
            EXPECT_FALSE(ColumnBlack(pixels, xm + 1));
            EXPECT_FALSE(RowBlack(pixels, ym - 1));
            EXPECT_FALSE(RowBlack(pixels, ym + 1));
            if (mode == MorphMode::Warp) {
                // The first picture's quarter lines keep their share of the segments.
                for (const auto& [source, middle] : {std::pair{80, 160}, std::pair{240, 160}}) {
                    // Within each segment positions scale in proportion: for frame 12, x 80 goes
                    // to 80 * 178 / 160 = 89 and x 240 to 178 + 80 * 141 / 159 = 248.
                    const int at = source < middle ? source * xm / middle
                                                   : xm + (source - middle) * (319 - xm) / (319 - middle);
                    bool near = false;
                    // The error stepping may round a line by a pixel either way.
                    for (int x = at - 1; x <= at + 1; ++x) near = near || ColumnBlack(pixels, x);
                    EXPECT_TRUE(near) << "line from x " << source << " expected near " << at;
                }
                // The quarter row at y 50 scales the same way, to 50 * ym / 100 (59 for frame 12).
                const int at = 50 * ym / 100;
                EXPECT_TRUE(RowBlack(pixels, at - 1) || RowBlack(pixels, at) || RowBlack(pixels, at + 1));
            }
        }
    }
}

TEST_F(Morphasm, WarpModeReadsNeitherTheSecondPictureNorItsTables) {
    GridPair::SetMatrices(matrices);
    const Picture first = GridPair::Grid({80, 160, 240}, {50, 100, 150});
    const Picture second = GridPair::Grid({100, 200, 260}, {70, 140, 170}), other = Gradient(3);
    MakeRunTables(128);
    Render(Job(first, second), "MORPH001.TGA", 128);
    const Picture frame = renderer.frame;
    // Clearing tables 2, 5 and 6 and giving another second picture must change nothing in Warp
    // mode.
    for (int n : {2, 5, 6}) tables.mtx[n].clear();
    Render(Job(first, other), "MORPH002.TGA", 128);
    EXPECT_TRUE(renderer.frame == frame);
    EXPECT_EQ(ReadFile("MORPH002.TGA"), ReadFile("MORPH001.TGA"));
    EXPECT_EQ(frame_failures.count, 0);
}

// Both passes against the error loop, line by line, on tables of every
// kind: crossings as the editor keeps them, folded ones, ones that leave
// the line, target segments of length 0.
TEST_F(Morphasm, WarpFollowsTheErrorLoopOnEveryLine) {
    constexpr int kColumns = 7, kRows = 5;
    std::mt19937 rng(9);
    auto crossings = [&](int n, int k) {
        std::vector<uint16_t> c(k);
        // Five kinds in eight are well formed, one rises but need not reach either end, one has a
        // crossing past the line, and one is left unsorted.
        const int kind = static_cast<int>(rng() % 8);
        for (uint16_t& v : c) v = static_cast<uint16_t>(rng() % n);
        if (kind < 5) {  // rising from the first pixel to the last, as the editor keeps them
            std::sort(c.begin(), c.end());
            c.front() = 0;
            c.back() = static_cast<uint16_t>(n - 1);
        } else if (kind == 5) {  // rising but short of both ends
            std::sort(c.begin(), c.end());
        } else if (kind == 6) {  // beyond the line
            // A crossing from n to n + 699, past the end of the line.
            c[rng() % k] = static_cast<uint16_t>(n + rng() % 700);
        }
        return c;  // kind 7: folded anywhere
    };
    std::vector<uint16_t> source, across, down;
    auto append = [](std::vector<uint16_t>& to, const std::vector<uint16_t>& c) {
        to.insert(to.end(), c.begin(), c.end());
    };
    for (int y = 0; y < 200; ++y) {
        append(source, crossings(320, kColumns));
        append(across, crossings(320, kColumns));
    }
    for (int x = 0; x < 320; ++x) {
        append(source, crossings(200, kRows));
        append(down, crossings(200, kRows));
    }
    // mtx[1] holds the source crossings of all 200 rows, then of all 320 columns; mtx[3] and
    // mtx[4] hold the target crossings of the horizontal and vertical passes.
    tables.mtx[1] = source;
    tables.mtx[3] = across;
    tables.mtx[4] = down;
    // Every pixel tells where it stands.
    const Picture where = MakePicture([](int x, int y) {
        // x in the first and third bytes, y in the second.
        return Pixel{static_cast<uint8_t>(x & 0xFF), static_cast<uint8_t>(y), static_cast<uint8_t>(x >> 8)};
    });
    // Seven crossings across and five down, and no temporary frames.
    Render(RenderJob{where, where, MorphMode::Warp, OutputFormat::Tga, kColumns, kRows, "", nullptr},
           "MORPH001.TGA", 128);
    const Picture frame = renderer.frame;

    std::vector<std::vector<int>> from_x(200);  // the horizontal pass: row y, pixel x from pixel from_x[y][x]
    for (int y = 0; y < 200; ++y)
        from_x[y] = ErrorLoop(320, &source[y * kColumns], &across[y * kColumns], kColumns);
    for (int x = 0; x < 320; ++x) {
        // The vertical pass's source crossings start after the 200 rows of 7 in mtx[1].
        const std::vector<int> from_y =
            ErrorLoop(200, &source[200 * kColumns + x * kRows], &down[x * kRows], kRows);
        for (int y = 0; y < 200; ++y) {
            // The vertical pass reads row from_y[y] of the horizontal pass's output, whose pixel x
            // came from column from_x[row][x]: horizontal first, then vertical.
            const int row = from_y[y], column = from_x[row][x];
            const uint8_t* pixel = &frame[(y * 320 + x) * 3];
            ASSERT_EQ(pixel[0] | (pixel[2] << 8), column) << x << " " << y;
            ASSERT_EQ(pixel[1], row) << x << " " << y;
        }
    }
}

TEST_F(Morphasm, MissingTablesLeaveThePictureUnwarpedOrWarpedAcrossOnly) {
    GridPair::SetMatrices(matrices);
    const Picture first = GridPair::Grid({80, 160, 240}, {50, 100, 150});
    MakeRunTables(128);  // the middle lines move to x 180, y 120

    // Without mtx[4] only the horizontal pass moves pixels: column 180 is black, row 100 stays and
    // row 120 does not appear.
    tables.mtx[4].clear();
    Render(Job(first, first), "MORPH001.TGA", 128);
    Picture frame = renderer.frame;
    EXPECT_TRUE(ColumnBlack(frame, 180));
    EXPECT_TRUE(RowBlack(frame, 100));
    EXPECT_FALSE(RowBlack(frame, 120));

    // With mtx[3] also gone the frame equals the first picture, and its file is still written at
    // full size.
    tables.mtx[3].clear();
    Render(Job(first, first), "MORPH002.TGA", 128);
    EXPECT_TRUE(renderer.frame == first);
    EXPECT_EQ(ReadFile("MORPH002.TGA").size(), 192018u);

    // A short table is taken as a missing one.
    tables.mtx[1].pop_back();
    // The tables of the frame are made again from the shortened mtx[1]; the frame then shows
    // column 180 and row 100, the same as with mtx[4] cleared.
    WarpMatrix(matrices, 128, tables, view);
    Render(Job(first, first), "MORPH003.TGA", 128);
    frame = renderer.frame;
    EXPECT_TRUE(ColumnBlack(frame, 180));
    EXPECT_TRUE(RowBlack(frame, 100));
}

TEST_F(Morphasm, FrameFileThatCannotBeCreatedIsReportedAndTheFrameStillShown) {
    const Picture first = Gradient(1), second = Gradient(2);
    MakeRunTables(9);
    // A directory with the frame's name makes creating the file fail.
    std::filesystem::create_directory("MORPH001.TGA");
    Render(Job(first, second, MorphMode::Morph), "MORPH001.TGA", 9);
    Render(Job(first, second, MorphMode::Morph), "MORPH001.TGA", 9);
    // Both failures are counted, but the view receives only one message for the name.
    EXPECT_EQ(frame_failures.count, 2);
    ASSERT_EQ(view.failures.size(), 1u);
    EXPECT_EQ(view.failures[0], "Unable to write MORPH001.TGA");
    // Each frame is still shown even though its file could not be written.
    EXPECT_EQ(view.frames_shown, 2);
}

}  // namespace
