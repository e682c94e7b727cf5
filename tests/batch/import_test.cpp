// ZENTX --import run as the program: the command line and its statuses,
// both fits placing a marked spot and the bars, a bottom-up TGA the reader
// takes back, refusals that leave every file as it was, and photos named
// straight in --render.
#include "batch/import.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "core/picture.h"
#include "core/tga.h"
#include "pc/display.h"
#include "support/files.h"
#include "support/process.h"
#include "support/scratch.h"

namespace {

namespace fs = std::filesystem;
using support::ReadFile;
using support::WriteFile;

struct Outcome {
    int status;
    std::string err;
};

Outcome Zentx(std::vector<std::string> args) {
    args.insert(args.begin(), ZENTX_PROGRAM);
    const support::ChildEnd end = support::RunChild(ZENTX_PROGRAM, args);
    EXPECT_TRUE(end.exited);
    return {end.exited ? end.code : -1, end.err};
}

// The names in the current directory and the bytes of its files.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Files() {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    for (const auto& e : fs::directory_iterator("."))
        files.emplace_back(e.path().filename(),
                           e.is_regular_file() ? ReadFile(e.path()) : std::vector<uint8_t>{});
    std::sort(files.begin(), files.end());
    return files;
}

// A grey photo of w by h with a red 8 by 8 square whose top-left corner is
// at (mx, my).
void WriteMarkedPng(const std::string& name, int w, int h, int mx, int my) {
    std::vector<uint8_t> rgb;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool mark = x >= mx && x < mx + 8 && y >= my && y < my + 8;
            rgb.insert(rgb.end(), {static_cast<uint8_t>(mark ? 255 : 128), 128, 128});
        }
    }
    ASSERT_TRUE(pc::save_png(name, w, h, rgb));
}

class Import : public support::ScratchDirTest {};

TEST_F(Import, WrongCommandLinesEndWithStatusTwoAndOneLine) {
    WriteMarkedPng("a.png", 64, 40, 0, 0);
    fs::create_symlink("a.png", "LINK.TGA");
    const auto usage = [](const std::string& text) {
        return "ZENTX: " + text + " (ZENTX --help shows the usage)\n";
    };
    const std::string two = usage("--import needs a photo and the name of the TGA file to write");
    struct Case {
        std::vector<std::string> args;
        std::string line;
    };
    const std::vector<Case> cases = {
        {{}, two},
        {{"a.png"}, two},
        {{"a.png", "A.TGA", "B.TGA"}, two},
        {{"a.png", "A.TGA", "--fit"}, usage("--fit needs crop or pad")},
        {{"a.png", "A.TGA", "--fit", "stretch"}, usage("--fit needs crop or pad, not \"stretch\"")},
        {{"--fit=", "a.png", "A.TGA"}, usage("--fit needs crop or pad, not \"\"")},
        {{"--quality", "9", "a.png", "A.TGA"}, usage("unknown option --quality")},
        {{"a.png", "a.bmp"},
         usage("the picture written is a TGA file: its name must end in .TGA, not \"a.bmp\"")},
        {{"a.png", "LINK.TGA"}, usage("LINK.TGA is the photo itself: writing it would lose the photo")},
    };
    const auto before = Files();
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--import"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome r = Zentx(args);
        EXPECT_EQ(r.status, kExitUsage) << c.line;
        EXPECT_EQ(r.err, c.line);
        EXPECT_EQ(Files(), before) << c.line;
    }
}

TEST_F(Import, HelpNamesTheImport) {
    testing::internal::CaptureStdout();
    PrintUsage(stdout);
    const std::string text = testing::internal::GetCapturedStdout();
    EXPECT_NE(text.find("ZENTX --import photo.jpg OUT.TGA [--fit crop|pad]\n"), std::string::npos);
    EXPECT_NE(text.find("Wherever a\npicture is named, a .PNG, .JPG or .JPEG name is imported"),
              std::string::npos);
}

