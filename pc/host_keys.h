// Keys of the host window system in the PC's terms. A host key is SDL's scan
// code and modifier bits passed as plain ints: translating one needs neither
// SDL loaded nor its headers.
#pragma once
#include <cstdint>

namespace pc {

// PC scan code (set 1) of a host scan code; 0 for keys the PC did not have.
int pc_scan_code(int host_scancode);
// Modifiers as keymap.h counts them (kModShift, kModCtrl, kModAlt).
int key_mods_of(int host_mods);
// INT 16h AH=02h shift bits: bit 0 right Shift, bit 1 left Shift, bit 2 Ctrl, bit 3 Alt.
int shift_bits_of(int host_mods);

enum class HostKeyAction {
    Key,               // a key of the PC: `word` is its BIOS key word, 0 when the BIOS gives none
    ToggleFullScreen,  // Alt+Enter
    Screenshot,        // Ctrl+F12
    Nothing,           // Alt+Enter or Ctrl+F12 held down: the window acts once a press
};

struct TranslatedKey {
    HostKeyAction action = HostKeyAction::Nothing;
    uint16_t word = 0;
    int shift_bits = 0;  // the shift state with this key down
};

// A host key going down, `repeat` when it is the keyboard's auto-repeat.
TranslatedKey translate_key_down(int host_scancode, int host_mods, bool repeat);

}  // namespace pc
