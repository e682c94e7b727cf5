/*
 * Reads the BIOS keyboard and the mouse driver once per poll into shared globals, and turns the
 * mouse's motion counters into a clamped pointer position. The waits build on that poll and hold a
 * CursorShown for their length, so the cursor is saved, drawn and taken back around each wait.
 * Because the repost flag can make one poll a no-op, the last poll's results are seen again.
 */
#include "player/core/player_input.h"

#include <algorithm>

#include "player/core/machine.h"
#include "player/core/pc_services.h"
#include "player/core/player_state.h"
#include "player/core/screen.h"

namespace player {

int16_t pointer_x = 0, pointer_y = 0;
int16_t prev_pointer_x = 0, prev_pointer_y = 0;
int16_t motion_x = 0, motion_y = 0;
uint16_t buttons = 0, prev_buttons = 0;
uint16_t key_hit = 0, key_code = 0;
uint16_t input_changed = 0;
uint8_t repost = 0;
uint16_t cursor_on = 1;
uint16_t have_mouse = 0;

uint16_t ui_ink = 0, ui_edge = 0, ui_face = 0, ui_lit = 0, ui_hot = 0;

int16_t cursor_x = 0, cursor_y = 0;
std::array<uint8_t, kCursorSize * kCursorSize> cursor_under{};

// A small open cross centred on the pointer: one dark pixel two away from
// the centre on each arm, two light ones beyond it, the centre left free.
const std::array<uint8_t, 32> cursor_dark_mask = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00,
    0x02, 0x20, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};
const std::array<uint8_t, 32> cursor_light_mask = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00,
    0x0C, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};

namespace {

// This caps the mickey accumulator so that dividing by 4 never passes the last pixel: 4 × 319 =
// 1276, and 1276 / 4 = 319.
constexpr int kMotionMaxX = 4 * (kScreenWidth - 1);
constexpr int kMotionMaxY = 4 * (kScreenHeight - 1);

bool cursor_shown = false;  // the save area holds what the cursor covers

// Runs software interrupt `number` with AX set as given and returns the registers it leaves.
Regs call(int number, uint16_t ax) {
    Regs in, out;
    in.ax = ax;
    int86(number, in, out);
    return out;
}

// Draws the cursor for the length of a wait.
struct CursorShown {
    // Saving before drawing keeps `cursor_under` free of the cursor; the destructor puts those
    // pixels back however the wait ends.
    CursorShown() {
        cursor_save();
        cursor_draw();
    }
    ~CursorShown() { cursor_remove(); }
    CursorShown(const CursorShown&) = delete;
    CursorShown& operator=(const CursorShown&) = delete;
};

}  // namespace

// With buttons 3 and prev_buttons 1, mask 2 gives true and mask 1 gives false, since the left
// button was already down.
bool went_down(uint16_t mask) { return (buttons & mask) && !(prev_buttons & mask); }

int reset_mouse_driver() {
    Regs in, out;
    in.ax = 0x0000;
    in.bx = 0;
    int86(0x33, in, out);
    return out.ax == 0xFFFF ? 1 : 0;
}

// A repost returns before the prev_ copies are made, so went_down and input_changed report the
// same edges again.
void input_poll() {
    if (repost) {
        repost = 0;
        return;
    }
    prev_pointer_x = pointer_x;
    prev_pointer_y = pointer_y;
    prev_buttons = buttons;
    // `key_code` is not cleared and keeps the last key read; only `key_hit` says whether this poll
    // read one.
    key_hit = 0;
    // The keyboard first: its read is the one that takes in new events, so
    // the mouse reads after it see this poll's events, and no press and its
    // release can both come in between two reads of the buttons.
    Regs in, out;
    // AH=01h peeks without removing the key, and a set zero flag means none is waiting; AH=00h
    // then takes the key.
    in.ax = 0x0100;
    if (!(int86(0x16, in, out) & kFlagZero)) {
        key_hit = 1;
        key_code = call(0x16, 0x0000).ax;
    }
    // The keyboard read took in the window's events, its close among them.
    leave_if_window_closed();
    if (have_mouse) {
        buttons = call(0x33, 0x0003).bx & 3;
        // Function 0Bh gives the motion since its last call in CX and DX; the signed cast makes
        // leftward or upward motion subtract.
        const Regs motion = call(0x33, 0x000B);
        motion_x =
            static_cast<int16_t>(std::clamp(motion_x + static_cast<int16_t>(motion.cx), 0, kMotionMaxX));
        motion_y =
            static_cast<int16_t>(std::clamp(motion_y + static_cast<int16_t>(motion.dx), 0, kMotionMaxY));
    }
    // An accumulator of 1276 gives pointer 319, and 5 gives 1.
    pointer_x = static_cast<int16_t>(motion_x / 4);
    pointer_y = static_cast<int16_t>(motion_y / 4);
    input_changed = 0;
    // The cursor is redrawn only inside a wait, where it is on screen: it is removed, the new
    // place is saved, then it is drawn.
    if (cursor_on && (pointer_x != prev_pointer_x || pointer_y != prev_pointer_y)) {
        input_changed = 1;
        if (cursor_shown) {
            cursor_remove();
            cursor_save();
            cursor_draw();
        }
    }
    // A button change counts even while the cursor is off.
    if (buttons != prev_buttons) input_changed = 1;
}

