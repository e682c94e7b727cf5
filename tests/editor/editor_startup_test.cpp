// Start-up, the pictures in grey, the panel's buttons and the way out.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/import.h"
#include "editor_harness.h"
#include "pc/xms.h"
#include "support/hostile_photos.h"
#include "support/process.h"
#include "support/tools.h"

using namespace core;

namespace {

using namespace edtest;

const std::string kTgaMessage = "Invalid .TGA file.  Must be 320x200x24bit uncompressed.\n\n";
const std::string kThanks = "\n\n\nThanks for using Zentix!\n\n";

class Startup : public ::testing::Test {
  protected:
    void SetUp() override { hl::enable(); }
    void TearDown() override { hl::disable(); }
    ScratchDir dir;
};

TEST_F(Startup, FailuresPrintTheirMessagesAndEnd) {
    WriteTga("A.TGA", Ramp);
    WriteTga("B.TGA", Ramp);
    WriteTga("WIDE.TGA", Ramp, {.width = 320, .height = 240});
    std::ofstream("NOTE.PNG") << "not a picture\n";
    struct Case {
        const char* what;
        std::vector<std::string> args;
        hl::Options options;
        std::string expected;  // the whole output, or its end for the banner
        bool display_opened;
    };
    hl::Options no_xms, small_xms, no_mouse, no_display;
    no_xms.xms = false;
    small_xms.xms_free_kb = 900;
    no_mouse.mouse = false;
    no_display.display_fails = true;
    no_display.display_error = "no window system";
    const Case cases[] = {
        {"one name", {"A.TGA"}, {}, "Usage:  ZENTX filename.TGA filename.TGA\n", false},
        {"both missing", {"X.TGA", "Y.TGA"}, {}, "Bad file name: X.TGA\n\n", false},
        {"second missing", {"A.TGA", "Y.TGA"}, {}, "Bad file name: Y.TGA\n\n", false},
        {"no xms driver",
         {"A.TGA", "B.TGA"},
         no_xms,
         "Sorry, you don't have an XMS driver installed.\n\n",
         true},
        {"not enough xms",
         {"A.TGA", "B.TGA"},
         small_xms,
         "Sorry, you don't have enough extended ram available.\nYou need about 938k.\n\n",
         true},
        {"no mouse",
         {"A.TGA", "B.TGA"},
         no_mouse,
         "This program requires a mouse!  Please install a mouse driver!\n",
         true},
        {"first not a picture", {"WIDE.TGA", "B.TGA"}, {}, kTgaMessage, true},
        {"second not a picture", {"A.TGA", "WIDE.TGA"}, {}, kTgaMessage, true},
        // A photo's own reason: the TGA text would send the user looking for the wrong fault.
        {"first a photo that is none",
         {"NOTE.PNG", "B.TGA"},
         {},
         "Cannot read NOTE.PNG: Not a PNG or JPEG picture\n\n",
         true},
        {"no display",
         {"A.TGA", "B.TGA"},
         no_display,
         "Unable to open the display: no window system\n",
         false},
    };
    for (const Case& c : cases) {
        hl::enable(c.options);
        const RunResult r = RunEditor(c.args);
        EXPECT_EQ(r.status, 1) << c.what;
        if (std::string(c.what) == "one name") {
            EXPECT_NE(r.out.find("Zentix"), std::string::npos);
            EXPECT_NE(r.out.find("0.3"), std::string::npos);
            ASSERT_GE(r.out.size(), c.expected.size());
            EXPECT_EQ(r.out.substr(r.out.size() - c.expected.size()), c.expected) << c.what;
        } else {
            EXPECT_EQ(r.out, c.expected) << c.what;
        }
        EXPECT_EQ(hl::display_opens(), c.display_opened ? 1 : 0) << c.what;
        EXPECT_FALSE(pc::display_is_open()) << c.what;
    }
}

// A photo whose header promises more than its data holds is refused before
// its pixels take memory; one that holds its pixels but needs more memory
// than there is (a 1-bit interlaced PNG, flat, 14000 by 14000) is refused
// with a plain reason, not ended by the allocation failing.
TEST_F(Startup, PhotosBeyondMemoryAreRefusedWithTheirReason) {
    ASSERT_TRUE(support::MakeHostilePhotos(false));
    WriteTga("B.TGA", Ramp);
    const RunResult tiny = RunEditor({"tiny.png", "B.TGA"});
    EXPECT_EQ(tiny.status, 1);
    EXPECT_EQ(tiny.out,
              "Cannot read tiny.png: The file is too small to hold a picture of 14142 by 14142 pixels\n\n");
    if (support::kAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit this needs";
    // In a child whose address space is limited; it answers by its status.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const struct rlimit limit = {500'000'000, 500'000'000};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
        const RunResult lace = RunEditor({"lace.png", "B.TGA"});
        _exit(lace.status == 1 && lace.out == "Cannot read lace.png: not enough memory\n\n" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(Startup, EveryWayOutAfterTheStoreWasReservedFreesIt) {
    WriteTga("A.TGA", Ramp);
    WriteTga("BAD.TGA", Ramp, {.bpp = 32});
    hl::Options o;
    o.xms_free_kb = 1000;  // room for one block only
    for (const auto& args : std::vector<std::vector<std::string>>{{"A.TGA", "BAD.TGA"}, {"A.TGA", "A.TGA"}}) {
        hl::enable(o);
        Click(kQuit);
        RunEditor(args);
        uint16_t handle = 0;
        EXPECT_EQ(pc::xms_alloc(938, handle), 1) << args[1];
    }
    hl::Options no_mouse = o;
    no_mouse.mouse = false;
    hl::enable(no_mouse);
    RunEditor({"A.TGA", "A.TGA"});
    uint16_t handle = 0;
    EXPECT_EQ(pc::xms_alloc(938, handle), 1);
}

TEST_F(Startup, NamesMatchWithoutRegardToCase) {
    WriteTga("first.tga", Ramp);
    WriteTga("second.tga", Ramp);
    Click(kQuit);
    const RunResult r = RunEditor({"FIRST.TGA", "SECOND.TGA"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kThanks);
}

TEST_F(Startup, LongPathsAreTakenWhole) {
    // Deeper than the 80 characters a DOS name could hold, and a name that
    // would be another file if it were cut there.
    const std::string dir = std::string(60, 'd') + "/" + std::string(40, 'e');
    std::filesystem::create_directories(dir);
    const std::string name = dir + "/PICTURE-WITH-A-LONG-NAME.TGA";
    WriteTga(name, Ramp);
    WriteTga(name.substr(0, 79), [](int, int) { return Pixel{0, 0, 0}; });
    Click(kQuit);
    const RunResult r = RunEditor({name, name});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kThanks);
    EXPECT_EQ(loadfilename1, name);
    // The picture shown is the one named, not the black one under the cut name.
    OpenEditingScreen(name, name);
    const Pixel p = Ramp(300, 190);
    EXPECT_EQ(Pixel0(300, 190), GreyLevel(p[0], p[1], p[2]));
    EXPECT_NE(Pixel0(300, 190), 0);
    CloseEditingScreen();
}

TEST_F(Startup, TheEditingScreenShowsPicturesPanelAndMatrices) {
    WriteTga("A.TGA", [](int, int) { return Pixel{255, 255, 255}; });
    WriteTga("B.TGA", [](int, int) { return Pixel{0, 0, 0}; });
    OpenEditingScreen("A.TGA", "B.TGA");
    // Grey ramp 0..14 and red lines.
    for (int c = 0; c < 15; ++c)
        EXPECT_EQ(pc::get_dac(c), (std::array<uint8_t, 3>{uint8_t(4 * c), uint8_t(4 * c), uint8_t(4 * c)}));
    EXPECT_EQ(pc::get_dac(15), (std::array<uint8_t, 3>{63, 0, 0}));
    EXPECT_EQ(Pixel0(100, 100), 14);  // white picture
    EXPECT_EQ(Pixel0(420, 100), 0);   // black picture
    EXPECT_EQ(Pixel0(0, 100), 15);    // the matrix border over the left edge
    EXPECT_EQ(Pixel0(100, 0), 15);
    EXPECT_EQ(Pixel0(319, 100), 15);
    EXPECT_EQ(Pixel0(100, 199), 15);
    EXPECT_EQ(pc::page(1)[100 * 640 + 0], 14);  // the backup page has no lines
    int hatch[16] = {};
    for (int y = 200; y < 205; ++y)
        for (int x = 0; x < 190; ++x) ++hatch[Pixel0(x, y)];
    EXPECT_GT(hatch[0], 0);  // the hatched frame: red lines on black, nothing else
    EXPECT_GT(hatch[15], 0);
    EXPECT_EQ(hatch[0] + hatch[15], 5 * 190);
    EXPECT_EQ(Pixel0(8, 210), 8);     // panel inside
    EXPECT_EQ(Pixel0(20, 223), 14);   // Load face
    EXPECT_EQ(Pixel0(16, 221), 0);    // Load shadow
    EXPECT_EQ(Pixel0(300, 240), 14);  // message area face
    EXPECT_EQ(pc::mouse_show_counter(), 0);
    CloseEditingScreen();
}

TEST_F(Startup, PicturesLoadTheSameWhateverTheirRowOrder) {
    const PixelFn f = [](int x, int y) {
        return Pixel{static_cast<uint8_t>(x * 200 / 319), static_cast<uint8_t>(y),
                     static_cast<uint8_t>(x < 160 ? 30 : 230)};
    };
    WriteTga("BOTTOMUP.TGA", f, {.descriptor = 0});
    WriteTga("TOPDOWN.TGA", f, {.descriptor = 0x20});
    WriteTga("IDFIELD.TGA", f, {.id_length = 255});
    WriteTga("MIRROR.TGA", [&](int x, int y) { return f(319 - x, y); }, {.descriptor = 0x30});
    OpenEditingScreen("BOTTOMUP.TGA", "TOPDOWN.TGA");
    std::vector<uint8_t> expected(kSlotBytes);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) std::memcpy(&expected[(y * 320 + x) * 3], f(x, y).data(), 3);
    std::vector<uint8_t> slot(kSlotBytes);
    for (int s : {3, 4}) {
        StoreRead(SlotOffset(s), slot.data(), kSlotBytes);
        EXPECT_EQ(slot, expected) << "slot " << s;
    }
    ASSERT_TRUE(LoadPicture("IDFIELD.TGA", 3, photo::Fit::Crop).ok());
    StoreRead(SlotOffset(3), slot.data(), kSlotBytes);
    EXPECT_EQ(slot, expected) << "255-byte ID field";
    // A picture stored right to left is mirrored back.
    ASSERT_TRUE(LoadPicture("MIRROR.TGA", 3, photo::Fit::Crop).ok());
    StoreRead(SlotOffset(3), slot.data(), kSlotBytes);
    EXPECT_EQ(std::memcmp(&slot[0], f(319, 0).data(), 3), 0);
    EXPECT_EQ(std::memcmp(&slot[(7 * 320 + 5) * 3], f(314, 7).data(), 3), 0);
    CloseEditingScreen();
}

// A photo named where a picture is goes into its slot fitted to 320 by 200:
// here twice the size, each pixel of the picture a 2 by 2 block, so the
// area average gives the picture back exactly.
TEST_F(Startup, PhotosAreImportedIntoTheirSlots) {
    const PixelFn f = [](int x, int y) {
        return Pixel{static_cast<uint8_t>(x * 200 / 319), static_cast<uint8_t>(y),
                     static_cast<uint8_t>(x < 160 ? 30 : 230)};
    };
    std::vector<uint8_t> rgb;
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 640; ++x) {
            const Pixel p = f(x / 2, y / 2);
            rgb.insert(rgb.end(), {p[2], p[1], p[0]});
        }
    }
    ASSERT_TRUE(pc::save_png("face.png", 640, 400, rgb));
    WriteTga("B.TGA", f);
    OpenEditingScreen("face.png", "B.TGA");
    std::vector<uint8_t> slot(kSlotBytes);
    StoreRead(SlotOffset(3), slot.data(), kSlotBytes);
    EXPECT_EQ(slot, support::MakePicture(f));
    CloseEditingScreen();
}

// A portrait photo is shown as the line's --fit says: cropped to fill
// 320x200 unless given, padded between black bars with pad; in the store
// and in the greys of the screen alike. A wrong fit opens nothing.
TEST_F(Startup, PhotosAreShownFittedAsTheLineSays) {
    ASSERT_TRUE(support::WritePortraitPng("tall.png"));
    WriteTga("B.TGA", Ramp);
    struct Case {
        std::vector<std::string> fit;
        photo::Fit shown;
        bool bars;
    };
    const Case cases[] = {
        {{}, photo::Fit::Crop, false},
        {{"--fit", "pad"}, photo::Fit::Pad, true},
        {{"--fit=crop"}, photo::Fit::Crop, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fit.empty() ? "no --fit" : c.fit.back());
        Picture expected;
        ASSERT_TRUE(ImportPictureFile("tall.png", expected, c.shown).ok());
        hl::enable();
        Picture slot;
        std::vector<uint8_t> greys;
        // The last look before Quit: the store and the backup page, which has no lines.
        hl::on_pump([&] {
            if (!StoreHeld() || !pc::page(1)) return;
            slot = SlotPicture(3);
            greys.assign(pc::page(1), pc::page(1) + 640 * 200);
        });
        Click(kQuit);
        std::vector<std::string> args = c.fit;
        args.insert(args.end(), {"tall.png", "B.TGA"});
        const RunResult r = RunEditor(args);
        hl::on_pump({});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, kThanks);
        ASSERT_EQ(greys.size(), 640u * 200u);
        EXPECT_EQ(slot, expected);
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                const Pixel p = support::PixelOf(expected, x, y);
                ASSERT_EQ(greys[y * 640 + x], GreyLevel(p[0], p[1], p[2])) << x << ", " << y;
            }
        }
        // The photo has no dark pixel: black at the sides is a bar.
        for (const int x : {0, 319}) {
            EXPECT_EQ(support::PixelOf(slot, x, 100) == (Pixel{0, 0, 0}), c.bars) << x;
            EXPECT_EQ(greys[100 * 640 + x] == 0, c.bars) << x;
        }
    }
    hl::enable();
    ::testing::internal::CaptureStderr();
    const RunResult wrong = RunEditor({"--fit", "stretch", "tall.png", "B.TGA"});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "ZENTX: --fit needs crop or pad, not \"stretch\" (ZENTX --help shows the usage)\n");
    EXPECT_EQ(wrong.status, batch::kExitUsage);
    EXPECT_EQ(wrong.out, "");
    EXPECT_EQ(hl::display_opens(), 0);
}

