/*
 * Feeds host window events or a headless script into the shared state, and answers the mouse
 * driver, BIOS keyboard and console reads from that state. pump_events picks the window or the
 * script by `s.headless`. idle_poll pumps, presents, and rests when nothing arrived: a real sleep
 * in a window, or a step of the virtual clock when headless. Keys wait in a type-ahead queue of at
 * most 15 words, and mouse motion builds up as fractional mickeys. mouse_state, kb_hit, kb_read
 * and the console reads poll through idle_poll; the other calls only read or change state.
 */
#include "pc/input.h"

#include <algorithm>
#include <thread>

#include "pc/clock.h"
#include "pc/display.h"
#include "pc/headless.h"
#include "pc/host_keys.h"
#include "pc/keymap.h"
#include "sdl.h"
#include "state.h"

namespace pc {
namespace detail {

void window_resized();
void toggle_fullscreen();
void take_screenshot();

namespace {

constexpr size_t kTypeAhead = 15;  // the BIOS buffer holds 15 keys
// Headless only: once the script is empty and 60 s of virtual time pass with no event, idle_poll
// throws ScriptEnded.
constexpr uint64_t kScriptIdleLimitUs = 60ull * 1000000;

// Any other button maps to 0, so the `|=` or `&= ~` that follows leaves the buttons unchanged.
int sdl_button_bit(Uint8 b) {
    switch (b) {
        case SDL_BUTTON_LEFT:
            return 1;
        case SDL_BUTTON_RIGHT:
            return 2;
        case SDL_BUTTON_MIDDLE:
            return 4;
        default:
            return 0;
    }
}

// Motion counts 4 mickeys a pixel from the last host position: moving from x=10 to 13 adds 12.
void move_device(int x, int y) {
    State& s = state();
    s.mickey_x += (x - s.host_x) * 4.0;
    s.mickey_y += (y - s.host_y) * 4.0;
    s.host_x = x;
    s.host_y = y;
}

// A zero word is dropped, so keys without a BIOS word never queue; a key arriving when 15 wait is
// lost.
void push_key(uint16_t w) {
    State& s = state();
    if (w != 0 && s.keys.size() < kTypeAhead) s.keys.push_back(w);
}

// Drains SDL's queue but returns right after a button change; false at once when no window is
// open.
bool pump_window() {
    State& s = state();
    if (!s.window) return false;
    bool any = false;
    SDL_Event e;
    while (sdl().PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                ++s.close_requests;
                any = true;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                    e.window.event == SDL_WINDOWEVENT_RESIZED)
                    window_resized();
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED) s.force_present = true;
                break;
            case SDL_MOUSEMOTION: {
                // Relative motion is scaled from window pixels to screen pixels: with a screen 320
                // wide shown in a view 960 wide, xrel 3 adds 3*4*320/960 = 4 mickeys.
                const ScreenPixel p = window_to_screen(s.view, s.width, s.height, e.motion.x, e.motion.y);
                // Motion counters follow the device even at the screen edge.
                s.mickey_x += e.motion.xrel * 4.0 * s.width / s.view.w;
                s.mickey_y += e.motion.yrel * 4.0 * s.height / s.view.h;
                s.host_x = p.x;
                s.host_y = p.y;
                any = true;
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                const ScreenPixel p = window_to_screen(s.view, s.width, s.height, e.button.x, e.button.y);
                s.host_x = p.x;
                s.host_y = p.y;
                const int bit = sdl_button_bit(e.button.button);
                if (e.type == SDL_MOUSEBUTTONDOWN)
                    s.buttons |= bit;
                else
                    s.buttons &= ~bit;
                // One button change a poll, so that a quick click is seen
                // pressed by at least one poll; the rest waits in the queue.
                return true;
            }
            case SDL_KEYDOWN: {
                const TranslatedKey t =
                    translate_key_down(e.key.keysym.scancode, e.key.keysym.mod, e.key.repeat);
                // Every key down refreshes the shift state, even Alt+Enter or Ctrl+F12.
                s.shift_state = t.shift_bits;
                if (t.action == HostKeyAction::ToggleFullScreen) toggle_fullscreen();
                if (t.action == HostKeyAction::Screenshot) take_screenshot();
                // The window's own keys and held repeats end here and do not count as input, so
                // they never cut a rest short.
                if (t.action != HostKeyAction::Key) break;
                push_key(t.word);
                any = true;
                break;
            }
            // A release only updates the shift state; it is not reported as input.
            case SDL_KEYUP:
                s.shift_state = shift_bits_of(e.key.keysym.mod);
                break;
            default:
                break;
        }
    }
    return any;
}

// Delivers at most one script event a call, and none while a Wait holds; a Wait itself counts as
// an event.
bool pump_script() {
    State& s = state();
    if (s.script.empty() || s.virtual_us < s.hold_until_us) return false;
    const ScriptEvent ev = s.script.front();
    s.script.pop_front();
    s.last_event_us = s.virtual_us;
    switch (ev.kind) {
        case EventKind::Move:
            // With a screen of width 0, max(0, ...) keeps the clamp range valid at 0..0.
            move_device(std::clamp(ev.x, 0, std::max(0, s.width - 1)),
                        std::clamp(ev.y, 0, std::max(0, s.height - 1)));
            break;
        case EventKind::Press:
            // For Press and Release, `ev.x` carries the button mask.
            s.buttons |= ev.x;
            break;
        case EventKind::Release:
            s.buttons &= ~ev.x;
            break;
        case EventKind::Key:
            push_key(ev.key);
            break;
        case EventKind::Close:
            ++s.close_requests;
            break;
        case EventKind::Wait:
            // Wait is given in milliseconds: 250 holds until virtual_us + 250000.
            s.hold_until_us = s.virtual_us + static_cast<uint64_t>(ev.x) * 1000;
            break;
    }
    return true;
}

}  // namespace

