#include "player/core/playback.h"

#include <algorithm>
#include <cstring>

#include "pc/clock.h"
#include "pc/key_words.h"
#include "player/core/gif_load.h"
#include "player/core/machine.h"
#include "player/core/pc_services.h"
#include "player/core/player_hooks.h"
#include "player/core/player_input.h"
#include "player/core/player_state.h"

namespace player {

PlayHeader fli_header{};
int16_t speed_saved = 0;
int16_t speed_override = -1;
int16_t speed_min = 0, speed_max = 120;
uint32_t next_time = 0;
int32_t second_frame_pos = 0;
uint8_t fli_is_open = 0;
uint16_t fli_handle = 0;
uint16_t frame_number = 0;
int16_t frame_index = 0;
uint8_t gif_wait = 0;
uint16_t lock_key = 0;
uint8_t key_ctrl = 0;
uint8_t script_abort = 0;
uint8_t interruptible = 1;
std::array<char, 100> current_file{};

namespace {

constexpr uint16_t kRightButton = 2;
constexpr uint16_t kCtrlHeld = 1 << 2;  // in the BIOS shift state
constexpr int kFadeSteps = 10;
constexpr int kFadeStepMs = 2;

struct SpeedKey {
    uint16_t key;
    int16_t speed;
};
// The function keys' fixed speeds; F10 (the file's own) and + and - are
// worked out when pressed.
constexpr SpeedKey kFunctionSpeeds[] = {
    {pc::kKeyF1, 0},  {pc::kKeyF2, 3},  {pc::kKeyF3, 6},  {pc::kKeyF4, 9},  {pc::kKeyF5, 12},
    {pc::kKeyF6, 18}, {pc::kKeyF7, 24}, {pc::kKeyF8, 36}, {pc::kKeyF9, 48},
};

// Whether tick count `a` lies before `b`, across the count's wrap.
bool before(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) < 0; }

uint16_t bios_keyboard(uint16_t ax, uint16_t& flags) {
    Regs in, out;
    in.ax = ax;
    flags = int86(0x16, in, out);
    return out.ax;
}

// The keyboard's part of a round: 1 with a key taken into key_code (and
// whether Ctrl was held with it), 0 with key_hit cleared.
bool take_key() {
    uint16_t flags = 0;
    bios_keyboard(0x0100, flags);
    // The keyboard read took in the window's events, its close among them.
    leave_if_window_closed();
    if (flags & kFlagZero) {
        key_hit = 0;
        return false;
    }
    key_hit = 1;
    key_code = bios_keyboard(0x0000, flags);
    key_ctrl = (bios_keyboard(0x0200, flags) & kCtrlHeld) ? 1 : 0;
    return true;
}

// Waits out a pause of whole seconds on the calendar clock, polling as it
// goes; a poll that asks to stop ends it early.
void wait_pause(double pause) {
    const int64_t t0 = pc::calendar_seconds();
    while (static_cast<double>(pc::calendar_seconds() - t0) < pause) {
        if (!pause_check()) break;
    }
}

int32_t file_position(uint16_t handle) { return file_seek(handle, 0, kSeekCurrent); }

// Set when the show on hand is to end: a key or the button during a
// picture's load, or Escape in one of the show's message boxes.
bool show_stopped = false;

// A picture's load looks at the input as its pause will: whatever would end
// the showing ends the load, and the pause after it is not waited.
int poll_during_load() {
    if (!show_stopped && !pause_check()) show_stopped = true;
    return show_stopped ? 0 : 1;
}

// The box a show's reports go to while it runs. Escape in it is Escape in
// the show: it ends the show and the script running it, so that a script
// repeating a file that fails every time can still be left.
ReportBox box_outside_show = nullptr;
int show_box(char** lines) {
    // Once Escape has ended the show, the rest of its reports go unshown.
    if (show_stopped) return 1;
    key_hit = 0;  // only the key that answers this box counts
    const int shown = box_outside_show != nullptr ? box_outside_show(lines) : 1;
    if (interruptible && key_hit && key_code == pc::kKeyEscape) {
        script_abort = 1;
        show_stopped = true;
    }
    return shown;
}

// The show's box in place for one show, and the one before it back after
// it however the show ends.
class ShowBox {
  public:
    ShowBox() : installed_(box_for_show()) {}

  private:
    static PlayerHooks box_for_show() {
        show_stopped = false;
        box_outside_show = player_hooks().report_box;
        return with_report_box(box_outside_show != nullptr ? show_box : nullptr);
    }
    PlayerHooksInstalled installed_;
};

// The load's look at the input for one picture, taken away however the
// load ends.
class LoadPolled {
  public:
    LoadPolled() : kept_(gif_poll) { gif_poll = poll_during_load; }
    ~LoadPolled() { gif_poll = kept_; }
    LoadPolled(const LoadPolled&) = delete;
    LoadPolled& operator=(const LoadPolled&) = delete;