TEST_F(Startup, UnsuitablePicturesAreRefused) {
    struct Case {
        const char* what;
        TgaOptions o;
    };
    const Case cases[] = {
        {"run-length compressed", {.image_type = 10}},
        {"32-bit", {.bpp = 32}},
        {"colour-mapped", {.colour_map_type = 1, .image_type = 1, .bpp = 8}},
        {"320 by 240", {.height = 240}},
        {"200 by 320", {.width = 200, .height = 320}},
    };
    OpenEditingScreen(([] {
                          WriteTga("OK.TGA", Ramp);
                          return "OK.TGA";
                      })(),
                      "OK.TGA");
    for (const Case& c : cases) {
        WriteTga("BAD.TGA", Ramp, c.o);
        EXPECT_EQ(SCREENLOAD("BAD.TGA", 0, photo::Fit::Crop), 1) << c.what;
    }
    EXPECT_EQ(SCREENLOAD("MISSING.TGA", 0, photo::Fit::Crop), 1);
    std::ofstream("SHORT.TGA") << "TGA";
    EXPECT_EQ(SCREENLOAD("SHORT.TGA", 0, photo::Fit::Crop), 1);
    CloseEditingScreen();
}

TEST_F(Startup, GreyLevelsFollowTheSumOfTheChannels) {
    const Pixel pixels[] = {{20, 20, 10}, {20, 20, 11}, {255, 255, 255}, {0, 0, 0}, {100, 100, 110}};
    const int levels[] = {0, 1, 14, 0, 5};
    WriteTga("G.TGA", [&](int x, int y) {
        if (y == 199 && x == 319) return Pixel{255, 255, 255};
        return pixels[std::min(x / 10, 4)];
    });
    OpenEditingScreen("G.TGA", "G.TGA");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(pc::page(1)[50 * 640 + i * 10 + 5], levels[i]) << i;
    EXPECT_EQ(pc::page(1)[199 * 640 + 319], 14);  // the bottom-right pixel of each picture is drawn
    EXPECT_EQ(pc::page(1)[199 * 640 + 639], 14);
    CloseEditingScreen();
}

