// The mouse driver: a show counter, ranges and motion counters over a device
// whose position the back end reports in screen pixels.
#include <algorithm>

#include "internal/backend.h"
#include "internal/devices.h"
#include "pc/display.h"
#include "pc/input.h"

namespace pc {
namespace detail {
namespace {

// Position and buttons come from the back end; the show counter, ranges and motion counts are
// changed only by the program's driver calls below.
struct MouseDevice {
    bool present = true;  // a driver answers the reset
    // Shown only at 0; starts hidden at -1.
    int show_counter = -1;
    int device_x = 0, device_y = 0;  // where the device points, in screen pixels
    int buttons = 0;
    // Clamp what is reported, not where the device is: the device may sit outside them.
    int xlo = 0, xhi = 639, ylo = 0, yhi = 349;
    // Doubles so that fractions of a mickey carry over between calls.
    double mickeys_x = 0, mickeys_y = 0;  // motion since the last function 0Bh call
};

MouseDevice& mouse() {
    static MouseDevice m;
    return m;
}

}  // namespace

void mouse_moved(int x, int y, double mickeys_x, double mickeys_y) {
    MouseDevice& m = mouse();
    m.mickeys_x += mickeys_x;
    m.mickeys_y += mickeys_y;
    m.device_x = x;
    m.device_y = y;
}

// Four mickeys per screen pixel: a move from x 100 to 103 adds 12.
void mouse_moved_to(int x, int y) {
    const MouseDevice& m = mouse();
    mouse_moved(x, y, (x - m.device_x) * 4.0, (y - m.device_y) * 4.0);
}

// Moves the device without counting any motion.
void mouse_placed(int x, int y) {
    mouse().device_x = x;
    mouse().device_y = y;
}

void mouse_buttons_down(int mask) { mouse().buttons |= mask; }
void mouse_buttons_up(int mask) { mouse().buttons &= ~mask; }

// Ranges become the whole new screen and the device is pulled inside it.
void mouse_screen_opened(int width, int height) {
    MouseDevice& m = mouse();
    m.xlo = 0;
    m.xhi = width - 1;
    m.ylo = 0;
    m.yhi = height - 1;
    m.device_x = std::clamp(m.device_x, 0, width - 1);
    m.device_y = std::clamp(m.device_y, 0, height - 1);
}

bool mouse_pointer_shown() { return mouse().present && mouse().show_counter == 0; }
int mouse_reported_x() { return std::clamp(mouse().device_x, mouse().xlo, mouse().xhi); }
int mouse_reported_y() { return std::clamp(mouse().device_y, mouse().ylo, mouse().yhi); }

void reset_mouse_device(bool present) {
    mouse() = {};
    mouse().present = present;
}

}  // namespace detail

using detail::mouse;

// Gives 0 with no device present, else 0xFFFF; the ranges stay at least 0..0 when a screen size is
// 0.
int mouse_reset() {
    auto& m = mouse();
    if (!m.present) return 0;
    m.show_counter = -1;
    m.xlo = 0;
    m.ylo = 0;
    m.xhi = std::max(0, screen_width() - 1);
    m.yhi = std::max(0, screen_height() - 1);
    detail::backend().place_pointer(screen_width() / 2, screen_height() / 2);
    m.mickeys_x = m.mickeys_y = 0;
    return 0xFFFF;
}

// Stops at 0, so showing never makes up a surplus: from -1, hide gives -2 and it takes two shows
// to reach 0.
void mouse_show() {
    auto& m = mouse();
    if (m.show_counter < 0) ++m.show_counter;
    detail::present_if_due();
}

// No lower bound: each hide needs its own show.
void mouse_hide() { --mouse().show_counter; }

int mouse_show_counter() { return mouse().show_counter; }

// Polls first so that events up to now have reached the device.
MouseState mouse_state() {
    detail::idle_poll();
    return mouse_state_unpolled();
}

MouseState mouse_state_unpolled() {
    MouseState state;
    // With no device present the state stays as default-constructed.
    if (!mouse().present) return state;
    state.x = detail::mouse_reported_x();
    state.y = detail::mouse_reported_y();
    state.buttons = mouse().buttons;
    return state;
}

void mouse_set_position(int x, int y) {
    const auto& m = mouse();
    if (!m.present) return;
    // The position is clamped into the current ranges before the back end is asked.
    detail::backend().place_pointer(std::clamp(x, m.xlo, m.xhi), std::clamp(y, m.ylo, m.yhi));
}

void mouse_set_xrange(int lo, int hi) {
    auto& m = mouse();
    // Reversed bounds are swapped: (600, 10) sets 10..600.
    if (lo > hi) std::swap(lo, hi);
    m.xlo = lo;
    m.xhi = hi;
}

void mouse_set_yrange(int lo, int hi) {
    auto& m = mouse();
    if (lo > hi) std::swap(lo, hi);
    m.ylo = lo;
    m.yhi = hi;
}

void mouse_motion(int& dx, int& dy) {
    auto& m = mouse();
    // The cast truncates toward zero: 10.75 gives 10 and keeps 0.75, -2.5 gives -2 and keeps -0.5.
    dx = static_cast<int>(m.mickeys_x);
    dy = static_cast<int>(m.mickeys_y);
    m.mickeys_x -= dx;  // keep the fraction for the next call
    m.mickeys_y -= dy;
    // Clamped after the fraction is taken, so counts past the 16-bit range are dropped, not
    // carried.
    dx = std::clamp(dx, -32768, 32767);
    dy = std::clamp(dy, -32768, 32767);
}

}  // namespace pc
