// FLI writer: packet rules of both encoders, remapping and the reading of
// temporary frames, chunk choice, whole runs through ConvertFlic and their
// failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/names.h"
#include "encode/encode.h"
#include "encode/flimake.h"
#include "fli/fli_format.h"
#include "support.h"
#include "support/scratch_dir.h"
#include "support/tga_fixtures.h"

using namespace base;
using namespace fli;
using namespace core;
using namespace encode;
using namespace enc_test;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;
using IndexPicture = std::vector<uint8_t>;  // 64000 palette indices

// The byte of -n. As the cases show, it marks a literal count in byte-run packets and a run count
// in line-delta packets.
uint8_t Neg(int n) { return static_cast<uint8_t>(-n); }

// Alternating values: every pixel differs from both neighbours.
Bytes Alternating(int n) {
    Bytes v(n);
    for (int i = 0; i < n; ++i) v[i] = (i & 1) ? 1 : 2;
    return v;
}
// Joins byte strings in order, to build expected codings piece by piece.
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// ---- Byte run ----
struct ByteRunCase {
    const char* name;
    int line;        // the line that holds `pixels`; the others are all 0
    Bytes pixels;    // its first pixels; the rest of it is 0
    Bytes expected;  // its coding
};

// The picture is all 0 but one line. The expected coding is each line's bytes in turn, a packet
// count first, for all 200 lines.
TEST(FliByteRun, PacketsOfALine) {
    // Runs of 127 + 127 + 66 = 320 zeros, after a packet count of 3.
    const Bytes zeros = {3, 127, 0, 127, 0, 66, 0};  // a line of 320 zeros
    const Bytes alt = Alternating(320);
    // Worked: {1,2,7,7,7,7,7} codes as a literal of 3 (1, 2, 7), a run of four 7s, then zero runs
    // of 127 + 127 + 59, so 3 + 4 + 313 = 320. {4,4,9} gives a run of 2, then a literal of the 9
    // and the first 0, then 316 zeros. Literals carry Neg counts, runs plain ones, each at most
    // 127.
    const ByteRunCase cases[] = {
        {"distinct neighbours: literals of 127, 127, 66", 0, alt,
         Concat({{3, Neg(127)},
                 Bytes(alt.begin(), alt.begin() + 127),
                 {Neg(127)},
                 Bytes(alt.begin() + 127, alt.begin() + 254),
                 {Neg(66)},
                 Bytes(alt.begin() + 254, alt.end())})},
        {"equal pixels: runs of 127, 127, 66", 0, Bytes(320, 5), {3, 127, 5, 127, 5, 66, 5}},
        {"a literal takes the pixel that starts a run of three",
         0,
         {1, 2, 7, 7, 7, 7, 7},
         {5, Neg(3), 1, 2, 7, 4, 7, 127, 0, 127, 0, 59, 0}},
        {"two equal pixels make a run", 0, {4, 4, 9}, {5, 2, 4, Neg(2), 9, 0, 127, 0, 127, 0, 62, 0}},
        {"nothing after the last pixel of the frame to match",
         199,
         Concat({Bytes(319, 0), {7}}),
         {4, 127, 0, 127, 0, 65, 0, Neg(1), 7}},
    };
    for (const ByteRunCase& c : cases) {
        IndexPicture pic(kFliPixels, 0);
        // The case's pixels go at the start of its line, index line * 320.
        std::copy(c.pixels.begin(), c.pixels.end(), pic.begin() + c.line * 320);
        Bytes out(kSegmentBytes);
        // The return value is the number of bytes written to out.
        const int len = ByteRunEncode(pic.data(), out.data());
        Bytes expected;
        for (int y = 0; y < 200; ++y) {
            const Bytes& line = y == c.line ? c.expected : zeros;
            expected.insert(expected.end(), line.begin(), line.end());
        }
        ASSERT_EQ(len, static_cast<int>(expected.size())) << c.name;
        EXPECT_EQ(Bytes(out.begin(), out.begin() + len), expected) << c.name;
    }
}

// ---- Line delta ----
struct DeltaCase {
    const char* name;
    int line;
    Bytes now, before;  // first pixels of the line in both frames; the rest is 0 in both
    Bytes expected;
};

