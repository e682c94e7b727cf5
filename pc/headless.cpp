#include "pc/headless.h"

#include "pc/display.h"
#include "pc/keymap.h"
#include "pc/xms.h"
#include "state.h"

namespace pc::headless {

using detail::EventKind;
using detail::ScriptEvent;

void enable(const Options& options) {
    display_close();
    auto& s = detail::state();
    s.headless = true;
    s.headless_display_fails = options.display_fails;
    s.headless_display_error = options.display_error;
    s.mouse_present = options.mouse;
    s.virtual_us = 0;
    s.hold_until_us = 0;
    s.last_event_us = 0;
    s.script.clear();
    s.keys.clear();
    s.pending_scan = -1;
    s.shift_state = 0;
    s.close_requests = 0;
    s.buttons = 0;
    s.host_x = s.host_y = 0;
    s.show_counter = -1;
    s.mickey_x = s.mickey_y = 0;
    s.event_arrived = false;
    s.last_screenshot.clear();
    s.display_opens = 0;
    xms_configure(options.xms, options.xms_free_kb);
}

void disable() {
    display_close();
    auto& s = detail::state();
    s.headless = false;
    s.mouse_present = true;
    s.script.clear();
    xms_configure(true, 4096);
}

bool enabled() { return detail::state().headless; }

static void add(ScriptEvent e) { detail::state().script.push_back(e); }

void move(int x, int y) { add({EventKind::Move, x, y, 0}); }
void press(int mask) { add({EventKind::Press, mask, 0, 0}); }
void release(int mask) { add({EventKind::Release, mask, 0, 0}); }
void click(int x, int y, int mask) {
    move(x, y);
    press(mask);
    release(mask);
}
void key(uint16_t word) { add({EventKind::Key, 0, 0, word}); }
void close_window() { add({EventKind::Close, 0, 0, 0}); }
void wait(int ms) { add({EventKind::Wait, ms, 0, 0}); }
size_t pending() { return detail::state().script.size(); }
int display_opens() { return detail::state().display_opens; }

uint16_t key_word_for(char c) {
    int scan = 0, mods = 0;
    if (!scan_for_char(c, scan, mods)) return 0;
    return bios_key_word(scan, mods);
}

void type(std::string_view text) {
    for (char c : text)
        if (uint16_t w = key_word_for(c)) key(w);
}

}  // namespace pc::headless
