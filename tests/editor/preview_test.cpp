// The P key on the editing screen, under the headless back end: the frames
// of MORPH.FLI shown in its colours on a 320x200 screen, stepped, played
// back and forth, and the editing screen given back as it was.
#include "editor/preview.h"

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "../encode/support.h"
#include "editor/gomorph.h"
#include "editor/matrix_files.h"
#include "editor_harness.h"
#include "pc/clock.h"
#include "pc/dosfs.h"

using namespace core;
using namespace editor;

namespace {

using namespace edtest;
using enc_test::DecodeFli;
using enc_test::FliFile;

constexpr uint16_t kEsc = 0x011B, kEnter = 0x1C0D, kHome = 0x4700, kEnd = 0x4F00, kLeft = 0x4B00,
                   kRight = 0x4D00, kPlus = 0x0D2B, kMinus = 0x0C2D;
const std::string kThanks = "\n\n\nThanks for using Zentix!\n\n";

// Which of the FLI's pictures (the frames its header counts) a
// screen shows: -1 for none of them, -2 for colours not the FLI's.
int PictureShown(const FliFile& fli, const uint8_t* page) {
    for (int i = 0; i < 768; ++i)
        if (pc::get_dac(i / 3)[i % 3] != fli.frame[0].palette[static_cast<size_t>(i)]) return -2;
    for (size_t k = 0; k < fli.frames && k < fli.frame.size(); ++k)
        if (std::equal(fli.frame[k].pixels.begin(), fli.frame[k].pixels.end(), page))
            return static_cast<int>(k);
    return -1;
}

struct Seen {
    int picture;
    uint32_t tick;  // of the 70 Hz clock, when it was first seen
};

class PreviewKey : public ::testing::Test {
  protected:
    void SetUp() override {
        // The model as a fresh editor holds it, whatever a test before left.
        EditorDefaults();
        hl::enable();
        WriteTga("A.TGA", Ramp);
        // A dark square on the second picture: the warp moves it, the dissolve fades it.
        WriteTga("B.TGA", [](int x, int y) {
            if (x > 100 && x < 180 && y > 60 && y < 140) return Pixel{20, 40, 200};
            return Ramp(319 - x, 199 - y);
        });
    }
    void TearDown() override {
        hl::on_pump({});
        hl::disable();
    }

    // MORPH.FLI as the command line renders it from the matrix file (none: the starting matrices).
    static FliFile Rendered(const std::string& options) {
        std::filesystem::remove("MORPH.FLI");
        const std::string command =
            std::string(ZENTX_PROGRAM) + " --render --quiet --format fli " + options + " A.TGA B.TGA";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        FliFile fli = DecodeFli(ReadFile("MORPH.FLI"));
        EXPECT_TRUE(fli.ok) << fli.error;
        std::filesystem::remove("MORPH.FLI");
        return fli;
    }

    // Every change of the 320x200 screen from now on, as the FLI picture it shows.
    void Watch(const FliFile& fli) {
        seen_.clear();
        hl::on_pump([this, &fli] {
            if (pc::screen_width() != 320 || pc::page(0) == nullptr) return;
            const int k = PictureShown(fli, pc::page(0));
            if (seen_.empty() || seen_.back().picture != k) seen_.push_back({k, pc::ticks()});
        });
    }
    std::vector<int> Pictures() const {
        std::vector<int> p;
        for (const Seen& s : seen_) p.push_back(s.picture);
        return p;
    }
    static void Key(uint16_t word) {
        hl::wait(60);
        hl::key(word);
    }

