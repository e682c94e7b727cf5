// The five interface colours (`ui_ink`, `ui_edge`, `ui_face`, `ui_lit`,
// `ui_hot`, kept with the player's input, which draws its cursor in them),
// chosen afresh from whatever colours the display shows.
#pragma once
#include <array>
#include <cstdint>

namespace player {

// The colours wanted, in 6-bit units, in the order ink, edge, face, lit, hot.
extern const std::array<std::array<uint8_t, 3>, 5> ui_wanted_colours;
// The first display colour given over to the wanted colours when the
// palette on show cannot tell them apart.
constexpr int kForcedFirst = 251;
// 1 when the last choice put the wanted colours into display colours 251..255.
extern uint8_t ui_forced;

// Each interface colour is the nearest of the colours the display shows
// now (its DAC, which can differ from `vga_cmap`, say while a GIF loads);
// when any two of the five are closer than a distance of 36 they are
// loaded into display colours 251..255 instead (`vga_cmap` itself is left
// as it is).
void choose_ui_colours();
// Loads `vga_cmap`'s own colours 251..255 into the display again when the
// last choice had taken them.
void restore_ui_slots();

}  // namespace player
