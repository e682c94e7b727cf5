// The interactive loop and the key commands.
#include <algorithm>

#include "player/core/input.h"
#include "player/core/on_show.h"
#include "player/core/playback.h"
#include "player/core/screen.h"
#include "player/ui/commands.h"
#include "player/ui/menu.h"
#include "player/ui/show.h"
#include "player/ui/widget.h"

namespace {

constexpr uint16_t kLeft = 1, kRight = 2;
constexpr uint16_t kF1 = 0x3B00, kF10 = 0x4400;
constexpr uint16_t kMinus = 0x0C2D, kPadMinus = 0x4A2D;
constexpr uint16_t kPlus = 0x0D2B, kPadPlus = 0x4E2B;
// Two more keys for the speed, fixed to 0..120 whatever the limits.
constexpr uint16_t kFaster = 0x4500, kSlower = 0x4600;
constexpr uint16_t kUp = 0x4800, kLeftArrow = 0x4B00, kRightArrow = 0x4D00, kDown = 0x5000;

bool went_down(uint16_t mask) { return (buttons & mask) && !(prev_buttons & mask); }

bool pointer_in_bar() {
    return pointer_x >= 0 && pointer_x < menu_bar.width && pointer_y >= 0 && pointer_y < menu_bar.height;
}

// The picture alone until the next click or key, which does nothing else.
void picture_only() {
    ui_hide();
    wait_click_or_key();
    ui_show();
}

void chosen_command() {
    ui_hide();
    menu_command(chosen_title, chosen_item);
    ui_show();
}

void act_on_key(int character) {
    if (character >= 'A' && character <= 'Z') character += 'a' - 'A';
    int16_t& speed = fli_header.speed;
    switch (character) {
        case 13:
            cmd_play(nullptr);
            return;
        case ' ':
            wait_click_or_key();
            return;
        case '?':
            return;
        case 'q':
            ask_to_quit();
            return;
        default:
            break;
    }
    if (key_code == kMinus || key_code == kPadMinus || key_code == kPlus || key_code == kPadPlus) {
        speed_key(key_code);
    } else if (key_code >= kF1 && key_code <= kF10) {
        if (fli_is_open) speed_key(key_code);
    } else if (key_code == kFaster) {
        if (fli_is_open) speed = static_cast<int16_t>(std::max(speed - 1, 0));
    } else if (key_code == kSlower) {
        if (fli_is_open) speed = static_cast<int16_t>(std::min<int>(speed + 1, kSlowestSpeed));
    } else if (key_code == kUp) {
        cmd_rewind(nullptr);
    } else if (key_code == kLeftArrow) {
        fli_step_back();
    } else if (key_code == kRightArrow) {
        if (fli_is_open) (void)fli_step(vga_screen, 1);
    } else if (key_code == kDown) {
        cmd_last_frame(nullptr);
    }
}

}  // namespace

void key_command() {
    const int character = key_code & 0xFF;
    const int by_menu = menu_by_key();
    if (by_menu == -1) return;
    if (by_menu == 1) {
        chosen_command();
        return;
    }
    // Space and the two fixed speed keys are the player's, whatever the panel.
    if (active_panel != nullptr && character != ' ' && key_code != kFaster && key_code != kSlower &&
        dispatch_key(active_panel))
        return;
    ui_hide();
    act_on_key(character);
    ui_show();
}

void interactive_loop() {
    player_reset();
    ui_show();
    for (;;) {
        wait_input();
        if (key_hit) {
            key_command();
        } else if (pointer_in_bar()) {
            if (menu_track()) chosen_command();
        } else if (active_panel != nullptr && point_in_widget(active_panel)) {
            if (went_down(kLeft) || went_down(kRight)) dispatch_click(active_panel);
        } else if (went_down(kRight)) {
            picture_only();
        }
    }
}
