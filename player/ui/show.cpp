/*
 * ui_show and ui_hide nest through a counter. Only the outermost show draws the active panel and
 * then the menu bar, saving the pixels under each, and only the matching outermost hide puts them
 * back in reverse order and restores the UI slots. run_dialog makes a widget tree the active panel
 * for the length of a modal loop, then restores the previous panel and stop flag so that dialogs
 * can nest.
 */
#include "player/ui/show.h"

#include <cstdlib>

#include "player/core/player_input.h"
#include "player/core/player_state.h"
#include "player/ui/colours.h"
#include "player/ui/menu.h"
#include "player/ui/widget.h"

namespace player {

// Raised by each ui_show and lowered by each ui_hide; the pixels are saved only at 0.
int16_t ui_show_count = 0;
uint8_t* panel_under = nullptr;
uint8_t* bar_under = nullptr;

// The panel goes on before the bar and comes off after it, so that where
// they overlap each puts back what was there before it.
void ui_show() {
    if (ui_show_count == 0) {
        if (interface_watch) interface_watch(false);
        if (active_panel) panel_under = panel_save_draw(active_panel);
        bar_under = menu_save_draw(menu_bar.x, menu_bar.y, &menu_bar);
    }
    ++ui_show_count;
}

void ui_hide() {
    // A hide inside a nested show only lowers the count.
    --ui_show_count;
    if (ui_show_count != 0) return;
    menu_restore(menu_bar.x, menu_bar.y, &menu_bar, bar_under);
    bar_under = nullptr;
    // With no active panel left, the saved panel pixels are only freed.
    if (panel_under) {
        if (active_panel)
            panel_restore(active_panel, panel_under);
        else
            delete[] panel_under;  // nothing left to put it back under
    }
    panel_under = nullptr;
    restore_ui_slots();
    if (interface_watch) interface_watch(true);
}

// Returns 1 when a widget ends the loop through dialog_stop_flag, or 0 when a click lands where
// the tree does not take it. The first widget's click procedure runs once before the loop.
int run_dialog(Widget* root, void (*idle)(), Widget* first) {
    const uint8_t kept_stop = dialog_stop_flag;
    Widget* const kept_panel = active_panel;
    dialog_result = 1;
    dialog_stop_flag = 0;
    active_panel = root;
    // When the interface is already shown, the count only rises and root is not drawn here.
    ui_show();
    if (first && first->on_click) first->on_click(first);
    while (!dialog_stop_flag) {
        if (idle) idle();
        if (went_down(1) || went_down(2)) {
            if (!dispatch_click(root)) {
                dialog_result = 0;
                break;
            }
        } else {
            dispatch_key(root);
        }
    }
    ui_hide();
    active_panel = kept_panel;
    dialog_stop_flag = kept_stop;
    return dialog_result;
}

namespace {
[[maybe_unused]] const bool interface_registered =
    register_state_reset(StateGroup::Interface, reset_interface_state);
}  // namespace

// Frees the saved blocks without putting them back and sets the count to 0, so the next ui_show
// draws again.
void reset_interface_state() {
    std::free(bar_under);
    bar_under = nullptr;
    delete[] panel_under;
    panel_under = nullptr;
    ui_show_count = 0;
}

}  // namespace player
