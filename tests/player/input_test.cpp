// The player's poll, waits and software cursor through the headless back
// end: scripted moves, presses and keys on the virtual clock.
#include "pc/input.h"

#include <SDL_keycode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mode13h.h"
#include "pc/clock.h"
#include "pc/display.h"
#include "pc/headless.h"
#include "pc/key_words.h"
#include "player/core/player_input.h"
#include "player/core/player_state.h"
#include "player/core/screen.h"

using namespace player;

namespace {

namespace hl = pc::headless;

// Microseconds per retrace. The retrace test divides elapsed virtual time by this to count whole
// frames, so the integer division drops any part of a frame.
constexpr uint64_t kFrameUs = 1000000 / pc::kRetraceHz;
// Colours handed to ui_ink and ui_lit in start. The cross test expects exactly these values where
// the cursor draws.
constexpr uint16_t kInk = 200, kLit = 201;

// A fill that varies over the screen and wraps to a byte, so a pixel left behind by the cursor
// differs from its neighbours. For example, pattern(4, 0) is 28 and pattern(40, 10) is 310, which
// wraps to 54.
uint8_t pattern(int x, int y) { return static_cast<uint8_t>(x * 7 + y * 3); }

class Input : public ::testing::Test {
  protected:
    void SetUp() override { start({}); }
    // Player state is reset before the headless back end is disabled, so no test sees pointer,
    // button or cursor values left over from another.
    void TearDown() override {
        reset_player_state();
        hl::disable();
    }
    // The machine as start-up leaves it: mode 13h, the mouse reset, the
    // display filled with a pattern.
    void start(const hl::Options& options) {
        // ASSERT inside a helper returns only from start. On a fatal failure the colours and the
        // pattern are not set, and the test body still runs.
        ASSERT_NO_FATAL_FAILURE(player_test::StartInMode13h(options));
        ui_ink = kInk;
        ui_lit = kLit;
        // The whole screen gets the pattern so that screen_is_pattern can catch any cursor pixel
        // that was not put back.
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x) vga_screen.pixels[y * kScreenWidth + x] = pattern(x, y);
    }
    // The screen is row-major, so (x, y) is at index y * kScreenWidth + x.
    static int pixel(int x, int y) { return vga_screen.pixels[y * kScreenWidth + x]; }
    static bool screen_is_pattern() {
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x)
                if (pixel(x, y) != pattern(x, y)) return false;
        return true;
    }
};

TEST_F(Input, MouseMotionMovesThePointerAFourthOfAMickeyAndHoldsItAtTheEdges) {
    struct Step {
        int move_x, move_y;  // where the device goes (it starts at the centre)
        int x, y;            // the pointer after the wait
    };
    // The device begins at the centre and each device unit is 4 mickeys, so moving from 160 to 170
    // gives 40 mickeys and 40 / 4 = 10 pixels.
    const Step steps[] = {
        {170, 110, 10, 10},    // 40 mickeys each way
        {0, 0, 0, 0},          // 680 and 440 mickeys left and up: held at 0
        {1, 1, 1, 1},          // so the first motion back moves it at once
        {319, 199, 319, 199},  // 1272 and 792 mickeys: the far edges
        {318, 198, 318, 198},
    };
    // The pointer starts at the origin, so the first step's previous position is (0, 0).
    int prev_x = 0, prev_y = 0;
    for (const Step& s : steps) {
        hl::move(s.move_x, s.move_y);
        wait_input();
        EXPECT_EQ(pointer_x, s.x) << "to " << s.move_x;
        EXPECT_EQ(pointer_y, s.y) << "to " << s.move_y;
        EXPECT_EQ(prev_pointer_x, prev_x);
        EXPECT_EQ(prev_pointer_y, prev_y);
        // Every step changes the pointer, so each wait has to report a change.
        EXPECT_EQ(input_changed, 1);
        prev_x = s.x;
        prev_y = s.y;
    }
    // Motion is clamped to four times the last pointer position. The extra mickeys from the moves
    // past an edge are not remembered.
    EXPECT_EQ(motion_x, 4 * 318);
    EXPECT_EQ(motion_y, 4 * 198);
}

