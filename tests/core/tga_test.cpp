// The one TGA reader and writer: every layout a picture may be stored in,
// every file it must refuse, and frames that are whole or not there at all.
#include "core/tga.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/outfile.h"
#include "support/files.h"
#include "support/scratch.h"
#include "support/tga.h"

namespace {

using support::TgaOptions;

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
    const Case cases[] = {
        {"top row first", {.descriptor = 0x20}},
        {"bottom row first", {.descriptor = 0x00}},
        {"right to left, top first", {.descriptor = 0x30}},
        {"right to left, bottom first", {.descriptor = 0x10}},
        {"with an identification field", {.id_length = 255, .descriptor = 0x20}},
    };
    for (const Case& c : cases) {
        support::WriteTga("P.TGA", Pattern, c.options);
        Picture got;
        ASSERT_EQ(ReadTga("P.TGA", got), TgaRead::Ok) << c.what;
        EXPECT_EQ(got, expected) << c.what;
    }
}

TEST_F(Tga, FilesThatAreNotSuchPicturesAreRefusedAndChangeNothing) {
    const std::vector<uint8_t> whole = support::TgaBytes(Pattern, {.id_length = 4});
    const size_t pixels_at = 18 + 4;
    auto cut = [&](size_t n) { return std::vector<uint8_t>(whole.begin(), whole.begin() + n); };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        TgaRead expected;
    };
    const Case cases[] = {
        {"empty", {}, TgaRead::NotPicture},
        {"header cut short", cut(17), TgaRead::NotPicture},
        {"identification field cut short", cut(20), TgaRead::Short},
        {"no pixels", cut(pixels_at), TgaRead::Short},
        {"one row", cut(pixels_at + 960), TgaRead::Short},
        {"one byte short", cut(whole.size() - 1), TgaRead::Short},
        {"wider", support::TgaBytes(Pattern, {.width = 321}), TgaRead::NotPicture},
        {"taller", support::TgaBytes(Pattern, {.height = 240}), TgaRead::NotPicture},
        {"32 bits a pixel", support::TgaBytes(Pattern, {.bpp = 32}), TgaRead::NotPicture},
        {"run-length coded", support::TgaBytes(Pattern, {.image_type = 10}), TgaRead::NotPicture},
        {"with a colour map", support::TgaBytes(Pattern, {.colour_map_type = 1}), TgaRead::NotPicture},
    };
    for (const Case& c : cases) {
        support::WriteFile("BAD.TGA", c.bytes);
        Picture untouched(kPictureBytes, 0x5A);
        EXPECT_EQ(ReadTga("BAD.TGA", untouched), c.expected) << c.what;
        EXPECT_EQ(untouched, Picture(kPictureBytes, 0x5A)) << c.what;
    }
    Picture p;
    EXPECT_EQ(ReadTga("MISSING.TGA", p), TgaRead::CannotOpen);
    EXPECT_TRUE(p.empty());
}

TEST_F(Tga, FramesAreWrittenWithTheirHeaderAndReadBack) {
    const Picture picture = support::MakePicture(Pattern);
    ASSERT_TRUE(WriteTga("FRAME.TGA", picture).ok());
    const std::vector<uint8_t> file = support::ReadFile("FRAME.TGA");
    ASSERT_EQ(file.size(), kTgaFileBytes);
    const std::vector<uint8_t> header{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 1, 200, 0, 24, 0x20};
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 18), header);
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), file.begin() + 18));
    Picture back;
    ASSERT_EQ(ReadTga("FRAME.TGA", back), TgaRead::Ok);
    EXPECT_EQ(back, picture);
}

