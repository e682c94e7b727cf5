// Clicks on the panel and the pictures, the small buttons, and quitting.
#include <algorithm>
#include <filesystem>
#include <functional>

#include "editor_harness.h"
#include "pc/clock.h"

using namespace core;

namespace {

using namespace edtest;

// Each test starts on an open editing screen showing A.TGA and B.TGA. TearDown closes it before
// hl::disable, the reverse of SetUp's order.
class Panel : public ::testing::Test {
  protected:
    void SetUp() override {
        hl::enable();
        WriteTga("A.TGA", Ramp);
        // B.TGA is A.TGA mirrored left to right: its column x takes Ramp's column 319 - x, so
        // column 0 of B matches column 319 of A.
        WriteTga("B.TGA", [](int x, int y) { return Ramp(319 - x, y); });
        OpenEditingScreen("A.TGA", "B.TGA");
    }
    void TearDown() override {
        CloseEditingScreen();
        hl::disable();
    }
    // The button mask follows the cases below: 1 is the left button, 2 the right, 3 both. The
    // Action is cast to int so that codes such as 255, which a click that does nothing returns,
    // compare as plain numbers.
    int ActionAt(int x, int y, int buttons = 1) {
        hl::click(x, y, buttons);
        return static_cast<int>(NextAction());
    }
    // Copies all of page 0, one byte per pixel over 640 by 350, so a later screen can be compared
    // byte for byte.
    std::vector<uint8_t> Screen() const { return {pc::page(0), pc::page(0) + 640 * 350}; }
    ScratchDir dir;
};

TEST_F(Panel, ClicksBecomeActionCodes) {
    struct Case {
        int x, y, buttons, code;
    };
    // Neighbouring rows pin the edges. At y 228, x 16 and 107 give code 1 while 15 and 108 give
    // 255, and x 181 gives 0 while 182 gives 255. The first picture answers 7 from (0,0) to
    // (319,199), the second answers 8 from x 320, and (320,200) just below it gives 255.
    const Case cases[] = {
        {60, 228, 1, 1},    {16, 221, 1, 1},  {107, 234, 1, 1},   {15, 228, 1, 255}, {108, 228, 1, 255},
        {60, 252, 1, 2},    {60, 278, 1, 3},  {60, 302, 1, 4},    {131, 309, 1, 4},  {60, 328, 1, 5},
        {160, 228, 1, 0},   {181, 234, 1, 0}, {182, 228, 1, 255}, {160, 252, 1, 6},  {100, 100, 1, 7},
        {0, 0, 1, 7},       {319, 199, 1, 7}, {320, 0, 1, 8},     {639, 199, 1, 8},  {222, 328, 1, 9},
        {165, 278, 1, 255},  // value box
        {2, 250, 1, 255},    // hatched frame
        {400, 270, 1, 255},  // message area
        {160, 228, 3, 255},  // both buttons
        {160, 228, 2, 255},  // right button on a button
        {320, 200, 1, 255},  // below the second picture
    };
    // The point is streamed into the message so that a failing row names itself.
    for (const Case& c : cases) EXPECT_EQ(ActionAt(c.x, c.y, c.buttons), c.code) << c.x << "," << c.y;
}

TEST_F(Panel, TheActionIsTakenAtThePressNotTheRelease) {
    hl::move(160, 252);
    // Only the press is queued, with no release, so NextAction must answer Go while the button is
    // still down.
    hl::press(1);
    EXPECT_EQ(NextAction(), Action::Go);
    // The handler that runs after the action can still see the left button held.
    EXPECT_EQ(pc::mouse_state().buttons & 1, 1);  // still held for the handler
}

// A P among waiting keys is the preview: the keys before it come back to
// the caller, those after it stay queued; the next action brings none.
TEST_F(Panel, APAmongWaitingKeysHandsTheKeysBeforeItToTheCaller) {
    hl::type("xbPc");
    // The vector starts non-empty to show that GetMouseAction replaces its contents instead of
    // appending to them: afterwards it holds only x and b.
    std::vector<uint16_t> before = {1, 2, 3};
    EXPECT_EQ(GetMouseAction(before), Action::Preview);
    EXPECT_EQ(before, (std::vector<uint16_t>{hl::key_word_for('x'), hl::key_word_for('b')}));
    ASSERT_TRUE(pc::kb_hit());
    EXPECT_EQ(pc::kb_read(), hl::key_word_for('c'));
    EXPECT_FALSE(pc::kb_hit());
    // With no P waiting, the next action hands back no keys and empties the vector.
    hl::click(kGo.x, kGo.y);
    EXPECT_EQ(GetMouseAction(before), Action::Go);
    EXPECT_TRUE(before.empty());
}

// The other keys that act are taken from among waiting keys the same way,
// and only those: the keys around them stay queued in their order.
TEST_F(Panel, KeysThatActAreTakenAndTheOthersStayQueued) {
    struct Case {
        uint16_t word;
        Action action;  // None: the key does nothing and stays queued
    };
    // Each word holds the scan code in its high byte and the character in its low byte. Only the
    // character decides: 0x2C1A and 0x2C7A share scan code 0x2C, but only the control character
    // 0x1A undoes. Alt+A has character 0 and Ctrl+A has 0x01, so neither matches.
    const Case cases[] = {
        {0x2C1A, Action::Undo},   // Ctrl+Z
        {0x1519, Action::Redo},   // Ctrl+Y
        {0x1E61, Action::Match},  // a
        {0x1E41, Action::Match},  // Shift A
        {0x1E00, Action::None},   // Alt+A
        {0x1E01, Action::None},   // Ctrl+A
        {0x2C7A, Action::None},   // z
        {0x1579, Action::None},   // y
    };
    const uint16_t x = hl::key_word_for('x'), c = hl::key_word_for('c');
    for (const Case& k : cases) {
        // Each round queues x, then the key, then c, then a click on Go, so the key sits between
        // two keys that must survive.
        hl::key(x);
        hl::key(k.word);
        hl::key(c);
        Click(kGo);
        std::vector<uint16_t> before;
        // An acting key is answered first; a key that does nothing lets the Go click come straight
        // through.
        if (k.action != Action::None) {
            EXPECT_EQ(GetMouseAction(before), k.action) << std::hex << k.word;
        }
        // Go follows in both cases, and since no P was queued, no keys come back with it.
        EXPECT_EQ(GetMouseAction(before), Action::Go) << std::hex << k.word;
        EXPECT_TRUE(before.empty());
        std::vector<uint16_t> left;
        while (pc::kb_hit()) left.push_back(pc::kb_read());
        const std::vector<uint16_t> expected =
            k.action == Action::None ? std::vector<uint16_t>{x, k.word, c} : std::vector<uint16_t>{x, c};
        EXPECT_EQ(left, expected) << std::hex << k.word;
    }
}

TEST_F(Panel, BothButtonsPressedTogetherDoNothingWhereTheLeftActs) {
    struct Case {
        const char* what;
        Point at;
        int left_code;
        bool left_switches_mode;
    };
    // Mode is the only button whose left click returns 255 and still does something: it switches
    // the mode.
    const Case cases[] = {
        {"Load", kLoad, 1, false},           {"Save", kSave, 2, false},     {"Go", kGo, 6, false},
        {"Quit", kQuit, 0, false},           {"Format", kFormat, 9, false}, {"Mode", kMode, 255, true},
        {"a picture", {100, 100}, 7, false},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> before = Screen();
        const MorphMode mode = Mode;
        hl::move(c.at.x, c.at.y);
        hl::press(1);
        hl::press(2);  // queued with the left press: a window delivers them one after the other
        // The pair of presses yields nothing, and both the mode and the screen are left untouched.
        EXPECT_EQ(static_cast<int>(NextAction()), 255) << c.what;
        EXPECT_EQ(Mode, mode) << c.what;
        EXPECT_EQ(Screen(), before) << c.what;
        // Releasing both buttons before the plain left click checks that the left button alone
        // still does its usual work at the same point.
        hl::release(3);
        EXPECT_EQ(ActionAt(c.at.x, c.at.y), c.left_code) << c.what;
        EXPECT_EQ(Mode != mode, c.left_switches_mode) << c.what;
    }
}

TEST_F(Panel, ModeSwitchesAndRepaintsOnlyItsButton) {
    const std::vector<uint8_t> before = Screen();
    EXPECT_EQ(ActionAt(kMode.x, kMode.y), 255);
    EXPECT_EQ(Mode, MorphMode::Warp);
    const std::vector<uint8_t> warp = Screen();
    for (int y = 0; y < 350; ++y) {
        for (int x = 0; x < 640; ++x) {
            // The button's face spans x 252 to 308 and y 322 to 335; every pixel outside it must
            // be unchanged after the switch.
            const bool in_face = x >= 252 && x <= 308 && y >= 322 && y <= 335;
            if (!in_face) {
                ASSERT_EQ(warp[y * 640 + x], before[y * 640 + x]) << x << "," << y;
            }
        }
    }
    // The face itself must change, or the test would pass with no repaint.
    EXPECT_NE(warp, before);
    EXPECT_EQ(ActionAt(kMode.x, kMode.y), 255);
    EXPECT_EQ(Mode, MorphMode::Morph);
    // Switching back restores the screen byte for byte.
    EXPECT_EQ(Screen(), before);
}

TEST_F(Panel, FlipTwiceRestoresBothMatrices) {
    // A 3 by 3 grid with a distinct value at every point, index 1 for the first picture and 2 for
    // the second, whose x values start at 320.
    Max_X = 3;
    Max_Y = 3;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            Matrix_X[1][i][j] = static_cast<int16_t>(i * 100 - 100 + j);
            Matrix_Y[1][i][j] = static_cast<int16_t>(j * 90 - 90 + i);
            Matrix_X[2][i][j] = static_cast<int16_t>(320 + i * 90 - 90 + j);
            Matrix_Y[2][i][j] = static_cast<int16_t>(j * 95 - 95);
        }
    // The copies cover three pictures of 33 by 33 points each, including the points outside the 3
    // by 3 grid.
    int16_t x0[3][33][33], y0[3][33][33];
    std::memcpy(x0, Matrix_X, sizeof x0);
    std::memcpy(y0, Matrix_Y, sizeof y0);
    EXPECT_EQ(ActionAt(kFlip.x, kFlip.y), 255);
    // Flip swaps the two matrices and moves x across by 320. Point (2,3) of the second picture
    // held 320 + 180 - 90 + 3 = 413 and becomes 93 on the first, while the first picture's 103
    // becomes 423. The y values swap unchanged: 190 and 182.
    EXPECT_EQ(Matrix_X[1][2][3], x0[2][2][3] - 320);
    EXPECT_EQ(Matrix_X[2][2][3], x0[1][2][3] + 320);
    EXPECT_EQ(Matrix_Y[1][2][3], y0[2][2][3]);
    EXPECT_EQ(Matrix_Y[2][2][3], y0[1][2][3]);
    // The flip does not count as a change of the matrix.
    EXPECT_EQ(Change, 0);
    ActionAt(kFlip.x, kFlip.y);
    EXPECT_EQ(std::memcmp(x0, Matrix_X, sizeof x0), 0);
    EXPECT_EQ(std::memcmp(y0, Matrix_Y, sizeof y0), 0);
}

