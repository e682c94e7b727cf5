// The one TGA reader and writer: every layout a picture may be stored in,
// every file it must refuse, and frames that are whole or not there at all.
#include "core/tga.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/outfile.h"
#include "support/files.h"
#include "support/scratch_dir.h"
#include "support/tga_fixtures.h"

using namespace base;
using namespace core;

namespace {

using support::TgaOptions;

// Nothing for a success, else what failed.
std::optional<Failure> Outcome(const Result& r) {
    return r.ok() ? std::nullopt : std::optional<Failure>(r.kind());
}

// Each pixel's channels are worked out from its position, with each channel cut to a byte: (10, 2)
// gives {10, 2, 76}, because 10*7 + 2*3 = 76. At x 300 red wraps to 44.
support::Pixel Pattern(int x, int y) {
    return {static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x * 7 + y * 3)};
}

class Tga : public support::ScratchDirTest {};

TEST_F(Tga, EveryStoredOrderReadsAsTheSamePicture) {
    const Picture expected = support::MakePicture(Pattern);
    struct Case {
        const char* what;
        TgaOptions options;
    };
    // Going by the case labels, descriptor bit 0x20 puts the top row first and bit 0x10 stores
    // rows right to left. Every case must read back the same picture, including one with a
    // 255-byte identification field ahead of the pixels.
    const Case cases[] = {
        {"top row first", {.descriptor = 0x20}},
        {"bottom row first", {.descriptor = 0x00}},
        {"right to left, top first", {.descriptor = 0x30}},
        {"right to left, bottom first", {.descriptor = 0x10}},
        {"with an identification field", {.id_length = 255, .descriptor = 0x20}},
    };
    for (const Case& c : cases) {
        // Each case overwrites the same file, so a read can only see that case's layout.
        support::WriteTga("P.TGA", Pattern, c.options);
        Picture got;
        ASSERT_TRUE(ReadTga("P.TGA", got).ok()) << c.what;
        EXPECT_EQ(got, expected) << c.what;
    }
}

TEST_F(Tga, FilesThatAreNotSuchPicturesAreRefusedAndChangeNothing) {
    const std::vector<uint8_t> whole = support::TgaBytes(Pattern, {.id_length = 4});
    // The 18-byte header is followed by the 4-byte identification field, so the pixels start at
    // byte 22.
    const size_t pixels_at = 18 + 4;
    auto cut = [&](size_t n) { return std::vector<uint8_t>(whole.begin(), whole.begin() + n); };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        Failure expected;
    };
    // Under 18 bytes the header can't be read, so the file is NotPicture. A whole header whose
    // data runs out gives Short: cut(20) keeps 2 of the 4 identification bytes, and 960 bytes is
    // one row of 320 three-byte pixels.
    const Case cases[] = {
        {"empty", {}, Failure::NotPicture},
        {"header cut short", cut(17), Failure::NotPicture},
        {"identification field cut short", cut(20), Failure::Short},
        {"no pixels", cut(pixels_at), Failure::Short},
        {"one row", cut(pixels_at + 960), Failure::Short},
        {"one byte short", cut(whole.size() - 1), Failure::Short},
        {"wider", support::TgaBytes(Pattern, {.width = 321}), Failure::NotPicture},
        {"taller", support::TgaBytes(Pattern, {.height = 240}), Failure::NotPicture},
        {"32 bits a pixel", support::TgaBytes(Pattern, {.bpp = 32}), Failure::NotPicture},
        {"run-length coded", support::TgaBytes(Pattern, {.image_type = 10}), Failure::NotPicture},
        {"with a colour map", support::TgaBytes(Pattern, {.colour_map_type = 1}), Failure::NotPicture},
    };
    for (const Case& c : cases) {
        support::WriteFile("BAD.TGA", c.bytes);
        // The picture is filled with 0x5A beforehand, so a failed read that wrote even part of it
        // would show.
        Picture untouched(kPictureBytes, 0x5A);
        EXPECT_EQ(Outcome(ReadTga("BAD.TGA", untouched)), c.expected) << c.what;
        EXPECT_EQ(untouched, Picture(kPictureBytes, 0x5A)) << c.what;
    }
    Picture p;
    // A missing file gives CannotRead and leaves the empty picture empty.
    EXPECT_EQ(Outcome(ReadTga("MISSING.TGA", p)), Failure::CannotRead);
    EXPECT_TRUE(p.empty());
}

