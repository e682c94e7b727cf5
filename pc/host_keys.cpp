/*
 * Turns SDL key events into the PC's view of the keyboard. pc_scan_code maps an SDL scan code to a
 * PC scan code, and the two modifier helpers reduce SDL's modifier mask to the key-word modifiers
 * and to a shift-state byte. translate_key_down combines them: it first checks for the host's own
 * shortcuts, and otherwise builds a BIOS key word through bios_key_word.
 */
#include "pc/host_keys.h"

#include <SDL_keycode.h>

#include "pc/keymap.h"

namespace pc {

int pc_scan_code(int host_scancode) {
    const auto sc = static_cast<SDL_Scancode>(host_scancode);
    // SDL numbers A to Z consecutively, so the letter's offset from SDL_SCANCODE_A indexes the
    // table.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
        static const int letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                        0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                        0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
        return letters[sc - SDL_SCANCODE_A];
    }
    // SDL's digit row runs from 1 to 0 consecutively, so an offset works here: SDL_SCANCODE_3 is
    // two past SDL_SCANCODE_1, giving 0x04.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) return 0x02 + (sc - SDL_SCANCODE_1);
    // F1 to F10 are consecutive in both numberings; for example, F5 gives 0x3B + 4 = 0x3F.
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10) return 0x3B + (sc - SDL_SCANCODE_F1);
    // Keypad keys share their codes with the matching main keys, such as KP_7 with Home. Any key
    // not listed returns 0.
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

// Left and right modifiers fold into one flag each, whichever side is held.
int key_mods_of(int host_mods) {
    return ((host_mods & KMOD_SHIFT) ? kModShift : 0) | ((host_mods & KMOD_CTRL) ? kModCtrl : 0) |
           ((host_mods & KMOD_ALT) ? kModAlt : 0);
}

// Unlike key_mods_of, this keeps the two shifts apart: right shift is bit 0 and left shift is bit
// 1. For example, left shift with Ctrl gives 2 | 4 = 6.
int shift_bits_of(int host_mods) {
    return ((host_mods & KMOD_RSHIFT) ? 1 : 0) | ((host_mods & KMOD_LSHIFT) ? 2 : 0) |
           ((host_mods & KMOD_CTRL) ? 4 : 0) | ((host_mods & KMOD_ALT) ? 8 : 0);
}

// The shift bits are set on every path, including both shortcuts.
TranslatedKey translate_key_down(int host_scancode, int host_mods, bool repeat) {
    TranslatedKey t;
    t.shift_bits = shift_bits_of(host_mods);
    const bool enter = host_scancode == SDL_SCANCODE_RETURN || host_scancode == SDL_SCANCODE_KP_ENTER;
    // The shortcuts are tested before translation, so they never reach the program as keys. A
    // held-down repeat does nothing, so holding the keys toggles only once.
    if (enter && (host_mods & KMOD_ALT)) {
        t.action = repeat ? HostKeyAction::Nothing : HostKeyAction::ToggleFullScreen;
        return t;
    }
    if (host_scancode == SDL_SCANCODE_F12 && (host_mods & KMOD_CTRL)) {
        t.action = repeat ? HostKeyAction::Nothing : HostKeyAction::Screenshot;
        return t;
    }
    t.action = HostKeyAction::Key;
    const int scan = pc_scan_code(host_scancode);
    // A key with no PC code still yields action Key, but its word stays as TranslatedKey
    // initializes it.
    if (scan != 0) t.word = bios_key_word(scan, key_mods_of(host_mods));
    return t;
}

}  // namespace pc
