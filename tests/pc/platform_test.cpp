// The platform layer through its headless back end: scripted input, the
// virtual clock, the mouse driver's rules and the BIOS key words.
#include <SDL_keycode.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "pc/clock.h"
#include "pc/display.h"
#include "pc/headless.h"
#include "pc/input.h"
#include "pc/keymap.h"

namespace {

namespace hl = pc::headless;

// Every test here starts with the headless back end and a 640 by 350 screen of two pages.
class Platform : public ::testing::Test {
  protected:
    void SetUp() override {
        hl::enable();
        std::string why;
        ASSERT_TRUE(pc::display_open(640, 350, 2, "test", why)) << why;
    }
    void TearDown() override { hl::disable(); }
};

// The high byte of each word is the scan code and the low byte the character, or 0 for keys that
// have none. Some combinations report a different scan code: scan 0x3B with Shift reads 0x5400,
// and scan 0x02 with Alt reads 0x7800.
TEST(KeyWords, BiosFormsOfKeysAndCombinations) {
    struct Case {
        int scan, mods;
        uint16_t word;
    };
    const Case cases[] = {
        {0x3B, 0, 0x3B00},
        {0x48, 0, 0x4800},
        {0x25, pc::kModCtrl, 0x250B},
        {0x4E, 0, 0x4E2B},
        {0x0E, 0, 0x0E08},
        {0x01, 0, 0x011B},
        {0x1E, 0, 0x1E61},
        {0x1E, pc::kModShift, 0x1E41},
        {0x1E, pc::kModAlt, 0x1E00},
        {0x03, 0, 0x0332},
        {0x03, pc::kModShift, 0x0340},
        {0x02, pc::kModAlt, 0x7800},
        {0x1C, pc::kModCtrl, 0x1C0A},
        {0x0E, pc::kModCtrl, 0x0E7F},
        {0x0F, pc::kModShift, 0x0F00},
        {0x3B, pc::kModShift, 0x5400},
        {0x44, pc::kModAlt, 0x7100},
        {0x58, 0, 0x8600},
        {0x58, pc::kModCtrl, 0x8A00},
        {0x4B, pc::kModCtrl, 0x7300},
        {0x49, pc::kModCtrl, 0x8400},
        {0x4A, 0, 0x4A2D},
        {0x0C, 0, 0x0C2D},
        {0x53, 0, 0x537F},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pc::bios_key_word(c.scan, c.mods), c.word)
            << std::hex << "scan " << c.scan << " mods " << c.mods;
    // key_word_for gives the word the headless script queues for a typed character, in the same
    // layout of scan code and character.
    EXPECT_EQ(hl::key_word_for('a'), 0x1E61);
    EXPECT_EQ(hl::key_word_for(':'), 0x273A);
    EXPECT_EQ(hl::key_word_for('\r'), 0x1C0D);
}

// An extended key, which has no character, reaches con_getch as 0 and then as its scan code, 0x48
// here, on the next call.
TEST_F(Platform, ScriptedKeysArriveInOrderAndExtendedKeysReadAsTwoCalls) {
    hl::type("Ab");
    hl::key(0x4800);
    EXPECT_EQ(pc::con_getch(), 'A');
    EXPECT_EQ(pc::con_getch(), 'b');
    EXPECT_EQ(pc::con_getch(), 0);
    EXPECT_EQ(pc::con_getch(), 0x48);
    EXPECT_FALSE(pc::con_kbhit());
}

// Of twenty pushes only fifteen keys can be read back; the other five are not kept.
TEST_F(Platform, TypeAheadHoldsFifteenKeys) {
    for (int i = 0; i < 20; ++i) pc::kb_push(0x1E61);
    int n = 0;
    while (pc::kb_hit()) {
        pc::kb_read();
        ++n;
    }
    EXPECT_EQ(n, 15);
}

// After a reset the show counter is -1 and the pointer hidden. Show raises the counter no higher
// than 0, while hide keeps lowering it, so two hides and a show from 0 leave -1.
TEST_F(Platform, MouseResetShowHideNestAndRangesClamp) {
    ASSERT_EQ(pc::mouse_reset(), 0xFFFF);
    EXPECT_EQ(pc::mouse_show_counter(), -1);
    pc::mouse_show();
    pc::mouse_show();
    EXPECT_EQ(pc::mouse_show_counter(), 0);  // showing a shown pointer changes nothing
    pc::mouse_hide();
    pc::mouse_hide();
    pc::mouse_show();
    EXPECT_EQ(pc::mouse_show_counter(), -1);

    // With the ranges set, positions beyond them clamp to the edges: a move to (600, 300) reads
    // (300, 20), and one to (5, 5) reads (100, 10).
    pc::mouse_set_xrange(300, 100);  // swapped by the driver
    pc::mouse_set_yrange(10, 20);
    hl::move(600, 300);
    pc::MouseState m = pc::mouse_state();
    EXPECT_EQ(m.x, 300);
    EXPECT_EQ(m.y, 20);
    hl::move(5, 5);
    m = pc::mouse_state();
    EXPECT_EQ(m.x, 100);
    EXPECT_EQ(m.y, 10);
    hl::press(1);
    EXPECT_EQ(pc::mouse_state().buttons, 1);
    hl::release(1);
    EXPECT_EQ(pc::mouse_state().buttons, 0);
}

// The first mouse_motion empties the counters after the reset. mouse_state then takes in the move,
// 10 pixels right and 5 up, which reads as 40 and -20.
TEST_F(Platform, MotionCountersAreFourMickeysAPixel) {
    pc::mouse_reset();
    int dx = 0, dy = 0;
    pc::mouse_motion(dx, dy);
    hl::move(330, 170);  // from the centre (320, 175)
    pc::mouse_state();
    pc::mouse_motion(dx, dy);
    EXPECT_EQ(dx, 40);
    EXPECT_EQ(dy, -20);
    pc::mouse_motion(dx, dy);
    EXPECT_EQ(dx, 0);
}

// A new screen in the window shows its own pixel under the pointer, which
// stays where it was over the picture: no motion, and back on the first
// screen the same pixel as before.
TEST_F(Platform, AScreenSwitchKeepsThePointerAtItsPlaceOverThePicture) {
    // The move and a poll put the pointer on (620, 300). The motion read right after clears the
    // counters, so the switches below must add nothing to them.
    pc::mouse_reset();
    hl::move(620, 300);
    pc::mouse_state();
    int dx = 0, dy = 0;
    pc::mouse_motion(dx, dy);
    struct Case {
        int width, height, x, y;
    };
    // The centre of pixel (620, 300) of the first screen, on one of `to` pixels.
    const auto under = [](int at, int from, int to) { return (2 * at + 1) * to / (2 * from); };
    // Worked through under, the 320 by 200 screen gets (1241 * 320 / 1280, 601 * 200 / 700), which
    // is (310, 171). The 640 by 480 screen keeps x at 620, with y = 601 * 480 / 700 = 412.
    const Case cases[] = {
        {320, 200, under(620, 640, 320), under(300, 350, 200)},
        {640, 350, 620, 300},
        {640, 480, 620, under(300, 350, 480)},
    };
    for (const Case& c : cases) {
        std::string why;
        ASSERT_TRUE(pc::display_switch(c.width, c.height, 1, "test", why)) << why;
        // The unpolled read shows the position the switch set, with no event taken in between.
        const pc::MouseState m = pc::mouse_state_unpolled();
        EXPECT_EQ(m.x, c.x) << c.width << "x" << c.height;
        EXPECT_EQ(m.y, c.y) << c.width << "x" << c.height;
        pc::mouse_motion(dx, dy);
        EXPECT_EQ(dx, 0) << c.width << "x" << c.height;
        EXPECT_EQ(dy, 0) << c.width << "x" << c.height;
    }
}

// Enables again over the fixture's back end, now without a driver, and reopens. A reset then
// answers 0 instead of 0xFFFF.
TEST_F(Platform, NoMouseDriverAnswersZero) {
    hl::Options o;
    o.mouse = false;
    hl::enable(o);
    std::string why;
    ASSERT_TRUE(pc::display_open(640, 350, 2, "test", why));
    EXPECT_EQ(pc::mouse_reset(), 0);
}

// One second of delay runs the virtual clock exactly 1000000 microseconds and the tick count to
// within one of 70.34. Each retrace wait returns with the clock at the state it waited for.
TEST_F(Platform, VirtualClockRunsWhileTheProgramWaits) {
    const uint32_t t0 = pc::ticks();
    const uint64_t u0 = pc::now_us();
    pc::delay_ms(1000);
    EXPECT_EQ(pc::now_us() - u0, 1000000u);
    EXPECT_NEAR(static_cast<double>(pc::ticks() - t0), 70.34, 1.0);
    pc::wait_retrace();
    EXPECT_TRUE(pc::in_retrace());
    pc::wait_retrace_end();
    EXPECT_FALSE(pc::in_retrace());
}

// The key scripted after the 500 ms wait is held until the virtual clock reaches it, so reading it
// runs the clock at least that far.
TEST_F(Platform, ScriptedWaitHoldsLaterEvents) {
    hl::wait(500);
    hl::key(0x011B);
    const uint64_t before = pc::now_us();
    EXPECT_EQ(pc::kb_read(), 0x011B);
    EXPECT_GE(pc::now_us() - before, 500000u);
}

// With nothing scripted, a read that would wait for ever throws ScriptEnded instead.
TEST_F(Platform, AnEmptyScriptEndsAWaitInsteadOfHanging) { EXPECT_THROW(pc::kb_read(), hl::ScriptEnded); }

// The press stays pending through the unpolled read. The next read that polls takes it in, even
// one that only asks about keys.
TEST_F(Platform, AnUnpolledMouseReadTakesInNoEvents) {
    hl::press(1);
    EXPECT_EQ(pc::mouse_state_unpolled().buttons, 0);
    EXPECT_EQ(hl::pending(), 1u);
    EXPECT_FALSE(pc::kb_hit());  // a read that polls takes the press in
    EXPECT_EQ(hl::pending(), 0u);
    EXPECT_EQ(pc::mouse_state_unpolled().buttons, 1);
}

// The watch is called with the clock at each pump of the 5 ms delay, the first at 0 and the last
// at 5000. Passing nullptr removes it, so a second delay adds nothing.
TEST_F(Platform, AWatchSeesEveryPumpOfAWaitUntilItIsEnded) {
    std::vector<uint64_t> seen;
    hl::on_pump([&] { seen.push_back(pc::now_us()); });
    pc::delay_ms(5);
    ASSERT_GE(seen.size(), 5u);
    EXPECT_EQ(seen.front(), 0u);
    EXPECT_EQ(seen.back(), 5000u);
    hl::on_pump(nullptr);
    const size_t n = seen.size();
    pc::delay_ms(5);
    EXPECT_EQ(seen.size(), n);
}

// With breaks ignored, SIGINT leaves the test running. Ctrl+C still reaches the program as the key
// 0x2E03, while Ctrl+Break queues no key at all.
TEST_F(Platform, CtrlBreakIgnoredLeavesTheProgramRunning) {
    pc::break_ignore();
    std::raise(SIGINT);  // would end the test program
    hl::host_key(SDL_SCANCODE_C, KMOD_LCTRL);
    hl::host_key(SDL_SCANCODE_PAUSE, KMOD_LCTRL);
    hl::key(0x011B);
    EXPECT_EQ(pc::kb_read(), 0x2E03);
    EXPECT_EQ(pc::kb_read(), 0x011B);  // Ctrl+Break gave no key
    std::signal(SIGINT, SIG_DFL);
}

// A poll takes in the close request and counts it. Taking the requests resets the count, so a
// second take gives 0.
TEST_F(Platform, CloseRequestsAreCountedOnce) {
    hl::close_window();
    pc::mouse_state();
    EXPECT_EQ(pc::take_close_requests(), 1);
    EXPECT_EQ(pc::take_close_requests(), 0);
}

// Each 6-bit DAC component becomes 8 bits: 63 reads 255, 32 reads 130, and 0x41, cut to 1, reads
// 4. Index 641 of the page is pixel (1, 1) on a 640-wide screen.
TEST_F(Platform, ShownPictureGoesThroughTheDacAndCarriesThePointer) {
    pc::set_dac(3, 63, 32, 0x40 | 1);  // only the low 6 bits count
    pc::page(0)[0] = 3;
    pc::page(0)[641] = 3;
    std::vector<uint8_t> rgb = pc::shown_rgb();
    EXPECT_EQ(rgb[0], 255);
    EXPECT_EQ(rgb[1], 130);
    EXPECT_EQ(rgb[2], 4);

    // With the pointer at (0, 0) and still hidden, the page's own colour shows at (1, 1).
    pc::mouse_reset();
    hl::move(0, 0);
    pc::mouse_state();
    EXPECT_EQ(pc::shown_rgb()[641 * 3], 255);  // hidden pointer: the page shows
    pc::mouse_show();
    rgb = pc::shown_rgb();
    EXPECT_EQ(rgb[0], 0);                        // the arrow's black rim at its hot spot
    // Byte (2 * 640 + 1) * 3 + 1 is the green component of pixel (1, 2), which lies inside the
    // arrow.
    EXPECT_EQ(rgb[(2 * 640 + 1) * 3 + 1], 255);  // its white inside
    EXPECT_EQ(pc::page(0)[0], 3);                // drawn over the picture, never into page memory
}

// Each case resets the driver and moves to (100, 100). The driver's counter and position behave
// the same under both choices, and only the drawn picture differs. It is checked at the hot spot,
// at (101, 102) inside the arrow, and at (120, 100) beside it.
TEST_F(Platform, TheLayerDrawsTheDriversPointerOnlyWhenTheProgramWantsIt) {
    EXPECT_EQ(pc::pointer_drawing(), pc::PointerDrawing::MouseDriver);  // what a program gets without asking
    using Rgb = std::array<uint8_t, 3>;
    const Rgb page{255, 0, 0}, black{0, 0, 0}, white{255, 255, 255};
    struct Case {
        const char* what;
        pc::PointerDrawing drawing;
        bool shown;
        Rgb hot_spot, inside;
    };
    const Case cases[] = {
        {"the driver's arrow, shown", pc::PointerDrawing::MouseDriver, true, black, white},
        {"the driver's arrow, hidden", pc::PointerDrawing::MouseDriver, false, page, page},
        {"no pointer, though the driver shows one", pc::PointerDrawing::None, true, page, page},
        {"no pointer, hidden", pc::PointerDrawing::None, false, page, page},
    };
    // Palette entry 3 is pure red over the whole page, so every pixel the arrow does not cover
    // reads {255, 0, 0}.
    pc::set_dac(3, 63, 0, 0);
    std::fill_n(pc::page(0), 640 * 350, 3);
    // Offset of pixel (x, y) in the 640-wide RGB buffer, at three bytes per pixel.
    const auto pixel = [](const std::vector<uint8_t>& rgb, int x, int y) {
        const size_t at = (static_cast<size_t>(y) * 640 + x) * 3;
        return Rgb{rgb[at], rgb[at + 1], rgb[at + 2]};
    };
    for (const Case& c : cases) {
        pc::set_pointer_drawing(c.drawing);
        EXPECT_EQ(pc::pointer_drawing(), c.drawing) << c.what;
        pc::mouse_reset();
        hl::move(100, 100);
        if (c.shown) pc::mouse_show();
        const pc::MouseState m = pc::mouse_state();
        EXPECT_EQ(m.x, 100) << c.what;  // the driver works the same either way
        EXPECT_EQ(pc::mouse_show_counter(), c.shown ? 0 : -1) << c.what;
        const std::vector<uint8_t> rgb = pc::shown_rgb();
        EXPECT_EQ(pixel(rgb, 100, 100), c.hot_spot) << c.what;
        EXPECT_EQ(pixel(rgb, 101, 102), c.inside) << c.what;
        EXPECT_EQ(pixel(rgb, 120, 100), page) << c.what;  // beside the arrow
    }
    EXPECT_EQ(pc::page(0)[100 * 640 + 100], 3);  // never drawn into page memory
}

// The choice of no pointer survives closing and reopening at another size. Enabling the back end
// again restores the driver's pointer.
TEST(Display, PointerChoiceOutlastsReopeningTheScreen) {
    hl::enable();
    pc::set_pointer_drawing(pc::PointerDrawing::None);
    std::string why;
    ASSERT_TRUE(pc::display_open(640, 350, 2, "test", why)) << why;
    pc::display_close();
    ASSERT_TRUE(pc::display_open(320, 200, 1, "test", why)) << why;
    EXPECT_EQ(pc::pointer_drawing(), pc::PointerDrawing::None);
    pc::mouse_reset();
    pc::mouse_show();
    pc::set_dac(0, 63, 63, 63);
    // Pixel (160, 100) is the centre of this 320 by 200 screen, where the reset puts the pointer.
    // The driver counts the pointer as shown, yet no arrow is drawn.
    EXPECT_EQ(pc::shown_rgb()[(100 * 320 + 160) * 3], 255);  // the page, not the arrow's black hot spot
    hl::enable();                                            // a new test starts from the default
    EXPECT_EQ(pc::pointer_drawing(), pc::PointerDrawing::MouseDriver);
    hl::disable();
}

// A PNG starts with one byte and then "PNG". Its header chunk holds the width and height as
// big-endian 32-bit numbers at offsets 16 and 20, and be32 assembles one of them.
TEST_F(Platform, ScreenshotIsAPngOfTheShownScreen) {
    char dir[] = "/tmp/zentix-png-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/shot.png";
    ASSERT_TRUE(pc::save_png(path));
    std::ifstream in(path, std::ios::binary);
    std::string head(24, '\0');
    in.read(head.data(), 24);
    EXPECT_EQ(head.substr(1, 3), "PNG");
    const auto be32 = [&](int at) {
        return (static_cast<uint8_t>(head[at]) << 24) | (static_cast<uint8_t>(head[at + 1]) << 16) |
               (static_cast<uint8_t>(head[at + 2]) << 8) | static_cast<uint8_t>(head[at + 3]);
    };
    EXPECT_EQ(be32(16), 640);
    EXPECT_EQ(be32(20), 350);
    std::remove(path.c_str());
    rmdir(dir);
}

// The shift bits here are 2 for left Shift, 4 for Ctrl and 8 for Alt. Alt+Enter toggles full
// screen and gives no key, and a held repeat of it does nothing. Keypad Enter with right Alt
// toggles back just as well.
TEST_F(Platform, HostKeysTakeTheWindowsPath) {
    struct Case {
        const char* what;
        int scancode, mods;
        bool repeat;
        uint16_t word;  // the key the program reads, 0 for none
        int shift_bits;
        bool full_screen;  // after the key
    };
    // In order: the full-screen rows switch the same screen.
    const Case cases[] = {
        {"a letter with left Shift", SDL_SCANCODE_A, KMOD_LSHIFT, false, 0x1E41, 2, false},
        {"an arrow", SDL_SCANCODE_LEFT, KMOD_NONE, false, 0x4B00, 0, false},
        {"Ctrl with an arrow", SDL_SCANCODE_RIGHT, KMOD_RCTRL, false, 0x7400, 4, false},
        {"Alt+Enter goes full screen", SDL_SCANCODE_RETURN, KMOD_LALT, false, 0, 8, true},
        {"Alt+Enter held does not switch back", SDL_SCANCODE_RETURN, KMOD_LALT, true, 0, 8, true},
        {"Alt+Enter again returns to the window", SDL_SCANCODE_KP_ENTER, KMOD_RALT, false, 0, 8, false},
        {"Enter alone is a key", SDL_SCANCODE_RETURN, KMOD_NONE, false, 0x1C0D, 0, false},
        {"a key the PC lacked", SDL_SCANCODE_APPLICATION, KMOD_NONE, false, 0, 0, false},
    };
    for (const Case& c : cases) {
        hl::host_key(c.scancode, c.mods, c.repeat);
        pc::mouse_state();  // one poll delivers one scripted event
        EXPECT_EQ(pc::kb_shift_state(), c.shift_bits) << c.what;
        EXPECT_EQ(hl::full_screen(), c.full_screen) << c.what;
        if (c.word != 0) {
            ASSERT_TRUE(pc::kb_hit()) << c.what;
            EXPECT_EQ(pc::kb_read(), c.word) << std::hex << c.what;
        }
        EXPECT_FALSE(pc::kb_hit()) << c.what;
    }
    // None of these keys took a screenshot.
    EXPECT_TRUE(pc::last_screenshot().empty());
    pc::display_close();
    std::string why;
    ASSERT_TRUE(pc::display_open(640, 350, 2, "test", why));
    // Alt+Enter on the fresh screen turns full screen on again before the next close and open.
    hl::host_key(SDL_SCANCODE_RETURN, KMOD_LALT);
    pc::mouse_state();
    ASSERT_TRUE(hl::full_screen());
    pc::display_close();
    ASSERT_TRUE(pc::display_open(640, 350, 2, "test", why));
    EXPECT_FALSE(hl::full_screen());  // a new screen opens in a window
}

// A key carries the shift state it was pressed with: however many polls
// take in the events after it, the program reads that state for that key,
// and the state of now once it has found no key waiting.
TEST_F(Platform, AKeyKeepsTheShiftStateItWasPressedWith) {
    // A key's word and shift state are fixed when it goes down. K pressed before Ctrl reads as
    // plain 0x256B with no Ctrl bit, while Shift+F1 keeps bit 2 after Shift is let go.
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> down_up;  // host scan code and modifiers; up when negative
        uint16_t word;
        int shift_with_key;
    };
    const Case cases[] = {
        {"a quick Ctrl tap",
         {{SDL_SCANCODE_LCTRL, KMOD_LCTRL},
          {SDL_SCANCODE_K, KMOD_LCTRL},
          {-SDL_SCANCODE_K, KMOD_LCTRL},
          {-SDL_SCANCODE_LCTRL, KMOD_NONE}},
         0x250B,
         4},
        {"Ctrl pressed after the letter went down",
         {{SDL_SCANCODE_K, KMOD_NONE},
          {SDL_SCANCODE_LCTRL, KMOD_LCTRL},
          {-SDL_SCANCODE_K, KMOD_LCTRL},
          {-SDL_SCANCODE_LCTRL, KMOD_NONE}},
         0x256B,
         0},
        {"left Shift let go before the read",
         {{SDL_SCANCODE_LSHIFT, KMOD_LSHIFT},
          {SDL_SCANCODE_F1, KMOD_LSHIFT},
          {-SDL_SCANCODE_LSHIFT, KMOD_NONE}},
         0x5400,
         2},
    };
    for (const Case& c : cases) {
        for (const auto& [scan, mods] : c.down_up) {
            if (scan >= 0)
                hl::host_key(scan, mods);
            else
                hl::host_key_up(-scan, mods);
        }
        hl::move(10, 10);  // the next event the key-ups go with
        // One poll per scripted event, the move included, takes every event in, as the next
        // assertion checks.
        for (size_t i = 0; i < c.down_up.size() + 1; ++i) pc::mouse_state();
        ASSERT_EQ(hl::pending(), 0u) << c.what << ": every event taken in before the read";
        ASSERT_TRUE(pc::kb_hit()) << c.what;
        EXPECT_EQ(pc::kb_read(), c.word) << std::hex << c.what;
        EXPECT_EQ(pc::kb_shift_state(), c.shift_with_key) << c.what;
        EXPECT_FALSE(pc::kb_hit()) << c.what;
        EXPECT_EQ(pc::kb_shift_state(), 0) << c.what << ": the state of now, all keys let go";
    }
}

