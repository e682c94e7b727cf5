// BIOS key words for the keys of a US keyboard, as INT 16h function 00h gives them.
#pragma once
#include <cstdint>

namespace pc {

enum KeyMod { kModShift = 1, kModCtrl = 2, kModAlt = 4 };

// The key word for PC scan code `scan` with the modifiers held; 0 when the
// BIOS gives nothing for the combination.
uint16_t bios_key_word(int scan, int mods);
// The scan code and modifiers that type character c (0 scan when none).
bool scan_for_char(char c, int& scan, int& mods);

}  // namespace pc
