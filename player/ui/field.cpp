/*
 * Implements the text field and the scrolling list that the file selector builds its dialog from.
 * A text field is a `Widget` whose data is a `TextField`. `edit_field` runs its own input loop and
 * changes the buffer in place with the private editing helpers, then redraws only the changed
 * part. A list view and its scroll bar share one `ScrollState`. `list_setup` makes that state the
 * current one in `list_state` and records the redraw procedure. The paging, stepping and dragging
 * helpers then change `top` through `list_state` and call `list_redraw_proc`, so `list_setup` or
 * `scroll_bar_click` must have run before any of them.
 */
#include "player/ui/field.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "pc/ascii_case.h"
#include "pc/key_words.h"
#include "player/core/player_input.h"
#include "player/core/player_state.h"
#include "player/core/screen.h"
#include "player/ui/font.h"
#include "player/ui/widget.h"

namespace player {

ScrollState* list_state = nullptr;
void (*list_redraw_proc)() = nullptr;

namespace {

// Registered below so that a state reset leaves no pointer to a scroll state or redraw procedure
// from before the reset.
void reset_list_state() {
    list_state = nullptr;
    list_redraw_proc = nullptr;
}
[[maybe_unused]] const bool fields_registered = register_state_reset(StateGroup::Fields, reset_list_state);

constexpr int kCell = kGlyphSize;
// The most cells a line of the screen holds.
constexpr int kLineCells = kScreenWidth / kCell;

TextField* field_of(const Widget* w) { return static_cast<TextField*>(w->data); }

// The pixel column of the cursor is one cell for each character between the first shown one and
// the cursor; with 6-pixel cells, x 219, xoff 2, first 1 and cursor 4 give 219 + 2 + 18 = 239.
int cursor_column(const Widget* w, const TextField* f) {
    return w->x + f->xoff + kCell * (f->cursor - f->first);
}

// The thin bar marks the cursor while the field is idle; `edit_field` erases it in the erase
// colour on entry and draws it in the bar colour on exit.
void cursor_bar(const Widget* w, const TextField* f, int colour) {
    vline(vga_screen.pixels, cursor_column(w, f), w->y + 2, w->h - 3, colour);
}

// Shown and hidden by the same exclusive-or.
void toggle_block(const Widget* w, const TextField* f) {
    // The exclusive-or with face ^ ink turns face pixels to ink and ink pixels to face, so every
    // call must be paired with a second one at the same cursor position before the cursor moves.
    xor_rect(vga_screen.pixels, cursor_column(w, f), w->y + 2, 5, w->h - 4, ui_face ^ ui_ink);
}

// Draws a text through a copy turned to capitals, so that a name keeps the
// spelling the host gave it (two files may differ only in case).
void draw_capitals(const char* text, int n, int x, int y, TextBlit blit) {
    // The zero-filled buffer ends the copy after `n` characters even when `text` runs on, and the
    // clamp keeps `n` within the buffer.
    std::array<char, kLineCells + 1> shown{};
    n = std::clamp(n, 0, kLineCells);
    std::memcpy(shown.data(), text, static_cast<size_t>(n));
    draw_text(shown.data(), x, y, blit, ui_ink, ui_face);
}

void draw_shown_part(const Widget* w, const TextField* f) {
    // Draws at most `visible` characters and stops at the end of the text, so the drawing never
    // passes the field's width.
    const int n = std::min<int>(f->visible, static_cast<int>(std::strlen(f->text + f->first)));
    draw_capitals(f->text + f->first, n, w->x + f->xoff, w->y + f->yoff, blit_bits_opaque);
}

void blank_cell(const Widget* w, const TextField* f) {
    // An opaque redraw of a shortened text leaves its old last glyph on the screen, so this cell
    // is blanked first: it is the cell just past the text, or the last visible cell when the text
    // fills the field. For example, length 5, first 0 and visible 15 blank cell 5.
    const int k = std::min<int>(f->length - f->first, f->visible - 1);
    char blank[] = " ";
    draw_text(blank, w->x + f->xoff + kCell * k, w->y + f->yoff, blit_bits_opaque, ui_ink, ui_face);
}

void extended_key(TextField* f) {
    // A key whose low byte is 0: Up goes to the start, Down to the end, and Left and Right move
    // one character, scrolling the window by one so that cursor - first stays below visible.
    switch (key_code) {
        case pc::kKeyUp:
            f->first = f->cursor = 0;
            break;
        case pc::kKeyLeft:
            if (f->cursor > 0) --f->cursor;
            if (f->cursor < f->first) --f->first;
            break;
        case pc::kKeyRight:
            if (f->cursor < f->length) ++f->cursor;
            if (f->cursor - f->first >= f->visible) ++f->first;
            break;
        case pc::kKeyDown:
            f->cursor = f->length;
            // Puts the cursor on the last visible cell; for example, length 20 and visible 15 give
            // first 6 and cursor - first 14.
            if (f->length >= f->visible) f->first = static_cast<int16_t>(f->length - f->visible + 1);
            break;
        default:
            break;
    }
}

void backspace(TextField* f) {
    // Removes the character before the cursor. The move includes the terminator, so the text stays
    // terminated.
    if (f->length <= 0 || f->cursor <= 0) return;
    char* at = f->text + f->cursor;
    std::memmove(at - 1, at, std::strlen(at) + 1);
    --f->cursor;
    --f->length;
    if (f->cursor < f->first) --f->first;
}

void delete_at_cursor(TextField* f) {
    if (f->length <= 0) return;
    // At the end of the text there is nothing under the cursor, so the cursor steps back and the
    // last character is removed instead.
    if (f->cursor == f->length) --f->cursor;
    char* at = f->text + f->cursor;
    std::memmove(at, at + 1, std::strlen(at + 1) + 1);
    --f->length;
    if (f->cursor < f->first) --f->first;
}

void insert(TextField* f, char c) {
    // A full field ignores the key. Otherwise the tail and its terminator shift one place right,
    // which needs the capacity + 1 bytes the text buffer has.
    if (f->length >= f->capacity) return;
    char* at = f->text + f->cursor;
    std::memmove(at + 1, at, std::strlen(at) + 1);
    *at = pc::ascii_upper(c);
    ++f->cursor;
    ++f->length;
    if (f->cursor - f->first >= f->visible) ++f->first;
}

// The previous value holds capacity + 1 bytes, whatever the text was given.
void keep_previous(TextField* f) {
    // A text longer than the capacity is cut to the capacity before it is kept, so the copy never
    // overflows `previous`.
    const size_t n = std::min(std::strlen(f->text), static_cast<size_t>(f->capacity));
    std::memcpy(f->previous, f->text, n);
    f->previous[n] = '\0';
}

// ---- Lists ----

int node_count(const NameNode* n) {
    int count = 0;
    for (; n; n = n->next) ++count;
    return count;
}

void page_up() {
    ScrollState* s = list_state;
    // Moves back one page without going below 0. `page_down` stops at count - visible; for
    // example, count 30, visible 10 and top 15 give min(25, 20) = 20.
    s->top = static_cast<int16_t>(std::max(s->top - s->visible, 0));
    if (list_redraw_proc) list_redraw_proc();
}

void page_down() {
    ScrollState* s = list_state;
    s->top = static_cast<int16_t>(std::min(s->top + s->visible, s->count - s->visible));
    if (list_redraw_proc) list_redraw_proc();
}

void step_up() {
    ScrollState* s = list_state;
    // Already at the first entry: nothing to step and no redraw.
    if (s->top <= 0) return;
    --s->top;
    if (list_redraw_proc) list_redraw_proc();
}

void step_down() {
    ScrollState* s = list_state;
    s->top = static_cast<int16_t>(std::min(s->top + 1, s->count - s->visible));
    if (list_redraw_proc) list_redraw_proc();
}

void drag_knob(ScrollState* s, const Widget* bar) {
    // Moves `top` by the pointer's travel since the press, scaled by count / travel and rounded,
    // and clamped to 0..range. For example, count 40, travel 30 and a 9-pixel drag give (360 + 15)
    // / 30 = 12 entries. The list is redrawn only when `top` changes, and the loop ends when the
    // left button is released.
    const int range = s->count - s->visible;
    const int travel = bar->h - 2 - s->knob_h;
    // A knob that fills the bar has no room to move, and this return also avoids dividing by zero.
    if (travel <= 0) return;
    const int from_y = pointer_y, from_top = s->top;
    int last = s->top;
    while (buttons & 1) {
        const int top =
            std::clamp(from_top + (s->count * (pointer_y - from_y) + travel / 2) / travel, 0, range);
        if (top != last) {
            s->top = static_cast<int16_t>(top);
            last = top;
            if (list_redraw_proc) list_redraw_proc();
        }
        wait_input();
    }
}

// A press on an arrow button steps once; a held left button keeps stepping.
void arrow(Widget* w, void (*step)()) {
    // Nothing happens until a list has been set up. The final draw undoes the pressed look once
    // stepping ends.
    if (!list_state) return;
    show_pressed(w);
    auto_repeat(step);
    draw_widget(w);
}

}  // namespace

// ---- Text fields ----

void text_field_draw(Widget* w) {
    const TextField* f = field_of(w);
    // The fill and the box cover w + 1 by h + 1 pixels, so the right and bottom border columns are
    // included.
    fill_rect(vga_screen.pixels, w->x, w->y, w->w + 1, w->h + 1, ui_face);
    box(ui_edge, w->x, w->y, w->x + w->w + 1, w->y + w->h + 1);
    draw_shown_part(w, f);
    cursor_bar(w, f, ui_ink);
}

int text_edit(Widget* w) { return text_edit(w, ui_ink, ui_face); }

int text_edit(Widget* w, int bar_colour, int erase_colour) {
    // The Press result maps to 0 and both Enter and Tab map to 1.
    return edit_field(w, bar_colour, erase_colour) == EditEnd::Press ? 0 : 1;
}

EditEnd edit_field(Widget* w) { return edit_field(w, ui_ink, ui_face); }

EditEnd edit_field(Widget* w, int bar_colour, int erase_colour) {
    TextField* f = field_of(w);
    // Saves the text on entry, so that swapping with the previous value after an edit brings back
    // the text from before the edit.
    if (f->previous) keep_previous(f);
    cursor_bar(w, f, erase_colour);
    toggle_block(w, f);
    EditEnd result = EditEnd::Press;
    for (;;) {
        wait_input();
        if (key_hit) {
            // The block is hidden before any change to the cursor or the text and shown again
            // after the redraw. At the loop's exit it is always shown, and the line after the loop
            // hides it.
            toggle_block(w, f);
            // Only the low byte is read here; when it is 0, `extended_key` reads the whole of
            // `key_code`.
            const char c = static_cast<char>(key_code & 0xFF);
            if (c == 9 || c == 13) {
                // Shows the block again after it was hidden above, so that the exit path hides it
                // once, as it does for a press.
                toggle_block(w, f);
                result = c == 9 ? EditEnd::Tab : EditEnd::Enter;
                break;
            }
            if (c == 0) {
                extended_key(f);
            } else if (c == 8) {
                backspace(f);
            } else if (c == 127) {
                delete_at_cursor(f);
            } else if (c == 27) {
                // Escape empties the text, resets the field and clears the inside of the box.
                f->text[0] = '\0';
                text_field_reset(f);
                fill_rect(vga_screen.pixels, w->x + 1, w->y + 1, w->w - 1, w->h - 1, erase_colour);
            } else {
                insert(f, c);
            }
            blank_cell(w, f);
            draw_shown_part(w, f);
            toggle_block(w, f);
        } else if (went_down(1) || went_down(2)) {
            if (!point_in_widget(w)) {
                // A press outside the field is put back so that the caller's loop acts on it.
                input_repost();
                result = EditEnd::Press;
                break;
            }
            toggle_block(w, f);
            // Moves the cursor to the clicked cell, capped at the last visible cell and at the end
            // of the text. For example, x 219, xoff 2, first 0 and a pointer at x 240 give (240 -
            // 221) / 6 = 3.
            const int at = f->first + (pointer_x - w->x - f->xoff) / kCell;
            f->cursor =
                static_cast<int16_t>(std::min({at, f->first + f->visible - 1, static_cast<int>(f->length)}));
            toggle_block(w, f);
        }
    }
    toggle_block(w, f);
    cursor_bar(w, f, bar_colour);
    return result;
}

void text_field_reset(TextField* f) {
    f->length = static_cast<int16_t>(std::strlen(f->text));
    f->first = 0;
    // A text longer than the view shows its start; for example, length 20 and visible 15 give
    // cursor 14 and first 0.
    f->cursor = static_cast<int16_t>(std::min(f->length, static_cast<int16_t>(f->visible - 1)));
}

int text_field_set(const char* text, TextField* f) {
    const size_t n = std::strlen(text);
    // The length check comes before `keep_previous`, so a refused text leaves the previous value
    // unchanged as well.
    if (n > static_cast<size_t>(f->capacity)) return 0;
    if (f->previous) keep_previous(f);
    std::memcpy(f->text, text, n + 1);
    text_field_reset(f);
    return 1;
}

void text_field_exchange(Widget* field) {
    TextField* f = field_of(field);
    if (!f->previous) return;
    // Both buffers hold capacity + 1 bytes, so the whole of each is exchanged, terminators
    // included.
    std::swap_ranges(f->text, f->text + f->capacity + 1, f->previous);
    text_field_reset(f);
    draw_widget(field);
}

void text_field_swap(Widget* label, Widget* field) {
    show_pressed(label);
    text_field_exchange(field);
    // The short wait keeps the pressed look on the label visible before it is drawn again.
    wait_ticks(2);
    draw_widget(label);
}

// ---- Scrolling lists ----

void place_knob(ScrollState* s, const Widget* bar) {
    // The knob rests at row 1 when the list fits. Otherwise its row follows `top` in proportion;
    // for example, range 30, a bar h of 54 and knob_h 16 give travel 36, and top 15 gives 1 + (540
    // + 15) / 30 = 19.
    s->knob_y = 1;
    const int range = s->count - s->visible;
    if (range <= 0) return;
    const int travel = bar->h - 2 - s->knob_h;
    if (s->top > range)
        s->knob_y = static_cast<int16_t>(travel + 1);
    else
        s->knob_y = static_cast<int16_t>(1 + (travel * s->top + range / 2) / range);
}

// Makes `s` current and records the redraw procedure. It clamps `top` so that a shorter listing
// does not start past its end. The knob height is 0 for an empty list, the whole inside for a list
// shorter than the view, and otherwise in proportion with at least 8 pixels; for example, inner 52
// and visible 10 give 13 for 40 entries and 8 for 100.
void list_setup(ScrollState* s, NameNode* l, Widget* bar, Widget* view, int rows, void (*redraw)()) {
    list_state = s;
    list_redraw_proc = redraw;
    s->list = l;
    s->count = static_cast<int16_t>(node_count(l));
    s->visible = static_cast<int16_t>(rows);
    const int highest = std::max(s->count - s->visible, 0);
    if (s->top > highest) s->top = static_cast<int16_t>(highest);
    const int inner = bar->h - 2;
    if (s->count == 0)
        s->knob_h = 0;
    else if (s->count < s->visible)
        s->knob_h = static_cast<int16_t>(inner);
    else
        s->knob_h = static_cast<int16_t>(std::max(static_cast<unsigned>(inner * s->visible) / s->count, 8u));
    s->bar = bar;
    s->view = view;
    place_knob(s, bar);
}

void list_redraw(Widget* bar, Widget* view) {
    // Takes the state from the bar's data, so the bar and the view must share one `ScrollState`.
    // It clamps `top` to 0..count - visible before drawing.
    auto* s = static_cast<ScrollState*>(bar->data);
    list_state = s;
    s->top = static_cast<int16_t>(std::max(std::min<int>(s->top, s->count - s->visible), 0));
    list_draw_rows(view);
    place_knob(s, bar);
    draw_widget(bar);
}

void list_redraw_state() {
    // Does nothing until `list_setup` has stored both the bar and the view.
    if (list_state && list_state->bar && list_state->view) list_redraw(list_state->bar, list_state->view);
}

void list_draw_rows(Widget* view) {
    const auto* s = static_cast<const ScrollState*>(view->data);
    fill_rect(vga_screen.pixels, view->x + 1, view->y + 1, view->w - 1, view->h - 1, ui_face);
    const NameNode* n = s->list;
    for (int i = 0; n && i < s->top; ++i) n = n->next;
    // Centres the names by half the pixels left over after whole 6-pixel cells; a width of 74
    // leaves 2, so x moves in by 1 + 1.
    const int x = view->x + (view->w % 6) / 2 + 1;
    // A list shorter than the view draws only its entries and leaves the rest of the rows empty.
    const int rows = std::min(s->visible, s->count);
    for (int row = 0; n && row < rows; ++row, n = n->next) {
        std::string shown = list_shown_name(n->name);
        draw_text(shown.data(), x, view->y + kListFirstRow + kListRowHeight * row, blit_bits_transparent,
                  ui_ink, ui_face);
    }
}

std::string list_shown_name(const char* name) {
    // A directory's backslash goes ahead of its name, as in the listing.
    const bool directory = name[0] == '\\';
    std::string cells = font_codes_of(name + (directory ? 1 : 0));
    // The shortening works on the converted font codes, not on the bytes of the host name.
    if (cells.size() > static_cast<size_t>(kListNameCells)) {
        constexpr size_t kTail = kListNameCells / 2, kHead = kListNameCells - 1 - kTail;
        cells = cells.substr(0, kHead) + '~' + cells.substr(cells.size() - kTail);
    }
    for (char& c : cells) c = pc::ascii_upper(c);
    return directory ? "\\" + cells : cells;
}

void list_draw(Widget* w) {
    box(ui_edge, w->x, w->y, w->x + w->w + 1, w->y + w->h + 1);
    list_draw_rows(w);
}

void scroll_bar_draw(Widget* w) {
    const auto* s = static_cast<const ScrollState*>(w->data);
    fill_rect(vga_screen.pixels, w->x, w->y, w->w + 1, w->h + 1, ui_edge);
    // `knob_h` is the height less one, hence the + 1. An empty list shows the bar with no knob.
    if (s->count > 0)
        fill_rect(vga_screen.pixels, w->x + 1, w->y + s->knob_y, w->w - 1, s->knob_h + 1, ui_ink);
}

void scroll_bar_click(Widget* w) {
    auto* s = static_cast<ScrollState*>(w->data);
    // Makes the bar's state current, so the page and drag helpers act on this list.
    list_state = s;
    if (s->count <= 0 || s->count - s->visible <= 0) return;
    if (key_hit) {
        if (key_code == pc::kKeyPageUp) page_up();
        if (key_code == pc::kKeyPageDown) page_down();
        return;
    }
    // A press below the knob pages down, a press above it pages up, and a press on the knob drags
    // it.
    if (pointer_y > w->y + s->knob_y + s->knob_h)
        auto_repeat(page_down);
    else if (pointer_y < w->y + s->knob_y)
        auto_repeat(page_up);
    else
        drag_knob(s, w);
}

void list_step_up(Widget* w) { arrow(w, step_up); }
void list_step_down(Widget* w) { arrow(w, step_down); }

NameNode* list_pick(Widget* view) {
    auto* s = static_cast<ScrollState*>(view->data);
    // The bottom border would name the entry below the shown ones.
    const int row = std::min((pointer_y - view->y - kListFirstRow) / kListRowHeight, s->visible - 1);
    const int n = s->top + row;
    if (n >= s->count || n < 0) return nullptr;
    const int band_y = view->y + kListFirstRow + kListRowHeight * row;
    // The band is exclusive-ored once before the release and once after, which puts the row back
    // as it was.
    xor_rect(vga_screen.pixels, view->x + 1, band_y, view->w - 2, 7, ui_ink ^ ui_face);
    wait_release();
    xor_rect(vga_screen.pixels, view->x + 1, band_y, view->w - 2, 7, ui_ink ^ ui_face);
    NameNode* node = s->list;
    for (int i = 0; node && i < n; ++i) node = node->next;
    return node;
}

}  // namespace player