TEST_F(Panel, FormatButtonCyclesThroughTheThreeOutputs) {
    const std::vector<uint8_t> tga = Screen();
    const int expected[] = {2, 3, 1, 2};
    for (int k = 0; k < 4; ++k) {
        // The Format click itself only returns 9; IncFormat takes the step. The expected values 2,
        // 3, 1, 2 mean the format starts at 1 and wraps after 3.
        EXPECT_EQ(ActionAt(kFormat.x, kFormat.y), 9);
        IncFormat();
        EXPECT_EQ(static_cast<int>(OutFormat), expected[k]);
        // After the third step the format is back at 1, and its label must be drawn exactly as it
        // was at the start.
        if (k == 2) {
            EXPECT_EQ(Screen(), tga);  // back to the "TGA" label
        }
    }
    EXPECT_NE(Screen(), tga);
}

TEST_F(Panel, RightClickInTheMiddleChangesNothingButRedraws) {
    int16_t x0[3][33][33];
    std::memcpy(x0, Matrix_X, sizeof x0);
    // Page 0 is written directly, without drawing the matrix, so only a full redraw restores this
    // pixel.
    pc::page(0)[100 * 640 + 100] = 15;  // a stray pixel that the redraw removes
    // (150,100) lies inside the first picture, and the right button there returns no action.
    EXPECT_EQ(ActionAt(150, 100, 2), 255);
    EXPECT_EQ(std::memcmp(x0, Matrix_X, sizeof x0), 0);
    // Max_X stays at its starting 2.
    EXPECT_EQ(Max_X, 2);
    EXPECT_NE(Pixel0(100, 100), 15);
    // The pointer's show counter ends where it began.
    EXPECT_EQ(pc::mouse_show_counter(), 0);
}

