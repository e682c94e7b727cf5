// The interrupt-call service through the headless back end: the video
// modes on the screen behind mode 13h, the keyboard and the mouse driver
// reached through the same devices as their direct calls.
#include "pc/int86.h"

#include <SDL_keycode.h>
#include <gtest/gtest.h>

#include <string>

#include "pc/display.h"
#include "pc/headless.h"
#include "pc/input.h"

namespace {

namespace hl = pc::headless;
using pc::int86;
using pc::kFlagCarry;
using pc::kFlagZero;
using pc::Regs;

void set_mode(int mode) {
    Regs in, out;
    in.ax = static_cast<uint16_t>(mode);
    int86(0x10, in, out);
}

class Int86 : public ::testing::Test {
  protected:
    void SetUp() override { start({}); }
    void TearDown() override {
        pc::reset_video_mode();
        hl::disable();
    }
    // Mode 13h set and the mouse driver reset, as a program's start-up does.
    static void start(const hl::Options& options) {
        hl::enable(options);
        pc::reset_video_mode();
        set_mode(pc::kMode13);
        ASSERT_TRUE(pc::display_is_open());
        Regs in, out;
        int86(0x33, in, out);
    }
};

TEST_F(Int86, VideoModesOpenAndCloseTheScreen) {
    Regs in, out;
    in.ax = 0x0F00;
    in.bx = 0x0305;
    int86(0x10, in, out);
    EXPECT_EQ(out.ax, 0x2813);  // 40 columns, mode 13h
    EXPECT_EQ(out.bx, 0x0005);  // page 0
    EXPECT_EQ(pc::screen_width(), 320);
    EXPECT_EQ(pc::screen_height(), 200);
    EXPECT_EQ(pc::page_count(), 1);

    set_mode(0x83);  // the top bit (keep the screen's memory) is no part of the mode
    EXPECT_EQ(pc::current_video_mode(), pc::kTextMode);
    EXPECT_FALSE(pc::display_is_open());
    in.ax = 0x0F00;
    int86(0x10, in, out);
    EXPECT_EQ(out.ax, 0x5003);
}

TEST(Int86VideoMode, AScreenThatCannotOpenLeavesTheModeAndSaysWhy) {
    hl::enable({.display_fails = true, .display_error = "no screen here"});
    pc::reset_video_mode();
    set_mode(pc::kMode13);
    EXPECT_EQ(pc::current_video_mode(), pc::kTextMode);
    EXPECT_EQ(pc::mode_set_failure(), "no screen here");
    hl::disable();
    pc::reset_video_mode();
}

// What a program put behind mode 13h was asked to do.
std::string screen_calls;
bool recorded_open(std::string& why) {
    screen_calls += "open ";
    why = "refused";
    return screen_calls.size() > 5;  // refuses the first time only
}
void recorded_close() { screen_calls += "close "; }

TEST(Int86VideoMode, AProgramsOwnScreenStandsBehindMode13h) {
    hl::enable();
    screen_calls.clear();
    const pc::ModeScreen before = pc::install_mode_screen({recorded_open, recorded_close});
    set_mode(pc::kMode13);
    EXPECT_EQ(pc::current_video_mode(), pc::kTextMode);
    EXPECT_EQ(pc::mode_set_failure(), "refused");
    set_mode(pc::kMode13);
    EXPECT_EQ(pc::current_video_mode(), pc::kMode13);
    set_mode(pc::kTextMode);
    pc::reset_video_mode();
    EXPECT_EQ(screen_calls, "open open close close ");
    EXPECT_FALSE(pc::display_is_open()) << "the layer's own screen was never opened";
    pc::install_mode_screen(before);
    hl::disable();
}

TEST_F(Int86, AnswersTheKeyboardAndMouseServicesThePlayerUses) {
    Regs in, out;
    in.ax = 0x0100;
    pc::kb_push(0x1E61);
    EXPECT_EQ(int86(0x16, in, out) & kFlagZero, 0);
    EXPECT_EQ(out.ax, 0x1E61);
    in.ax = 0x0000;
    int86(0x16, in, out);
    EXPECT_EQ(out.ax, 0x1E61);
    in.ax = 0x0100;
    EXPECT_EQ(int86(0x16, in, out) & kFlagZero, kFlagZero);

    hl::host_key(SDL_SCANCODE_K, KMOD_LCTRL);
    pc::kb_read();
    in.ax = 0x0200;
    int86(0x16, in, out);
    EXPECT_EQ(out.ax & 0x04, 0x04);  // Ctrl held

    in.ax = 0x0000;
    int86(0x33, in, out);
    EXPECT_EQ(out.ax, 0xFFFF);
    EXPECT_EQ(out.bx, 2);
    hl::move(150, 97);  // from the centre: 40 and 12 mickeys left and up
    pc::kb_hit();
    in.ax = 0x000B;
    int86(0x33, in, out);
    EXPECT_EQ(out.cx, 0xFFD8);
    EXPECT_EQ(out.dx, 0xFFF4);
    int86(0x33, in, out);
    EXPECT_EQ(out.cx, 0);  // the counters start again from 0

    start({.mouse = false});
    in.ax = 0x0000;
    int86(0x33, in, out);
    EXPECT_EQ(out.ax, 0);
}

TEST_F(Int86, TheMouseServicesAndTheDirectCallsShareOneDriver) {
    Regs in, out;
    in.ax = 0x0001;
    int86(0x33, in, out);
    EXPECT_EQ(pc::mouse_show_counter(), 0);
    pc::mouse_hide();
    pc::mouse_set_position(30, 40);
    in.ax = 0x0003;
    int86(0x33, in, out);
    EXPECT_EQ(out.cx, 30);
    EXPECT_EQ(out.dx, 40);
    in.ax = 0x0002;
    int86(0x33, in, out);
    EXPECT_EQ(pc::mouse_show_counter(), -2);
}

TEST_F(Int86, AServiceNotAnsweredSetsTheCarryAndLeavesTheRegisters) {
    const Regs in{.ax = 0x1234, .bx = 5, .cx = 6, .dx = 7, .si = 8, .di = 9, .ds = 10, .es = 11};
    for (int number : {0x99, 0x10, 0x16, 0x33}) {
        SCOPED_TRACE(number);
        Regs out;
        EXPECT_EQ(int86(number, in, out) & kFlagCarry, kFlagCarry);
        EXPECT_EQ(out.ax, in.ax);
        EXPECT_EQ(out.bx, in.bx);
        EXPECT_EQ(out.es, in.es);
    }
}

}  // namespace