TEST(FliLineDelta, PacketsOfALine) {
    // One packet: skip 254, a literal of 1, pixel 0. Every unchanged line is coded like this, as
    // the test below checks.
    const Bytes same = {1, 254, 1, 0};  // an unchanged line of zeros
    const Bytes alt = Alternating(320);
    // Here the counts flip: a plain count is a literal, a Neg count a run, and runs stop at 126.
    // Worked: 300 unchanged pixels, then x = 300 changed, code as skip 254 with a literal of pixel
    // 254, then skip 45 and a literal of the 7 and the unchanged 0 after it, 254 + 1 + 45 = 300.
    // Each packet starts with its skip byte, 0 when it follows straight on.
    const DeltaCase cases[] = {
        {"all changed, distinct neighbours: literals of 127, 127, 66", 0, alt, Bytes(320, 3),
         Concat({{3, 0, 127},
                 Bytes(alt.begin(), alt.begin() + 127),
                 {0, 127},
                 Bytes(alt.begin() + 127, alt.begin() + 254),
                 {0, 66},
                 Bytes(alt.begin() + 254, alt.end())})},
        {"all changed, equal: runs of 126, 126, 68",
         0,
         Bytes(320, 5),
         Bytes(320, 3),
         {3, 0, Neg(126), 5, 0, Neg(126), 5, 0, Neg(68), 5}},
        {"a literal takes the pixel that starts a run of four",
         0,
         {1, 2, 7, 7, 7, 7},
         {9, 9, 9, 9, 9, 9},
         {3, 0, 3, 1, 2, 7, 0, Neg(3), 7, 254, 1, 0}},
        {"three equal pixels stay in the literal",
         0,
         {1, 7, 7, 7, 2},
         {9, 9, 9, 9, 9},
         {2, 0, 6, 1, 7, 7, 7, 2, 0, 254, 1, 0}},
        {"a literal ends after the first unchanged pixel",
         0,
         {1, 2, 3, 4, 5},
         {9, 9, 3, 9, 9},
         {3, 0, 3, 1, 2, 3, 0, 3, 4, 5, 0, 254, 1, 0}},
        {"a run takes unchanged pixels too",
         0,
         {6, 6, 6, 6, 6},
         {9, 6, 6, 9, 6},
         {2, 0, Neg(5), 6, 254, 1, 0}},
        {"skip of 255 as skip 254 and one pixel",
         0,
         Concat({Bytes(300, 0), {7}}),
         Concat({Bytes(300, 0), {8}}),
         {2, 254, 1, 0, 45, 2, 7, 0}},
        {"nothing after the last pixel of the frame to match",
         199,
         Concat({Bytes(319, 0), {7}}),
         Concat({Bytes(319, 0), {8}}),
         {2, 254, 1, 0, 64, 1, 7}},
    };
    for (const DeltaCase& c : cases) {
        IndexPicture now(kFliPixels, 0), before(kFliPixels, 0);
        std::copy(c.now.begin(), c.now.end(), now.begin() + c.line * 320);
        std::copy(c.before.begin(), c.before.end(), before.begin() + c.line * 320);
        Bytes out(kSegmentBytes);
        const int len = LineDeltaEncode(now.data(), before.data(), out.data());
        // Two little-endian words come before the lines: 0, the first line coded, and 200, the
        // count of lines.
        Bytes expected = {0, 0, 200, 0};
        for (int y = 0; y < 200; ++y) {
            const Bytes& line = y == c.line ? c.expected : same;
            expected.insert(expected.end(), line.begin(), line.end());
        }
        ASSERT_EQ(len, static_cast<int>(expected.size())) << c.name;
        EXPECT_EQ(Bytes(out.begin(), out.begin() + len), expected) << c.name;
    }
}

// Each line skips 254 pixels and repeats pixel 254 as a literal: 4 bytes a line, so 4 + 200 * 4 =
// 804 in all.
TEST(FliLineDelta, UnchangedFrameIs200PacketsOfSkip254AndOnePixel) {
    IndexPicture pic(kFliPixels);
    // i * 13 / 7 wraps into varied indices, so the literal pixel differs from line to line.
    for (int i = 0; i < kFliPixels; ++i) pic[i] = static_cast<uint8_t>(i * 13 / 7);
    Bytes out(kSegmentBytes);
    ASSERT_EQ(LineDeltaEncode(pic.data(), pic.data(), out.data()), 4 + 200 * 4);
    for (int y = 0; y < 200; ++y) {
        const uint8_t* line = out.data() + 4 + y * 4;
        EXPECT_EQ(Bytes(line, line + 4), (Bytes{1, 254, 1, pic[y * 320 + 254]})) << y;
    }
}

