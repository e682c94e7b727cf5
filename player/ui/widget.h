// The widget toolkit: panels are trees of statically initialised `Widget`
// records; this draws them, finds the widget a click or a shortcut key is
// for, keeps radio groups, shows buttons pressed and drives sliders (the
// modal loop of a dialog lies with the interface's show and hide, which it
// brackets). Everything draws straight into the display.
#pragma once
#include <cstdint>

namespace player {

struct Widget;
using WidgetProc = void (*)(Widget*);

struct Widget {
    Widget* next = nullptr;      // next sibling
    Widget* children = nullptr;  // first child
    int16_t x = 0, y = 0;        // top-left corner on the screen
    int16_t w = 0, h = 0;        // extent minus one: columns x..x+w, rows y..y+h
    void* data = nullptr;        // text, Icon or SliderState, by kind
    WidgetProc draw = nullptr;   // none: not drawn, and never shown pressed
    WidgetProc on_click = nullptr;
    int16_t* group = nullptr;  // radio group value
    int16_t value = 0;         // this widget's value in its group
    // A character below 256 (letters lower case) or, for a key without a
    // character, the whole BIOS key word; 0 for none.
    uint16_t key = 0;
    WidgetProc on_right_click = nullptr;
    uint8_t disabled = 0;  // drawn in ui_edge; clicks taken but not acted on
};

// Rows of bits, most significant bit leftmost, (width + 7) / 8 bytes a row;
// the centre pixel goes on the widget's centre.
struct Icon {
    const uint8_t* bits = nullptr;
    int16_t width = 0, height = 0;
    int16_t centre_x = 0, centre_y = 0;
};

struct SliderState {
    int16_t low = 0, high = 0;
    int16_t* value_of = nullptr;  // the value shown
    int16_t shown_offset = 0;     // added to the value for its text
    void (*on_change)() = nullptr;
};

// The tree that receives clicks and shortcut keys (the control strip, or a
// dialog while one runs); every use tests it.
extern Widget* active_panel;

// Told as a box or a pull-down is about to take the pixels under it
// (false) and once it has put them back (true), so that the interface's
// fuzzing can hold the screen and the palette to being as before. None
// unless set.
using UnderWatch = void (*)(bool put_back);
extern UnderWatch under_watch;
// The same for the interface as a whole (the menu bar and the active
// panel): told as `ui_show` is about to draw it over the picture (false)
// and once `ui_hide` has put the picture back (true).
extern UnderWatch interface_watch;

// ---- Dialog state ----
// Ends `run_dialog` at its next test; `dialog_stop` is the click procedure
// that sets it.
extern uint8_t dialog_stop_flag;
// The result of the running dialog: 1, or 0 after a click outside it.
extern uint8_t dialog_result;
// The key of the last shortcut search, kept until the next one.
extern uint16_t dispatch_code;

// A widget is selected when its group value equals its own value.
int widget_selected(const Widget* w);

// ---- Trees ----
void draw_widget(Widget* w);
// The root and all its descendants, depth first, parents before children,
// not the root's siblings.
void draw_tree(Widget* root);
int point_in_widget(const Widget* w);
// For a button that went down in this poll: later siblings before earlier
// ones, children before their parent; 1 when some widget held the pointer.
int dispatch_click(Widget* tree);
// The shortcut search for the key just read: 1 when a widget has that key.
int dispatch_key(Widget* tree);
// Ends `run_dialog` at its next test; a click procedure (Cancel).
void dialog_stop(Widget* w);
void show_pressed(Widget* w);
// Makes `w` the selected member of its group, redrawing the members of
// `active_panel` that change.
void select_in_group(Widget* w);

// Saves the display under the root's extent, chooses the interface colours
// and draws the tree; the saved block, or null (nothing drawn) without memory.
uint8_t* panel_save_draw(Widget* root);
// Copies the block back to the root's extent and frees it.
void panel_restore(Widget* root, uint8_t* block);

// ---- Shapes: x, y, the whole width W and height H, a colour ----
void cut_frame(int x, int y, int width, int height, int colour);
void soft_frame(int x, int y, int width, int height, int colour);
void soft_fill(int x, int y, int width, int height, int colour);

// ---- Text and icons on widgets ----
void centred_text(const Widget* w, int colour);
void draw_icon_at(const Widget* w, int colour, const Icon* icon);

// ---- Draw procedures ----
void draw_box(Widget* w);
void draw_title(Widget* w);
void draw_label(Widget* w);
void draw_square_button(Widget* w);
void draw_round_button(Widget* w);
void draw_icon_button(Widget* w);
void draw_icon(Widget* w);
void draw_nothing(Widget* w);

// ---- Sliders ----
// Arrow boxes 11 pixels wide at both ends, the knob on the track between
// them holding the value as a number.
extern Widget slider_knob;
extern char slider_knob_text[10];
// Set when an arrow step runs into the upper or the lower bound; only the
// slider's owner clears them.
extern uint8_t slider_upper_end, slider_lower_end;
extern const Icon slider_left_icon, slider_right_icon;
void slider_draw(Widget* w);
void slider_click(Widget* w);
// The value the pointer's column stands for on the slider's track.
int slider_value_at_pointer(const Widget* w);

}  // namespace player
