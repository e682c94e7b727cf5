// Mouse, keyboard and the mouse cursor: one poll of the mouse driver and the
// BIOS keyboard leaves its result in the globals below; the waits build on
// it and draw the cursor into the display themselves while they wait, so the
// cursor is on the screen only while input is awaited.
#pragma once
#include <array>
#include <cstdint>

namespace player {

// Pointer position in screen pixels (0..319, 0..199) and before the last poll.
extern int16_t pointer_x, pointer_y;
extern int16_t prev_pointer_x, prev_pointer_y;
// Mouse motion in mickeys, held within 0..4 x 319 and 0..4 x 199: the
// pointer is the accumulator divided by 4.
extern int16_t motion_x, motion_y;
// Bit 0 the left button, bit 1 the right, after and before the last poll. A
// button went down in a poll when its bit is set in `buttons` and clear in
// `prev_buttons`.
extern uint16_t buttons, prev_buttons;
// Whether a button of `mask` went down in the last poll.
[[nodiscard]] bool went_down(uint16_t mask);
// 1 when the last poll read a key, and the key word (scan code high,
// character low).
extern uint16_t key_hit, key_code;
// 1 when the last poll saw the pointer move (only while the cursor is on) or
// the buttons change.
extern uint16_t input_changed;
extern uint8_t repost;
// While 0 the cursor is not drawn and motion is not reported.
extern uint16_t cursor_on;
// Whether a mouse driver answered the reset (start-up decides it).
extern uint16_t have_mouse;

// The interface colours (chosen by the widget toolkit for the palette on
// show); the cursor is drawn in `ui_ink` and `ui_lit`.
extern uint16_t ui_ink, ui_edge, ui_face, ui_lit, ui_hot;

// The cursor: a 16 x 16 block whose top-left corner is the pointer minus 8,
// the display pixels under it, and its two one-bit masks (two bytes a row,
// most significant bit leftmost).
constexpr int kCursorSize = 16;
extern int16_t cursor_x, cursor_y;
extern std::array<uint8_t, kCursorSize * kCursorSize> cursor_under;
extern const std::array<uint8_t, 32> cursor_dark_mask;
extern const std::array<uint8_t, 32> cursor_light_mask;

// 1 when a mouse driver answers the reset (INT 33h AX=0000h gives FFFFh).
int reset_mouse_driver();
// A close of the window asked for by the time of a poll ends the program
// there, through player_exit (machine.h).
void input_poll();
// The next input_poll leaves every global as it is and returns at once.
void input_repost();
void wait_input();         // until input_changed or a key
void wait_release();       // while the left button is down
void wait_click_or_key();  // until a key, or the left or right button goes down
void poll_once();
// Up to n vertical retraces, each followed by a poll; stops early on
// input_changed or a key.
void wait_retraces(int n);
// With a mouse: prev_buttons = buttons, then buttons from the driver.
void poll_buttons();
void cursor_enable();
void cursor_disable();

// The cursor's three steps, each nothing without a mouse: save the display
// under the corner at the pointer, draw (while `cursor_on`), and put the
// saved pixels back. The poll moves the cursor only while it is on the
// screen, so a poll outside a wait never paints a stale save area.
void cursor_save();
void cursor_draw();
void cursor_remove();

// Auto-repeat of a held left button, on the tick count: `hold_wait` returns
// 1 when t ticks have passed with the button held, 0 as soon as it is up;
// `auto_repeat` runs `step` at once, then after 40 ticks, ten times every
// 10 ticks and then every 5 while the button is held.
int hold_wait(int t);
void auto_repeat(void (*step)());

// Every global of the input back to its state before start-up (the tests
// run the program more than once in one process).
void reset_input_state();

}  // namespace player
