// The interactive loop and the key commands.
#include <algorithm>

#include "pc/ascii_case.h"
#include "pc/key_words.h"
#include "player/core/on_show.h"
#include "player/core/playback.h"
#include "player/core/player_input.h"
#include "player/core/screen.h"
#include "player/ui/colours.h"
#include "player/ui/commands.h"
#include "player/ui/menu.h"
#include "player/ui/message.h"
#include "player/ui/show.h"
#include "player/ui/widget.h"

namespace player {

namespace {

// Button numbers given to went_down.
constexpr uint16_t kLeft = 1, kRight = 2;
// Two more keys for the speed, fixed to 0..120 whatever the limits.
constexpr uint16_t kFaster = pc::kKeyNumLock, kSlower = pc::kKeyScrollLock;

// Compares against the bar's size from the screen origin, which is where menu_bar is placed.
bool pointer_in_bar() {
    return pointer_x >= 0 && pointer_x < menu_bar.width && pointer_y >= 0 && pointer_y < menu_bar.height;
}

// The picture alone until the next click or key, which does nothing else.
void picture_only() {
    ui_hide();
    wait_click_or_key();
    ui_show();
}

// Runs the item that menu_track or menu_by_key left in chosen_title and chosen_item, with the
// interface hidden so the command works on the bare picture.
void chosen_command() {
    ui_hide();
    menu_command(chosen_title, chosen_item);
    ui_show();
}

// The character is the key's low byte folded to lower case. Enter, space, '?' and 'q' are matched
// on it, and every other key falls through to the scan code in key_code.
void act_on_key(int character) {
    character = pc::ascii_lower(character);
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
    if (key_code == pc::kKeyMinus || key_code == pc::kKeyPadMinus || key_code == pc::kKeyPlus ||
        key_code == pc::kKeyPadPlus) {
        speed_key(key_code);
    } else if (key_code >= pc::kKeyF1 && key_code <= pc::kKeyF10) {
        // Unlike plus and minus, the function keys reach speed_key only while a file is open.
        if (fli_is_open) speed_key(key_code);
    } else if (key_code == kFaster) {
        // The fixed keys move the header's speed field by one. kFaster stops at 0 and kSlower
        // stops at kSlowestSpeed, so 0 pressed faster stays 0.
        if (fli_is_open) speed = static_cast<int16_t>(std::max(speed - 1, 0));
    } else if (key_code == kSlower) {
        if (fli_is_open) speed = static_cast<int16_t>(std::min<int>(speed + 1, kSlowestSpeed));
    } else if (key_code == pc::kKeyUp) {
        cmd_rewind(nullptr);
    } else if (key_code == pc::kKeyLeft) {
        fli_step_back();
    } else if (key_code == pc::kKeyRight) {
        if (fli_is_open) (void)fli_step(vga_screen, 1);
    } else if (key_code == pc::kKeyDown) {
        cmd_last_frame(nullptr);
    }
}

}  // namespace

// menu_by_key answers first. With -1 a pull-down was shown and answered otherwise, so the key is
// spent. With 1 the chosen item runs. With 0 the key goes to the panel and then to the player's
// keys.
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

// Never returns. Each input goes, in this order of precedence, to the keys, to the menu bar, to a
// button pressed over the active panel, or, for a right click elsewhere, to showing the picture
// alone. A left click outside the bar and the panel does nothing.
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

// Hands the interface's functions to the core through PlayerHooks.
PlayerHooks interface_hooks() {
    PlayerHooks hooks;
    hooks.choose_interface_colours = choose_ui_colours;
    hooks.report_box = message_box;
    hooks.hide_interface = ui_hide;
    hooks.show_interface = ui_show;
    hooks.interactive_player = interactive_loop;
    return hooks;
}

}  // namespace player