// b differs from a at every pixel by 1..255 and both are random, so neither encoder finds runs or
// skips. Both must return kNoFit instead of a length.
TEST(FliEncoders, NoiseDoesNotFit) {
    std::mt19937 rng(5);
    IndexPicture a(kFliPixels), b(kFliPixels);
    for (int i = 0; i < kFliPixels; ++i) {
        a[i] = static_cast<uint8_t>(rng());
        b[i] = static_cast<uint8_t>(a[i] + 1 + rng() % 255);
    }
    Bytes out(kSegmentBytes);
    EXPECT_EQ(ByteRunEncode(a.data(), out.data()), kNoFit);
    EXPECT_EQ(LineDeltaEncode(a.data(), b.data(), out.data()), kNoFit);
}

// ---- Pictures and files ----

// The temporary frame k of an FLI run.
std::string Tfm(int k) { return FrameName(k, OutputFormat::Fli); }

// gtest builds the fixture anew for each test, so each test gets its own block.
class FliFiles : public support::ScratchDirTest {
  protected:
    RunBlock block = RunBlock(kRunBlockBytes);
};

TEST_F(FliFiles, RemapPictureGivesTheIndexOfEveryPixel) {
    Frame f(kPictureBytes);
    // Values vary with the pixel and its row, so many indices appear.
    for (int i = 0; i < kPicturePixels; ++i) PutValue(f, i, (i * 7 + i / 320) & 255);
    const Remapped r = PaletteFor({&f});
    IndexPicture got(kFliPixels, 0);
    // RemapPicture must agree with Indices, which the support code computes from the same palette.
    RemapPicture(r.table, f, got.data());
    EXPECT_EQ(got, Indices(r, f));
}

// The temporary frames are the files the writer still reads: every row
// order and an identification field give the same picture.
TEST_F(FliFiles, TemporaryFramesHonourTheRowOrderBits) {
    Frame f(kPictureBytes);
    for (int i = 0; i < kPicturePixels; ++i) PutValue(f, i, (i * 7 + i / 320) & 255);
    const Remapped r = PaletteFor({&f});
    const IndexPicture expected = Indices(r, f);
    struct Case {
        int descriptor;
        int id_length;
    } cases[] = {{0x20, 0}, {0x00, 0}, {0x30, 0}, {0x10, 11}, {0x20, 1}};
    for (const Case& c : cases) {
        support::WriteTga(Tfm(1), f, c.descriptor, c.id_length);
        Histogram hist{};
        AddPixels(hist, f.data(), kPicturePixels);
        // A Warp run of frame 1 alone. The file holds the first picture, frame 1, the ring frame
        // and the closing frame, so frame[1] is the one read from disk.
        const Result converted = ConvertFlic(block, hist, FlicSources{f, nullptr, 1, 1, ""}, {});
        ASSERT_TRUE(converted.ok()) << converted.why();
        const FliFile fli = DecodeFli(ReadFile(kFliName));
        ASSERT_TRUE(fli.ok) << fli.error;
        ASSERT_EQ(fli.frame.size(), 4u);
        EXPECT_EQ(fli.frame[1].pixels, expected) << "descriptor " << c.descriptor << " id " << c.id_length;
    }
}