TEST_F(Input, ThePointerHeldAtTheRightEdgeMovesBackAtOnce) {
    // Setting motion_x alone does not move the pointer, which stays at 0 until a poll reads the
    // device.
    motion_x = 4 * 319;  // at the right edge with the device still at the centre
    hl::move(200, 100);  // 160 mickeys further right
    while (hl::pending() > 0) input_poll();
    EXPECT_EQ(pointer_x, 319);
    // The 160 mickeys past the edge are dropped. The single 4-mickey step back at once gives 4 *
    // 318 / 4 = 318.
    EXPECT_EQ(motion_x, 4 * 319);
    hl::move(199, 100);  // 4 mickeys back
    wait_input();
    EXPECT_EQ(pointer_x, 318);
}

TEST_F(Input, ButtonsGoDownOnceAndTogetherAndAQuickClickIsSeen) {
    struct Step {
        std::function<void()> script;
        void (*wait)();
        uint16_t buttons, prev_buttons;
    };
    // Each step runs its script, then its wait, and then compares both button words. Bit 1 is
    // button 1 and bit 2 is button 2, so both held reads as 3.
    const Step steps[] = {
        {[] { hl::press(1); }, wait_input, 1, 0},
        {[] {}, poll_once, 1, 1},  // held across polls: down once only
        {[] {}, poll_once, 1, 1},
        {[] { hl::press(2); }, wait_input, 3, 1},
        {[] { hl::release(3); }, wait_input, 0, 3},
        {[] {
             hl::press(1);
             hl::press(2);
         },
         wait_input, 3, 0},
        {[] {
             hl::release(1);
             hl::release(2);
         },
         wait_input, 0, 3},
        {[] { hl::click(20, 20, 2); }, wait_click_or_key, 2, 0},
        {[] {}, wait_input, 0, 2},
    };
    int i = 0;
    for (const Step& s : steps) {
        s.script();
        s.wait();
        EXPECT_EQ(buttons, s.buttons) << "step " << i;
        EXPECT_EQ(prev_buttons, s.prev_buttons) << "step " << i;
        EXPECT_EQ(key_hit, 0) << "step " << i;
        ++i;
    }
}

TEST_F(Input, AQuickClickIsSeenWhateverComesBeforeIt) {
    for (int moves = 0; moves < 4; ++moves) {
        // Zero to three moves to distinct spots come before the click, so the click is checked
        // after each length of motion backlog.
        for (int i = 0; i < moves; ++i) hl::move(200 + 10 * i + moves, 120);
        hl::click(250, 150, 1);
        hl::key(pc::kKeyEscape);  // ends the wait if the click were lost
        wait_click_or_key();
        EXPECT_EQ(key_hit, 0) << moves << " moves before";
        EXPECT_EQ(buttons, 1) << moves << " moves before";
        EXPECT_EQ(prev_buttons, 0) << moves << " moves before";
        while (hl::pending() > 0) input_poll();
    }
}

TEST_F(Input, KeysArriveAsTheBiosKeyWordsOfThePlayersTables) {
    struct Case {
        int scancode, mods;
        uint16_t word;
    };
    // Each word has the BIOS scan code in the high byte and the ASCII code in the low byte.
    // Function and arrow keys have 0 there, and so does Alt+K. Ctrl+Shift+K gives the same word as
    // Ctrl+K.
    const Case cases[] = {
        {SDL_SCANCODE_F1, 0, 0x3B00},
        {SDL_SCANCODE_F10, 0, 0x4400},
        {SDL_SCANCODE_F1, KMOD_LSHIFT, 0x5400},
        {SDL_SCANCODE_F1, KMOD_LCTRL, 0x5E00},
        {SDL_SCANCODE_F1, KMOD_LALT, 0x6800},
        {SDL_SCANCODE_UP, 0, 0x4800},
        {SDL_SCANCODE_DOWN, 0, 0x5000},
        {SDL_SCANCODE_LEFT, 0, 0x4B00},
        {SDL_SCANCODE_RIGHT, 0, 0x4D00},
        {SDL_SCANCODE_KP_PLUS, 0, 0x4E2B},
        {SDL_SCANCODE_KP_MINUS, 0, 0x4A2D},
        {SDL_SCANCODE_MINUS, 0, 0x0C2D},
        {SDL_SCANCODE_EQUALS, KMOD_LSHIFT, 0x0D2B},
        {SDL_SCANCODE_BACKSPACE, 0, 0x0E08},
        {SDL_SCANCODE_ESCAPE, 0, 0x011B},
        {SDL_SCANCODE_RETURN, 0, 0x1C0D},
        {SDL_SCANCODE_SPACE, 0, 0x3920},
        {SDL_SCANCODE_Q, 0, 0x1071},
        {SDL_SCANCODE_Q, KMOD_LSHIFT, 0x1051},
        {SDL_SCANCODE_K, KMOD_LCTRL, 0x250B},
        {SDL_SCANCODE_K, KMOD_LCTRL | KMOD_LSHIFT, 0x250B},
        {SDL_SCANCODE_J, KMOD_RCTRL, 0x240A},
        {SDL_SCANCODE_C, KMOD_LCTRL, 0x2E03},
        {SDL_SCANCODE_K, KMOD_LALT, 0x2500},
    };
    for (const Case& c : cases) {
        hl::host_key(c.scancode, c.mods);
        poll_once();
        EXPECT_EQ(key_hit, 1) << std::hex << c.word;
        EXPECT_EQ(key_code, c.word) << std::hex << c.word;
        // A second poll with nothing queued clears key_hit, so one press yields one key.
        poll_once();
        EXPECT_EQ(key_hit, 0) << std::hex << c.word;
    }
    // Ctrl+Break gives the program nothing and does not end it.
    hl::host_key(SDL_SCANCODE_PAUSE, KMOD_LCTRL);
    poll_once();
    EXPECT_EQ(key_hit, 0);
    // The Ctrl+Break event is used up and leaves no event queued.
    EXPECT_EQ(hl::pending(), 0u);
}