// A file already named zentest001.png makes the first shot take 002. The held repeat adds no shot,
// and the Ctrl+Shift press takes 003, one event per poll. The name is the title ZenTest
// lowercased.
TEST_F(Platform, CtrlF12SavesTheShownScreenUnderTheNextFreeNumber) {
    const std::filesystem::path home = std::filesystem::current_path();
    char dir[] = "/tmp/zentix-shots-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::filesystem::current_path(dir);
    hl::enable();  // a program started here
    std::ofstream("zentest001.png") << "taken";
    std::string why;
    ASSERT_TRUE(pc::display_open(640, 350, 2, "ZenTest", why)) << why;

    hl::host_key(SDL_SCANCODE_F12, KMOD_LCTRL);
    hl::host_key(SDL_SCANCODE_F12, KMOD_LCTRL, true);  // held: no second picture
    hl::host_key(SDL_SCANCODE_F12, KMOD_RCTRL | KMOD_LSHIFT);
    pc::mouse_state();
    EXPECT_EQ(pc::last_screenshot(), "zentest002.png");
    pc::mouse_state();
    EXPECT_EQ(pc::last_screenshot(), "zentest002.png");
    pc::mouse_state();
    EXPECT_EQ(pc::last_screenshot(), "zentest003.png");
    EXPECT_FALSE(pc::kb_hit());  // the program never sees the key

    // The written file begins with the PNG signature, and no fourth file was made.
    std::ifstream shot("zentest002.png", std::ios::binary);
    std::string head(4, '\0');
    shot.read(head.data(), 4);
    EXPECT_EQ(head.substr(1, 3), "PNG");
    EXPECT_FALSE(std::filesystem::exists("zentest004.png"));
    std::filesystem::current_path(home);
    std::filesystem::remove_all(dir);
}