  private:
    LoadPoll kept_;
};

// One pass over frames 2 onwards (and the ring frame unless `last`): false
// when playing is to end.
bool play_pass(const char* name, uint16_t handle, Screen& screen, bool last, bool& waited) {
    if (file_seek(handle, second_frame_pos, kSeekStart) < 0) return false;
    for (int j = 1; j <= fli_header.frames; ++j) {
        if (last && j == fli_header.frames) break;
        if (!fli_read_frame(name, handle, screen, 1)) return false;
        next_time += static_cast<uint32_t>(static_cast<int32_t>(fli_header.speed));
        waited = true;
        if (!wait_frame_time(next_time)) return false;
        if (before(ticks(), next_time)) next_time = ticks();
    }
    return true;
}

}  // namespace

int play_file(const char* name, int speed, int pause, int loops, int fade_in_code, int fade_out_code,
              int defaults) {
    if (defaults) {
        speed = -1;
        pause = 0;
        loops = kLoopForever;
        fade_in_code = kCut;
        fade_out_code = kCut;
    }
    if (suffix_is(name, ".GIF")) {
        ShowBox box;
        show_caption(name);
        show_gif(name, pause, fade_in_code, fade_out_code);
        return 1;
    }
    if (suffix_is(name, ".FLI")) {
        ShowBox box;
        show_caption(name);
        play_fli(name, speed, pause, loops, fade_in_code, fade_out_code);
        return 1;
    }
    return 0;
}

void show_gif(const char* name, double pause, int fade_in_code, int fade_out_code) {
    (void)fade_in_code;  // a picture comes on at once
    if (pause == 0.0) pause = 5.0;
    // The keys already act as in the picture's pause while it loads.
    gif_wait = 1;
    show_stopped = false;
    {
        LoadPolled polled;
        (void)gif_load(name, vga_screen);
    }
    if (!show_stopped) wait_pause(pause);
    if (fade_out_code == kFadeOut) fade_out(kFadeSteps, kFadeStepMs);
}

void play_fli(const char* name, int speed, double pause, int loops, int fade_in_code, int fade_out_code) {
    speed_override = static_cast<int16_t>(speed);
    if (fade_in_code == kFadeIn) fade_in(name, kFadeSteps, kFadeStepMs);
    play_loops(name, vga_screen, loops);
    if (pause != 0.0) {
        gif_wait = 0;
        wait_pause(pause);
    }
    if (fade_out_code == kFadeOut) fade_out(kFadeSteps, kFadeStepMs);
}

void play_loops(const char* name, Screen& screen, int loops) {
    loops = std::min(loops, kLoopForever);
    const uint16_t handle = fli_open(name, fli_header);
    if (handle == 0) return;
    next_time = ticks();
    cursor_on = 0;
    bool waited = false;
    if (fli_read_frame(name, handle, screen, 1)) {
        second_frame_pos = file_position(handle);
        speed_saved = fli_header.speed;
        if (speed_override != -1) fli_header.speed = speed_override;
        // A file of no frames after the first has nothing to loop over:
        // passes of it would never wait, nor look at the keys.
        if (fli_header.frames > 0) {
            for (int i = 0; loops == kLoopForever || i < loops; ++i) {
                if (!play_pass(name, handle, screen, loops != kLoopForever && i == loops - 1, waited)) break;
            }
        }
        // A show that never waited for a frame (no loops, or one frame)
        // still looks at the input once, as if its next frame were due at
        // once: a script repeating such shows must still stop at Escape and
        // at a closed window.
        if (!waited) (void)wait_frame_time(next_time);
    }
    file_close(handle);
    cursor_on = 1;
}

int wait_frame_time(uint32_t target) {
    for (;;) {
        poll_buttons();
        if (interruptible && went_down(kRightButton)) return 0;
        if (take_key()) return show_key(key_code);
        if (!before(ticks(), target)) return 1;
    }
}

int pause_check() {
    poll_buttons();
    if (interruptible && (buttons & kRightButton)) return 0;
    if (take_key()) return show_key(key_code);
    return 1;
}

int show_key(uint16_t key) {
    if (interruptible && key == pc::kKeyEscape) {
        script_abort = 1;
        return 0;
    }
    const int character = static_cast<int8_t>(key & 0xFF);
    if (key_ctrl && character >= 1 && character <= 26) {
        if (interruptible) {
            lock_key = key;
            interruptible = 0;
        } else if (key == lock_key) {
            interruptible = 1;
        }
        return 1;
    }
    if (!interruptible) return 1;
    if (key == pc::kKeyBackspace) {
        const uint16_t was_on = cursor_on;
        if (have_mouse) cursor_on = 0;
        wait_click_or_key();
        next_time = ticks();
        cursor_on = was_on;
        return 1;
    }
    if (gif_wait) return 0;
    const bool speed_change = key == pc::kKeyMinus || key == pc::kKeyPadMinus || key == pc::kKeyPlus ||
                              key == pc::kKeyPadPlus || key == pc::kKeyF10 ||
                              std::any_of(std::begin(kFunctionSpeeds), std::end(kFunctionSpeeds),
                                          [key](const SpeedKey& k) { return k.key == key; });
    if (!speed_change) return 0;
    speed_key(key);
    return 1;
}