// Noise gives copy chunks, an unchanged frame the 804-byte delta; the colour
// chunk carries the palette divided by 4.
TEST_F(FliFiles, ChunkChoiceAndColourChunk) {
    std::mt19937 rng(9);
    Frame noise1(kPictureBytes), noise2(kPictureBytes);
    for (int i = 0; i < kPicturePixels; ++i) {
        const int v = static_cast<int>(rng() & 255);
        PutValue(noise1, i, v);
        // The second picture differs from the first at every pixel by 1..255.
        PutValue(noise2, i, (v + 1 + static_cast<int>(rng() % 255)) & 255);
    }
    Histogram hist{};
    AddPixels(hist, noise1.data(), kPicturePixels);
    const Remapped r = PaletteFor({&noise1});
    // The writer is driven step by step: FLISEGMENTS first, then FLICINIT, a FLICDELTA per
    // picture, and FLICDONE.
    FliWriter writer;
    FLISEGMENTS(writer, block);
    const std::pair<const char*, Result> steps[] = {
        {"FLICINIT", FLICINIT(writer, hist, noise1)},
        {"first FLICDELTA", FLICDELTA(writer, noise2)},
        {"second FLICDELTA", FLICDELTA(writer, noise2)},
        {"FLICDONE", FLICDONE(writer)},
    };
    for (const auto& [step, result] : steps) ASSERT_TRUE(result.ok()) << step << ": " << result.why();
    EXPECT_EQ(support::TemporaryFiles(), std::vector<std::string>{});

    const Bytes file = ReadFile("MORPH.FLI");
    const FliFile fli = DecodeFli(file);
    ASSERT_TRUE(fli.ok) << fli.error;
    ASSERT_EQ(fli.frame.size(), 4u);
    EXPECT_EQ(fli.frames, 2);
    // A 16-byte frame header, a 778-byte colour chunk (6-byte chunk header, 2-byte packet count,
    // skip and count bytes, 768 colour bytes) and a 64006-byte copy chunk of 6 + 64000 bytes.
    EXPECT_EQ(fli.frame[0].size, 16u + 778 + 64006);
    ASSERT_EQ(fli.frame[0].chunk.size(), 2u);
    EXPECT_EQ(fli.frame[0].chunk[0].type, 11);
    EXPECT_EQ(fli.frame[0].chunk[0].size, 778u);
    EXPECT_EQ(fli.frame[0].chunk[1].type, 16);
    EXPECT_EQ(fli.frame[0].chunk[1].size, 64006u);
    // Every pixel changed, so frame 1 is a copy too: 16 + 6 + 64000 = 64022.
    EXPECT_EQ(fli.frame[1].size, 64022u);
    EXPECT_EQ(fli.frame[1].chunk[0].type, 16);
    // The second delta repeats noise2, so its line delta is the 804 bytes of unchanged lines.
    EXPECT_EQ(fli.frame[2].size, 16u + 6 + 804);
    EXPECT_EQ(fli.frame[2].chunk[0].type, 12);
    // FLICDONE's closing frame is a bare 16-byte header with no chunks.
    EXPECT_EQ(fli.frame[3].size, 16u);
    EXPECT_EQ(fli.frame[3].chunks, 0);
    EXPECT_EQ(fli.frame[0].pixels, Indices(r, noise1));
    EXPECT_EQ(fli.frame[1].pixels, Indices(r, noise2));
    EXPECT_EQ(fli.frame[2].pixels, Indices(r, noise2));

    // Colour chunk: one packet, skip 0, count 0 (all 256), then 6-bit values.
    const uint8_t* colour = file.data() + 128 + 16;
    // The first four bytes are the chunk size, 0x030A = 778, little-endian.
    EXPECT_EQ(Bytes(colour, colour + 10), (Bytes{0x0A, 0x03, 0, 0, 11, 0, 1, 0, 0, 0}));
    for (int i = 0; i < 768; ++i) ASSERT_EQ(colour[10 + i], r.pal[i] / 4) << i;
}