// The player's file selector changes the current directory; screenshots
// still go where the program was started, and one that cannot be written
// there is reported, never lost without a word.
TEST_F(Platform, CtrlF12WritesWhereTheProgramStartedAndSaysWhenItCannot) {
    namespace fs = std::filesystem;
    // Opening in start and then moving to elsewhere before Ctrl+F12 shows that the screenshot goes
    // to start.
    const fs::path home = fs::current_path();
    char dir[] = "/tmp/zentix-shots-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const fs::path start = fs::path(dir) / "start", elsewhere = fs::path(dir) / "elsewhere";
    fs::create_directory(start);
    fs::create_directory(elsewhere);
    fs::current_path(start);
    hl::enable();
    std::string why;
    ASSERT_TRUE(pc::display_open(640, 350, 2, "ZenTest", why)) << why;
    fs::current_path(elsewhere);

    hl::host_key(SDL_SCANCODE_F12, KMOD_LCTRL);
    pc::mouse_state();
    EXPECT_EQ(pc::last_screenshot(), "zentest001.png");
    EXPECT_TRUE(fs::is_regular_file(start / "zentest001.png"));
    EXPECT_FALSE(fs::exists(elsewhere / "zentest001.png"));

    // With the start directory gone, the next shot fails. The message names the full path it tried
    // and the host's reason, and the last screenshot is left as it was.
    fs::remove_all(start);
    testing::internal::CaptureStderr();
    hl::host_key(SDL_SCANCODE_F12, KMOD_LCTRL);
    pc::mouse_state();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "Screenshot not saved: " + (start / "zentest001.png").string() +
                        ": No such file or directory\n");
    EXPECT_EQ(pc::last_screenshot(), "zentest001.png") << "still the one written before";
    EXPECT_TRUE(fs::is_empty(elsewhere));
    fs::current_path(home);
    fs::remove_all(dir);
}