TEST_F(Input, TwoKeysTypedBeforeAPollAreReadInTwoPolls) {
    // Words pushed straight into the keyboard buffer are returned one per poll, first in first
    // out.
    pc::kb_push(0x1E61);
    pc::kb_push(0x3B00);
    const uint16_t want[] = {0x1E61, 0x3B00};
    for (const uint16_t w : want) {
        input_poll();
        EXPECT_EQ(key_hit, 1);
        EXPECT_EQ(key_code, w);
    }
    input_poll();
    EXPECT_EQ(key_hit, 0);
}

TEST_F(Input, ARepostedEventIsReturnedAgainAtOnce) {
    struct Case {
        std::function<void()> script;
        void (*wait)();
    };
    const Case cases[] = {
        {[] { hl::key(pc::kKeyEscape); }, wait_input},
        {[] { hl::click(30, 40, 1); }, wait_click_or_key},
    };
    for (const Case& c : cases) {
        c.script();
        c.wait();
        // Everything the wait set is copied so it can be compared with what the reposted event
        // gives back.
        const uint16_t hit = key_hit, code = key_code, now_buttons = buttons, before = prev_buttons;
        const int16_t x = pointer_x, y = pointer_y;
        input_repost();
        hl::key(0x3B00);  // waits behind the reposted event
        const uint64_t t = pc::now_us();
        wait_input();
        // The reposted event returns without advancing the virtual clock.
        EXPECT_EQ(pc::now_us(), t);
        EXPECT_EQ(key_hit, hit);
        EXPECT_EQ(key_code, code);
        EXPECT_EQ(buttons, now_buttons);
        EXPECT_EQ(prev_buttons, before);
        EXPECT_EQ(pointer_x, x);
        EXPECT_EQ(pointer_y, y);
        // The F1 word queued after the repost comes next, so the repost did not drop or reorder
        // it.
        wait_click_or_key();
        EXPECT_EQ(key_code, 0x3B00);
        while (hl::pending() > 0) input_poll();  // what is left of the click
        input_poll();
    }
}

TEST_F(Input, WithTheCursorOffMotionDoesNotEndAWait) {
    struct Case {
        bool cursor;
        uint16_t key_hit;
        size_t left;  // script events not yet taken when the wait ends
    };
    // With the cursor on, the motion alone ends the wait, leaving the 100 ms pause and the Enter
    // key queued. With it off, the wait runs through to the key.
    const Case cases[] = {{true, 0, 2}, {false, 1, 0}};
    for (const Case& c : cases) {
        if (c.cursor)
            cursor_enable();
        else
            cursor_disable();
        EXPECT_EQ(cursor_on, c.cursor ? 1 : 0);
        // The second case moves to a different spot so that it is real motion from where the first
        // case left the device.
        hl::move(c.cursor ? 200 : 220, c.cursor ? 120 : 130);  // right of and below where the device was
        hl::wait(100);
        hl::key(pc::kKeyEnter);
        wait_input();
        EXPECT_EQ(key_hit, c.key_hit) << c.cursor;
        EXPECT_EQ(hl::pending(), c.left) << c.cursor;
        while (hl::pending() > 0) input_poll();
        // Whichever event ends the wait, the cursor drawn during it has been taken off again.
        EXPECT_TRUE(screen_is_pattern());
    }
}

