// What the devices offer one another and the back ends: the events a back end
// delivers, and the few things one device asks of another.
#pragma once
#include <cstdint>

namespace pc::detail {

// ---- Events (events.cpp) ----
// The longest rest of a waiting poll: a signal's request, marked while the
// program rests, is taken within this time.
constexpr uint64_t kLongestRestUs = 100000;
// Asks the back end for waiting input. True when something arrived.
bool pump_events();
// A poll of the program: pumps and presents. A poll that finds nothing new
// right after another that found nothing is a program waiting for input:
// it rests until input arrives, a clock the program read changes, or a
// frame is due to be shown, and never longer than kLongestRestUs.
void idle_poll();
// The program read a clock whose reading changes next at `at_us` (on the
// back end's clock): a rest ends by then.
void clock_read(uint64_t at_us);
// The program did something besides polling (worked, drew and pumped,
// waited on the clock): its next poll that finds nothing does not rest.
void program_busy();
void window_close_requested();
void reset_events();

// ---- Ends from outside (leave.cpp) ----
// A signal asked the program to stop: its way out is taken now.
void take_outside_end_if_asked();
// The back end lost its display for good (its window already let go). Where
// the caller can be unwound (`unwinds`) the program's way out is taken,
// else the process ends at once with the lost display's status and line.
[[noreturn]] void display_connection_lost(bool unwinds);
// No request marked, no way out named, the display not lost.
void reset_outside_ends();

// ---- Display (display.cpp) ----
// Shows page 0 when it, the DAC or the pointer changed and a retrace is due.
void present_if_due();
// The window is to be drawn again at the next chance (uncovered, resized).
void redraw_window();
// Ctrl+F12: the shown screen into the next free <title>NNN.png.
void take_screenshot();
// How many times a screen was opened since the last reset.
int display_opens();
// Forgets the screenshots and the count of opens, and draws the driver's
// pointer again (the screen stays as it is); screenshots go into the
// current directory from now on, as for a program started there.
void reset_display_device();

// ---- Mouse (mouse.cpp) ----
// The device at screen pixel (x, y) after motion of the given mickeys.
void mouse_moved(int x, int y, double mickeys_x, double mickeys_y);
// The device at (x, y), its motion counted from where it was.
void mouse_moved_to(int x, int y);
// The device put at (x, y) without motion (a button event's place, the driver's reset).
void mouse_placed(int x, int y);
void mouse_buttons_down(int mask);
void mouse_buttons_up(int mask);
// A screen of width x height opened: the ranges cover it and the device stays on it.
void mouse_screen_opened(int width, int height);
// Whether the driver shows its pointer, and where it reports it.
bool mouse_pointer_shown();
int mouse_reported_x();
int mouse_reported_y();
// A driver as after start-up: `present` says whether one answers at all.
void reset_mouse_device(bool present);

// ---- Keyboard (keyboard.cpp) ----
// Into the type-ahead buffer; a full buffer loses the key.
void keyboard_push(uint16_t word);
// A host key going down (SDL's scan code and modifiers). True when it gave
// the program a key; the window's own keys act here and give none.
bool keyboard_host_key_down(int host_scancode, int host_mods, bool repeat);
void keyboard_host_key_up(int host_mods);
void reset_keyboard_device();

}  // namespace pc::detail
