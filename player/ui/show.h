// The counted show and hide of the interface: the active panel (the
// control strip, or a dialog while one runs) and the menu bar are drawn
// over the picture with the pixels under them saved, and put back when the
// count falls to 0. And the modal loop of a dialog, which shows the dialog
// as the active panel while it runs.
#pragma once
#include <cstdint>

namespace player {

struct Widget;

// ui_show calls not yet matched by ui_hide; the interface is on the screen
// while it is 1 or more, and it may go below 0.
extern int16_t ui_show_count;
// The pixels under the panel and under the bar when they were drawn, null
// when none are saved.
extern uint8_t* panel_under;
extern uint8_t* bar_under;

void ui_show();
void ui_hide();

// The modal loop: `root` the active panel and shown with the bar, `first`'s
// click procedure run, then `idle` and the clicks and keys it brings until
// the dialog is stopped; 1, or 0 when a click fell outside every widget.
// The panel and the stop flag before it are put back.
int run_dialog(Widget* root, void (*idle)(), Widget* first);

// The interface off and every block it saved freed, as a way out of the
// program through player_exit leaves them (the tests run the program more
// than once in one process).
void reset_interface_state();

}  // namespace player