TEST_F(Tga, FramesAreWrittenWithTheirHeaderAndReadBack) {
    const Picture picture = support::MakePicture(Pattern);
    ASSERT_TRUE(WriteTga("FRAME.TGA", picture).ok());
    const std::vector<uint8_t> file = support::ReadFile("FRAME.TGA");
    ASSERT_EQ(file.size(), kTgaFileBytes);
    // Image type 2, then the width 320 as little-endian bytes 0x40, 1 (64 + 256), the height 200,
    // 24 bits a pixel, and descriptor 0x20.
    const std::vector<uint8_t> header{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 1, 200, 0, 24, 0x20};
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 18), header);
    // The pixels follow the header at once, with no identification field, byte for byte as the
    // picture holds them.
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), file.begin() + 18));
    Picture back;
    ASSERT_TRUE(ReadTga("FRAME.TGA", back).ok());
    EXPECT_EQ(back, picture);
}

TEST_F(Tga, AFrameThatCannotBeWrittenWhollyLeavesTheOldFileAndNoTemporary) {
    const Picture picture = support::MakePicture(Pattern);
    std::filesystem::create_directory("DIR.TGA");
    support::WriteFile("FULL.TGA", {'o', 'l', 'd'});
    mkfifo("PIPE.TGA", 0600);
    std::filesystem::create_directory("sub");
    struct Case {
        const char* name;    // also as the failure names it
        const char* reason;  // as the host words it
        // A finite limit makes a regular-file write stop partway with "File too large".
        // RLIM_INFINITY leaves the limit alone.
        rlim_t file_size_limit;
    };
    const Case cases[] = {
        {"DIR.TGA", "Not a regular file", RLIM_INFINITY},
        {"FULL.TGA", "File too large", 1000},  // the disk fills up
        {"PIPE.TGA", "Not a regular file", RLIM_INFINITY},
        {"NODIR/X.TGA", "No such file or directory", RLIM_INFINITY},
        {"sub/NODIR/X.TGA", "No such file or directory", RLIM_INFINITY},
        {"sub/FULL.TGA", "File too large", 1000},
    };
    for (const Case& c : cases) {
        // The limit is cleared straight after the write, so later cases and the checks below can
        // write freely.
        if (c.file_size_limit != RLIM_INFINITY) support::SetFileSizeLimit(c.file_size_limit);
        const Result r = WriteTga(c.name, picture);
        support::ClearFileSizeLimit();
        EXPECT_FALSE(r.ok()) << c.name;
        // The failure names its target exactly as it was given, including any directory part.
        EXPECT_EQ(r.why(), std::string("Unable to write ") + c.name);
        EXPECT_EQ(r.file(), c.name);
        EXPECT_EQ(r.reason(), c.reason) << c.name;
    }
    // Each target is left as it was: the directory, the old contents, the pipe, and no
    // sub/FULL.TGA at all.
    EXPECT_TRUE(std::filesystem::is_directory("DIR.TGA"));
    EXPECT_EQ(support::ReadFile("FULL.TGA"), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_FALSE(std::filesystem::exists("sub/FULL.TGA"));
    EXPECT_TRUE(std::filesystem::is_fifo("PIPE.TGA"));
    // No temporary file may be left in either directory a case wrote to.
    EXPECT_EQ(support::TemporaryFiles(), std::vector<std::string>{});
    EXPECT_EQ(support::TemporaryFiles("sub"), std::vector<std::string>{});
    // A picture of only 100 bytes is refused, and no file is created for it.
    EXPECT_FALSE(WriteTga("SHORT.TGA", Picture(100)).ok());
    EXPECT_FALSE(std::filesystem::exists("SHORT.TGA"));
    // Through a scratch directory: the temporary file is made there.
    std::filesystem::create_directory("scratch");
    // Given a scratch directory as the third argument, the temporary file is made there. Once the
    // frame is in place the directory is empty again.
    ASSERT_TRUE(WriteTga("NEW.TGA", picture, "scratch/").ok());
    EXPECT_EQ(support::ReadFile("NEW.TGA").size(), kTgaFileBytes);
    EXPECT_TRUE(std::filesystem::is_empty("scratch"));
}

TEST_F(Tga, SpecialFilesAreRefusedWithoutWaitingOnThem) {
    mkfifo("PIPE.TGA", 0600);  // nobody writes to it: an open for reading would wait for ever
    std::filesystem::create_directory("DIR.TGA");
    // /dev/null is a device, so it is refused like the pipe and the directory.
    for (const char* name : {"PIPE.TGA", "DIR.TGA", "/dev/null"}) {
        Picture p;
        const Result read = ReadTga(name, p);
        EXPECT_EQ(Outcome(read), Failure::CannotRead) << name;
        EXPECT_EQ(read.reason(), "Not a regular file") << name;
    }
    // The Picture from make_unique lives until the end of the full expression, which is long
    // enough for the read. The result records a read access, the file name and the host's reason.
    const Result missing = ReadPictureFile("MISSING.TGA", *std::make_unique<Picture>());
    EXPECT_EQ(missing.access(), Access::Read);
    EXPECT_EQ(missing.file(), "MISSING.TGA");
    EXPECT_EQ(missing.reason(), "No such file or directory");
}

}  // namespace
