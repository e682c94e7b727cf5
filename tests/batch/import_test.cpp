// ZENTX --import run as the program: the command line and its statuses,
// both fits placing a marked spot and the bars, a bottom-up TGA the reader
// takes back, refusals that leave every file as it was, and photos named
// straight in --render.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "batch/import_command.h"
#include "core/picture.h"
#include "core/tga.h"
#include "pc/display.h"
#include "support/files.h"
#include "support/hostile_photos.h"
#include "support/process.h"
#include "support/scratch_dir.h"
#include "support/tools.h"

using namespace core;
using namespace batch;

namespace {

namespace fs = std::filesystem;
using support::ReadFile;
using support::WriteFile;

struct Outcome {
    int status;
    std::string err;
};

// Puts the program path in front as argv[0] and runs the built program as a child process. A run
// that does not exit normally fails the test and is reported as status -1, so no later status
// check can pass by chance.
Outcome Zentx(std::vector<std::string> args) {
    args.insert(args.begin(), ZENTX_PROGRAM);
    const support::ChildEnd end = support::RunChild(ZENTX_PROGRAM, args);
    EXPECT_TRUE(end.exited);
    return {end.exited ? end.code : -1, end.err};
}

// The names in the current directory and the bytes of its files.
std::vector<std::pair<std::string, std::vector<uint8_t>>> Files() {
    // Sorting the entries makes two snapshots comparable whatever order the directory is listed
    // in. Entries that are not regular files get an empty byte list, so for them only the name is
    // compared. is_regular_file follows links, so a link to a file is compared by its target's
    // bytes.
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
    // Pixels are stored row by row from the top, three bytes each in R, G, B order. Only the red
    // byte of the marked square differs from the grey 128.
    std::vector<uint8_t> rgb;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // For example, mx=400 and my=96 mark columns 400 to 407 and rows 96 to 103.
            const bool mark = x >= mx && x < mx + 8 && y >= my && y < my + 8;
            rgb.insert(rgb.end(), {static_cast<uint8_t>(mark ? 255 : 128), 128, 128});
        }
    }
    // A failed save is a fatal assertion, which returns from this helper only; the test that
    // called it still records the failure.
    ASSERT_TRUE(pc::save_png(name, w, h, rgb));
}

class Import : public support::ScratchDirTest {};

// Each case runs the real program as a child process, so the command line, the exit status and
// standard error are checked exactly as a user would meet them.
TEST_F(Import, WrongCommandLinesEndWithStatusTwoAndOneLine) {
    WriteMarkedPng("a.png", 64, 40, 0, 0);
    // The link makes the output name lead to the photo, so writing OUT would destroy the input.
    fs::create_symlink("a.png", "LINK.TGA");
    // Builds the one line a refused command line must print, ending in the help hint.
    const auto usage = [](const std::string& text) {
        return "ZENTX: " + text + " (ZENTX --help shows the usage)\n";
    };
    const std::string two = usage("--import needs a photo and the name of the TGA file to write");
    struct Case {
        std::vector<std::string> args;
        std::string line;
    };
    // Cases in order: too few or too many names; --fit with no value, a wrong value, and an empty
    // value after "="; an option --import does not take; an output not ending in .TGA; and an
    // output that is the photo reached through the link.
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
    // One snapshot serves every case: no refused run may leave an output, a temporary file or a
    // changed byte behind.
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
    // Only fragments are searched for, so other usage text may change freely. The second fragment
    // contains the line break where the printed usage wraps.
    EXPECT_NE(text.find("ZENTX --import photo.jpg OUT.TGA [--fit crop|pad]\n"), std::string::npos);
    EXPECT_NE(text.find("Wherever a\npicture is named, a .PNG, .JPG or .JPEG name is imported"),
              std::string::npos);
}

