// The control strip and the key commands on a loaded animation: the strip
// against hand-checked pictures, each row of the key table, the buttons,
// playing at the slider's speed with the speed keys changing it, the frame
// slider, and a picture on show that the animation controls leave alone;
// scripted input on the virtual clock.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "encode/gifmake.h"
#include "interactive_fixture.h"

using namespace encode;

namespace interactive_test {
namespace {
// The speed is in ticks per frame, so kFaster lowers it and kSlower raises it.
constexpr uint16_t kFaster = pc::kKeyNumLock, kSlower = pc::kKeyScrollLock;

std::map<char, int> legend() { return {{'i', ui_ink}, {'e', ui_edge}, {'f', ui_face}}; }

// A 320 x 200 picture of colour 7 with an 8-bit palette of its own.
void write_picture(const fs::path& path) {
    Palette pal{};
    for (int i = 0; i < 256; ++i) {
        // Eight-bit components, so each of the 256 entries differs from the others.
        pal[i * 3] = static_cast<uint8_t>(i);
        pal[i * 3 + 1] = static_cast<uint8_t>(255 - i);
        pal[i * 3 + 2] = static_cast<uint8_t>(i / 2);
    }
    // Every pixel is index 7, so the probe reads 7 while this picture is on show.
    const std::vector<uint8_t> indices(kScreenBytes, 7);
    support::WriteFile(path, EncodeGif(pal, indices.data()));
}

class Strip : public Interactive {
  protected:
    // The animation at frame `frame` with the interface shown over it, as
    // the loop leaves things between events.
    void on_frame(int frames, int frame, int speed) {
        // Loads the animation at frame 1, then steps frame - 1 times: frame 3 needs two steps.
        load(frames);
        for (int k = 1; k < frame; ++k) ASSERT_EQ(fli_step(vga_screen, 1), 1);
        fli_header.speed = static_cast<int16_t>(speed);
        ui_show();
    }
    // Sets key_hit and key_code as the input loop would, then dispatches through key_command
    // directly.
    static void press_key(uint16_t key) {
        key_hit = 1;
        key_code = key;
        key_command();
    }
    static void click_at(int x, int y) {
        move_to(x, y);
        hl::press(1);
        hl::release(1);
        input_poll();  // the press; the release waits for the control to see it
        // Dispatches the press to the panel under it; the loop then takes every event still
        // queued.
        dispatch_click(active_panel);
        while (hl::pending() > 0) input_poll();
    }
};

TEST_F(Strip, TheStripIsDrawnAlongTheBottomSeventeenRows) {
    ui_show();
    // Outline; the rewind arrow; the frame slider's left arrow box and the
    // start of its knob, which fills the track while there is one frame.
    expect_picture(0, 183,
                   {
                       "eeeeeeeeeeeeeeeeeeeeeeeeeeee",
                       "efffffffffffffffffffffffffff",
                       "efffffffffffffffffffffffffff",
                       "effffffffffeeeeeeeeeeeeeeeee",
                       "effffffffffeffffffffffefffff",
                       "effffifffffeffffifffffefiiii",
                       "efffiiiffffefffiffffffefiiii",
                       "effiiiiifffeffiiffffffefiiii",
                       "efiffiffiffefiiiiiiiifefiiii",
                       "effffifffffeffiiffffffefiiii",
                       "effffifffffefffiffffffefiiii",
                       "effffifffffeffffifffffefiiii",
                       "effffffffffeffffffffffefffff",
                       "effffffffffeeeeeeeeeeeeeeeee",
                       "efffffffffffffffffffffffffff",
                       "efffffffffffffffffffffffffff",
                       "eeeeeeeeeeeeeeeeeeeeeeeeeeee",
                   },
                   legend(), "left end");
    // The knob's end, the right arrow box, the play and last-frame icons.
    expect_picture(113, 183,
                   {
                       "eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee",
                       "ffffffffffffffffffffffffffffffffffffff",
                       "ffffffffffffffffffffffffffffffffffffff",
                       "eeeeeeeeeeeeeeffffffffffffffffffffffff",
                       "ffeffffffffffeffffffffffffffffffffffff",
                       "ifefffffiffffeffiffffifffffffffiffffff",
                       "ifeffffffifffefffiffffiffffffffiffffff",
                       "ifeffffffiiffefffiifffiifffffffiffffff",
                       "ifefiiiiiiiifefffiiiffiiifffiffiffifff",
                       "ifeffffffiiffefffiifffiifffffiiiiiffff",
                       "ifeffffffifffefffiffffifffffffiiifffff",
                       "ifefffffiffffeffiffffifffffffffiffffff",
                       "ffeffffffffffeffffffffffffffffffffffff",
                       "eeeeeeeeeeeeeeffffffffffffffffffffffff",
                       "ffffffffffffffffffffffffffffffffffffff",
                       "ffffffffffffffffffffffffffffffffffffff",
                       "eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee",
                   },
                   legend(), "middle");
    // The speed slider's knob over 0..0 and its right arrow box.
    expect_picture(300, 183,
                   {
                       "eeeeeeeeeeeeeeeeeeee",
                       "fffffffffffffffffffe",
                       "fffffffffffffffffffe",
                       "eeeeeeeeeeeeeeeeeffe",
                       "fffffeffffffffffeffe",
                       "iiiifefffffiffffeffe",
                       "iiiifeffffffifffeffe",
                       "iiiifeffffffiiffeffe",
                       "iiiifefiiiiiiiifeffe",
                       "iiiifeffffffiiffeffe",
                       "iiiifeffffffifffeffe",
                       "iiiifefffffiffffeffe",
                       "fffffeffffffffffeffe",
                       "eeeeeeeeeeeeeeeeeffe",
                       "fffffffffffffffffffe",
                       "fffffffffffffffffffe",
                       "eeeeeeeeeeeeeeeeeeee",
                   },
                   legend(), "right end");
    // Row 182, just above the strip's rows 183 to 199, stays 0.
    EXPECT_EQ(at(160, 182), 0) << "nothing above the strip";
    ui_hide();
    EXPECT_EQ(at(0, 183), 0) << "the picture comes back";
}

TEST_F(Strip, TheSlidersFollowTheAnimation) {
    on_frame(8, 3, 5);
    // Eight frames give 0..7.
    EXPECT_EQ(frame_slider_state.high, 7) << "frames - 1";
    EXPECT_EQ(speed_slider_state.high, 120);
    EXPECT_EQ(frame_slider_state.value_of, &frame_index);
    EXPECT_EQ(speed_slider_state.value_of, &fli_header.speed);
    // The frame knob over 0..7 at index 2: 89 / 8 = 11 pixels (wider than
    // its one digit), at column 24 + (89 - 11) x 2 / 7.
    const int knob = 24 + (89 - 11) * 2 / 7;
    // knob = 24 + 156 / 7 = 46 with integer division, so column 45 is face, 46 to 57 are ink and
    // 58 is face.
    EXPECT_EQ(at(knob - 1, 190), ui_face);
    EXPECT_EQ(at(knob, 190), ui_ink);
    EXPECT_EQ(at(knob + 11, 190), ui_ink);
    EXPECT_EQ(at(knob + 12, 190), ui_face);
}

TEST_F(Strip, EachKeyActsAsTheTableSays) {
    struct Case {
        const char* what;
        uint16_t key;
        int frames;  // of the animation loaded, 0 for nothing
        int frame0, speed0;
        int frame, speed;  // afterwards
        bool no_panel = false;
        std::function<void()> answer = [] {};
    };
    // Frames wrap at both ends: Right on 4 gives 1 and Left on 1 gives 4. The speed stays within
    // 0..120, F10 restores the loaded file's 5, and with nothing loaded every key leaves frame and
    // speed at 0.
    const Case cases[] = {
        {"Right arrow", pc::kKeyRight, 4, 1, 5, 2, 5},
        {"Right arrow on the last frame", pc::kKeyRight, 4, 4, 5, 1, 5},
        {"Left arrow", pc::kKeyLeft, 4, 3, 5, 2, 5},
        {"Left arrow on the first frame", pc::kKeyLeft, 4, 1, 5, 4, 5},
        {"Up arrow rewinds, keeping the speed", pc::kKeyUp, 4, 3, 9, 1, 9},
        {"Up arrow with no panel to take it", pc::kKeyUp, 4, 3, 9, 1, 9, true},
        {"Down arrow", pc::kKeyDown, 4, 1, 5, 4, 5},
        {"Down arrow with no panel to take it", pc::kKeyDown, 4, 2, 5, 4, 5, true},
        {"minus", pc::kKeyMinus, 4, 1, 5, 1, 4},
        {"keypad minus", pc::kKeyPadMinus, 4, 1, 5, 1, 4},
        {"minus at 0", pc::kKeyMinus, 4, 1, 0, 1, 0},
        {"plus", pc::kKeyPlus, 4, 1, 5, 1, 6},
        {"keypad plus", pc::kKeyPadPlus, 4, 1, 5, 1, 6},
        {"plus at 120", pc::kKeyPlus, 4, 1, 120, 1, 120},
        {"F1", pc::kKeyF1, 4, 1, 5, 1, 0},
        {"F2", pc::kKeyF2, 4, 1, 5, 1, 3},
        {"F9", pc::kKeyF9, 4, 1, 5, 1, 48},
        {"F10, the file's own", pc::kKeyF10, 4, 1, 9, 1, 5},
        {"4500h", kFaster, 4, 1, 5, 1, 4},
        {"4500h at 0", kFaster, 4, 1, 0, 1, 0},
        {"4600h", kSlower, 4, 1, 5, 1, 6},
        {"4600h at 120", kSlower, 4, 1, 120, 1, 120},
        {"?", 0x353F, 4, 2, 5, 2, 5},
        {"a key of no command", 0x2D78, 4, 2, 5, 2, 5},
        {"plus with nothing loaded", pc::kKeyPlus, 0, 0, 0, 0, 0},
        {"F2 with nothing loaded", pc::kKeyF2, 0, 0, 0, 0, 0},
        {"4600h with nothing loaded", kSlower, 0, 0, 0, 0, 0},
        {"Right arrow with nothing loaded", pc::kKeyRight, 0, 0, 0, 0, 0},
        {"Left arrow with nothing loaded", pc::kKeyLeft, 0, 0, 0, 0, 0},
        {"Up arrow with nothing loaded", pc::kKeyUp, 0, 0, 0, 0, 0},
        {"Enter with nothing loaded", pc::kKeyEnter, 0, 0, 0, 0, 0},
        {"p opens PLAYER's pull-down, Escape closes it", 0x1970, 4, 2, 5, 2, 5, false,
         [] { hl::key(pc::kKeyEscape); }},
        {"f opens FILE's pull-down, a click closes it", 0x2166, 4, 2, 5, 2, 5, false,
         [] { hl::click(120, 20); }},
        {"q, answered no", 0x1071, 4, 2, 5, 2, 5, false, [] { hl::type("n"); }},
    };
    for (const Case& c : cases) {
        // Each case starts with the player reset and every layer of interface hidden, so on_frame
        // or ui_show brings the count to 1.
        player_reset();
        while (ui_show_count > 0) ui_hide();
        if (c.frames > 0) {
            on_frame(c.frames, c.frame0, c.speed0);
        } else {
            ui_show();
        }
        // The no_panel cases check keys that still act without the strip to take them.
        active_panel = c.no_panel ? nullptr : &control_strip;
        // Queues the input that an opened pull-down or question will read.
        c.answer();
        press_key(c.key);
        EXPECT_EQ(frame_on_show(), c.frame) << c.what;
        if (c.frames > 0) {
            EXPECT_EQ(frame_number, c.frame) << c.what;
        }
        EXPECT_EQ(fli_header.speed, c.speed) << c.what;
        // A key that hides the interface must show it again, leaving the count at 1.
        EXPECT_EQ(ui_show_count, 1) << c.what;
        EXPECT_EQ(at(319, 7), ui_edge) << c.what << ": the bar is drawn again";
        if (!c.no_panel) {
            EXPECT_EQ(at(319, 183), ui_edge) << c.what << ": the strip is drawn again";
        }
        EXPECT_EQ(open_pulldown, nullptr) << c.what;
        while (hl::pending() > 0) input_poll();
        active_panel = &control_strip;
    }
}

TEST_F(Strip, QAskedAndAnsweredYesLeavesTheProgram) {
    on_frame(4, 2, 5);
    hl::type("y");
    // A yes answer leaves press_key by throwing PlayerExit.
    EXPECT_THROW(press_key(0x1071), PlayerExit);
    start({});
}

TEST_F(Strip, SpaceShowsThePictureAloneUntilTheNextClickOrKey) {
    struct Case {
        const char* what;
        std::function<void()> script;
    };
    const Case cases[] = {
        {"a key", [] { hl::type("x"); }},
        {"a click on the strip's last-frame button", [] { hl::click(144, 191); }},
        {"the right button", [] { hl::click(100, 100, 2); }},
    };
    for (const Case& c : cases) {
        player_reset();
        while (ui_show_count > 0) ui_hide();
        on_frame(4, 2, 5);
        bool hidden = false;
        // hidden turns true once both the bar's and the strip's corner pixels show kFirstValue + 2
        // in place of the interface.
        hl::on_pump(
            [&] { hidden = hidden || (at(319, 7) == kFirstValue + 2 && at(319, 183) == kFirstValue + 2); });
        c.script();
        press_key(pc::kKeySpace);
        hl::on_pump({});
        EXPECT_TRUE(hidden) << c.what;
        // Even a click on the last-frame button only ends the view of the picture alone.
        EXPECT_EQ(frame_number, 2) << c.what << ": the event that ended it did nothing else";
        EXPECT_EQ(at(319, 183), ui_edge) << c.what;
        while (hl::pending() > 0) input_poll();
    }
}

TEST_F(Strip, TheButtonsRewindKeepingTheSpeedAndGoToTheLastFrame) {
    struct Case {
        const char* what;
        int x, y;
        int frame0, speed0;
        int frame, speed;
    };
    const Case cases[] = {
        {"rewind", 6, 191, 3, 9, 1, 9},
        {"last frame", 144, 191, 2, 9, 6, 9},
        {"the strip's background", 160, 185, 3, 9, 3, 9},
        {"the speed label", 180, 191, 3, 9, 3, 9},
    };
    for (const Case& c : cases) {
        player_reset();
        while (ui_show_count > 0) ui_hide();
        on_frame(6, c.frame0, c.speed0);
        click_at(c.x, c.y);
        EXPECT_EQ(frame_on_show(), c.frame) << c.what;
        EXPECT_EQ(frame_number, c.frame) << c.what;
        EXPECT_EQ(fli_header.speed, c.speed) << c.what;
        EXPECT_EQ(at(319, 183), ui_edge) << c.what;
    }
}

// The frames shown while playing, each with the tick it was first seen at.
struct Seen {
    int frame;
    uint32_t tick;
};

TEST_F(Strip, PlayingRunsAtTheSliderSpeedAndASpeedKeyOnlyChangesIt) {
    on_frame(4, 1, 7);
    std::vector<Seen> seen;
    uint16_t cursor_while_playing = 1;
    int strip_while_playing = 0;
    // Records each new frame with the tick it first appeared at, together with the cursor and
    // strip state at that moment.
    hl::on_pump([&] {
        const int f = frame_on_show();
        if (f == 0 || (!seen.empty() && seen.back().frame == f)) return;
        seen.push_back({f, ticks()});
        cursor_while_playing = cursor_on;
        strip_while_playing = at(319, 183);
    });
    hl::wait(1000);  // about 70 ticks: ten frames at 7
    hl::key(pc::kKeyPlus);
    hl::key(pc::kKeyPlus);
    hl::wait(1000);  // about 70 ticks: eight frames at 9
    hl::type("x");
    // Enter starts the play, which pumps the queued waits and plus keys; the queued 'x' ends it.
    press_key(pc::kKeyEnter);
    hl::on_pump({});
    ASSERT_GE(seen.size(), 16u);
    // Frames cycle 1, 2, 3, 4, 1, so each is its predecessor mod 4 plus 1.
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_EQ(seen[i].frame, seen[i - 1].frame % 4 + 1) << "frame " << i << " follows its predecessor";
    // The gaps: 7 ticks until the plus keys, 9 after them.
    std::vector<uint32_t> gaps;
    // Gaps are measured from the second pair of frames on.
    for (size_t i = 2; i < seen.size(); ++i) gaps.push_back(seen[i].tick - seen[i - 1].tick);
    const auto sevens = std::count(gaps.begin(), gaps.end(), 7u);
    const auto nines = std::count(gaps.begin(), gaps.end(), 9u);
    EXPECT_GE(sevens, 8) << "frames at the file's speed";
    EXPECT_GE(nines, 6) << "frames at the speed the keys set, the play going on";
    EXPECT_EQ(fli_header.speed, 9);
    // The cursor is off while playing and back on afterwards.
    EXPECT_EQ(cursor_while_playing, 0);
    EXPECT_NE(strip_while_playing, ui_edge) << "the interface is off while playing";
    EXPECT_EQ(cursor_on, 1);
    EXPECT_EQ(at(319, 183), ui_edge) << "and back afterwards";
    EXPECT_EQ(hl::pending(), 0u) << "the x stopped it";
}

TEST_F(Strip, TheFrameSliderMovesThePictureOnlyWhenTheButtonIsReleased) {
    on_frame(8, 1, 5);
    // Columns of the track: value = (x - 24) x 8 / 89.
    std::vector<int> shown_while_dragging, knob_while_dragging;
    hl::on_pump([&] {
        if (!(buttons & 1)) return;
        shown_while_dragging.push_back(frame_on_show());
        knob_while_dragging.push_back(frame_index);
    });
    // By the formula above, column 47 is value 184 / 89 = 2 and column 80 is 448 / 89 = 5; 82
    // gives 5 as well.
    move_to(47, 191);
    hl::press(1);
    hl::move(80, 191);
    hl::move(82, 191);
    hl::release(1);
    input_poll();
    // The pointer, released at (82, 191), is still over the frame slider.
    ASSERT_NE(point_in_widget(&frame_slider), 0);
    dispatch_click(&control_strip);
    hl::on_pump({});
    ASSERT_FALSE(shown_while_dragging.empty());
    for (int f : shown_while_dragging) EXPECT_EQ(f, 1) << "the picture waits for the release";
    EXPECT_EQ(knob_while_dragging.back(), 5) << "the knob follows the pointer";
    EXPECT_EQ(frame_on_show(), 6) << "value 5 at column 80, frame 6";
    EXPECT_EQ(frame_number, 6);
    while (hl::pending() > 0) input_poll();

    struct Case {
        const char* what;
        int x;  // a quick click
        int frame0, frame;
    };
    // Clicks at column 120 hit the right arrow and at 15 the left one; both wrap around the eight
    // frames.
    const Case cases[] = {
        {"the right arrow steps", 120, 3, 4},
        {"the right arrow on the last frame wraps to the first", 120, 8, 1},
        {"the left arrow steps back", 15, 3, 2},
        {"the left arrow on the first frame wraps to the last", 15, 1, 8},
    };
    for (const Case& c : cases) {
        player_reset();
        while (ui_show_count > 0) ui_hide();
        on_frame(8, c.frame0, 5);
        click_at(c.x, 191);
        EXPECT_EQ(frame_on_show(), c.frame) << c.what;
        EXPECT_EQ(frame_index, c.frame - 1) << c.what;
    }
}

TEST_F(Strip, WithAPictureOnShowTheAnimationControlsDoNothing) {
    // The picture is loaded after the animation, which closes it: fli_is_open reads 0 and
    // gif_on_show 1.
    write_animation(dir() / "ANIM.FLI", 4, 5);
    write_picture(dir() / "PIC.GIF");
    ASSERT_EQ(load_fli_named("ANIM.FLI"), 1);
    ASSERT_EQ(load_gif_named("PIC.GIF"), 1);
    EXPECT_EQ(gif_on_show, 1);
    EXPECT_EQ(fli_is_open, 0);
    EXPECT_STREQ(current_file.data(), "PIC.GIF");
    ui_show();
    const std::vector<uint8_t> before(vga_screen.pixels, vga_screen.pixels + kScreenBytes);
    EXPECT_EQ(before[kProbeY * kScreenWidth + kProbeX], 7);
    for (const uint16_t key : {pc::kKeyEnter, pc::kKeyUp, pc::kKeyDown, pc::kKeyRight, pc::kKeyLeft})
        press_key(key);
    // The clicks cover rewind, the icons at 134 and 144, both arrows and the track at 60.
    for (const int x : {6, 134, 144, 15, 60, 120}) click_at(x, 191);
    const std::vector<uint8_t> after(vga_screen.pixels, vga_screen.pixels + kScreenBytes);
    EXPECT_TRUE(before == after) << "neither the picture nor the strip changed";
    EXPECT_EQ(gif_on_show, 1);
}

TEST_F(Strip, AnAnimationThatCannotBeReadLeavesTheClearedScreen) {
    // Forty bytes of 1s, which the loader cannot read as an animation.
    support::WriteFile(dir() / "BAD.FLI", std::vector<uint8_t>(40, 1));
    // An animation is open first, so the failed load has to clear it.
    load(4);
    hl::type("x");  // acknowledges the report
    EXPECT_EQ(load_fli_named("BAD.FLI"), 0);
    EXPECT_EQ(fli_is_open, 0);
    EXPECT_EQ(frame_on_show(), 0);
    EXPECT_EQ(at(kProbeX, kProbeY), 0);
    // The slider's maximum and the current file's name are cleared along with the picture.
    EXPECT_EQ(speed_max, 0);
    EXPECT_EQ(current_file[0], '\0');
    EXPECT_EQ(boxes_shown.size(), 1u) << "reported";
}

}  // namespace
}  // namespace interactive_test