// ---- Whole runs: quitting ----

class Quit : public ::testing::Test {
  protected:
    // Unlike Panel, no editing screen is opened here: each test queues its input first and then
    // runs the whole editor with RunEditor.
    void SetUp() override {
        hl::enable();
        WriteTga("A.TGA", Ramp);
    }
    void TearDown() override { hl::disable(); }
    // A press on the top left corner point picks it: the matrix counts as changed.
    static void ChangeTheMatrix() { Click({1, 1}); }
    ScratchDir dir;
};

// The exact text the editor prints when it ends by Quit.
const std::string kThanks = "\n\n\nThanks for using Zentix!\n\n";

TEST_F(Quit, WithoutAChangeTheEditorEndsAtOnce) {
    Click(kQuit);
    const RunResult r = RunEditor({"A.TGA", "A.TGA"});
    EXPECT_FALSE(r.script_ended);
    // Quit with nothing changed ends with status 0 and the farewell text, and asks no question.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kThanks);
}

TEST_F(Quit, AfterAChangeTheQuestionGuardsTheWork) {
    ChangeTheMatrix();
    Click(kQuit);
    // The short wait lets the question appear before the keys arrive.
    hl::wait(10);
    hl::type("xN");  // other keys do nothing; N goes back to editing
    Click(kQuit);    // asks again
    hl::wait(10);
    hl::type("y");
    const RunResult r = RunEditor({"A.TGA", "A.TGA"});
    EXPECT_FALSE(r.script_ended);
    EXPECT_EQ(r.out, kThanks);
    // Every queued event was used, so the y answered the second question.
    EXPECT_EQ(hl::pending(), 0u);
}