TEST_F(Startup, LinePrimitiveDrawsAndErasesTheSamePixels) {
    WriteTga("A.TGA", Ramp);
    OpenEditingScreen("A.TGA", "A.TGA");
    XCOPY();
    const std::vector<uint8_t> clean(pc::page(0), pc::page(0) + 640 * 200);
    auto set_pixels = [&] {
        std::vector<std::pair<int, int>> out;
        for (int i = 0; i < 640 * 200; ++i)
            if (pc::page(0)[i] != clean[i]) out.emplace_back(i % 640, i / 640);
        return out;
    };
    SLINE(0, 0, 319, 0);
    auto px = set_pixels();
    const int sum0 = std::count_if(clean.begin(), clean.begin() + 319, [](uint8_t c) { return c == 15; });
    EXPECT_EQ(static_cast<int>(px.size()) + sum0, 319);
    EXPECT_EQ(pc::page(0)[318], 15);
    EXPECT_EQ(pc::page(0)[319], clean[319]);  // the far end is not drawn
    XLINE(319, 0, 0, 0);
    EXPECT_TRUE(set_pixels().empty());

    SLINE(10, 10, 10, 10);
    EXPECT_TRUE(set_pixels().empty());

    struct Case {
        int x1, y1, x2, y2, count;
    };
    for (const Case& c :
         {Case{5, 7, 105, 40, 100}, Case{300, 190, 250, 20, 170}, Case{400, 10, 402, 150, 140}}) {
        SLINE(c.x1, c.y1, c.x2, c.y2);
        std::vector<uint8_t> drawn(pc::page(0), pc::page(0) + 640 * 200);
        XCOPY();
        SLINE(c.x2, c.y2, c.x1, c.y1);  // either order covers the same pixels
        EXPECT_EQ(std::vector<uint8_t>(pc::page(0), pc::page(0) + 640 * 200), drawn);
        int n = 0;
        for (int i = 0; i < 640 * 200; ++i) n += drawn[i] == 15;
        EXPECT_EQ(n, c.count);
        XLINE(c.x1, c.y1, c.x2, c.y2);
        EXPECT_TRUE(set_pixels().empty());
    }
    CloseEditingScreen();
}

}  // namespace