// Where the red square of a 640 by 200 photo lands: cropped, the middle 320
// columns unscaled; padded, halved between bars of 50 rows.
TEST_F(Import, BothFitsPlaceTheMarkAndTheBars) {
    WriteMarkedPng("wide.png", 640, 200, 400, 96);
    struct Case {
        std::vector<std::string> fit;
        int top, bottom;   // rows of picture
        int mx, my, side;  // the square as written
    };
    const std::vector<Case> cases = {
        {{}, 0, 200, 240, 96, 8},
        {{"--fit", "crop"}, 0, 200, 240, 96, 8},
        {{"--fit=pad"}, 50, 150, 200, 98, 4},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--import", "wide.png", "OUT.TGA"};
        args.insert(args.end(), c.fit.begin(), c.fit.end());
        const Outcome r = Zentx(args);
        ASSERT_EQ(r.status, kExitDone) << r.err;
        EXPECT_EQ(r.err, "");
        const std::vector<uint8_t> file = ReadFile("OUT.TGA");
        ASSERT_EQ(file.size(), kTgaFileBytes);
        EXPECT_EQ(file[17], 0) << "bottom row first, no other bits";
        EXPECT_EQ(file[2], 2);
        EXPECT_EQ(file[16], 24);
        Picture p;
        ASSERT_EQ(ReadTga("OUT.TGA", p), TgaRead::Ok);
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                const uint8_t* px = &p[(static_cast<size_t>(y) * 320 + x) * 3];
                const bool bar = y < c.top || y >= c.bottom;
                const bool mark = x >= c.mx && x < c.mx + c.side && y >= c.my && y < c.my + c.side;
                const int red = bar ? 0 : mark ? 255 : 128, other = bar ? 0 : 128;
                ASSERT_EQ(px[2], red) << x << "," << y;
                ASSERT_EQ(px[0], other) << x << "," << y;
            }
        }
        // The file's own first row is the picture's bottom row.
        EXPECT_TRUE(std::equal(file.begin() + 18, file.begin() + 18 + 960, p.end() - 960));
    }
}

TEST_F(Import, UnreadablePhotosLeaveTheOldOutputWhole) {
    WriteMarkedPng("good.png", 100, 100, 10, 10);
    std::vector<uint8_t> cut = ReadFile("good.png");
    cut.resize(cut.size() / 2);
    WriteFile("cut.png", cut);
    WriteFile("note.jpg", {'h', 'i'});
    WriteFile("OUT.TGA", {1, 2, 3});
    fs::create_directory("dir.png");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string line;
    };
    const std::vector<Case> cases = {
        {{"cut.png", "OUT.TGA"},
         kExitFailed,
         "ZENTX: Cannot read cut.png: The file ends before its last pixel\n"},
        {{"note.jpg", "OUT.TGA"}, kExitFailed, "ZENTX: Cannot read note.jpg: Not a PNG or JPEG picture\n"},
        {{"missing.jpg", "OUT.TGA"},
         kExitFailed,
         "ZENTX: Cannot read missing.jpg: No such file or directory\n"},
        {{"dir.png", "OUT.TGA"}, kExitFailed, "ZENTX: Cannot read dir.png: Not a regular file\n"},
        {{"good.png", "nowhere/OUT.TGA"},
         kExitFailed,
         "ZENTX: Cannot write OUT.TGA: No such file or directory\n"},
    };
    const auto before = Files();
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--import"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome r = Zentx(args);
        EXPECT_EQ(r.status, c.status) << c.line;
        EXPECT_EQ(r.err, c.line);
        EXPECT_EQ(Files(), before) << c.line;
    }
}

// --render takes photos where it takes pictures: a Warp frame of the border
// matrices is the first picture, so it must be the photo as --import makes it.
TEST_F(Import, RenderTakesPhotosByName) {
    WriteMarkedPng("First.PNG", 500, 400, 200, 150);
    WriteMarkedPng("second.png", 100, 100, 50, 50);
    ASSERT_EQ(Zentx({"--import", "First.PNG", "FIRST.TGA"}).status, kExitDone);
    const Outcome r =
        Zentx({"--render", "--quiet", "--mode", "warp", "--total", "1", "First.PNG", "second.png"});
    ASSERT_EQ(r.status, kExitDone) << r.err;
    Picture imported, rendered;
    ASSERT_EQ(ReadTga("FIRST.TGA", imported), TgaRead::Ok);
    ASSERT_EQ(ReadTga("MORPH001.TGA", rendered), TgaRead::Ok);
    EXPECT_EQ(rendered, imported);
    // And a photo that cannot be read is named like any picture.
    WriteFile("bad.jpg", {0xFF, 0xD8, 0xFF});
    const Outcome bad = Zentx({"--render", "--quiet", "First.PNG", "bad.jpg"});
    EXPECT_EQ(bad.status, kExitFailed);
    EXPECT_EQ(bad.err, "ZENTX: Cannot read bad.jpg: The file ends before its last pixel\n");
}

}  // namespace