void input_repost() { repost = 1; }

void wait_input() {
    CursorShown shown;
    do input_poll();
    while (!input_changed && !key_hit);
}

void wait_release() {
    CursorShown shown;
    while (buttons & 1) input_poll();
}

void wait_click_or_key() {
    CursorShown shown;
    do input_poll();
    while (!key_hit && !went_down(1) && !went_down(2));
}

void poll_once() {
    CursorShown shown;
    input_poll();
}

void wait_retraces(int n) {
    CursorShown shown;
    for (int i = 0; i < n; ++i) {
        wait_vblank();
        input_poll();
        if (input_changed || key_hit) break;
    }
}

// The window-close check runs even without a mouse; no key is read and the pointer does not move.
void poll_buttons() {
    leave_if_window_closed();
    if (!have_mouse) return;
    prev_buttons = buttons;
    buttons = call(0x33, 0x0003).bx & 3;
}

void cursor_enable() {
    if (have_mouse) cursor_on = 1;
}

void cursor_disable() {
    if (have_mouse) cursor_on = 0;
}

// The flag is cleared first, so a block clipped away entirely or a missing display leaves nothing
// to restore. With the corner at x −5 and the clipped edge at 0, the pixels land from column 5 of
// the save area.
void cursor_save() {
    cursor_shown = false;
    if (!have_mouse) return;
    cursor_x = static_cast<int16_t>(pointer_x - kCursorSize / 2);
    cursor_y = static_cast<int16_t>(pointer_y - kCursorSize / 2);
    // The part of the block on the screen, at its own place in the save area.
    int x = cursor_x, y = cursor_y, w = kCursorSize, h = kCursorSize;
    if (!clip_rect(x, y, w, h)) return;
    blit(w, h, x, y, vga_screen.pixels, kScreenWidth, x - cursor_x, y - cursor_y, cursor_under.data(),
         kCursorSize);
    cursor_shown = vga_screen.pixels != nullptr;
}

void cursor_draw() {
    if (!have_mouse || !cursor_on || !cursor_shown) return;
    // The masks have two bytes per row, drawn in ink and lit colours.
    blit_bits(kCursorSize, kCursorSize, 0, 0, cursor_dark_mask.data(), 2, cursor_x, cursor_y,
              vga_screen.pixels, kScreenWidth, ui_ink);
    blit_bits(kCursorSize, kCursorSize, 0, 0, cursor_light_mask.data(), 2, cursor_x, cursor_y,
              vga_screen.pixels, kScreenWidth, ui_lit);
}

void cursor_remove() {
    if (!have_mouse || !cursor_shown) return;
    blit(kCursorSize, kCursorSize, 0, 0, cursor_under.data(), kCursorSize, cursor_x, cursor_y,
         vga_screen.pixels, kScreenWidth);
    cursor_shown = false;
}

// Differences are taken as signed, so the test holds across tick wraparound. A wait cut short by
// input loops again until the button is up or the tick is due.
int hold_wait(int t) {
    const uint32_t due = ticks() + static_cast<uint32_t>(t);
    for (;;) {
        wait_retraces(static_cast<int32_t>(due - ticks()));
        if (!(buttons & 1)) return 0;
        if (static_cast<int32_t>(ticks() - due) >= 0) return 1;
    }
}

// A release during any wait ends the repeat without a further step.
void auto_repeat(void (*step)()) {
    step();
    int n = 0, wait = 40;
    while (hold_wait(wait)) {
        step();
        wait = n <= 9 ? 10 : 5;
        ++n;
    }
}

namespace {
// Registration at static start-up puts reset_input_state into the Input group of
// reset_player_state.
[[maybe_unused]] const bool input_registered = register_state_reset(StateGroup::Input, reset_input_state);
}  // namespace

void reset_input_state() {
    pointer_x = pointer_y = prev_pointer_x = prev_pointer_y = 0;
    motion_x = motion_y = 0;
    buttons = prev_buttons = 0;
    key_hit = key_code = 0;
    input_changed = 0;
    repost = 0;
    cursor_on = 1;
    have_mouse = 0;
    ui_ink = ui_edge = ui_face = ui_lit = ui_hot = 0;
    cursor_x = cursor_y = 0;
    cursor_under.fill(0);
    cursor_shown = false;
}

}  // namespace player
