// The BIOS keyboard and the console reads of the C run time: a type-ahead
// buffer of key words filled by the back end.
#include <csignal>
#include <deque>

#include "internal/backend.h"
#include "internal/devices.h"
#include "pc/host_keys.h"
#include "pc/input.h"

namespace pc {
namespace detail {
namespace {

constexpr size_t kTypeAhead = 15;  // the BIOS buffer holds 15 keys

// A key of the type-ahead buffer with the shift state it went down with:
// the window's events come in batches, so Ctrl may be let go before the
// program takes the key it was pressed with.
struct TypedKey {
    uint16_t word = 0;
    int shift_state = 0;
};

struct KeyboardDevice {
    std::deque<TypedKey> keys;
    int shift_state = 0;  // as the keys are now
    // That of the key taken last, until the program finds no key waiting.
    int taken_shift_state = -1;
    int pending_scan = -1;  // second half of an extended key for con_getch
};

KeyboardDevice& keyboard() {
    static KeyboardDevice k;
    return k;
}

}  // namespace

void keyboard_push(uint16_t word) {
    auto& k = keyboard();
    if (word != 0 && k.keys.size() < kTypeAhead) k.keys.push_back({word, k.shift_state});
}

bool keyboard_host_key_down(int host_scancode, int host_mods, bool repeat) {
    const TranslatedKey t = translate_key_down(host_scancode, host_mods, repeat);
    keyboard().shift_state = t.shift_bits;
    switch (t.action) {
        case HostKeyAction::Key:
            keyboard_push(t.word);
            return true;
        case HostKeyAction::ToggleFullScreen:
            backend().toggle_full_screen();
            return false;
        case HostKeyAction::Screenshot:
            take_screenshot();
            return false;
        case HostKeyAction::Nothing:
            return false;
    }
    return false;
}

void keyboard_host_key_up(int host_mods) { keyboard().shift_state = shift_bits_of(host_mods); }

void reset_keyboard_device() { keyboard() = {}; }

}  // namespace detail

using detail::keyboard;

bool kb_hit() {
    auto& k = keyboard();
    if (!k.keys.empty()) return true;
    detail::idle_poll();
    if (!k.keys.empty()) return true;
    // Caught up with the keyboard: its state of now is the one to read.
    k.taken_shift_state = -1;
    return false;
}

uint16_t kb_peek() { return kb_hit() ? keyboard().keys.front().word : 0; }

uint16_t kb_read() {
    auto& k = keyboard();
    while (k.keys.empty()) detail::idle_poll();
    const detail::TypedKey key = k.keys.front();
    k.keys.pop_front();
    k.taken_shift_state = key.shift_state;
    return key.word;
}

int kb_shift_state() {
    const auto& k = keyboard();
    return k.taken_shift_state >= 0 ? k.taken_shift_state : k.shift_state;
}

// SDL puts its own handler in place only where it finds the default one, so
// this holds whether the window opens before or after.
void break_ignore() { std::signal(SIGINT, SIG_IGN); }

void kb_push(uint16_t word) { detail::keyboard_push(word); }

bool con_kbhit() { return keyboard().pending_scan >= 0 || kb_hit(); }

int con_getch() {
    auto& k = keyboard();
    if (k.pending_scan >= 0) {
        const int scan = k.pending_scan;
        k.pending_scan = -1;
        return scan;
    }
    const uint16_t w = kb_read();
    const int ch = w & 0xFF;
    if (ch == 0 || ch == 0xE0) {
        k.pending_scan = w >> 8;
        return 0;
    }
    return ch;
}

}  // namespace pc
