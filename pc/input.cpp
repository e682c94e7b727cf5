#include "pc/input.h"

#include <algorithm>
#include <thread>

#include "pc/clock.h"
#include "pc/display.h"
#include "pc/headless.h"
#include "pc/keymap.h"
#include "sdl.h"
#include "state.h"

namespace pc {
namespace detail {

void window_resized();
void toggle_fullscreen();
void window_to_screen(int wx, int wy, int& x, int& y);
void take_screenshot();

namespace {

constexpr size_t kTypeAhead = 15;  // the BIOS buffer holds 15 keys
constexpr uint64_t kScriptIdleLimitUs = 60ull * 1000000;

// PC scan code of a host key (set 1), 0 for keys the PC did not have.
int pc_scan(SDL_Scancode sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
        static const int letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                        0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                        0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
        return letters[sc - SDL_SCANCODE_A];
    }
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) return 0x02 + (sc - SDL_SCANCODE_1);
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10) return 0x3B + (sc - SDL_SCANCODE_F1);
    switch (sc) {
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return 0x1C;
        case SDL_SCANCODE_ESCAPE:
            return 0x01;
        case SDL_SCANCODE_BACKSPACE:
            return 0x0E;
        case SDL_SCANCODE_TAB:
            return 0x0F;
        case SDL_SCANCODE_SPACE:
            return 0x39;
        case SDL_SCANCODE_MINUS:
            return 0x0C;
        case SDL_SCANCODE_EQUALS:
            return 0x0D;
        case SDL_SCANCODE_LEFTBRACKET:
            return 0x1A;
        case SDL_SCANCODE_RIGHTBRACKET:
            return 0x1B;
        case SDL_SCANCODE_BACKSLASH:
            return 0x2B;
        case SDL_SCANCODE_SEMICOLON:
            return 0x27;
        case SDL_SCANCODE_APOSTROPHE:
            return 0x28;
        case SDL_SCANCODE_GRAVE:
            return 0x29;
        case SDL_SCANCODE_COMMA:
            return 0x33;
        case SDL_SCANCODE_PERIOD:
            return 0x34;
        case SDL_SCANCODE_SLASH:
        case SDL_SCANCODE_KP_DIVIDE:
            return 0x35;
        case SDL_SCANCODE_KP_MULTIPLY:
            return 0x37;
        case SDL_SCANCODE_KP_MINUS:
            return 0x4A;
        case SDL_SCANCODE_KP_PLUS:
            return 0x4E;
        case SDL_SCANCODE_F11:
            return 0x57;
        case SDL_SCANCODE_F12:
            return 0x58;
        case SDL_SCANCODE_HOME:
        case SDL_SCANCODE_KP_7:
            return 0x47;
        case SDL_SCANCODE_UP:
        case SDL_SCANCODE_KP_8:
            return 0x48;
        case SDL_SCANCODE_PAGEUP:
        case SDL_SCANCODE_KP_9:
            return 0x49;
        case SDL_SCANCODE_LEFT:
        case SDL_SCANCODE_KP_4:
            return 0x4B;
        case SDL_SCANCODE_KP_5:
            return 0x4C;
        case SDL_SCANCODE_RIGHT:
        case SDL_SCANCODE_KP_6:
            return 0x4D;
        case SDL_SCANCODE_END:
        case SDL_SCANCODE_KP_1:
            return 0x4F;
        case SDL_SCANCODE_DOWN:
        case SDL_SCANCODE_KP_2:
            return 0x50;
        case SDL_SCANCODE_PAGEDOWN:
        case SDL_SCANCODE_KP_3:
            return 0x51;
        case SDL_SCANCODE_INSERT:
        case SDL_SCANCODE_KP_0:
            return 0x52;
        case SDL_SCANCODE_DELETE:
        case SDL_SCANCODE_KP_PERIOD:
            return 0x53;
        default:
            return 0;
    }
}

int mods_of(Uint16 m) {
    return ((m & KMOD_SHIFT) ? kModShift : 0) | ((m & KMOD_CTRL) ? kModCtrl : 0) |
           ((m & KMOD_ALT) ? kModAlt : 0);
}

int shift_bits(Uint16 m) {
    return ((m & KMOD_RSHIFT) ? 1 : 0) | ((m & KMOD_LSHIFT) ? 2 : 0) | ((m & KMOD_CTRL) ? 4 : 0) |
           ((m & KMOD_ALT) ? 8 : 0);
}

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

void move_device(int x, int y) {
    State& s = state();
    s.mickey_x += (x - s.host_x) * 4.0;
    s.mickey_y += (y - s.host_y) * 4.0;
    s.host_x = x;
    s.host_y = y;
}

void push_key(uint16_t w) {
    State& s = state();
    if (w != 0 && s.keys.size() < kTypeAhead) s.keys.push_back(w);
}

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
                int x = 0, y = 0;
                window_to_screen(e.motion.x, e.motion.y, x, y);
                // Motion counters follow the device even at the screen edge.
                s.mickey_x += e.motion.xrel * 4.0 * s.width / s.view_w;
                s.mickey_y += e.motion.yrel * 4.0 * s.height / s.view_h;
                s.host_x = x;
                s.host_y = y;
                any = true;
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                int x = 0, y = 0;
                window_to_screen(e.button.x, e.button.y, x, y);
                s.host_x = x;
                s.host_y = y;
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
                const Uint16 m = e.key.keysym.mod;
                s.shift_state = shift_bits(m);
                const SDL_Scancode sc = e.key.keysym.scancode;
                if ((sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) && (m & KMOD_ALT)) {
                    if (!e.key.repeat) toggle_fullscreen();
                    break;
                }
                if (sc == SDL_SCANCODE_F12 && (m & KMOD_CTRL)) {
                    if (!e.key.repeat) take_screenshot();
                    break;
                }
                const int scan = pc_scan(sc);
                if (scan != 0) push_key(bios_key_word(scan, mods_of(m)));
                any = true;
                break;
            }
            case SDL_KEYUP:
                s.shift_state = shift_bits(e.key.keysym.mod);
                break;
            default:
                break;
        }
    }
    return any;
}

bool pump_script() {
    State& s = state();
    if (s.script.empty() || s.virtual_us < s.hold_until_us) return false;
    const ScriptEvent ev = s.script.front();
    s.script.pop_front();
    s.last_event_us = s.virtual_us;
    switch (ev.kind) {
        case EventKind::Move:
            move_device(std::clamp(ev.x, 0, std::max(0, s.width - 1)),
                        std::clamp(ev.y, 0, std::max(0, s.height - 1)));
            break;
        case EventKind::Press:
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
            s.hold_until_us = s.virtual_us + static_cast<uint64_t>(ev.x) * 1000;
            break;
    }
    return true;
}

}  // namespace

bool pump_events() {
    State& s = state();
    const bool any = s.headless ? pump_script() : pump_window();
    if (any) s.event_arrived = true;
    return any;
}

void idle_poll() {
    State& s = state();
    pump_events();
    present_if_due();
    if (s.event_arrived) {
        s.event_arrived = false;
        s.event_arrived_since_idle = true;
        return;
    }
    if (s.headless) {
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
    if (s.show_counter < 0) ++s.show_counter;
    detail::present_if_due();
}

void mouse_hide() { --state().show_counter; }

int mouse_show_counter() { return state().show_counter; }

MouseState mouse_state() {
    detail::idle_poll();
    const auto& s = state();
    MouseState m;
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

int take_close_requests() {
    auto& s = state();
    const int n = s.close_requests;
    s.close_requests = 0;
    return n;
}

}  // namespace pc
