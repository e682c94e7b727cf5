// The headless back end: input from a script, time from a virtual clock that
// runs while the program waits, and no window (the screen stays in memory).
#include "pc/headless.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <deque>
#include <functional>
#include <utility>
#include <variant>

#include "internal/backend.h"
#include "internal/devices.h"
#include "pc/display.h"
#include "pc/input_queue.h"
#include "pc/keymap.h"
#include "pc/xms.h"

namespace pc {
namespace {

constexpr uint64_t kScriptIdleLimitUs = 60ull * 1000000;
constexpr uint64_t kLookUs = 1000;      // the virtual time a poll that does not rest takes
constexpr int64_t kEpoch = 1767225600;  // the virtual calendar starts on 1 January 2026

namespace script {
struct Move {
    int x, y;
};
struct Press {
    int mask;
};
struct Release {
    int mask;
};
struct Key {
    uint16_t word;
};
struct HostKey {
    int scancode, mods;
    bool repeat;
};
struct HostKeyUp {
    int mods;
};
struct Close {};
struct LoseDisplay {};
struct Signal {
    int sig;
};
struct Wait {
    int ms;
};
}  // namespace script

using ScriptEvent =
    std::variant<script::Move, script::Press, script::Release, script::Key, script::HostKey,
                 script::HostKeyUp, script::Close, script::LoseDisplay, script::Signal, script::Wait>;

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
// Written out for compilers without deduction for aggregates (clang 14).
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

struct Headless {
    bool display_fails = false;
    std::string display_error;
    uint64_t virtual_us = 0;
    std::deque<ScriptEvent> script;
    uint64_t hold_until_us = 0;  // a scripted wait holds later events until then
    uint64_t last_event_us = 0;
    bool window_open = false;
    bool full_screen = false;
    // Where the scripted pointer is over the picture, as shares of its width
    // and height, once a move or the driver has put it somewhere in this
    // window: a new screen in the window shows its own pixel there.
    bool pointer_placed = false;
    double pointer_x = 0, pointer_y = 0;
    std::string caption;
    std::function<void()> watch;
};

Headless& headless_state() {
    static Headless h;
    return h;
}

void add(ScriptEvent e) { headless_state().script.push_back(e); }

// The device at screen pixel (x, y), which is where the scripted pointer is.
void pointer_at(int x, int y) {
    Headless& h = headless_state();
    h.pointer_placed = true;
    h.pointer_x = (x + 0.5) / std::max(1, screen_width());
    h.pointer_y = (y + 0.5) / std::max(1, screen_height());
}

bool headless_open_window(const std::string& title, int, int, std::string& why) {
    Headless& h = headless_state();
    if (h.display_fails) {
        why = h.display_error;
        return false;
    }
    h.window_open = true;
    h.full_screen = false;
    h.pointer_placed = false;
    h.caption = title;
    return true;
}

void headless_close_window() { headless_state().window_open = false; }

// A new screen in the window there is: it stays as it is, full screen or
// not, and the pointer stays at its place over the picture.
bool headless_resize_screen(int width, int height, std::string& why) {
    const Headless& h = headless_state();
    if (!h.window_open) {
        why = "no window";
        return false;
    }
    if (h.pointer_placed) {
        detail::mouse_placed(std::clamp(static_cast<int>(h.pointer_x * width), 0, width - 1),
                             std::clamp(static_cast<int>(h.pointer_y * height), 0, height - 1));
    }
    return true;
}

void headless_set_caption(const std::string& caption) {
    Headless& h = headless_state();
    if (h.window_open) h.caption = caption;
}

void headless_toggle_full_screen() {
    Headless& h = headless_state();
    if (h.window_open) h.full_screen = !h.full_screen;
}

// What the rule of a poll makes of a scripted event; a wait ends the events
// queued together and is not one of them.
QueuedInput queued_kind(const ScriptEvent& ev) {
    return std::visit(Overloaded{
                          [](const script::Move&) { return QueuedInput{InputKind::Motion}; },
                          [](const script::Press& p) {
                              return p.mask != 0 ? QueuedInput{InputKind::ButtonDown, p.mask} : QueuedInput{};
                          },
                          [](const script::Release& r) {
                              return r.mask != 0 ? QueuedInput{InputKind::ButtonUp, r.mask} : QueuedInput{};
                          },
                          [](const script::Key&) { return QueuedInput{InputKind::Key}; },
                          [](const script::HostKey&) { return QueuedInput{InputKind::Key}; },
                          [](const script::HostKeyUp&) { return QueuedInput{}; },
                          [](const script::Close&) { return QueuedInput{InputKind::Close}; },
                          // Not input, but each comes in a poll of its own as a close does.
                          [](const script::LoseDisplay&) { return QueuedInput{InputKind::Close}; },
                          [](const script::Signal&) { return QueuedInput{InputKind::Close}; },
                          [](const script::Wait&) { return QueuedInput{}; },
                      },
                      ev);
}

void deliver(const ScriptEvent& ev) {
    std::visit(
        Overloaded{
            [](const script::Move& m) {
                const int x = std::clamp(m.x, 0, std::max(0, screen_width() - 1));
                const int y = std::clamp(m.y, 0, std::max(0, screen_height() - 1));
                pointer_at(x, y);
                detail::mouse_moved_to(x, y);
            },
            [](const script::Press& p) { detail::mouse_buttons_down(p.mask); },
            [](const script::Release& r) { detail::mouse_buttons_up(r.mask); },
            [](const script::Key& k) { detail::keyboard_push(k.word); },
            [](const script::HostKey& k) { detail::keyboard_host_key_down(k.scancode, k.mods, k.repeat); },
            [](const script::HostKeyUp& k) { detail::keyboard_host_key_up(k.mods); },
            [](const script::Close&) { detail::window_close_requested(); },
            [](const script::LoseDisplay&) {
                headless_state().window_open = false;
                detail::display_connection_lost(true);
            },
            [](const script::Signal& s) { std::raise(s.sig); },
            [](const script::Wait&) {},
        },
        ev);
}

// Scripted events with no wait between them are queued together, as a
// window's events are that come between two polls; a poll takes what the
// shared rule gives it. A wait takes a poll of its own and holds the rest.
bool headless_pump() {
    Headless& h = headless_state();
    if (h.watch) h.watch();
    if (h.script.empty() || h.virtual_us < h.hold_until_us) return false;
    h.last_event_us = h.virtual_us;
    if (const auto* w = std::get_if<script::Wait>(&h.script.front())) {
        h.hold_until_us = h.virtual_us + static_cast<uint64_t>(w->ms) * 1000;
        h.script.pop_front();
        return true;
    }
    std::array<QueuedInput, kPollLookahead> queued;
    size_t n = 0;
    for (const ScriptEvent& ev : h.script) {
        if (n == queued.size() || std::holds_alternative<script::Wait>(ev)) break;
        queued[n++] = queued_kind(ev);
    }
    // Each taken before it is delivered: a lost display ends the program
    // from within its delivery.
    for (size_t taken = events_for_one_poll({queued.data(), n}); taken > 0; --taken) {
        const ScriptEvent ev = h.script.front();
        h.script.pop_front();
        deliver(ev);
    }
    return true;
}

// A poll that rests lets virtual time run to the moment it rests until, or
// to the next scripted input if that comes first; one that does not lets a
// millisecond run, the moment of looking, so that input scripted to come
// while a program works between its looks arrives. A program still waiting
// a minute after the script ran out would wait forever.
void headless_idle(uint64_t until_us) {
    Headless& h = headless_state();
    if (until_us <= h.virtual_us) {
        h.virtual_us += kLookUs;
    } else {
        if (!h.script.empty() && h.hold_until_us > h.virtual_us)
            until_us = std::min(until_us, h.hold_until_us);
        h.virtual_us = until_us;
    }
    if (h.script.empty() && h.virtual_us - h.last_event_us > kScriptIdleLimitUs) {
        h.last_event_us = h.virtual_us;  // a caller that catches it may go on waiting
        throw headless::ScriptEnded();
    }
}

// Waits run in steps of a millisecond, each with a poll of the script.
void headless_sleep(uint64_t us) { headless_state().virtual_us += std::min<uint64_t>(us, 1000); }

uint64_t headless_now_us() { return headless_state().virtual_us; }

int64_t headless_calendar_us() {
    return kEpoch * 1000000 + static_cast<int64_t>(headless_state().virtual_us);
}

// The scripted device goes where the driver puts it.
void headless_place_pointer(int x, int y) {
    pointer_at(x, y);
    detail::mouse_placed(x, y);
}

}  // namespace

const detail::Backend detail::kHeadlessBackend = {
    .open_window = headless_open_window,
    .close_window = headless_close_window,
    .resize_screen = headless_resize_screen,
    .set_caption = headless_set_caption,
    .present = nullptr,
    .toggle_full_screen = headless_toggle_full_screen,
    .pump = headless_pump,
    .idle = headless_idle,
    .sleep = headless_sleep,
    .now_us = headless_now_us,
    .calendar_us = headless_calendar_us,
    .place_pointer = headless_place_pointer,
};

namespace headless {

void enable(const Options& options) {
    display_close();
    detail::use_backend(detail::kHeadlessBackend);
    Headless& h = headless_state();
    h = {};
    h.display_fails = options.display_fails;
    h.display_error = options.display_error;
    detail::reset_mouse_device(options.mouse);
    detail::reset_keyboard_device();
    detail::reset_events();
    detail::reset_display_device();
    detail::reset_outside_ends();
    xms_configure(options.xms, options.xms_free_kb);
}

void disable() {
    display_close();
    detail::use_backend(detail::kSdlBackend);
    headless_state().script.clear();
    headless_state().watch = nullptr;
    detail::reset_mouse_device(true);
    xms_configure(true, 4096);
}

bool enabled() { return &detail::backend() == &detail::kHeadlessBackend; }

void move(int x, int y) { add(script::Move{x, y}); }
void press(int mask) { add(script::Press{mask}); }
void release(int mask) { add(script::Release{mask}); }
void click(int x, int y, int mask) {
    move(x, y);
    press(mask);
    release(mask);
}
void key(uint16_t word) { add(script::Key{word}); }
void close_window() { add(script::Close{}); }
void lose_display() { add(script::LoseDisplay{}); }
void send_signal(int sig) { add(script::Signal{sig}); }
void host_key(int host_scancode, int host_mods, bool repeat) {
    add(script::HostKey{host_scancode, host_mods, repeat});
}
void host_key_up(int, int host_mods) { add(script::HostKeyUp{host_mods}); }
void wait(int ms) { add(script::Wait{ms}); }
size_t pending() { return headless_state().script.size(); }
int display_opens() { return detail::display_opens(); }
bool full_screen() { return headless_state().full_screen; }
std::string window_caption() { return headless_state().caption; }
void on_pump(std::function<void()> watch) { headless_state().watch = std::move(watch); }

uint16_t key_word_for(char c) {
    int scan = 0, mods = 0;
    if (!scan_for_char(c, scan, mods)) return 0;
    return bios_key_word(scan, mods);
}

void type(std::string_view text) {
    for (char c : text)
        if (uint16_t w = key_word_for(c)) key(w);
}

}  // namespace headless
}  // namespace pc
