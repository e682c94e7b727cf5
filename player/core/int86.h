// The interrupt-call service on which the player's BIOS and mouse-driver
// calls rest: registers in, registers and flags out. The services answered
// are those the player uses: video mode (10h), keyboard (16h) and mouse
// (33h), on the platform layer.
#pragma once
#include <cstdint>
#include <string>

struct Regs {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, ds = 0, es = 0;
};

constexpr uint16_t kFlagCarry = 0x0001;
constexpr uint16_t kFlagZero = 0x0040;

// Loads the registers from `in`, raises interrupt `number`, stores them into
// `out` and returns the flags. A service not answered here comes back with
// the carry set and the registers as they went in.
uint16_t int86(int number, const Regs& in, Regs& out);

// The BIOS video modes: 03h, the text mode found at start-up, and 13h, the
// 320 x 200 display with 256 colours.
constexpr int kTextMode = 0x03;
constexpr int kMode13 = 0x13;
// The mode the BIOS reports; text until mode 13h is set.
int current_video_mode();
// Why the last setting of mode 13h left the mode as it was: the display's
// own reason, empty when it opened.
const std::string& mode_set_failure();
// Back to text mode with the display closed, as before start-up.
void reset_video_mode();