void speed_key(uint16_t key) {
    int16_t& speed = fli_header.speed;
    if (key == pc::kKeyMinus || key == pc::kKeyPadMinus) {
        speed = static_cast<int16_t>(std::max<int>(speed - 1, speed_min));
    } else if (key == pc::kKeyPlus || key == pc::kKeyPadPlus) {
        speed = static_cast<int16_t>(std::min<int>(speed + 1, speed_max));
    } else if (key == pc::kKeyF10) {
        speed = speed_saved;
    } else {
        for (const SpeedKey& k : kFunctionSpeeds)
            if (k.key == key) speed = k.speed;
    }
}

void fade_in(const char* name, int steps, int delay_ms) {
    vga_cmap.fill(63);
    wait_retrace();
    set_palette(0, 256, vga_cmap.data());
    (void)fli_load(name, work_screen, 0, 1);
    if (vga_screen.pixels != nullptr && work_screen.pixels != nullptr)
        copy_bytes(work_screen.pixels, vga_screen.pixels, kScreenBytes);
    for (int k = steps; k >= 1; --k) {
        for (int i = 0; i < kCmapBytes; ++i)
            vga_cmap[i] = static_cast<uint8_t>(vga_cmap[i] - (vga_cmap[i] - work_cmap[i]) / k);
        pc::delay_ms(delay_ms);
        wait_retrace();
        set_palette(0, 256, vga_cmap.data());
    }
}

void fade_out(int steps, int delay_ms) {
    work_cmap = vga_cmap;
    for (int k = steps; k >= 1; --k) {
        for (uint8_t& value : work_cmap) value = static_cast<uint8_t>(value + (63 - value) / k);
        pc::delay_ms(delay_ms);
        wait_retrace();
        set_palette(0, 256, work_cmap.data());
    }
}

int fli_load(const char* name, Screen& screen, int show, int close_after) {
    if (fli_is_open) fli_close();
    const uint16_t handle = fli_open(name, fli_header);
    if (handle == 0) return 0;
    fli_handle = handle;
    fli_is_open = 1;
    if (!fli_read_frame(name, handle, screen, show)) {
        fli_close();
        return 0;
    }
    second_frame_pos = file_position(handle);
    if (second_frame_pos < 0 || file_seek(handle, second_frame_pos, kSeekStart) < 0) {
        fli_close();
        return 0;
    }
    set_frame_number(1);
    if (close_after) fli_close();
    return 1;
}

int fli_step(Screen& screen, int show) {
    if (frame_number < fli_header.frames) {
        if (!fli_read_frame(current_file.data(), fli_handle, screen, show)) return 0;
        set_frame_number(frame_number + 1);
        return 1;
    }
    set_frame_number(1);
    if (fli_read_frame(current_file.data(), fli_handle, screen, show))
        (void)file_seek(fli_handle, second_frame_pos, kSeekStart);
    return 1;
}

void fli_goto(int current, int target) {
    if (!fli_is_open || target < 0 || target + 1 == frame_number) return;
    // Stepping wraps after the last frame, so a target beyond it would
    // never be reached.
    if (target >= fli_header.frames) return;
    if (target == current + 1) {
        (void)fli_step(vga_screen, 1);
        return;
    }
    screen_copy(vga_screen, work_screen);
    if (target < current) {
        const int16_t kept = fli_header.speed;
        if (!fli_load(current_file.data(), work_screen, 0, 0)) {
            fli_header.speed = kept;
            return;
        }
        fli_header.speed = kept;
    }
    // Forward to the target; a frame that cannot be read ends the walk there.
    while (fli_is_open && frame_number < target + 1) {
        if (!fli_step(work_screen, 0)) break;
    }
    wait_retrace();
    screen_copy(work_screen, vga_screen);
    set_palette(0, 256, vga_cmap.data());
}

void fli_step_back() {
    if (!fli_is_open) return;
    if (player_hooks().hide_interface != nullptr) player_hooks().hide_interface();
    const int target = frame_index > 0 ? frame_index - 1 : fli_header.frames - 1;
    fli_goto(frame_index, target);
    if (player_hooks().show_interface != nullptr) player_hooks().show_interface();
}

void fli_close() {
    fli_is_open = 0;
    file_close_if(fli_handle);
    fli_handle = 0;
}

void set_frame_number(int n) {
    frame_number = static_cast<uint16_t>(n);
    frame_index = static_cast<int16_t>(n > 0 ? n - 1 : 0);
}

namespace {
[[maybe_unused]] const bool playback_registered =
    register_state_reset(StateGroup::Playback, reset_playback_state);
}  // namespace

void reset_playback_state() {
    if (fli_is_open) fli_close();
    fli_header = {};
    speed_saved = 0;
    speed_override = -1;
    speed_min = 0;
    speed_max = 120;
    next_time = 0;
    second_frame_pos = 0;
    fli_handle = 0;
    frame_number = 0;
    frame_index = 0;
    gif_wait = 0;
    lock_key = 0;
    key_ctrl = 0;
    script_abort = 0;
    interruptible = 1;
    current_file.fill(0);
    show_stopped = false;
    box_outside_show = nullptr;
}

}  // namespace player
