#include "player/ui/colours.h"

#include "player/core/input.h"
#include "player/core/screen.h"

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

}  // namespace

void choose_ui_colours() {
    for (int i = 0; i < 5; ++i)
        *kColours[i] =
            static_cast<uint16_t>(closest_colour(ui_wanted_colours[i].data(), vga_cmap.data(), 256));
    ui_forced = 0;
    for (int i = 0; i < 5 && !ui_forced; ++i)
        for (int j = 0; j < 5; ++j) {
            if (i == j) continue;
            if (colour_distance(&vga_cmap[*kColours[i] * 3], &vga_cmap[*kColours[j] * 3]) < kTooClose) {
                ui_forced = 1;
                break;
            }
        }
    if (!ui_forced) return;
    uint8_t triples[15];
    for (int i = 0; i < 5; ++i)
        for (int k = 0; k < 3; ++k) triples[i * 3 + k] = ui_wanted_colours[i][k];
    set_palette(kForcedFirst, 5, triples);
    for (int i = 0; i < 5; ++i) *kColours[i] = static_cast<uint16_t>(kForcedFirst + i);
}

void restore_ui_slots() {
    if (ui_forced) set_palette(kForcedFirst, 5, &vga_cmap[kForcedFirst * 3]);
}
