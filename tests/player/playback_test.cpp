// Playback on the headless back end: animations paced on the virtual 70 Hz
// clock, the keys and buttons that change or stop a show, fades, pictures
// held for their pause, and stepping.
#include "player/core/playback.h"

#include <SDL_keycode.h>
#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "boxes.h"
#include "fli/fli_format.h"
#include "mode13h.h"
#include "pc/clock.h"
#include "pc/display.h"
#include "pc/headless.h"
#include "pc/key_words.h"
#include "player/core/machine.h"
#include "player/core/pc_services.h"
#include "player/core/player_hooks.h"
#include "player/core/player_input.h"
#include "player/core/player_state.h"
#include "support/files.h"
#include "support/scratch_dir.h"

using namespace fli;
using namespace player;

namespace {

namespace fs = std::filesystem;
namespace hl = pc::headless;

// ---- Animations made for the tests ----
// Frame k (1-based) fills the picture with the value k by a copy chunk, so
// the picture on show tells which frame it is; the ring frame brings back
// frame 1. The first frame also sets colours 0..15 to a ramp.
std::vector<uint8_t> chunk(uint16_t type, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> c(FliChunk::kBytes + data.size());
    put_fli_chunk(c.data(), FliChunk{static_cast<uint32_t>(c.size()), type});
    std::memcpy(c.data() + FliChunk::kBytes, data.data(), data.size());
    return c;
}

std::vector<uint8_t> frame(const std::vector<std::vector<uint8_t>>& chunks) {
    std::vector<uint8_t> f(FliFrame::kBytes);
    for (const auto& c : chunks) f.insert(f.end(), c.begin(), c.end());
    put_fli_frame(f.data(), FliFrame{static_cast<uint32_t>(f.size()), kFliFrameMagic,
                                     static_cast<uint16_t>(chunks.size())});
    return f;
}

std::vector<uint8_t> ramp_colours() {
    std::vector<uint8_t> data = {1, 0, 0, 16};  // one packet: skip 0, 16 colours
    for (int i = 0; i < 16; ++i) data.insert(data.end(), {uint8_t(i * 4), uint8_t(63 - i * 4), uint8_t(i)});
    return data;
}

void write_animation(const fs::path& path, int frames, int speed) {
    FliHeader h;
    h.frames = static_cast<uint16_t>(frames);
    h.speed = static_cast<uint16_t>(speed);
    h.flags = 3;
    std::vector<uint8_t> file(FliHeader::kBytes);
    auto fill = [](int k) {
        return chunk(kFliCopy, std::vector<uint8_t>(kFliPixels, static_cast<uint8_t>(k)));
    };
    for (int k = 1; k <= frames + 1; ++k) {
        const int value = k == frames + 1 ? 1 : k;
        const auto f = k == 1 ? frame({chunk(kFliColour, ramp_colours()), fill(1)}) : frame({fill(value)});
        file.insert(file.end(), f.begin(), f.end());
    }
    h.size = static_cast<uint32_t>(file.size());
    put_fli_header(file.data(), h);
    support::WriteFile(path, file);
}

// ---- What the display showed ----
// The frame numbers on show at each pump, with the tick and the schedule
// then, each recorded once when the picture changes.
struct Shown {
    int value;
    uint32_t tick;
    uint32_t due;
};
std::vector<Shown> shown;

void watch_pictures() {
    shown.clear();
    hl::on_pump([] {
        if (vga_screen.pixels == nullptr) return;
        const int v = vga_screen.pixels[kScreenBytes / 2];
        if (v == 0) return;  // the cleared screen before the first frame
        if (shown.empty() || shown.back().value != v) shown.push_back({v, ticks(), next_time});
    });
}

std::vector<int> values() {
    std::vector<int> v;
    for (const Shown& s : shown) v.push_back(s.value);
    return v;
}

using player_test::boxes;

class Playback : public support::ScratchDirTest {
  protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        start({});
    }
    void start(const hl::Options& options) {
        work_screen.pixels = nullptr;  // the fixture's own buffer, not the heap's
        player_test::StartInMode13h(options);
        work_screen.pixels = work_pixels.data();
        boxes.clear();
        interruptible = 1;
    }
    void TearDown() override {
        hl::on_pump({});
        work_screen.pixels = nullptr;
        reset_player_state();
        hl::disable();
        ScratchDirTest::TearDown();
    }
    std::string anim(int frames, int speed, const char* name = "ANIM.FLI") {
        write_animation(dir() / name, frames, speed);
        return name;
    }
    std::vector<uint8_t> work_pixels = std::vector<uint8_t>(kScreenBytes);
    const PlayerHooksInstalled hooks{player_test::recording_hooks()};
};