// A first frame whose byte run would not fit the player's 65,060-byte frame
// buffer beside the colour chunk is written as a copy chunk.
TEST_F(FliFiles, FirstFrameNearTheLimitBecomesACopy) {
    // Lines 0..196 of literal pixels (324 bytes each), line 197 partly, the
    // last line in pairs (literal of 2, run of 2: 401 bytes).
    std::mt19937 rng(4);
    Frame f(kPictureBytes);
    int prev = -1;
    // No pixel equals the one before it, so these 198 lines give no runs at all.
    for (int i = 0; i < 198 * 320; ++i) {
        int v;
        do v = static_cast<int>(rng() & 255);
        while (v == prev);
        PutValue(f, i, v);
        prev = v;
    }
    for (int x = 0; x < 320; ++x)
        PutValue(f, 199 * 320 + x, (x % 4 == 0) ? 10 + (x / 4) % 2 : 20 + (x / 4) % 2);
    const Remapped r0 = PaletteFor({&f});
    int len = 0;
    // keep grows until the header, colour chunk, chunk header and byte-run data, 16 + 778 + 6 +
    // len, first reach 65060.
    for (int keep = 0; keep <= 320; ++keep) {  // line 197: `keep` literal pixels, then one colour
        Frame g = f;
        for (int x = keep; x < 320; ++x) PutValue(g, 197 * 320 + x, 30);
        for (int x = 0; x < 320; ++x) PutValue(g, 198 * 320 + x, 31);
        const IndexPicture pic = Indices(r0, g);
        Bytes out(kSegmentBytes);
        len = ByteRunEncode(pic.data(), out.data());
        // Stops at the first picture whose coding still fits the segment but passes the limit, and
        // f becomes that picture.
        if (len != kNoFit && 16 + 778 + 6 + len >= 65060) {
            f = g;
            break;
        }
    }
    ASSERT_NE(len, kNoFit);
    ASSERT_GE(16 + 778 + 6 + len, 65060) << "no picture reached the limit";

    Histogram hist{};
    AddPixels(hist, f.data(), kPicturePixels);
    FliWriter writer;
    FLISEGMENTS(writer, block);
    // FLICINIT writes the first frame; to stay under the limit it must choose a copy chunk, type
    // 16.
    const Result started = FLICINIT(writer, hist, f);
    ASSERT_TRUE(started.ok()) << started.why();
    const Result done = FLICDONE(writer);
    ASSERT_TRUE(done.ok()) << done.why();
    const FliFile fli = DecodeFli(ReadFile("MORPH.FLI"));
    ASSERT_TRUE(fli.ok) << fli.error;
    ASSERT_EQ(fli.frame.size(), 2u);
    EXPECT_EQ(fli.frame[0].chunk[1].type, 16);
    EXPECT_LT(fli.frame[0].size, 65060u);
    EXPECT_EQ(fli.frame[0].pixels, Indices(PaletteFor({&f}), f));
}

// One call of the progress callback, and what the run had done by then.
struct ProgressCall {
    int frame;
    bool counts_untouched;  // the histogram was still the run's: no palette chosen yet
    bool file_started;      // the animation's temporary file existed
    // Defaulted equality, so vectors of calls compare with EXPECT_EQ.
    bool operator==(const ProgressCall&) const = default;
};

// Whole runs: picture 1, the frames, picture 2 (Morph), the ring frame, the
// closing frame.
TEST_F(FliFiles, ConvertFlicWritesTheWholeRun) {
    // Morph holds the first picture, 25 frames, the second picture and the ring frame: 28 in the
    // file and 27 in the frames field. Warp has no second picture.
    struct Case {
        MorphMode mode;
        int frames_field;
        int frames_in_file;
    } cases[] = {{MorphMode::Morph, 27, 28}, {MorphMode::Warp, 26, 27}};
    const Frame first = Gradient(0), second = Gradient(40);
    std::vector<Frame> rendered;
    for (int k = 1; k <= 25; ++k) rendered.push_back(RunFrame(k));
    std::vector<const Frame*> counted;
    for (const Frame& f : rendered) counted.push_back(&f);
    const Remapped r = PaletteFor(counted);

    for (const Case& c : cases) {
        Histogram hist{};
        for (int k = 1; k <= 25; ++k) {
            // Every other frame stored bottom row first.
            support::WriteTga(Tfm(k), rendered[k - 1], k % 2 == 1 ? 0x00 : 0x20);
            AddPixels(hist, rendered[k - 1].data(), kPicturePixels);
        }
        support::WriteTga(Tfm(26), rendered[0]);  // outside the run: kept
        // A copy of the counts, so the callback can tell whether the run has changed hist yet.
        const Histogram run_counts = hist;
        std::vector<ProgressCall> calls;
        // At each call it records the frame told, whether hist still equals the run's counts, and
        // whether any temporary file exists.
        const auto progress = [&](int frame) {
            calls.push_back({frame, hist == run_counts, !support::TemporaryFiles().empty()});
        };
        const FlicSources sources{first, c.mode == MorphMode::Morph ? &second : nullptr, 1, 25, ""};
        const Result converted = ConvertFlic(block, hist, sources, progress);
        ASSERT_TRUE(converted.ok()) << converted.why();

        // The palette is chosen after the first call, every frame is told
        // before it is converted, in order.
        std::vector<ProgressCall> expected_calls = {{-1, true, false}};
        for (int k = 1; k <= 25; ++k) expected_calls.push_back({k, false, true});
        EXPECT_EQ(calls, expected_calls);
        for (int k = 1; k <= 25; ++k) EXPECT_FALSE(fs::exists(Tfm(k))) << k;
        EXPECT_TRUE(fs::exists(Tfm(26)));
        EXPECT_EQ(support::TemporaryFiles(), std::vector<std::string>{});

        const Bytes file = ReadFile("MORPH.FLI");
        const FliFile fli = DecodeFli(file);
        ASSERT_TRUE(fli.ok) << fli.error;
        EXPECT_EQ(fli.size, file.size());
        EXPECT_EQ(fli.magic, 0xAF11);
        EXPECT_EQ(fli.frames, c.frames_field);
        EXPECT_EQ(fli.width, 320);
        EXPECT_EQ(fli.height, 200);
        EXPECT_EQ(fli.depth, 8);
        EXPECT_EQ(fli.flags, 3);
        EXPECT_EQ(fli.speed, 3);
        // One entry more than frames_in_file: the closing frame.
        ASSERT_EQ(fli.frame.size(), static_cast<size_t>(c.frames_in_file + 1));

        std::vector<IndexPicture> expected = {Indices(r, first)};
        for (const Frame& f : rendered) expected.push_back(Indices(r, f));
        if (c.mode == MorphMode::Morph) expected.push_back(Indices(r, second));
        expected.push_back(Indices(r, first));  // the ring frame
        ASSERT_EQ(expected.size(), static_cast<size_t>(c.frames_in_file));
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(fli.frame[i].pixels, expected[i]) << "frame " << i;
            EXPECT_LT(fli.frame[i].size, 65060u);
            // The first frame carries the colour chunk beside its picture chunk.
            EXPECT_EQ(fli.frame[i].chunks, i == 0 ? 2 : 1);
        }
        // Type 15 for the first picture and 12 for the next show the byte-run and line-delta
        // encoders in use, not copies.
        EXPECT_EQ(fli.frame[0].chunk[1].type, 15);
        EXPECT_EQ(fli.frame[1].chunk[0].type, 12);
        const FliFrameSeen& closing = fli.frame.back();
        EXPECT_EQ(closing.size, 16u);
        EXPECT_EQ(closing.chunks, 0);
        Bytes pal6(768);
        for (int i = 0; i < 768; ++i) pal6[i] = r.pal[i] >> 2;
        EXPECT_EQ(fli.frame[0].palette, pal6);
        // Frame 26 is removed so the next case starts without it.
        fs::remove(Tfm(26));
    }
}