TEST_F(Tga, AFrameThatCannotBeWrittenWhollyLeavesTheOldFileAndNoTemporary) {
    const Picture picture = support::MakePicture(Pattern);
    std::filesystem::create_directory("DIR.TGA");
    support::WriteFile("FULL.TGA", {'o', 'l', 'd'});
    std::filesystem::create_symlink("/dev/full", "FULL.$$$");  // the disk fills up
    mkfifo("PIPE.TGA", 0600);
    struct Case {
        const char* name;
        const char* shown;   // as the failure names it
        const char* reason;  // as the host words it
    };
    const Case cases[] = {
        {"DIR.TGA", "DIR.TGA", "Not a regular file"},
        {"FULL.TGA", "FULL.TGA", "No space left on device"},
        {"PIPE.TGA", "PIPE.TGA", "Not a regular file"},
        {"NODIR/X.TGA", "X.TGA", "No such file or directory"},
    };
    for (const Case& c : cases) {
        const Result r = WriteTga(c.name, picture);
        EXPECT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.why(), std::string("Unable to write ") + c.shown);
        EXPECT_EQ(r.file(), c.shown);
        EXPECT_EQ(r.reason(), c.reason) << c.name;
    }
    EXPECT_TRUE(std::filesystem::is_directory("DIR.TGA"));
    EXPECT_EQ(support::ReadFile("FULL.TGA"), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_TRUE(std::filesystem::is_fifo("PIPE.TGA"));
    EXPECT_FALSE(std::filesystem::exists("DIR.$$$"));
    EXPECT_FALSE(std::filesystem::exists("PIPE.$$$"));
    EXPECT_FALSE(WriteTga("SHORT.TGA", Picture(100)).ok());
    EXPECT_FALSE(std::filesystem::exists("SHORT.TGA"));
    // Through a scratch directory: the temporary file is made there.
    std::filesystem::create_directory("scratch");
    ASSERT_TRUE(WriteTga("NEW.TGA", picture, "scratch/").ok());
    EXPECT_EQ(support::ReadFile("NEW.TGA").size(), kTgaFileBytes);
    EXPECT_TRUE(std::filesystem::is_empty("scratch"));
}

TEST_F(Tga, SpecialFilesAreRefusedWithoutWaitingOnThem) {
    mkfifo("PIPE.TGA", 0600);  // nobody writes to it: an open for reading would wait for ever
    std::filesystem::create_directory("DIR.TGA");
    for (const char* name : {"PIPE.TGA", "DIR.TGA", "/dev/null"}) {
        Picture p;
        std::string reason;
        EXPECT_EQ(ReadTga(name, p, &reason), TgaRead::CannotOpen) << name;
        EXPECT_EQ(reason, "Not a regular file") << name;
    }
    const Result missing = ReadPictureFile("MISSING.TGA", *std::make_unique<Picture>());
    EXPECT_EQ(missing.access(), Access::Read);
    EXPECT_EQ(missing.file(), "MISSING.TGA");
    EXPECT_EQ(missing.reason(), "No such file or directory");
}

TEST_F(Tga, WholeFilesReplaceTheOldOneOnlyWhenComplete) {
    support::WriteFile("OUT.GIF", {1, 2, 3});
    const std::vector<uint8_t> bytes(5000, 7);
    struct Case {
        const char* what;
        void (*prepare)();
        WriteOutcome expected;
    };
    const Case cases[] = {
        {"temporary name is a directory", [] { std::filesystem::create_directory("OUT.$$$"); },
         WriteOutcome::CannotCreate},
        {"disk full", [] { std::filesystem::create_symlink("/dev/full", "OUT.$$$"); },
         WriteOutcome::WriteFailed},
    };
    for (const Case& c : cases) {
        c.prepare();
        EXPECT_EQ(WriteWholeFile("OUT.GIF", bytes.data(), bytes.size()), c.expected) << c.what;
        EXPECT_EQ(support::ReadFile("OUT.GIF"), (std::vector<uint8_t>{1, 2, 3})) << c.what;
        std::filesystem::remove_all("OUT.$$$");
    }
    EXPECT_EQ(WriteWholeFile("OUT.GIF", bytes.data(), bytes.size()), WriteOutcome::Written);
    EXPECT_EQ(support::ReadFile("OUT.GIF"), bytes);
    EXPECT_FALSE(std::filesystem::exists("OUT.$$$"));
    EXPECT_EQ(TempNameFor("DIR.X/MORPH.FLI"), "DIR.X/MORPH.$$$");
    EXPECT_EQ(TempNameFor("DIR.X/NAME"), "DIR.X/NAME.$$$");
}

}  // namespace
