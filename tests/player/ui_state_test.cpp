// The interface's state in the player's one reset: each group of it
// changed as a run changes it, then reset_player_state; every group is back
// as before start-up, and the menu items keep the commands they carry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "pc/headless.h"
#include "pc/key_words.h"
#include "player/core/playback.h"
#include "player/core/player_state.h"
#include "player/core/screen.h"
#include "player/ui/colours.h"
#include "player/ui/commands.h"
#include "player/ui/field.h"
#include "player/ui/filesel.h"
#include "player/ui/menu.h"
#include "player/ui/message.h"
#include "player/ui/widget.h"
#include "state_cases.h"

using namespace player;

namespace {

namespace hl = pc::headless;

// A screen-sized buffer that serves as the display for drawing the pull-down.
std::vector<uint8_t> screen(kScreenBytes);

// The FILE pull-down drawn once, which turns its items' texts to capitals.
void draw_file_pulldown() {
    // Points the display at the buffer before drawing.
    vga_screen.pixels = screen.data();
    // Draws the second title's item list; the returned block is freed at once, since only the
    // items' change to capitals matters.
    std::free(menu_save_draw(0, 0, menu_bar.children->next->children));
}

TEST(InterfaceState, OneResetPutsEveryGroupOfTheInterfaceBack) {
    // Each case changes one group and gives a predicate that must hold after reset_player_state.
    const player_test::StateCase cases[] = {
        {"widgets",
         [] {
             active_panel = &control_strip, dialog_stop_flag = 1, dialog_result = 1;
             dispatch_code = pc::kKeyUp;
         },
         [] { return !active_panel && !dialog_stop_flag && !dialog_result && !dispatch_code; }},
        {"sliders",
         [] {
             slider_knob.x = 40, slider_knob.w = 12, slider_upper_end = slider_lower_end = 1;
             std::strcpy(slider_knob_text, "12");
         },
         [] {
             // The reset keeps slider_knob.data pointing at slider_knob_text while emptying the
             // text.
             return slider_knob.x == 0 && slider_knob.w == 0 && slider_knob.data == slider_knob_text &&
                    slider_knob_text[0] == '\0' && !slider_upper_end && !slider_lower_end;
         }},
        {"lists", [] { list_state = &file_scroll, list_redraw_proc = list_redraw_state; },
         [] { return !list_state && !list_redraw_proc; }},
        {"colour choice", [] { ui_forced = 1; }, [] { return ui_forced == 0; }},
        {"control strip",
         [] { frame_slider_state.high = 9, speed_slider_state.low = 3, speed_slider_state.high = 120; },
         [] {
             // The value_of pointers survive the reset: the frame slider's points to frame_index,
             // the speed slider's to fli_header.speed.
             return frame_slider_state.high == 0 && speed_slider_state.low == 0 &&
                    speed_slider_state.high == 0 && frame_slider_state.value_of == &frame_index &&
                    speed_slider_state.value_of == &fli_header.speed;
         }},
        {"boxes",
         [] {
             box_rect = yes_rect = no_rect = Rect{1, 2, 3, 4};
             // box_under gets a real block, and the reset must leave it null.
             box_under = static_cast<uint8_t*>(std::malloc(16));
         },
         [] { return !box_under && box_rect.x1 == 0 && yes_rect.y0 == 0 && no_rect.x0 == 0; }},
        {"menus",
         [] {
             draw_file_pulldown();
             open_title = 1, lit_index = 2, chosen_title = 1, chosen_item = 2;
         },
         [] {
             // The item's text is back in its mixed case after the drawing turned it to capitals;
             // open and lit go to -1, chosen to 0.
             return std::strcmp(menu_item(1, 0)->text, "Fli Load...") == 0 && open_title == -1 &&
                    lit_index == -1 && chosen_title == 0 && chosen_item == 0;
         }},
    };
    player_test::ExpectEachGroupReset(cases);
}

// The commands are the program's, not state of a run: a reset keeps them.
TEST(InterfaceState, TheMenuItemsCarryTheirCommandsAcrossTheReset) {
    const struct {
        int title, item;
        MenuCommand command;
    } items[] = {{0, 0, cmd_about},    {0, 1, nullptr},      {0, 2, ask_to_quit},
                 {1, 0, cmd_load_fli}, {1, 1, cmd_load_gif}, {1, 2, cmd_load_script}};
    hl::enable();
    // Two passes check the commands both before and after one reset.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& i : items) {
            ASSERT_NE(menu_item(i.title, i.item), nullptr) << i.title << ", " << i.item;
            EXPECT_EQ(menu_item(i.title, i.item)->command, i.command) << i.title << ", " << i.item;
        }
        reset_player_state();
    }
    // A fourth item of title 0, a third title and a negative title all give nullptr.
    EXPECT_EQ(menu_item(0, 3), nullptr);
    EXPECT_EQ(menu_item(2, 0), nullptr);
    EXPECT_EQ(menu_item(-1, 0), nullptr);
    hl::disable();
}

}  // namespace