// A name is taken by whatever is there, a link too, whether it points
// somewhere or nowhere: the screenshot gets the next number and nothing is
// written through the link.
TEST_F(Platform, CtrlF12PassesOverLinksAndWritesNothingThroughThem) {
    namespace fs = std::filesystem;
    // Each link's relative target is resolved from start, so both cases point into outside.
    const fs::path home = fs::current_path();
    char dir[] = "/tmp/zentix-shots-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    struct Case {
        const char* what;
        const char* target;  // where zentest001.png points, from the start directory
        bool target_exists;
    };
    const Case cases[] = {
        {"a link pointing nowhere", "../outside/made.png", false},
        {"a link to a file of the user's", "../outside/mine.png", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path start = fs::path(dir) / "start", outside = fs::path(dir) / "outside";
        fs::create_directories(start);
        fs::create_directories(outside);
        if (c.target_exists) std::ofstream(start / c.target) << "mine";
        fs::create_symlink(c.target, start / "zentest001.png");
        fs::current_path(start);
        hl::enable();
        std::string why;
        ASSERT_TRUE(pc::display_open(640, 350, 2, "ZenTest", why)) << why;
        hl::host_key(SDL_SCANCODE_F12, KMOD_LCTRL);
        pc::mouse_state();
        EXPECT_EQ(pc::last_screenshot(), "zentest002.png");
        // symlink_status does not follow links, so this checks that zentest002.png is a plain file
        // and not another link.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(start / "zentest002.png")));
        EXPECT_TRUE(fs::is_symlink(start / "zentest001.png"));
        // The user's file keeps its text, and the dangling link's target is still not created.
        if (c.target_exists) {
            std::ifstream in(start / c.target);
            std::string text;
            in >> text;
            EXPECT_EQ(text, "mine");
        } else {
            EXPECT_FALSE(fs::exists(fs::symlink_status(start / c.target)));
        }
        fs::current_path(home);
        fs::remove_all(start);
        fs::remove_all(outside);
    }
    fs::remove_all(dir);
}