bool pump_events() {
    State& s = state();
    const bool any = s.headless ? pump_script() : pump_window();
    // idle_poll reads and clears this flag, so work between polls can see input arrived.
    if (any) s.event_arrived = true;
    return any;
}

void idle_poll() {
    State& s = state();
    pump_events();
    present_if_due();
    // A poll that found input does not rest, and marks activity for the window's sleep timer.
    if (s.event_arrived) {
        s.event_arrived = false;
        s.event_arrived_since_idle = true;
        return;
    }
    if (s.headless) {
        // Each empty poll moves the virtual clock 1 ms, so the 60 s limit is 60000 empty polls.
        advance_virtual(1000);
        if (s.script.empty() && s.virtual_us - s.last_event_us > kScriptIdleLimitUs) {
            s.last_event_us = s.virtual_us;  // a caller that catches it may go on waiting
            throw headless::ScriptEnded();
        }
    } else {
        // Quick answers while the user is busy, fewer wake-ups once things are quiet.
        const uint64_t now = now_us();
        if (s.event_arrived_since_idle) s.last_activity_us = now;
        s.event_arrived_since_idle = false;
        std::this_thread::sleep_for(
            std::chrono::microseconds(now - s.last_activity_us < 250000 ? 1000 : 4000));
    }
}

}  // namespace detail

using detail::state;

// Without a mouse this returns 0 and changes nothing. For 320x200 it sets the ranges to 0..319 and
// 0..199; the device is centred at (160,100) only when headless.
int mouse_reset() {
    auto& s = state();
    if (!s.mouse_present) return 0;
    s.show_counter = -1;
    s.xlo = 0;
    s.ylo = 0;
    s.xhi = std::max(0, s.width - 1);
    s.yhi = std::max(0, s.height - 1);
    if (s.headless) {
        s.host_x = s.width / 2;
        s.host_y = s.height / 2;
    }
    s.mickey_x = s.mickey_y = 0;
    return 0xFFFF;
}

void mouse_show() {
    auto& s = state();
    // The counter never goes above 0.
    if (s.show_counter < 0) ++s.show_counter;
    detail::present_if_due();
}

void mouse_hide() { --state().show_counter; }

int mouse_show_counter() { return state().show_counter; }

MouseState mouse_state() {
    detail::idle_poll();
    const auto& s = state();
    MouseState m;
    // Without a mouse the result is all zeros, though the poll still ran.
    if (!s.mouse_present) return m;
    m.x = detail::reported_x();
    m.y = detail::reported_y();
    m.buttons = s.buttons;
    return m;
}

void mouse_set_xrange(int lo, int hi) {
    auto& s = state();
    if (lo > hi) std::swap(lo, hi);
    s.xlo = lo;
    s.xhi = hi;
}

void mouse_set_yrange(int lo, int hi) {
    auto& s = state();
    if (lo > hi) std::swap(lo, hi);
    s.ylo = lo;
    s.yhi = hi;
}

// Truncation is toward zero: 5.75 gives 5 and keeps 0.75, -2.5 gives -2 and keeps -0.5; anything
// beyond 16 bits is clamped and not kept.
void mouse_motion(int& dx, int& dy) {
    auto& s = state();
    dx = static_cast<int>(s.mickey_x);
    dy = static_cast<int>(s.mickey_y);
    s.mickey_x -= dx;  // keep the fraction for the next call
    s.mickey_y -= dy;
    dx = std::clamp(dx, -32768, 32767);
    dy = std::clamp(dy, -32768, 32767);
}

bool kb_hit() {
    // A waiting key answers without polling.
    if (!state().keys.empty()) return true;
    detail::idle_poll();
    return !state().keys.empty();
}

uint16_t kb_peek() { return kb_hit() ? state().keys.front() : 0; }

uint16_t kb_read() {
    auto& s = state();
    while (s.keys.empty()) detail::idle_poll();
    const uint16_t w = s.keys.front();
    s.keys.pop_front();
    return w;
}

int kb_shift_state() { return state().shift_state; }

void kb_push(uint16_t word) {
    auto& s = state();
    if (word != 0 && s.keys.size() < 15) s.keys.push_back(word);
}

bool con_kbhit() { return state().pending_scan >= 0 || kb_hit(); }

// A word whose low byte is 0 or E0h reads as two calls: 0x4800 gives 0, then 0x48.
int con_getch() {
    auto& s = state();
    if (s.pending_scan >= 0) {
        const int scan = s.pending_scan;
        s.pending_scan = -1;
        return scan;
    }
    const uint16_t w = kb_read();
    const int ch = w & 0xFF;
    if (ch == 0 || ch == 0xE0) {
        s.pending_scan = w >> 8;
        return 0;
    }
    return ch;
}

// Returns the count and clears it, so each request is reported once.
int take_close_requests() {
    auto& s = state();
    const int n = s.close_requests;
    s.close_requests = 0;
    return n;
}

}  // namespace pc
