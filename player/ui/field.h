// Two widgets of the toolkit that only the file selector uses: the one-line
// text field, edited in place and remembering its previous value, and the
// scrolling list of names with its scroll bar and arrow buttons. Both are
// ordinary `Widget` records whose data points at a record of this file.
#pragma once
#include <cstdint>
#include <string>

namespace player {

struct Widget;

// The data of a text field widget. Kept by the editor:
// 0 <= first <= cursor <= length <= capacity and cursor - first < visible.
struct TextField {
    int16_t xoff = 0, yoff = 0;  // text inside the widget; glyphs start one row lower
    int16_t visible = 0;         // 6-pixel character cells shown
    int16_t capacity = 0;        // most characters the text may hold
    int16_t length = 0;
    char* text = nullptr;      // capacity + 1 bytes
    char* previous = nullptr;  // capacity + 1 bytes, or null
    int16_t cursor = 0;        // index 0..length of the character under the cursor
    int16_t first = 0;         // index of the first character shown
};

// One name of a listing: directories carry a leading backslash.
struct NameNode {
    NameNode* next = nullptr;
    char* name = nullptr;
};

// The data of a list widget and of its scroll bar, shared.
struct ScrollState {
    int16_t knob_y = 1;   // row of the knob inside the bar, from 1
    int16_t visible = 0;  // rows the list shows
    int16_t count = 0;    // entries
    int16_t knob_h = 0;   // knob height in pixels less one
    int16_t top = 0;      // index of the first entry shown
    NameNode* list = nullptr;
    Widget* bar = nullptr;
    Widget* view = nullptr;
};

// A list row is 8 pixels high; the rows start 2 pixels below the widget's top.
constexpr int kListRowHeight = 8;
constexpr int kListFirstRow = 2;
// A name takes up to 12 cells, which fills the list's column as an 8.3
// name does; longer host names are shown shortened and chosen whole.
constexpr int kListNameCells = 12;

// The scroll state being worked on and the procedure that redraws its list
// and bar (set by list_setup and list_redraw).
extern ScrollState* list_state;
extern void (*list_redraw_proc)();

// ---- Text fields ----
void text_field_draw(Widget* w);
// How an edit ended: the Enter key, the Tab key (which the field's owner
// may take as a move to its next field), or a press outside the field.
enum class EditEnd { Press, Enter, Tab };
// Edits the field until Enter, Tab or a press outside it, which is reposted
// for the caller's loop. The key that ended it is still in key_code. Typed
// letters are kept as capitals, as they are shown.
[[nodiscard]] EditEnd edit_field(Widget* w);
[[nodiscard]] EditEnd edit_field(Widget* w, int bar_colour, int erase_colour);
// The same edit: 1 for Enter and Tab, 0 for the press.
int text_edit(Widget* w);
int text_edit(Widget* w, int bar_colour, int erase_colour);
// length from the text; first 0; cursor after the text, at most on the
// last visible cell.
void text_field_reset(TextField* f);
// The current text becomes the previous value, then `text` is copied in and
// the field reset. 0, with nothing changed, when `text` is longer than the
// capacity: a name is never cut into another one.
int text_field_set(const char* text, TextField* f);
// Brings back the previous value, the label shown pressed meanwhile.
void text_field_swap(Widget* label, Widget* field);
// The exchange itself: text and previous value swapped, reset, redrawn.
void text_field_exchange(Widget* field);

// ---- Scrolling lists ----
void list_setup(ScrollState* s, NameNode* l, Widget* bar, Widget* view, int rows, void (*redraw)());
void list_redraw(Widget* bar, Widget* view);
// The redraw procedure of a list set up with its own bar and view.
void list_redraw_state();
// The rows of the list: inside filled, the names from `top` on.
void list_draw_rows(Widget* view);
void list_draw(Widget* w);
// What a row of the list shows for a name of the listing, in the font's
// codes: the host's characters (UTF-8) as the font draws them, in
// capitals; a name longer than its cells as its first 5 characters, '~'
// and its last 6, so that the end with the extension stays in view and two
// long names stay apart. A directory's backslash goes ahead of the cells.
std::string list_shown_name(const char* name);
void scroll_bar_draw(Widget* w);
// The knob's row from `top`, for the state's bar.
void place_knob(ScrollState* s, const Widget* bar);
void scroll_bar_click(Widget* w);
void list_step_up(Widget* w);
void list_step_down(Widget* w);
// The node under the pointer, its row flashed until the button is up; null
// below the last entry.
NameNode* list_pick(Widget* view);

}  // namespace player
