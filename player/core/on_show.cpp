#include "player/core/on_show.h"

#include <algorithm>

#include "player/core/playback.h"
#include "player/core/screen.h"

uint8_t gif_on_show = 0;
int16_t frame_last = 0;

const std::array<uint8_t, 15 * 3> interface_colours_low = {
    0, 0,  0,  0, 0, 32, 0, 0, 63, 32, 0, 32, 63, 0,  32, 63, 0,  0,  63, 32, 0,  32, 32,
    0, 32, 63, 0, 0, 63, 0, 0, 32, 32, 0, 32, 63, 63, 63, 63, 42, 42, 42, 21, 21, 21,
};
const std::array<uint8_t, 8 * 3> interface_colours_high = {
    0, 0, 32, 32, 0, 0, 0, 32, 0, 32, 0, 63, 32, 32, 32, 0, 0, 0, 63, 63, 63, 63, 0, 0,
};

void player_reset() {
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
    if (vga_screen.pixels != nullptr) fill_rect(vga_screen.pixels, 0, 0, kScreenWidth, kScreenHeight, 0);
}

void load_interface_palette() {
    std::copy(interface_colours_high.begin(), interface_colours_high.end(),
              vga_cmap.begin() + kInterfaceHighFirst * 3);
    std::copy(interface_colours_low.begin(), interface_colours_low.end(), vga_cmap.begin());
    wait_vblank();
    set_palette(kInterfaceHighFirst, 8, interface_colours_high.data());
    set_palette(0, 15, interface_colours_low.data());
}
