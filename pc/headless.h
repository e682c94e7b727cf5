// The headless back end: same interface as the window, no display needed.
// Input comes from a script, time from a virtual clock that advances while
// the program waits, so timed behaviour runs in milliseconds.
#pragma once
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pc::headless {

struct Options {
    bool mouse = true;           // a mouse driver answers the reset
    bool xms = true;             // an XMS driver is installed
    int xms_free_kb = 4096;      // extended memory it can grant
    bool display_fails = false;  // display_open fails with display_error
    std::string display_error = "no display";
};

// Makes every later display_open headless and resets input, clock and pools.
void enable(const Options& options = {});
void disable();
bool enabled();

// Thrown from a wait when the script is used up and the program has idled
// for a minute of virtual time: a test that forgot an event ends instead of hanging.
struct ScriptEnded : std::runtime_error {
    ScriptEnded() : std::runtime_error("headless input script ended") {}
};

// ---- The script ----
// Events come in order. Those with no wait between them are queued together,
// as a window's are between two polls, and each poll takes what the rule of
// input_queue.h gives it: one event, except that buttons pressed one after
// the other go down in the same poll (and buttons released, up); a press and
// its release still come in separate polls.
void move(int x, int y);
void press(int button_mask);                    // buttons go down (bit 0 left, bit 1 right)
void release(int button_mask);                  // buttons go up
void click(int x, int y, int button_mask = 1);  // move, press, release
void key(uint16_t word);                        // a BIOS key word
void type(std::string_view text);               // characters as the US keyboard gives them
void close_window();
// The connection to the display breaks: the window is gone at once and the
// program's way out for a lost display is taken from that poll, as when an
// X server goes away.
void lose_display();
// The signal arrives at the process (raised for real: a test must have
// something in place that catches it).
void send_signal(int sig);
// A key of the host keyboard going down as a window delivers it: SDL's scan
// code and modifier bits (see host_keys.h). It takes the window's path, so
// Alt+Enter switches full screen and Ctrl+F12 takes a screenshot.
void host_key(int host_scancode, int host_mods, bool repeat = false);
// A host key let go, with the modifiers still held after it; like a
// window's key-up it is no event of its own for a poll and goes with the next.
void host_key_up(int host_scancode, int host_mods);
void wait(int ms);  // the following events come only after ms of virtual time
size_t pending();
// How many times a display was opened since enable().
int display_opens();
// Whether Alt+Enter has put the screen in full screen (each screen opens in a window).
bool full_screen();
// The caption of the window, as the window system was last told it.
std::string window_caption();

// Calls `watch` at every pump of the back end, in every poll and every step
// of a wait, so that a test can look at the screen, the DAC or the clock
// while the program waits. An empty function ends it, and so do enable()
// and disable().
void on_pump(std::function<void()> watch);

// Key word of a printable character on a US keyboard (0 when there is none).
uint16_t key_word_for(char c);

}  // namespace pc::headless
