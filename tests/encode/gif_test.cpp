// GIF writer: fixed bytes, LZW code stream, sub-blocks and failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "encode/encode.h"
#include "encode/gifmake.h"
#include "support.h"
#include "support/scratch_dir.h"

using namespace base;
using namespace encode;
using namespace enc_test;

namespace {

struct Written {
    std::vector<uint8_t> file;
    Remapped expect;
    GifImage gif;
};

// Writes through WriteGif and reads the file back.
Written WriteAndRead(const Frame& f) {
    Written w;
    w.expect = PaletteFor({&f});
    Histogram h{};
    AddPixels(h, f.data(), kPicturePixels);
    const Result written = WriteGif("MORPH001.GIF", f.data(), h);
    EXPECT_TRUE(written.ok()) << written.why();
    w.file = ReadFile("MORPH001.GIF");
    w.gif = DecodeGif(w.file);
    return w;
}

class Gif : public support::ScratchDirTest {};

TEST_F(Gif, FixedBytesAndColourTable) {
    Frame f = SolidFrame(200, 100, 50);
    SetPixel(f, 5, 5, 0, 0, 0);
    const Written w = WriteAndRead(f);
    const std::vector<uint8_t> head = {0x47, 0x49, 0x46, 0x38, 0x37, 0x61, 0x40,
                                       0x01, 0xC8, 0x00, 0xFF, 0x00, 0x00};
    const std::vector<uint8_t> image = {0x2C, 0x00, 0x00, 0x00, 0x00, 0x40, 0x01, 0xC8, 0x00, 0x00, 0x08};
    ASSERT_GT(w.file.size(), 800u);
    EXPECT_EQ(std::vector<uint8_t>(w.file.begin(), w.file.begin() + 13), head);
    EXPECT_EQ(std::vector<uint8_t>(w.file.begin() + 13, w.file.begin() + 781),
              std::vector<uint8_t>(w.expect.pal.begin(), w.expect.pal.end()));
    EXPECT_EQ(w.file[13], 192);
    EXPECT_EQ(w.file[14], 96);
    EXPECT_EQ(w.file[15], 48);
    EXPECT_EQ(std::vector<uint8_t>(w.file.begin() + 781, w.file.begin() + 792), image);
    ASSERT_TRUE(w.gif.ok) << w.gif.error;
    EXPECT_EQ(w.gif.indices, Indices(w.expect, f));
    EXPECT_EQ(w.gif.codes.front(), 256);
    EXPECT_EQ(w.gif.data_end + 2, w.file.size());
    EXPECT_EQ(w.file[w.file.size() - 2], 0x00);
    EXPECT_EQ(w.file.back(), 0x3B);
    EXPECT_EQ(support::TemporaryFiles(), std::vector<std::string>{});
}

// One colour: the strings grow by one pixel per code, so the whole code
// stream and its widths are known.
TEST_F(Gif, PureWhiteFrameCodeByCode) {
    const Written w = WriteAndRead(SolidFrame(255, 255, 255));
    for (int i = 0; i < 768; ++i) ASSERT_EQ(w.file[13 + i], 240) << i;
    ASSERT_TRUE(w.gif.ok) << w.gif.error;
    EXPECT_EQ(w.gif.indices, std::vector<uint8_t>(kPicturePixels, 255));

    std::vector<int> codes = {256}, widths = {9};
    int remaining = kPicturePixels, length = 1, given = 257;
    auto code_of = [](int len) { return len == 1 ? 255 : 256 + len; };
    int width = 9;
    while (remaining > length) {
        codes.push_back(code_of(length));
        widths.push_back(width);
        remaining -= length++;
        if (++given == 512) width = 10;  // the width grows right after code 512 is given out
    }
    codes.push_back(code_of(remaining));
    widths.push_back(width);
    codes.push_back(257);
    widths.push_back(width);
    EXPECT_EQ(w.gif.codes, codes);
    EXPECT_EQ(w.gif.widths, widths);
}

// Noise fills the string table: after code 4095 is given out, the next code
// is followed by a 12-bit clear code and the codes go on at 9 bits.
TEST_F(Gif, FullStringTableGetsTheClearCode) {
    const Frame f = NoiseFrame(7, kPicturePixels);
    const Written w = WriteAndRead(f);
    ASSERT_TRUE(w.gif.ok) << w.gif.error;
    EXPECT_EQ(w.gif.indices, Indices(w.expect, f));
    std::vector<size_t> clears;
    for (size_t i = 0; i < w.gif.codes.size(); ++i)
        if (w.gif.codes[i] == 256) clears.push_back(i);
    ASSERT_GE(clears.size(), 3u);
    EXPECT_EQ(clears[0], 0u);
    // 3838 codes are given out (258..4095) by the first 3838 codes after the
    // clear; the one after them brings the clear code.
    EXPECT_EQ(clears[1], 1u + 3839u);
    EXPECT_EQ(w.gif.widths[clears[1]], 12);
    EXPECT_EQ(w.gif.widths[clears[1] + 1], 9);
    EXPECT_EQ(w.gif.widths[1 + 254], 9);
    EXPECT_EQ(w.gif.widths[1 + 255], 10);
    EXPECT_EQ(w.gif.widths[1 + 767], 11);
    EXPECT_EQ(w.gif.widths[1 + 1791], 12);
}

// Sub-blocks hold 255 bytes; data that fills its last one exactly is followed
// directly by the terminator and the trailer.
TEST_F(Gif, LastSubBlockOfExactly255) {
    const int noise = FindNoise(3, 1000, 1600, FillsLastSubBlock);
    ASSERT_GE(noise, 0) << "no frame filled its last sub-block";
    const Written w = WriteAndRead(NoiseFrame(3, noise));
    ASSERT_TRUE(w.gif.ok) << w.gif.error;
    EXPECT_EQ(w.gif.indices, Indices(w.expect, NoiseFrame(3, noise)));
    for (int n : w.gif.block_sizes) EXPECT_EQ(n, 255);
    EXPECT_EQ(w.gif.data_end, w.file.size() - 2);
    EXPECT_EQ(w.file[w.file.size() - 2], 0x00);
    EXPECT_EQ(w.file.back(), 0x3B);
}

// When the last string code leaves the decoder's table at its width limit
// (next code 512, 1024 or 2048), decoders read the end code one bit wider;
// it must be written that wide, also when it would end on a byte boundary.
// Without clear codes the end code never lands on a boundary there; after
// two table clears and 767 strings it does. FindNoise decodes every
// candidate and stops at the first that does not decode.
TEST_F(Gif, EndCodeAtTheWidthLimitIsReadable) {
    const int noise = FindNoise(1, 8300, 8360, EndsAtWidthLimitOnByteBoundary);
    ASSERT_GE(noise, 0) << "no frame ended at the width limit on a byte boundary";
    const Written w = WriteAndRead(NoiseFrame(1, noise));
    ASSERT_TRUE(w.gif.ok) << w.gif.error;
    EXPECT_EQ(w.gif.widths.back(), 11);
    EXPECT_EQ(w.gif.indices, Indices(w.expect, NoiseFrame(1, noise)));
}

TEST_F(Gif, DogifWritesTheFrameGiven) {
    Frame f = NoiseFrame(11, 3000);
    for (int x = 0; x < kPictureWidth; ++x)
        PutValue(f, 199 * kPictureWidth + x, 200);  // the bottom row counts too
    Histogram hist{};
    CLEARHIST(hist);
    ADDHIST(hist, f);
    const Result written = DOGIF("MORPH017.GIF", f, hist);
    EXPECT_TRUE(written.ok()) << written.why();
    EXPECT_EQ(std::count(hist.begin(), hist.end(), 0u), kHistCells) << "DOGIF consumes the histogram";
    const GifImage g = DecodeGif(ReadFile("MORPH017.GIF"));
    ASSERT_TRUE(g.ok) << g.error;
    const Remapped r = PaletteFor({&f});
    EXPECT_EQ(g.palette, std::vector<uint8_t>(r.pal.begin(), r.pal.end()));
    EXPECT_EQ(g.indices, Indices(r, f));
}

// A GIF that cannot be written fails with the text to tell the user and
// leaves the old file as it was and no temporary file.
TEST_F(Gif, FailuresAreToldAndKeepTheOldFile) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        void (*prepare)();
    } cases[] = {
        {"old file read-only", [] { fs::permissions("MORPH002.GIF", fs::perms::owner_read); }},
        {"disk full", [] { support::SetFileSizeLimit(100); }},
    };
    const Frame f = SolidFrame(1, 2, 3);
    for (const Case& c : cases) {
        WriteFile("MORPH002.GIF", {'o', 'l', 'd'});
        c.prepare();
        Histogram h{};
        AddPixels(h, f.data(), kPicturePixels);
        const Result written = WriteGif("MORPH002.GIF", f.data(), h);
        support::ClearFileSizeLimit();
        EXPECT_FALSE(written.ok()) << c.name;
        EXPECT_EQ(written.why(), "Can't write MORPH002.GIF") << c.name;
        EXPECT_EQ(ReadFile("MORPH002.GIF"), (std::vector<uint8_t>{'o', 'l', 'd'})) << c.name;
        EXPECT_EQ(support::TemporaryFiles(), std::vector<std::string>{}) << c.name;
        fs::remove("MORPH002.GIF");
    }
}

// A frame that is not a whole picture is not written at all.
TEST_F(Gif, DogifRefusesWhatIsNotAPicture) {
    const Frame pieces[] = {Frame{}, Frame(kPictureBytes - 3, 0), Frame(kPictureBytes + 3, 0)};
    for (const Frame& piece : pieces) {
        Histogram h{};
        const Result written = DOGIF("MORPH003.GIF", piece, h);
        EXPECT_FALSE(written.ok()) << piece.size() << " bytes";
        EXPECT_EQ(written.why(), "Can't write MORPH003.GIF") << piece.size() << " bytes";
        EXPECT_FALSE(std::filesystem::exists("MORPH003.GIF")) << piece.size() << " bytes";
        EXPECT_EQ(support::TemporaryFiles(), std::vector<std::string>{}) << piece.size() << " bytes";
    }
}

}  // namespace