// Where the red square of a 640 by 200 photo lands: cropped, the middle 320
// columns unscaled; padded, halved between bars of 50 rows.
TEST_F(Import, BothFitsPlaceTheMarkAndTheBars) {
    // 640 by 200 with the square at (400, 96). Crop keeps the middle 320 columns, starting at
    // (640-320)/2 = 160, so the square lands at (240, 96) with side 8. Pad halves the photo to 320
    // by 100, with bars of (200-100)/2 = 50 rows above and below. The square then lands at (200,
    // 96/2+50 = 98) with side 4.
    WriteMarkedPng("wide.png", 640, 200, 400, 96);
    struct Case {
        std::vector<std::string> fit;
        // Rows from top up to, but not including, bottom hold the picture; rows outside that range
        // must be black bars.
        int top, bottom;   // rows of picture
        int mx, my, side;  // the square as written
    };
    // Giving no --fit must behave exactly like --fit crop.
    const std::vector<Case> cases = {
        {{}, 0, 200, 240, 96, 8},
        {{"--fit", "crop"}, 0, 200, 240, 96, 8},
        {{"--fit=pad"}, 50, 150, 200, 98, 4},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--import", "wide.png", "OUT.TGA"};
        args.insert(args.end(), c.fit.begin(), c.fit.end());
        const Outcome r = Zentx(args);
        // Fatal, so a failed run stops before the checks that read OUT.TGA. The error text is
        // shown with the failure.
        ASSERT_EQ(r.status, kExitDone) << r.err;
        EXPECT_EQ(r.err, "");
        const std::vector<uint8_t> file = ReadFile("OUT.TGA");
        ASSERT_EQ(file.size(), kTgaFileBytes);
        // Byte 17 of a TGA header is the image descriptor: 0 gives a bottom-left origin and no
        // alpha bits. Byte 2 = 2 means uncompressed true-colour, and byte 16 = 24 means 24 bits
        // per pixel.
        EXPECT_EQ(file[17], 0) << "bottom row first, no other bits";
        EXPECT_EQ(file[2], 2);
        EXPECT_EQ(file[16], 24);
        Picture p;
        ASSERT_TRUE(ReadTga("OUT.TGA", p).ok());
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                // ReadTga gives rows top first with 320 pixels of 3 bytes each. The checks below
                // read byte 2 as red and byte 0 as blue, so pixels are in B, G, R order.
                const uint8_t* px = &p[(static_cast<size_t>(y) * 320 + x) * 3];
                const bool bar = y < c.top || y >= c.bottom;
                const bool mark = x >= c.mx && x < c.mx + c.side && y >= c.my && y < c.my + c.side;
                const int red = bar ? 0 : mark ? 255 : 128, other = bar ? 0 : 128;
                // Fatal, so one wrong placement reports its first pixel instead of tens of
                // thousands of failures.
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
    // Half the file keeps the PNG header, so reading gets past the signature and fails only in the
    // pixel data, as the expected message says.
    cut.resize(cut.size() / 2);
    WriteFile("cut.png", cut);
    WriteFile("note.jpg", {'h', 'i'});
    // A three-byte output already in place: every refused run must leave it exactly as it is, not
    // emptied or replaced.
    WriteFile("OUT.TGA", {1, 2, 3});
    fs::create_directory("dir.png");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string line;
    };
    // A photo that cannot be read gives "Cannot read", an output folder that does not exist gives
    // "Cannot write"; both end with status kExitFailed.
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
         "ZENTX: Cannot write nowhere/OUT.TGA: No such file or directory\n"},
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
    // Mixed-case extensions (.PNG and .png) must both be taken as photos.
    WriteMarkedPng("First.PNG", 500, 400, 200, 150);
    WriteMarkedPng("second.png", 100, 100, 50, 50);
    // The reference: what --import makes of the same photo with the default fit.
    ASSERT_EQ(Zentx({"--import", "First.PNG", "FIRST.TGA"}).status, kExitDone);
    // With a total of one frame the render writes MORPH001.TGA. Per the comment above, that frame
    // is the first picture, so it must match the import byte for byte.
    const Outcome r =
        Zentx({"--render", "--quiet", "--mode", "warp", "--total", "1", "First.PNG", "second.png"});
    ASSERT_EQ(r.status, kExitDone) << r.err;
    Picture imported, rendered;
    ASSERT_TRUE(ReadTga("FIRST.TGA", imported).ok());
    ASSERT_TRUE(ReadTga("MORPH001.TGA", rendered).ok());
    EXPECT_EQ(rendered, imported);
    // And a photo that cannot be read is named like any picture.
    WriteFile("bad.jpg", {0xFF, 0xD8, 0xFF});
    const Outcome bad = Zentx({"--render", "--quiet", "First.PNG", "bad.jpg"});
    EXPECT_EQ(bad.status, kExitFailed);
    EXPECT_EQ(bad.err, "ZENTX: Cannot read bad.jpg: The file ends before its last pixel\n");
}