// A run that cannot be finished fails with the text to tell the user, leaves
// no new MORPH.FLI (an older one stays as it was) and no temporary frames.
TEST_F(FliFiles, ConvertFlicFailures) {
    const Frame whole = Gradient(0);
    struct Case {
        const char* name;
        // Captureless lambdas, so each converts to this plain function pointer.
        void (*prepare)();
        Frame first, second;  // as the run passes them
        const char* message;
    } cases[] = {
        {"missing frame", [] { fs::remove(Tfm(3)); }, Gradient(0), Gradient(30), "Can't read MORPH003.TFM"},
        {"short frame", [] { fs::resize_file(Tfm(3), 100000); }, Gradient(0), Gradient(30),
         "Can't read MORPH003.TFM"},
        {"frame one byte short", [] { fs::resize_file(Tfm(3), fs::file_size(Tfm(3)) - 1); }, Gradient(0),
         Gradient(30), "Can't read MORPH003.TFM"},
        {"first picture not a picture", [] {}, Frame{}, Gradient(30), "Can't create MORPH.FLI"},
        {"second picture not a picture", [] {}, Gradient(0), Frame(whole.begin(), whole.end() - 3),
         "Can't write MORPH.FLI"},
        {"old file read-only", [] { fs::permissions("MORPH.FLI", fs::perms::owner_read); }, Gradient(0),
         Gradient(30), "Can't create MORPH.FLI"},
        {"disk full", [] { support::SetFileSizeLimit(200); }, Gradient(0), Gradient(30),
         "Can't write MORPH.FLI"},
    };
    // Each case writes frames 1..5 and an old MORPH.FLI holding "old", then breaks one thing.
    for (const Case& c : cases) {
        Histogram hist{};
        for (int k = 1; k <= 5; ++k) {
            const Frame f = RunFrame(k);
            support::WriteTga(Tfm(k), f);
            AddPixels(hist, f.data(), kPicturePixels);
        }
        WriteFile("MORPH.FLI", {'o', 'l', 'd'});
        c.prepare();
        // Each case passes its own first and second pictures, and no progress callback.
        const Result converted = ConvertFlic(block, hist, FlicSources{c.first, &c.second, 1, 5, ""}, {});
        // The limit is lifted before the checks, so reading the old file back is not cut short.
        support::ClearFileSizeLimit();
        EXPECT_FALSE(converted.ok()) << c.name;
        EXPECT_EQ(converted.why(), c.message) << c.name;
        EXPECT_EQ(ReadFile("MORPH.FLI"), (Bytes{'o', 'l', 'd'})) << c.name;
        EXPECT_EQ(support::TemporaryFiles(), std::vector<std::string>{}) << c.name;
        for (int k = 1; k <= 5; ++k) EXPECT_FALSE(fs::exists(Tfm(k))) << c.name << " " << k;
        // Removed so the next case writes its own old file.
        fs::remove("MORPH.FLI");
    }
}

