#include "player/ui/colours.h"

#include <algorithm>

#include "pc/display.h"
#include "player/core/player_input.h"
#include "player/core/player_state.h"
#include "player/core/screen.h"

namespace player {

const std::array<std::array<uint8_t, 3>, 5> ui_wanted_colours = {{
    {0, 0, 0},
    {24, 24, 24},
    {42, 42, 42},
    {58, 58, 58},
    {63, 0, 0},
}};

uint8_t ui_forced = 0;

namespace {

constexpr int kTooClose = 36;

uint16_t* const kColours[5] = {&ui_ink, &ui_edge, &ui_face, &ui_lit, &ui_hot};

// The display colours a forced choice put its own over.
std::array<uint8_t, 15> displaced{};

// The colours themselves are the input's, which puts them back with its own.
void reset_colour_choice() {
    ui_forced = 0;
    displaced.fill(0);
}
[[maybe_unused]] const bool colours_registered =
    register_state_reset(StateGroup::Colours, reset_colour_choice);

bool slots_hold_wanted_colours(const Cmap& dac) {
    for (int i = 0; i < 5; ++i)
        for (int k = 0; k < 3; ++k)
            if (dac[(kForcedFirst + i) * 3 + k] != ui_wanted_colours[i][k]) return false;
    return true;
}

// The colours the display shows, which is not always `vga_cmap`: a GIF's
// table is read there before it goes into the DAC, and a fade leaves the
// DAC white. Colours a forced choice still holds count as those it
// displaced, so that choosing again decides as it did.
Cmap shown_colours() {
    Cmap dac;
    for (int i = 0; i < 256; ++i) {
        const auto rgb = pc::get_dac(i);
        for (int k = 0; k < 3; ++k) dac[i * 3 + k] = static_cast<uint8_t>(rgb[k] & 63);
    }
    if (ui_forced && slots_hold_wanted_colours(dac))
        std::copy(displaced.begin(), displaced.end(), dac.begin() + kForcedFirst * 3);
    return dac;
}

}  // namespace

void choose_ui_colours() {
    const Cmap shown = shown_colours();
    for (int i = 0; i < 5; ++i)
        *kColours[i] = static_cast<uint16_t>(closest_colour(ui_wanted_colours[i].data(), shown.data(), 256));
    ui_forced = 0;
    for (int i = 0; i < 5 && !ui_forced; ++i)
        for (int j = 0; j < 5; ++j) {
            if (i == j) continue;
            if (colour_distance(&shown[*kColours[i] * 3], &shown[*kColours[j] * 3]) < kTooClose) {
                ui_forced = 1;
                break;
            }
        }
    if (!ui_forced) return;
    std::copy_n(shown.begin() + kForcedFirst * 3, displaced.size(), displaced.begin());
    uint8_t triples[15];
    for (int i = 0; i < 5; ++i)
        for (int k = 0; k < 3; ++k) triples[i * 3 + k] = ui_wanted_colours[i][k];
    set_palette(kForcedFirst, 5, triples);
    for (int i = 0; i < 5; ++i) *kColours[i] = static_cast<uint16_t>(kForcedFirst + i);
}

void restore_ui_slots() {
    if (ui_forced) set_palette(kForcedFirst, 5, &vga_cmap[kForcedFirst * 3]);
}

}  // namespace player
