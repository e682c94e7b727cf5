// BIOS key words by name, as INT 16h function 00h gives them: scan code in
// the high byte, character in the low byte. Key tables on both sides of the
// keyboard are written with these words.
#pragma once
#include <cstdint>

namespace pc {

constexpr uint16_t kKeyEscape = 0x011B;
constexpr uint16_t kKeyBackspace = 0x0E08;
constexpr uint16_t kKeyTab = 0x0F09;
constexpr uint16_t kKeyEnter = 0x1C0D;
constexpr uint16_t kKeySpace = 0x3920;
constexpr uint16_t kKeyMinus = 0x0C2D, kKeyPadMinus = 0x4A2D;
constexpr uint16_t kKeyPlus = 0x0D2B, kKeyPadPlus = 0x4E2B;

constexpr uint16_t kKeyF1 = 0x3B00, kKeyF2 = 0x3C00, kKeyF3 = 0x3D00, kKeyF4 = 0x3E00, kKeyF5 = 0x3F00;
constexpr uint16_t kKeyF6 = 0x4000, kKeyF7 = 0x4100, kKeyF8 = 0x4200, kKeyF9 = 0x4300, kKeyF10 = 0x4400;
constexpr uint16_t kKeyNumLock = 0x4500, kKeyScrollLock = 0x4600;

constexpr uint16_t kKeyHome = 0x4700, kKeyUp = 0x4800, kKeyPageUp = 0x4900;
constexpr uint16_t kKeyLeft = 0x4B00, kKeyRight = 0x4D00;
constexpr uint16_t kKeyEnd = 0x4F00, kKeyDown = 0x5000, kKeyPageDown = 0x5100;
constexpr uint16_t kKeyDelete = 0x537F;

}  // namespace pc