TEST_F(Input, WithoutAMouseOnlyTheKeyboardCounts) {
    start({.mouse = false});
    EXPECT_EQ(have_mouse, 0);
    cursor_disable();
    // Without a mouse, cursor_disable leaves cursor_on at 1.
    EXPECT_EQ(cursor_on, 1);
    hl::move(100, 100);
    hl::press(1);
    hl::key(pc::kKeyEnter);
    wait_input();
    EXPECT_EQ(key_code, pc::kKeyEnter);
    EXPECT_EQ(pointer_x, 0);
    EXPECT_EQ(pointer_y, 0);
    EXPECT_EQ(buttons, 0);
    // The move and the press are used up but change neither the pointer nor the buttons.
    EXPECT_EQ(hl::pending(), 0u);
    pointer_x = 50;
    pointer_y = 50;
    cursor_save();
    cursor_draw();
    // With no mouse, saving and drawing the cursor leave the screen untouched.
    EXPECT_TRUE(screen_is_pattern());
}

TEST_F(Input, TheCursorCoversExactlyItsCrossAndPutsBackThePixelsUnderIt) {
    struct Mark {
        int dx, dy;
        uint16_t colour;
    };
    // Each arm has ink at distance 2 and lit colour at distances 3 and 4. The centre and the
    // pixels at distance 1 keep the pattern.
    const Mark cross[] = {
        {0, -2, kInk}, {-2, 0, kInk}, {2, 0, kInk}, {0, 2, kInk}, {0, -4, kLit}, {0, -3, kLit},
        {-4, 0, kLit}, {-3, 0, kLit}, {3, 0, kLit}, {4, 0, kLit}, {0, 3, kLit},  {0, 4, kLit},
    };
    // The corners and spots near the edges check that marks falling off the screen are clipped and
    // not wrapped.
    const int places[][2] = {{100, 50}, {0, 0}, {319, 199}, {2, 197}, {317, 3}};
    for (const auto& p : places) {
        pointer_x = static_cast<int16_t>(p[0]);
        pointer_y = static_cast<int16_t>(p[1]);
        cursor_save();
        cursor_draw();
        // cursor_x and cursor_y are the pointer minus 8 even where this is negative, for example
        // -8 at (0, 0).
        EXPECT_EQ(cursor_x, p[0] - 8);
        EXPECT_EQ(cursor_y, p[1] - 8);
        std::vector<uint8_t> want(vga_screen.pixels, vga_screen.pixels + kScreenBytes);
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x) want[y * kScreenWidth + x] = pattern(x, y);
        for (const Mark& m : cross) {
            const int x = p[0] + m.dx, y = p[1] + m.dy;
            if (x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight)
                want[y * kScreenWidth + x] = m.colour;
        }
        EXPECT_TRUE(std::equal(want.begin(), want.end(), vga_screen.pixels)) << p[0] << ", " << p[1];
        // Removing the cursor puts back exactly the pixels that cursor_save kept.
        cursor_remove();
        EXPECT_TRUE(screen_is_pattern()) << p[0] << ", " << p[1];
    }
}

TEST_F(Input, TheCursorFollowsThePointerWhileAWaitLastsAndLeavesNothingBehind) {
    hl::move(0, 0);
    hl::wait(30);
    hl::move(100, 50);
    hl::wait(30);
    hl::key(pc::kKeyEscape);
    bool at_corner = false, moved = false;
    // The hook runs on each pump inside the wait. It records seeing the cross at the corner, and
    // later at (100, 50) with the corner pixel put back.
    hl::on_pump([&] {
        if (pointer_x == 0 && pixel(4, 0) == kLit && pixel(0, 4) == kLit) at_corner = true;
        if (pointer_x == 100 && pixel(104, 50) == kLit && pixel(100, 48) == kInk &&
            pixel(4, 0) == pattern(4, 0))
            moved = true;
    });
    wait_click_or_key();
    // The hook captures locals by reference, so it is cleared before they go out of scope.
    hl::on_pump(nullptr);
    EXPECT_TRUE(at_corner);
    EXPECT_TRUE(moved);
    EXPECT_EQ(key_code, pc::kKeyEscape);
    EXPECT_TRUE(screen_is_pattern());
    input_poll();  // a poll outside a wait moves no cursor
    EXPECT_TRUE(screen_is_pattern());
}

