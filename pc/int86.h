// The interrupt-call service: registers in, registers and flags out. The
// services answered are the BIOS video modes (10h), the BIOS keyboard (16h)
// and the mouse driver (33h), each through the device it stands for, so a
// program that calls int86 and one that calls the devices directly reach
// the same device by the same door.
#pragma once
#include <cstdint>
#include <string>

namespace pc {

struct Regs {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, ds = 0, es = 0;
};

constexpr uint16_t kFlagCarry = 0x0001;
constexpr uint16_t kFlagZero = 0x0040;

// Loads the registers from `in`, raises interrupt `number`, stores them into
// `out` and returns the flags. A service not answered here comes back with
// the carry set and the registers as they went in.
uint16_t int86(int number, const Regs& in, Regs& out);

// ---- Video modes (INT 10h: AH=00h set, AH=0Fh get) ----
// 03h, the text mode found at start-up, and 13h, the 320 x 200 display with
// 256 colours.
constexpr int kTextMode = 0x03;
constexpr int kMode13 = 0x13;
// What mode 13h shows on. Setting the mode opens it (false with the reason
// when no display can be had, and the mode stays as it was); setting any
// other mode closes it. Until a program puts its own in place, a screen of
// 320 x 200 with one page; a program that keeps pointers into the display
// puts in one that keeps them up to date.
struct ModeScreen {
    bool (*open)(std::string& why) = nullptr;
    void (*close)() = nullptr;
};
// Puts `screen` (both functions set) in place; the one before it back.
ModeScreen install_mode_screen(const ModeScreen& screen);
// The mode the BIOS reports; text until mode 13h is set.
int current_video_mode();
// Why the last setting of mode 13h left the mode as it was: the display's
// own reason, empty when it opened.
const std::string& mode_set_failure();
// Back to text mode with the screen closed, as before start-up.
void reset_video_mode();

}  // namespace pc