// The first frame is followed by the second at once, so the pictures that
// stay on show are the second onwards; the reads count every one.
TEST_F(Playback, LoopCountsShowTheirFramesOnceEachAndEndOnTheLastRealPicture) {
    struct Case {
        int loops;
        std::vector<int> pictures;  // held on show, after the first
        uint32_t reads;
        int last;
    };
    const Case cases[] = {
        {0, {1}, 1, 1},  // the one look at the input shows it
        {1, {2, 3, 4, 5, 6, 7, 8, 9, 10}, 10, 10},
        {2, {2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 20, 10},
    };
    const std::string name = anim(10, 2);
    for (const Case& c : cases) {
        std::memset(vga_screen.pixels, 0, kScreenBytes);
        watch_pictures();
        const uint32_t read_before = fli_frames_read;
        play_loops(name.c_str(), vga_screen, c.loops);
        EXPECT_EQ(values(), c.pictures) << c.loops;
        EXPECT_EQ(fli_frames_read - read_before, c.reads) << c.loops;
        EXPECT_EQ(vga_screen.pixels[kScreenBytes / 2], c.last) << c.loops;
        EXPECT_EQ(cursor_on, 1) << c.loops;
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Playback, FramesAreDueOnAnAbsoluteScheduleOfSpeedTicks) {
    for (int speed : {0, 1, 5}) {
        const std::string name = anim(8, speed);
        std::memset(vga_screen.pixels, 0, kScreenBytes);
        watch_pictures();
        const uint32_t start = ticks();
        play_loops(name.c_str(), vga_screen, 1);
        ASSERT_EQ(values(), (std::vector<int>{2, 3, 4, 5, 6, 7, 8})) << speed;
        for (size_t i = 0; i < shown.size(); ++i) {
            // Frame k is due (k - 1) x speed ticks after the start...
            const uint32_t k = static_cast<uint32_t>(shown[i].value);
            EXPECT_EQ(shown[i].due - start, (k - 1) * speed) << speed << " frame " << k;
            // ...and comes within a retrace of its predecessor's time (at
            // speed 0 each frame waits for a retrace of its own).
            EXPECT_LE(shown[i].tick - start, std::max((k - 2) * speed, k - 2) + 2) << speed << " frame " << k;
        }
    }
}

TEST_F(Playback, ALateFrameIsFollowedAtOnceAndTheScheduleIsNotReset) {
    const uint32_t before = ticks();
    // A frame whose time has long passed: one round of polls, no waiting.
    EXPECT_EQ(wait_frame_time(before - 50), 1);
    EXPECT_LE(ticks() - before, 1u);
    // A target ahead is waited for.
    EXPECT_EQ(wait_frame_time(ticks() + 7), 1);
    EXPECT_GE(ticks() - before, 7u);
}

TEST_F(Playback, SpeedKeysFollowTheirTable) {
    struct Case {
        uint16_t key;
        int16_t speed, min, max, saved;
        int16_t expected;
    };
    const Case cases[] = {
        {pc::kKeyMinus, 5, 0, 120, 3, 4}, {pc::kKeyPadMinus, 0, 0, 120, 3, 0},
        {pc::kKeyPlus, 5, 0, 120, 3, 6},  {pc::kKeyPadPlus, 120, 0, 120, 3, 120},
        {pc::kKeyPlus, 7, 0, 0, 3, 0},  // after a reset, + gives 0
        {pc::kKeyF1, 30, 0, 120, 3, 0},   {pc::kKeyF2, 30, 0, 120, 3, 3},
        {0x3D00, 0, 0, 120, 3, 6},        {0x3E00, 0, 0, 120, 3, 9},
        {0x3F00, 0, 0, 120, 3, 12},       {0x4000, 0, 0, 120, 3, 18},
        {0x4100, 0, 0, 120, 3, 24},       {0x4200, 0, 0, 120, 3, 36},
        {pc::kKeyF9, 0, 0, 120, 3, 48},   {pc::kKeyF10, 40, 0, 120, 3, 3},
        {0x1E61, 40, 0, 120, 3, 40},  // other keys change nothing
    };
    for (const Case& c : cases) {
        fli_header.speed = c.speed;
        speed_min = c.min;
        speed_max = c.max;
        speed_saved = c.saved;
        speed_key(c.key);
        EXPECT_EQ(fli_header.speed, c.expected) << std::hex << c.key << std::dec << " from " << c.speed;
    }
}

TEST_F(Playback, ShowKeysStopChangeOrAreIgnoredAsTheShowStands) {
    struct Case {
        const char* what;
        uint16_t key;
        uint8_t interruptible, gif_wait;
        int result;
        uint8_t abort;
    };
    const Case cases[] = {
        {"Escape stops and aborts", pc::kKeyEscape, 1, 0, 0, 1},
        {"Escape under the lock", pc::kKeyEscape, 0, 0, 1, 0},
        {"a letter stops", 0x1E61, 1, 0, 0, 0},
        {"a letter under the lock", 0x1E61, 0, 0, 1, 0},
        {"+ in an animation", pc::kKeyPlus, 1, 0, 1, 0},
        {"+ ends a picture", pc::kKeyPlus, 1, 1, 0, 0},
        {"F10 in an animation", pc::kKeyF10, 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        interruptible = c.interruptible;
        gif_wait = c.gif_wait;
        script_abort = 0;
        key_ctrl = 0;
        EXPECT_EQ(show_key(c.key), c.result) << c.what;
        EXPECT_EQ(script_abort, c.abort) << c.what;
    }
}

TEST_F(Playback, TheCtrlLetterLockHoldsTheShowUntilTheSameLetterAgain) {
    const std::string name = anim(4, 3);
    watch_pictures();
    hl::host_key(SDL_SCANCODE_K, KMOD_LCTRL);  // lock
    hl::wait(100);
    hl::key(pc::kKeyEscape);  // ignored
    hl::wait(100);
    hl::host_key(SDL_SCANCODE_J, KMOD_LCTRL);  // another letter: ignored
    hl::wait(100);
    hl::press(2);  // the right button: ignored
    hl::wait(100);
    hl::release(2);
    hl::wait(100);
    hl::host_key(SDL_SCANCODE_K, KMOD_LCTRL);  // release
    hl::wait(100);
    hl::key(pc::kKeyEscape);  // now it stops
    play_loops(name.c_str(), vga_screen, kLoopForever);
    EXPECT_EQ(hl::pending(), 0u);
    EXPECT_EQ(interruptible, 1);
    EXPECT_EQ(script_abort, 1);
    EXPECT_EQ(lock_key, 0x250B);
    // The show went on through the ignored keys and around its ring.
    EXPECT_GT(shown.size(), 8u);
}

// The window's events come in batches: a Ctrl tap may be wholly taken in,
// Ctrl let go included, before the show looks at the keyboard. The key
// still counts as pressed with Ctrl.
TEST_F(Playback, AQuickCtrlTapTakenInBeforeTheShowReadsItStillWorksTheLock) {
    struct Case {
        const char* what;
        uint8_t interruptible_before;
        uint16_t lock_before;
        int result;
        uint8_t interruptible_after;
    };
    const Case cases[] = {
        {"engages the lock over a picture", 1, 0, 1, 0},
        {"releases the lock it engaged", 0, 0x250B, 1, 1},
    };
    for (const Case& c : cases) {
        interruptible = c.interruptible_before;
        lock_key = c.lock_before;
        gif_wait = 1;  // any other key would end the picture
        hl::host_key(SDL_SCANCODE_LCTRL, KMOD_LCTRL);
        hl::host_key(SDL_SCANCODE_K, KMOD_LCTRL);
        hl::host_key_up(SDL_SCANCODE_K, KMOD_LCTRL);
        hl::host_key_up(SDL_SCANCODE_LCTRL, KMOD_NONE);
        for (int i = 0; i < 3; ++i) pc::pump();  // Ctrl, K, then both let go
        ASSERT_EQ(hl::pending(), 0u) << c.what;
        EXPECT_EQ(pause_check(), c.result) << c.what;
        EXPECT_EQ(interruptible, c.interruptible_after) << c.what;
        EXPECT_EQ(lock_key, 0x250B) << c.what;
    }
}

TEST_F(Playback, TheRightButtonStopsWhenNewlyPressedAndAPictureWhileHeld) {
    const std::string name = anim(4, 3);
    // Held from before the show: the animation goes on until a key.
    hl::press(2);
    input_poll();
    input_poll();
    hl::wait(500);  // 35 ticks: about a dozen frames
    hl::key(0x1E61);
    const uint32_t held_before = fli_frames_read;
    play_loops(name.c_str(), vga_screen, kLoopForever);
    EXPECT_EQ(hl::pending(), 0u);
    EXPECT_GT(fli_frames_read - held_before, 10u);
    // While held, a picture's pause ends at its first round.
    gif_wait = 1;
    EXPECT_EQ(pause_check(), 0);
    // Released and pressed again: the show stops.
    hl::release(2);
    hl::wait(100);
    hl::press(2);
    const uint32_t read_before = fli_frames_read;
    play_loops(name.c_str(), vga_screen, kLoopForever);
    EXPECT_EQ(hl::pending(), 0u);
    EXPECT_LT(fli_frames_read - read_before, 15u);
}

TEST_F(Playback, BackspaceHoldsTheShowAndTheFramesAfterAreTimedFromTheRelease) {
    const std::string name = anim(6, 5);
    watch_pictures();
    hl::wait(30);  // into the wait after frame 2
    hl::key(pc::kKeyBackspace);
    hl::wait(2000);
    hl::key(0x1E61);  // any key ends the hold and is used up
    const uint32_t start = ticks();
    play_loops(name.c_str(), vga_screen, 1);
    ASSERT_EQ(values(), (std::vector<int>{2, 3, 4, 5, 6}));
    // The hold took about two seconds (140 ticks). Frame 3, due when it
    // began, comes as it ends; frame 4 `speed` ticks later, not at once to
    // catch up with the schedule before the hold.
    const uint32_t held_until = shown[1].due - 5;
    EXPECT_GE(held_until - start, 140u);
    EXPECT_LE(shown[1].tick, held_until + 1);
    EXPECT_GE(shown[2].tick, held_until + 5);
    for (size_t i = 2; i < shown.size(); ++i) EXPECT_EQ(shown[i].due - shown[i - 1].due, 5u);
}

TEST_F(Playback, F10GoesBackToTheFilesSpeedAfterAScriptsSpeed) {
    const std::string name = anim(5, 3);
    hl::wait(40);
    hl::key(pc::kKeyF10);
    hl::wait(40);
    hl::key(pc::kKeyEscape);
    play_fli(name.c_str(), 20, 0.0, kLoopForever, kCut, kCut);
    EXPECT_EQ(speed_override, 20);
    EXPECT_EQ(speed_saved, 3);
    EXPECT_EQ(fli_header.speed, 3);
}

TEST_F(Playback, FadesLandExactlyOnTheFramesColoursAndOnWhite) {
    const std::string name = anim(3, 2);
    fade_in(name.c_str(), 10, 2);
    // The first frame's pixels are in place and its colours reached.
    EXPECT_EQ(vga_screen.pixels[0], 1);
    EXPECT_EQ(vga_cmap, work_cmap);
    const std::vector<uint8_t> ramp = ramp_colours();
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(pc::get_dac(i), (std::array<uint8_t, 3>{ramp[4 + i * 3], ramp[5 + i * 3], ramp[6 + i * 3]}))
            << i;
    }
    EXPECT_FALSE(fli_is_open);  // loaded only for its colours
    const Cmap picture = vga_cmap;
    fade_out(10, 2);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(pc::get_dac(i), (std::array<uint8_t, 3>{63, 63, 63})) << i;
    EXPECT_EQ(vga_cmap, picture);
}

TEST_F(Playback, AFadeStepsTowardsItsTargetEachStepAfterARetrace) {
    // Colour 0 from black to white in ten steps: each step moves a tenth,
    // a ninth, ... of what is left, so the steps are even and end on 63.
    vga_cmap.fill(0);
    std::vector<int> reds;
    hl::on_pump([&] {
        const int red = pc::get_dac(0)[0];
        if (reds.empty() || reds.back() != red) reds.push_back(red);
    });
    set_palette(0, 256, vga_cmap.data());
    fade_out(10, 2);
    hl::on_pump({});
    reds.push_back(pc::get_dac(0)[0]);  // the last step, loaded after the last pump
    EXPECT_EQ(reds, (std::vector<int>{0, 6, 12, 18, 24, 30, 36, 42, 49, 56, 63}));
}

TEST_F(Playback, APictureIsHeldForItsPauseOrUntilAKey) {
    struct Case {
        double pause;
        bool key;
        int64_t at_least, at_most;  // calendar seconds the showing took
    };
    const Case cases[] = {{0.0, false, 5, 6}, {2.0, false, 2, 3}, {0.0, true, 0, 1}};
    for (const Case& c : cases) {
        if (c.key) {
            hl::wait(300);
            hl::key(pc::kKeyPlus);  // in a picture's pause even + ends it
        }
        const int64_t t0 = pc::calendar_seconds();
        show_gif("NOPE.GIF", c.pause, kCut, kCut);  // a file that cannot be opened is not reported
        const int64_t took = pc::calendar_seconds() - t0;
        EXPECT_GE(took, c.at_least) << c.pause;
        EXPECT_LE(took, c.at_most) << c.pause;
        EXPECT_EQ(gif_wait, 1);
        EXPECT_EQ(hl::pending(), 0u);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Playback, PlayFileChoosesByTheNamesEndingInAnyCase) {
    anim(3, 1, "LOWER.FLI");
    struct Case {
        const char* name;
        int result;
        uint32_t frames;
    };
    const Case cases[] = {
        {"lower.fli", 1, 3}, {"LOWER.FLI", 1, 3}, {"SCRIPT.TXT", 0, 0}, {"LOWER.FLIX", 0, 0}};
    for (const Case& c : cases) {
        const uint32_t before = fli_frames_read;
        EXPECT_EQ(play_file(c.name, -1, 0, 1, kCut, kCut, 0), c.result) << c.name;
        EXPECT_EQ(fli_frames_read - before, c.frames) << c.name;
    }
    // With its defaults an animation plays until stopped.
    hl::wait(500);
    hl::key(0x1E61);
    const uint32_t before = fli_frames_read;
    EXPECT_EQ(play_file("lower.fli", 9, 9, 1, kFadeIn, kFadeOut, 1), 1);
    EXPECT_GT(fli_frames_read - before, 10u);
    EXPECT_EQ(speed_override, -1);
}

// Shows that never wait for a frame still look at the input once, so that
// a script repeating them stops at Escape and at a closed window.
TEST_F(Playback, AShowWithNoFrameToWaitForStillTakesEscapeAndAClose) {
    struct Case {
        int frames, loops;
    };
    for (const Case c : {Case{0, kLoopForever}, Case{1, 1}, Case{4, 0}}) {
        const std::string name = anim(c.frames, 1);
        script_abort = 0;
        hl::key(pc::kKeyEscape);
        play_loops(name.c_str(), vga_screen, c.loops);
        EXPECT_EQ(vga_screen.pixels[0], 1) << c.frames << " frames, " << c.loops << " loops";
        EXPECT_EQ(script_abort, 1) << c.frames << " frames, " << c.loops << " loops";
        EXPECT_EQ(hl::pending(), 0u);
        hl::close_window();
        EXPECT_THROW(play_loops(name.c_str(), vga_screen, c.loops), PlayerExit);
        start({});
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Playback, SteppingGoesForwardAroundTheRingAndBack) {
    const std::string name = anim(6, 4);
    std::snprintf(current_file.data(), current_file.size(), "%s", name.c_str());
    ASSERT_EQ(fli_load(current_file.data(), vga_screen, 1, 0), 1);
    EXPECT_EQ(frame_number, 1);
    EXPECT_EQ(frame_index, 0);
    fli_header.speed = 17;  // a speed the user chose
    for (int k = 2; k <= 6; ++k) {
        ASSERT_EQ(fli_step(vga_screen, 1), 1);
        EXPECT_EQ(vga_screen.pixels[0], k);
        EXPECT_EQ(frame_number, k);
    }
    ASSERT_EQ(fli_step(vga_screen, 1), 1);  // the ring frame brings back the first picture
    EXPECT_EQ(vga_screen.pixels[0], 1);
    EXPECT_EQ(frame_number, 1);

    struct Move {
        int target;  // 0-based; -1 steps back
        int picture;
    };
    const Move moves[] = {{4, 5}, {1, 2}, {2, 3}, {-1, 2}, {-1, 1}, {-1, 6}, {0, 1}, {9, 1}};
    for (const Move& m : moves) {
        if (m.target < 0)
            fli_step_back();
        else
            fli_goto(frame_index, m.target);
        EXPECT_EQ(vga_screen.pixels[0], m.picture) << m.target;
        EXPECT_EQ(frame_number, m.picture) << m.target;
        EXPECT_EQ(fli_header.speed, 17) << m.target;  // a reopening keeps the chosen speed
        EXPECT_EQ(fli_is_open, 1);
    }
    fli_close();
    EXPECT_EQ(fli_is_open, 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Playback, AFileThatCannotBeReadEndsTheShowQuietlyAfterItsReport) {
    play_fli("MISSING.FLI", -1, 1.0, 1, kCut, kCut);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], (std::vector<std::string>{"Sorry Motivex can't find:", "MISSING.FLI"}));
    EXPECT_EQ(cursor_on, 1);
    EXPECT_EQ(fli_load("MISSING.FLI", vga_screen, 1, 0), 0);
    EXPECT_EQ(fli_is_open, 0);
}

TEST_F(Playback, AWindowCloseDuringAShowLeavesThroughTheExitPath) {
    const std::string name = anim(4, 3);
    hl::wait(100);
    hl::close_window();
    EXPECT_THROW(play_loops(name.c_str(), vga_screen, kLoopForever), PlayerExit);
}

}  // namespace