TEST_F(Input, WaitRetracesCountsRetracesAndStopsOnInput) {
    struct Case {
        int n;
        int key_after_ms;  // -1 for none
        uint64_t frames;
        uint16_t key_hit;
    };
    // A key arriving 20 ms after the sync stops a five-retrace wait after two frames with key_hit
    // set. Zero retraces returns at once.
    const Case cases[] = {{3, -1, 3, 0}, {1, -1, 1, 0}, {0, -1, 0, 0}, {5, 20, 2, 1}};
    for (const Case& c : cases) {
        // Syncing to a retrace first makes the elapsed time a whole number of frames.
        wait_vblank();
        if (c.key_after_ms >= 0) {
            hl::wait(c.key_after_ms);
            hl::key(0x3920);
        }
        const uint64_t start = pc::now_us();
        wait_retraces(c.n);
        EXPECT_EQ((pc::now_us() - start) / kFrameUs, c.frames) << c.n;
        EXPECT_EQ(key_hit, c.key_hit) << c.n;
        EXPECT_TRUE(screen_is_pattern());
    }
}

TEST_F(Input, WaitReleaseWaitsForTheLeftButtonToComeUp) {
    const uint64_t t = pc::now_us();
    // With no button held, wait_release returns without advancing the clock.
    wait_release();  // nothing held: at once
    EXPECT_EQ(pc::now_us(), t);
    hl::press(1);
    hl::wait(100);
    hl::release(1);
    wait_input();
    EXPECT_EQ(buttons, 1);
    const uint64_t pressed = pc::now_us();
    wait_release();
    EXPECT_EQ(buttons, 0);
    // The release is scripted 100 ms after the press, and the bound leaves 1 ms of slack.
    EXPECT_GE(pc::now_us() - pressed, 99000u);
    EXPECT_TRUE(screen_is_pattern());
}

TEST_F(Input, PollButtonsReadsOnlyTheButtons) {
    hl::press(2);
    hl::key(pc::kKeyEscape);
    // The pump moves the host events into the queues, so the key is pending before poll_buttons
    // runs.
    pc::pump();
    key_hit = 0;
    poll_buttons();
    EXPECT_EQ(buttons, 2);
    EXPECT_EQ(prev_buttons, 0);
    // A second read with no change shifts 2 into prev_buttons.
    poll_buttons();
    EXPECT_EQ(prev_buttons, 2);
    EXPECT_EQ(key_hit, 0);
    EXPECT_TRUE(pc::kb_hit());  // the key is still waiting
}

TEST_F(Input, AutoRepeatStepsAfter40TicksThenEvery10ThenEvery5WhileHeld) {
    // The callbacks capture nothing, so the steps are kept in a static.
    static std::vector<uint32_t> steps;
    steps.clear();
    hl::press(1);
    hl::wait(2500);
    hl::release(1);
    wait_input();
    auto_repeat([] { steps.push_back(ticks()); });
    const uint32_t released = ticks();
    ASSERT_GE(steps.size(), 15u);
    for (size_t i = 1; i < steps.size(); ++i) {
        // The first gap is 40 ticks, the next ten are 10 ticks, and later gaps are 5, each allowed
        // one tick late.
        const uint32_t want = i == 1 ? 40 : i <= 11 ? 10 : 5;
        const uint32_t gap = steps[i] - steps[i - 1];
        EXPECT_GE(gap, want) << "repeat " << i;
        EXPECT_LE(gap, want + 1) << "repeat " << i;
    }
    EXPECT_LE(steps.back(), released);
    // The last step falls within 6 ticks before the release, so the repeating ran right up to it.
    EXPECT_LT(released - steps.back(), 6u);  // no repeat left out before the release

    steps.clear();
    // With no button held the callback runs once, and hold_wait(3) returns 0.
    auto_repeat([] { steps.push_back(ticks()); });  // no button held: one step
    EXPECT_EQ(steps.size(), 1u);
    EXPECT_EQ(hold_wait(3), 0);
}

}  // namespace