    ScratchDir dir_;
    std::vector<Seen> seen_;
};

// A 4 by 3 matrix whose inner points lie apart on the two pictures.
void BentMatrices() {
    EditorDefaults();
    Max_X = 4;
    Max_Y = 3;
    for (int i = 1; i <= 4; ++i) {
        for (int j = 1; j <= 3; ++j) {
            const int x = (i - 1) * 319 / 3, y = (j - 1) * 199 / 2;
            const bool inner = i > 1 && i < 4 && j == 2;
            Matrix_X[1][i][j] = static_cast<int16_t>(x + (inner ? 30 : 0));
            Matrix_Y[1][i][j] = static_cast<int16_t>(y + (inner ? -25 : 0));
            Matrix_X[2][i][j] = static_cast<int16_t>(x + 320 - (inner ? 20 : 0));
            Matrix_Y[2][i][j] = static_cast<int16_t>(y + (inner ? 35 : 0));
        }
    }
}

TEST_F(PreviewKey, ShowsEachFrameOfMorphFliInItsColours) {
    struct Case {
        const char* what;
        bool bent;
        bool warp;
        int total, start, end;
    };
    const Case cases[] = {
        {"starting matrices, Morph", false, false, 5, 1, 5},
        {"bent matrices, Morph, frames 2 to 5 of 7", true, false, 7, 2, 5},
        {"bent matrices, Warp", true, true, 4, 1, 4},
    };
    for (const Case& c : cases) {
        if (c.bent)
            BentMatrices();
        else
            EditorDefaults();
        Total_Frames = static_cast<int16_t>(c.total);
        Start_Frame = static_cast<int16_t>(c.start);
        End_Frame = static_cast<int16_t>(c.end);
        ASSERT_EQ(WriteMatrixFile("M.MTX"), 0);
        const FliFile fli = Rendered(std::string("--matrix M.MTX") + (c.warp ? " --mode warp" : ""));
        const int n = fli.frames;
        ASSERT_EQ(n, 1 + c.end - c.start + 1 + (c.warp ? 0 : 1)) << c.what;
        for (int a = 0; a + 1 < n; ++a)
            ASSERT_NE(fli.frame[a].pixels, fli.frame[a + 1].pixels) << c.what << ": pictures to tell apart";

        hl::enable();
        Click(kLoad);
        Type("M\r");
        if (c.warp) Click(kMode);
        Key('p');
        Key(kHome);
        for (int k = 1; k < n; ++k) Key(kRight);
        Key(kEsc);
        Click(kQuit);
        Watch(fli);
        const RunResult r = RunEditor({"A.TGA", "B.TGA"});
        EXPECT_EQ(r.out, kThanks) << c.what;
        const std::vector<int> p = Pictures();
        ASSERT_GE(p.size(), static_cast<size_t>(n)) << c.what;
        EXPECT_EQ(std::count_if(p.begin(), p.end(), [](int k) { return k < 0; }), 0)
            << c.what << ": a picture that is not in MORPH.FLI";
        std::vector<int> expected;
        for (int k = 0; k < n; ++k) expected.push_back(k);
        EXPECT_EQ(std::vector<int>(p.end() - n, p.end()), expected) << c.what;
    }
}

TEST_F(PreviewKey, PlaysForwardThenBackwardAtTheFliSpeedAndPlusAndMinusChangeIt) {
    Total_Frames = End_Frame = 4;
    ASSERT_EQ(WriteMatrixFile("M.MTX"), 0);
    const FliFile fli = Rendered("--matrix M.MTX");
    ASSERT_EQ(fli.speed, 3);
    const int last = fli.frames - 1;
    ASSERT_EQ(last, 5) << "six pictures";

    hl::enable();
    Click(kLoad);
    Type("M\r");
    Key('P');
    hl::wait(1500);
    hl::key(kPlus);
    hl::key(kPlus);
    hl::key(kPlus);
    hl::wait(1500);
    for (int i = 0; i < 5; ++i) hl::key(kMinus);
    hl::wait(1500);
    Key(kEsc);
    Click(kQuit);
    Watch(fli);
    RunEditor({"A.TGA", "B.TGA"});

    std::vector<int> p = Pictures();
    ASSERT_GE(p.size(), 12u);
    const std::vector<int> bounce = {0, 1, 2, 3, 4, 5, 4, 3, 2, 1, 0, 1};
    EXPECT_EQ(std::vector<int>(p.begin(), p.begin() + 12), bounce);
    EXPECT_EQ(std::count_if(p.begin(), p.end(), [&](int k) { return k < 0 || k > last; }), 0);
    // The ticks between frames, in each stretch of the script: 3, then 6
    // after three +, then 1 after five -.
    std::vector<uint32_t> gaps;
    for (size_t i = 1; i < seen_.size(); ++i) gaps.push_back(seen_[i].tick - seen_[i - 1].tick);
    auto count = [&](uint32_t gap) { return std::count(gaps.begin(), gaps.end(), gap); };
    // 1.5 s is about 105 ticks: some 30 frames at 3, 15 at 6, 100 at 1.
    EXPECT_GE(count(3), 25);
    EXPECT_GE(count(6), 12);
    EXPECT_GE(count(1), 80);
}

TEST_F(PreviewKey, ArrowsStepHomeAndEndGoToTheEndsEnterPlaysAgain) {
    Total_Frames = End_Frame = 4;
    ASSERT_EQ(WriteMatrixFile("M.MTX"), 0);
    const FliFile fli = Rendered("--matrix M.MTX");
    hl::enable();
    Click(kLoad);
    Type("M\r");
    Key('p');
    for (const uint16_t k : {kHome, kEnd, kLeft, kRight, kRight, kHome, kLeft, kRight, kEnter}) Key(k);
    hl::wait(100);  // two frames at the FLI's speed
    Key(kEsc);
    Click(kQuit);
    Watch(fli);
    RunEditor({"A.TGA", "B.TGA"});

    const std::vector<int> p = Pictures();
    // Home 0, End 5, Left 4, Right 5, Right stays, Home 0, Left stays, Right 1, Enter plays on.
    const std::vector<int> steps = {0, 5, 4, 5, 0, 1, 2, 3};
    EXPECT_NE(std::search(p.begin(), p.end(), steps.begin(), steps.end()), p.end())
        << ::testing::PrintToString(p);
}

// A click where the pointer is; its release is left for the main loop.
void kClickBack() {
    hl::press(1);
    hl::wait(20);
    hl::release(1);
}

TEST_F(PreviewKey, EscapePOrAClickGiveBackTheEditingScreenAsItWas) {
    struct Case {
        const char* what;
        void (*back)();
    };
    const Case cases[] = {
        {"Escape", [] { hl::key(kEsc); }},
        {"P", [] { hl::type("P"); }},
        {"a click", kClickBack},
    };
    for (const Case& c : cases) {
        hl::enable();
        OpenEditingScreen("A.TGA", "B.TGA");
        BentMatrices();
        DrawMatrix();
        ShowEndText({"A message left by a run."});
        hl::move(500, 120);
        hl::host_key(SDL_SCANCODE_RETURN, KMOD_LALT);  // full screen
        while (hl::pending() > 0) pc::mouse_state();
        ASSERT_TRUE(hl::full_screen()) << c.what;
        const std::vector<uint8_t> pages(pc::page(0), pc::page(0) + 640 * 350 * 2);
        std::vector<std::array<uint8_t, 3>> dac;
        for (int i = 0; i < 256; ++i) dac.push_back(pc::get_dac(i));
        const std::string matrices = MatrixText();
        const std::vector<uint8_t> shown = pc::shown_rgb();
        const int opens = hl::display_opens();

        hl::wait(20);
        hl::type("p");
        hl::wait(200);
        c.back();
        std::vector<uint16_t> keys_before;
        EXPECT_EQ(GetMouseAction(keys_before), Action::Preview) << c.what;
        Preview(keys_before);
        EXPECT_EQ(hl::display_opens(), opens + 2) << c.what << ": the 320x200 screen and back";
        EXPECT_TRUE(hl::full_screen()) << c.what << ": the window stays as it was";
        ASSERT_EQ(pc::screen_width(), 640) << c.what;
        ASSERT_EQ(pc::page_count(), 2) << c.what;
        EXPECT_TRUE(std::equal(pages.begin(), pages.end(), pc::page(0))) << c.what << ": both pages";
        for (int i = 0; i < 256; ++i) EXPECT_EQ(pc::get_dac(i), dac[static_cast<size_t>(i)]) << c.what << i;
        EXPECT_EQ(pc::mouse_state_unpolled().x, 500) << c.what;
        EXPECT_EQ(pc::mouse_state_unpolled().y, 120) << c.what;
        EXPECT_EQ(pc::mouse_show_counter(), 0) << c.what;
        EXPECT_EQ(pc::shown_rgb(), shown) << c.what << ": the screen with its pointer";
        EXPECT_EQ(MatrixText(), matrices) << c.what;
        EXPECT_FALSE(CloseAsked) << c.what;
        if (c.back != kClickBack) {
            EXPECT_EQ(hl::pending(), 0u) << c.what << ": the keys were taken";
        }
        CloseEditingScreen();
    }
}

// The pointer stays where the user's is over the picture: a screen switch
// does not move it, and back on the editing screen it is drawn at the
// pixel under it, however it moved over the preview.
TEST_F(PreviewKey, AfterItThePointerIsDrawnWhereTheUsersPointerIs) {
    struct Case {
        const char* what;
        bool moved;  // over the 320x200 screen, to (100, 50)
        int x, y;    // then the pixel of the editing screen under it
    };
    // The centre of a pixel of the preview, scaled to the editing screen.
    const auto under = [](int at, int from, int to) { return (2 * at + 1) * to / (2 * from); };
    const Case cases[] = {
        {"left at the side of the panel", false, 620, 300},
        {"moved over the preview", true, under(100, 320, 640), under(50, 200, 350)},
    };
    for (const Case& c : cases) {
        hl::enable();
        OpenEditingScreen("A.TGA", "B.TGA");
        hl::move(620, 300);
        hl::wait(20);
        hl::type("p");
        hl::wait(200);
        if (c.moved) hl::move(100, 50);
        hl::wait(200);
        hl::key(kEsc);
        std::vector<uint16_t> keys_before;
        ASSERT_EQ(GetMouseAction(keys_before), Action::Preview) << c.what;
        Preview(keys_before);
        ASSERT_EQ(pc::screen_width(), 640) << c.what;
        EXPECT_EQ(pc::mouse_state_unpolled().x, c.x) << c.what;
        EXPECT_EQ(pc::mouse_state_unpolled().y, c.y) << c.what;
        // The arrow's tip is black, the pixel below and right of it white.
        const std::vector<uint8_t> shown = pc::shown_rgb();
        const auto rgb = [&](int x, int y) {
            const size_t at = (static_cast<size_t>(y) * 640 + x) * 3;
            return std::array<uint8_t, 3>{shown[at], shown[at + 1], shown[at + 2]};
        };
        EXPECT_EQ(rgb(c.x, c.y), (std::array<uint8_t, 3>{0, 0, 0})) << c.what;
        EXPECT_EQ(rgb(c.x + 1, c.y + 2), (std::array<uint8_t, 3>{255, 255, 255})) << c.what;
        CloseEditingScreen();
    }
}

TEST_F(PreviewKey, FrameSettingsThatMakeNoFramesAreSaidAndTheScreenStays) {
    OpenEditingScreen("A.TGA", "B.TGA");
    Start_Frame = 9;
    End_Frame = 4;
    const int opens = hl::display_opens();
    Preview({});
    EXPECT_EQ(hl::display_opens(), opens);
    EXPECT_EQ(pc::screen_width(), 640);
    EXPECT_TRUE(ShowsLine(206, 252, "Frame settings out of range."));
    EXPECT_EQ(pc::mouse_show_counter(), 0);
    CloseEditingScreen();
}

TEST_F(PreviewKey, KeysTypedBeforeItStayQueuedForTheQuitQuestion) {
    hl::type("xY");
    Click({1, 1}, 2);  // a column added: Quit asks
    Key('p');
    Key(kEsc);
    Click(kQuit);
    const RunResult r = RunEditor({"A.TGA", "B.TGA"});
    EXPECT_FALSE(r.script_ended);
    EXPECT_EQ(r.out, kThanks);
    EXPECT_EQ(hl::display_opens(), 3) << "the preview was shown";
}

TEST_F(PreviewKey, AWindowClosedOrLostDuringThePreviewEndsTheEditorItsUsualWay) {
    struct Case {
        const char* what;
        void (*end)();
        int status;
        std::string out;
        int opens;  // of the screen: the editing screen comes back only for Quit
    };
    const Case cases[] = {
        {"closed", [] { hl::close_window(); }, 0, kThanks, 3},
        {"lost", [] { hl::lose_display(); }, 1, "", 2},
    };
    for (const Case& c : cases) {
        hl::enable();
        Key('p');
        hl::wait(200);
        c.end();
        ::testing::internal::CaptureStderr();
        const RunResult r = RunEditor({"A.TGA", "B.TGA"});
        ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(r.script_ended) << c.what;
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(hl::display_opens(), c.opens) << c.what;
        EXPECT_FALSE(pc::display_is_open()) << c.what;
    }
}

}  // namespace