// A write that fails inside the PNG encoder (a file-size limit, as a full
// disk would) is told once with the host's reason, in our words only, and
// leaves no file.
TEST_F(Platform, AScreenshotThatCannotBeWrittenIsToldOnceWithTheRealReason) {
    namespace fs = std::filesystem;
    const fs::path home = fs::current_path();
    char dir[] = "/tmp/zentix-shots-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    fs::current_path(dir);
    hl::enable();
    std::string why;
    ASSERT_TRUE(pc::display_open(640, 350, 2, "ZenTest", why)) << why;
    // Colours that do not compress, so that the encoder's own writes meet the limit.
    uint32_t seed = 12345;
    for (int i = 0; i < 256; ++i) pc::set_dac(i, i & 63, (i * 7) & 63, (i * 13) & 63);
    // A linear congruential sequence fills every pixel with its top byte, giving noise the encoder
    // cannot shrink below the limit.
    for (int i = 0; i < 640 * 350; ++i) {
        seed = seed * 1103515245u + 12345u;
        pc::page(0)[i] = static_cast<uint8_t>(seed >> 24);
    }
    // The file-size limit drops to 1000 bytes with SIGXFSZ ignored, so a write past it fails with
    // EFBIG instead of ending the process. Both are restored right after the poll.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto old_xfsz = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    testing::internal::CaptureStderr();
    hl::host_key(SDL_SCANCODE_F12, KMOD_LCTRL);
    pc::mouse_state();
    const std::string said = testing::internal::GetCapturedStderr();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_xfsz);
    // The message names the path and strerror(EFBIG), no screenshot is recorded, and the directory
    // holds nothing.
    EXPECT_EQ(said, "Screenshot not saved: " + (fs::path(dir) / "zentest001.png").string() + ": " +
                        std::strerror(EFBIG) + "\n");
    EXPECT_TRUE(pc::last_screenshot().empty());
    EXPECT_TRUE(fs::is_empty(dir));
    fs::current_path(home);
    fs::remove_all(dir);
}

// With display_fails set, opening fails, why carries display_error, and no page is given.
TEST(Display, HeadlessOpenCanFailWithAReason) {
    hl::Options o;
    o.display_fails = true;
    o.display_error = "no screen here";
    hl::enable(o);
    std::string why;
    EXPECT_FALSE(pc::display_open(640, 350, 2, "test", why));
    EXPECT_EQ(why, "no screen here");
    EXPECT_EQ(pc::page(0), nullptr);
    hl::disable();
}

}  // namespace