TEST_F(Quit, WaitingForTheMouseAndInTheQuestionTheEditorWakesAtMostTwentyTimesASecond) {
    std::vector<uint64_t> pumps;
    // Each pump records the clock, giving the times at which the editor woke.
    hl::on_pump([&] { pumps.push_back(pc::now_us()); });
    ChangeTheMatrix();
    hl::wait(4000);
    Click(kQuit);
    hl::wait(4000);
    hl::type("y");
    const RunResult r = RunEditor({"A.TGA", "A.TGA"});
    hl::on_pump({});
    EXPECT_FALSE(r.script_ended);
    EXPECT_EQ(r.out, kThanks);
    ASSERT_FALSE(pumps.empty());
    // The last three seconds of each wait: the main loop, then the quit question.
    const uint64_t end = pumps.back();
    // The two windows are [end - 7 s, end - 4 s), the last three seconds of the first wait in the
    // main loop, and [end - 3 s, end), the last three seconds of the wait in the question.
    for (const uint64_t from : {end - 7000000, end - 3000000}) {
        const auto n = std::count_if(pumps.begin(), pumps.end(),
                                     [&](uint64_t t) { return t >= from && t < from + 3000000; });
        // At most 60 wakes in 3 s is 20 a second; at least 15 shows that the editor still wakes,
        // some 5 times a second.
        EXPECT_LE(n, 60) << "from " << from;
        EXPECT_GE(n, 15) << "from " << from;
    }
}

TEST_F(Quit, TheQuestionIsClearedAfterNo) {
    ChangeTheMatrix();
    Click(kQuit);
    hl::wait(10);
    // n goes back to editing. The two closes that follow are Quit and then yes to the question it
    // asks again, since the matrix still counts as changed.
    hl::type("n");
    hl::wait(10);
    // Look at the screen while the editor waits for the next click.
    hl::close_window();
    hl::wait(10);
    hl::close_window();
    const RunResult r = RunEditor({"A.TGA", "A.TGA"});
    EXPECT_EQ(r.out, kThanks);
}

