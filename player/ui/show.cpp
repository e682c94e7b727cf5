#include "player/ui/show.h"

#include "player/ui/colours.h"
#include "player/ui/widget.h"

Widget* active_panel = nullptr;
int16_t ui_show_count = 0;
uint8_t* panel_under = nullptr;

void ui_show() {
    if (ui_show_count == 0 && active_panel) panel_under = panel_save_draw(active_panel);
    ++ui_show_count;
}

void ui_hide() {
    --ui_show_count;
    if (ui_show_count != 0) return;
    if (panel_under) {
        if (active_panel)
            panel_restore(active_panel, panel_under);
        else
            delete[] panel_under;  // nothing left to put it back under
    }
    panel_under = nullptr;
    restore_ui_slots();
}
