/*
 * Keeps track of what the interactive player has on show and puts it back to nothing. It also
 * clears the display and loads the interface palette into vga_cmap and the hardware. The reset of
 * its two fields is registered when the program starts.
 */
#include "player/core/on_show.h"

#include <algorithm>

#include "player/core/playback.h"
#include "player/core/player_state.h"
#include "player/core/screen.h"

namespace player {

uint8_t gif_on_show = 0;
int16_t frame_last = 0;

void player_reset() {
    // The open animation's handle is given back before the rest is forgotten.
    if (fli_is_open) fli_close();
    gif_on_show = 0;
    clear_screen();
    set_frame_number(1);
    fli_header.speed = 0;
    speed_max = 0;
    frame_last = 0;
    current_file.fill('\0');
    show_caption(nullptr);
}

void clear_screen() {
    // With no display open the pixels are null and nothing is drawn.
    if (vga_screen.pixels != nullptr) fill_rect(vga_screen.pixels, 0, 0, kScreenWidth, kScreenHeight, 0);
}

void load_interface_palette() {
    // Each colour takes three bytes, so the high block starts at byte 3 × kInterfaceHighFirst.
    std::copy(interface_colours_high.begin(), interface_colours_high.end(),
              vga_cmap.begin() + kInterfaceHighFirst * 3);
    std::copy(interface_colours_low.begin(), interface_colours_low.end(), vga_cmap.begin());
    wait_vblank();
    // Eight high colours go to the display, then fifteen starting at index 0.
    set_palette(kInterfaceHighFirst, 8, interface_colours_high.data());
    set_palette(0, 15, interface_colours_low.data());
}

namespace {
[[maybe_unused]] const bool on_show_registered =
    register_state_reset(StateGroup::OnShow, reset_on_show_state);
}  // namespace

void reset_on_show_state() {
    gif_on_show = 0;
    frame_last = 0;
}

}  // namespace player