TEST_F(Quit, KeysTypedBeforeTheQuestionAnswerIt) {
    // The Y is queued before the change and the Quit click, and it still answers the question.
    hl::type("Y");
    ChangeTheMatrix();
    Click(kQuit);
    const RunResult r = RunEditor({"A.TGA", "A.TGA"});
    EXPECT_FALSE(r.script_ended);
    EXPECT_EQ(r.out, kThanks);
}

TEST_F(Quit, ClosingTheWindowIsQuitAndClosingAgainAnswersYes) {
    // With nothing changed, one close ends the editor at once.
    hl::close_window();
    RunResult r = RunEditor({"A.TGA", "A.TGA"});
    EXPECT_EQ(r.out, kThanks);

    hl::enable();
    // Here the matrix changes, so the first close asks the question and the second close answers
    // yes.
    ChangeTheMatrix();
    hl::close_window();
    hl::wait(10);
    hl::close_window();
    r = RunEditor({"A.TGA", "A.TGA"});
    EXPECT_FALSE(r.script_ended);
    EXPECT_EQ(r.out, kThanks);
}

// Wherever the editor waits for a key, closing the window ends the wait
// and is then Quit, as anywhere else: the question first when the matrix
// changed, a second close answering it.
TEST_F(Quit, ClosingTheWindowWhileAKeyIsAwaitedIsQuit) {
    struct Case {
        const char* what;
        std::function<void()> script;
        const char* seen_at_252;  // a text the message area showed on the way, or null
        const char* seen_at_275;
    };
    // The four places where a key is awaited: the error message after a failed load, the same
    // message after a change, and the two text entries.
    const Case cases[] = {
        {"at the message of a matrix that cannot be opened",
         [] {
             Click(kLoad);
             Type("NOSUCH\r");
             hl::wait(20);
             hl::close_window();
         },
         "Unable to open file. Press a key.", nullptr},
        {"there after a change",
         [] {
             ChangeTheMatrix();
             Click(kLoad);
             Type("NOSUCH\r");
             hl::wait(20);
             hl::close_window();
             hl::wait(20);
             hl::close_window();
         },
         "Unable to open file. Press a key.", "You haven't saved the matrix since it has been"},
        {"while a matrix name is typed",
         [] {
             Click(kSave);
             Type("AB");
             hl::wait(20);
             hl::close_window();
         },
         "Enter name of Matrix to Save:", nullptr},
        {"while a frame value is typed",
         [] {
             Click(kTotal);
             Type("9");
             hl::wait(20);
             hl::close_window();
         },
         nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // Each case enables again, queues its script, and then watches the screen on every pump.
        SCOPED_TRACE(c.what);
        hl::enable();
        c.script();
        bool seen_252 = false, seen_275 = false;
        hl::on_pump([&] {
            // Page 0 can be null between screens, and nothing is read from it then.
            if (pc::page(0) == nullptr) return;
            // The text at (206,252) is the message line, and the text at (210,275) is where the
            // unsaved-change question starts.
            if (c.seen_at_252 && ScreenLine(206, 252) == c.seen_at_252) seen_252 = true;
            if (c.seen_at_275 && ScreenLine(210, 275) == c.seen_at_275) seen_275 = true;
        });
        const RunResult r = RunEditor({"A.TGA", "A.TGA"});
        EXPECT_FALSE(r.script_ended);
        EXPECT_EQ(r.out, kThanks);
        EXPECT_EQ(hl::pending(), 0u);
        // Each text must be seen exactly when the case names one.
        EXPECT_EQ(seen_252, c.seen_at_252 != nullptr);
        EXPECT_EQ(seen_275, c.seen_at_275 != nullptr);
        // The 9 typed into the frame value must not replace the 25.
        EXPECT_EQ(Total_Frames, 25) << "a value not finished is not taken";
        // The name typed for Save must not have written a file.
        EXPECT_FALSE(std::filesystem::exists("AB.MTX"));
    }
}

}  // namespace