// Whatever stands under a name like a temporary file's beside the output
// is the user's: never written through, renamed or removed.
TEST_F(Import, NamesLikeTheTemporaryFileAreLeftAlone) {
    // The output a clean run makes from a.png. Every case below must still produce exactly these
    // bytes.
    WriteMarkedPng("a.png", 64, 40, 0, 0);
    ASSERT_EQ(Zentx({"--import", "a.png", "WANT.TGA"}).status, kExitDone);
    const std::vector<uint8_t> want = ReadFile("WANT.TGA");
    fs::create_directory("elsewhere");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* kept;  // the name that must be as it was
        // A plain function pointer; the capture-less lambdas below convert to it.
        void (*prepare)();
    };
    // Cases: a user's file under the temporary-looking name beside OUT.TGA; a link there pointing
    // outside the folder, which must not be written through; a photo whose own name looks
    // temporary; and a file named like a leftover of an earlier run.
    const std::vector<Case> cases = {
        {"a file of the user's",
         {"a.png", "OUT.TGA"},
         "OUT.$$$",
         [] {
             WriteFile("OUT.$$$", {'m', 'i', 'n', 'e'});
         }},
        {"a link out of the folder",
         {"a.png", "OUT.TGA"},
         "elsewhere/kept.bin",
         [] {
             WriteFile("elsewhere/kept.bin", {'m', 'i', 'n', 'e'});
             fs::create_symlink(fs::absolute("elsewhere/kept.bin"), "OUT.$$$");
         }},
        {"the photo itself",
         {"photo.$$$", "photo.tga"},
         "photo.$$$",
         [] { fs::copy_file("a.png", "photo.$$$"); }},
        {"a leftover of a run that was killed",
         {"a.png", "OUT.TGA"},
         "OUT-AbCd12.$$$",
         [] {
             WriteFile("OUT-AbCd12.$$$", {'m', 'i', 'n', 'e'});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        // Read after prepare, so the comparison is against what that case set up.
        const std::vector<uint8_t> kept = ReadFile(c.kept);
        // Listed before and compared after the run: no temporary file may be left, and none
        // already there may be removed.
        const auto temporaries = support::TemporaryFiles();
        std::vector<std::string> args = {"--import"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome r = Zentx(args);
        EXPECT_EQ(r.status, kExitDone) << r.err;
        EXPECT_EQ(ReadFile(c.kept), kept);
        const std::string out = c.args[1];
        // symlink_status does not follow links, so this holds only if the output is a regular file
        // itself, not a link left over from the case.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out)));
        // Any name in the way must not change what is written.
        EXPECT_EQ(ReadFile(out), want);
        EXPECT_EQ(support::TemporaryFiles(), temporaries) << "none made, none taken";
        // Clears the names a case may have made so the next case starts without them.
        // std::filesystem::remove returns false, without error, for a name that is not there, and
        // on a link it removes the link, not its target.
        for (const std::string name : {"OUT.$$$", "OUT-AbCd12.$$$", "photo.$$$", "OUT.TGA", "photo.tga"})
            fs::remove(name);
    }
}

// Two imports to one output at once: both succeed, and the file holds the
// picture of one of them, whole (the one that put its file in place last).
TEST_F(Import, TwoImportsToOneOutputBothTellTheTruth) {
    WriteMarkedPng("a.png", 640, 400, 10, 10);
    // The squares sit in different places, so the two outputs differ and a mixed file could not
    // pass for either.
    WriteMarkedPng("b.png", 640, 400, 500, 300);
    ASSERT_EQ(Zentx({"--import", "a.png", "A.TGA"}).status, kExitDone);
    ASSERT_EQ(Zentx({"--import", "b.png", "B.TGA"}).status, kExitDone);
    const std::vector<uint8_t> a = ReadFile("A.TGA"), b = ReadFile("B.TGA");
    ASSERT_NE(a, b);
    int held_a = 0, held_b = 0;
    // Fifty trials, each starting two imports to OUT.TGA back to back so their writes overlap.
    for (int trial = 0; trial < 50; ++trial) {
        support::ChildProcess one(ZENTX_PROGRAM, {ZENTX_PROGRAM, "--import", "a.png", "OUT.TGA"});
        support::ChildProcess two(ZENTX_PROGRAM, {ZENTX_PROGRAM, "--import", "b.png", "OUT.TGA"});
        const support::ChildEnd end_one = one.Wait(), end_two = two.Wait();
        ASSERT_TRUE(end_one.exited && end_two.exited) << trial;
        ASSERT_EQ(end_one.code, kExitDone) << trial << ": " << end_one.err;
        ASSERT_EQ(end_two.code, kExitDone) << trial << ": " << end_two.err;
        const std::vector<uint8_t> held = ReadFile("OUT.TGA");
        // OUT.TGA must be one run's whole output, never a mix or a cut-off file.
        ASSERT_TRUE(held == a || held == b) << trial;
        (held == a ? held_a : held_b)++;
        // After both runs finish, no temporary file may remain.
        ASSERT_EQ(support::TemporaryFiles(), std::vector<std::string>{}) << trial;
    }
    // Which run wins varies, so only the total is checked, not how often each one won.
    EXPECT_EQ(held_a + held_b, 50);
}

TEST_F(Import, HeadersTheDataCannotFillAreRefusedWithinBoundedMemory) {
    // Skips when Pillow is not installed, since the hostile photos below are made only when it is
    // available.
    SKIP_UNLESS_INSTALLED(support::HavePillow(), "Pillow", "python3-pil");
    ASSERT_TRUE(support::MakeHostilePhotos(true));
    // The files are tiny while their headers claim huge pictures, so the reader must refuse them
    // from the size check rather than by allocating first.
    EXPECT_LT(fs::file_size("tiny.png"), 100u);
    EXPECT_LT(fs::file_size("prog.jpg"), 4000u);
    WriteMarkedPng("good.png", 64, 40, 0, 0);
    // Without AddressSanitizer the child gets an address-space limit; under it no limit is set,
    // and cases that need one are skipped.
    constexpr bool kLimited = !support::kAddressSanitizer;
    struct Case {
        const char* photo;
        const char* reason;
        bool needs_limit;  // read whole, it would take more memory than a test should
    };
    // The first two are refused before any large allocation, and the message names the claimed
    // size. lace.png is refused only when memory runs out, so it needs the limit.
    const std::vector<Case> cases = {
        {"tiny.png", "The file is too small to hold a picture of 14142 by 14142 pixels", false},
        {"prog.jpg", "The file is too small to hold a picture of 14000 by 14000 pixels", false},
        {"lace.png", "not enough memory", true},
    };
    for (const Case& c : cases) {
        if (c.needs_limit && !kLimited) continue;
        // Each photo is tried both as an --import input and as the first picture of --render.
        const std::vector<std::vector<std::string>> runs = {
            {"--import", c.photo, "OUT.TGA"},
            {"--render", "--quiet", c.photo, "good.png"},
        };
        for (const auto& run : runs) {
            SCOPED_TRACE(run[0] + " " + c.photo);
            std::vector<std::string> args = run;
            args.insert(args.begin(), ZENTX_PROGRAM);
            support::ChildOptions options;
            // About 500 MB of address space for the child.
            if (kLimited) options.address_space_limit = 500'000'000;
            const support::ChildEnd end = support::RunChild(ZENTX_PROGRAM, args, options);
            // A run ended by a signal, rather than exiting with an error, fails here and shows the
            // signal.
            ASSERT_TRUE(end.exited) << "ended by signal " << end.signal;
            EXPECT_EQ(end.code, kExitFailed);
            EXPECT_EQ(end.err, "ZENTX: Cannot read " + std::string(c.photo) + ": " + c.reason + "\n");
            // Neither command may leave an output behind.
            EXPECT_FALSE(fs::exists("OUT.TGA"));
            EXPECT_FALSE(fs::exists("MORPH001.TGA"));
        }
    }
}

}  // namespace