// Once a writer has given its file up, nothing more is written until the
// next FLICINIT.
TEST_F(FliFiles, AGivenUpWriterWritesNothing) {
    const Frame whole = Gradient(0);
    struct Case {
        const char* name;
        void (*prepare)();
        std::vector<Frame> pictures;  // the first, then one delta frame each
        const char* message;
    } cases[] = {
        {"old file read-only",
         [] { fs::permissions("MORPH.FLI", fs::perms::owner_read); },
         {Gradient(0), RunFrame(1)},
         "Can't create MORPH.FLI"},
        {"disk full",
         [] { support::SetFileSizeLimit(200); },
         {Gradient(0), RunFrame(1)},
         "Can't write MORPH.FLI"},
        {"first picture not a picture", [] {}, {Frame{}, RunFrame(1)}, "Can't create MORPH.FLI"},
        {"frame not a picture",
         [] {},
         {Gradient(0), RunFrame(1), Frame(whole.begin(), whole.end() - 3)},
         "Can't write MORPH.FLI"},
    };
    // Each case starts from an old MORPH.FLI and the counts of one picture.
    for (const Case& c : cases) {
        WriteFile("MORPH.FLI", {'o', 'l', 'd'});
        c.prepare();
        Histogram hist{};
        AddPixels(hist, whole.data(), kPicturePixels);
        FliWriter writer;
        FLISEGMENTS(writer, block);
        // FLICINIT, then FLICDELTA while every step succeeds, and FLICDONE only if all did; the
        // first failure becomes the result checked.
        Result result = FLICINIT(writer, hist, c.pictures[0]);
        for (size_t i = 1; i < c.pictures.size() && result.ok(); ++i)
            result = FLICDELTA(writer, c.pictures[i]);
        if (result.ok()) result = FLICDONE(writer);
        support::ClearFileSizeLimit();
        EXPECT_FALSE(result.ok()) << c.name;
        EXPECT_EQ(result.why(), c.message) << c.name;
        EXPECT_EQ(support::TemporaryFiles(), std::vector<std::string>{}) << c.name;

        // After the failure, a valid picture and a FLICDONE both fail too, and no temporary file
        // or new MORPH.FLI appears.
        const Result delta = FLICDELTA(writer, whole);
        EXPECT_FALSE(delta.ok()) << c.name;
        const Result done = FLICDONE(writer);
        EXPECT_FALSE(done.ok()) << c.name;
        EXPECT_EQ(support::TemporaryFiles(), std::vector<std::string>{}) << c.name;
        EXPECT_EQ(ReadFile("MORPH.FLI"), (Bytes{'o', 'l', 'd'})) << c.name;
        fs::remove("MORPH.FLI");
    }
}

TEST_F(FliFiles, DeleteTempFramesOfARange) {
    // Temporary frames 1..6, plus a .TGA that shares frame 3's number.
    for (int k = 1; k <= 6; ++k) WriteFile(Tfm(k), {1});
    WriteFile("MORPH003.TGA", {1});
    // Frames 2 to 4 inclusive are expected to go, per the list below.
    DeleteTempFrames("", 2, 4);
    const bool left[] = {true, false, false, false, true, true};
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(fs::exists(Tfm(k)), left[k - 1]) << k;
    // Only temporary-frame names are deleted, so MORPH003.TGA stays.
    EXPECT_TRUE(fs::exists("MORPH003.TGA"));
    // Frame numbers are padded to three digits.
    EXPECT_EQ(Tfm(7), "MORPH007.TFM");
    EXPECT_EQ(Tfm(255), "MORPH255.TFM");
}

}  // namespace
