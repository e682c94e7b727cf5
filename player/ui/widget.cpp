/*
 * Draws trees of Widget records straight into vga_screen.pixels, routes clicks and shortcut keys
 * to them, keeps radio groups, and saves and restores the pixels under a panel. Trees are linked
 * through `next` (siblings) and `children`. Drawing goes parent before children, while the click
 * and key searches try later siblings and children first, so the widget drawn on top is found
 * first. panel_save_draw allocates the block that panel_restore copies back and frees, so the two
 * must be paired. select_in_group redraws through active_panel, and dispatch_key leaves its key in
 * dispatch_code for find_key.
 */
#include "player/ui/widget.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "player/core/player_input.h"
#include "player/core/player_state.h"
#include "player/core/screen.h"
#include "player/ui/colours.h"
#include "player/ui/font.h"

namespace player {

Widget* active_panel = nullptr;
UnderWatch under_watch = nullptr;
UnderWatch interface_watch = nullptr;
uint8_t dialog_stop_flag = 0;
uint8_t dialog_result = 0;
uint16_t dispatch_code = 0;

namespace {

// Clears the dialog state and the active panel; the watch hooks are not reset here.
void reset_widget_state() {
    active_panel = nullptr;
    dialog_stop_flag = 0;
    dialog_result = 0;
    dispatch_code = 0;
}
[[maybe_unused]] const bool widgets_registered =
    register_state_reset(StateGroup::Widgets, reset_widget_state);

// The part of a widget's extent that lies on the screen, row by row, between
// the display and a block of (w + 1) x (h + 1) bytes.
void copy_extent(const Widget* r, uint8_t* block, bool to_screen) {
    // The block is laid out at the widget's full, unclipped width, and the clipped part is
    // addressed at its offset within it. For example, a widget at x -5 with w 9 has a block 10
    // wide; after clipping it copies columns 5 to 9 of each block row to screen columns 0 to 4.
    if (!vga_screen.pixels || !block) return;
    const int width = r->w + 1, height = r->h + 1;
    int x = r->x, y = r->y, w = width, h = height;
    // Nothing is copied when the extent lies wholly off the screen.
    if (!clip_rect(x, y, w, h)) return;
    for (int row = 0; row < h; ++row) {
        uint8_t* screen = vga_screen.pixels + (y + row) * kScreenWidth + x;
        uint8_t* saved = block + (y - r->y + row) * width + (x - r->x);
        if (to_screen)
            std::memcpy(screen, saved, static_cast<size_t>(w));
        else
            std::memcpy(saved, screen, static_cast<size_t>(w));
    }
}

void draw_list(Widget* w) {
    for (; w; w = w->next) {
        draw_widget(w);
        draw_list(w->children);
    }
}

// Searches later siblings and then children before the widget itself; the first widget whose key
// matches ends the search with 1, even when it has no on_click.
int find_key(Widget* w) {
    if (w->next && find_key(w->next)) return 1;
    if (w->children && find_key(w->children)) return 1;
    if (w->key != dispatch_code) return 0;
    if (w->on_click) w->on_click(w);
    return 1;
}

// Each widget, then its children, then its siblings.
template <typename Visit>
void walk(Widget* w, Visit visit) {
    // `visit` runs on each widget before its children, then the walk moves to the next sibling.
    for (; w; w = w->next) {
        visit(w);
        walk(w->children, visit);
    }
}

int fill_colour(const Widget* w) { return widget_selected(w) ? ui_lit : ui_face; }

// A disabled widget is drawn in ui_edge whether or not it is selected.
int text_colour(const Widget* w) {
    if (w->disabled) return ui_edge;
    return widget_selected(w) ? ui_hot : ui_ink;
}

void fill_extent(const Widget* w, int colour) {
    fill_rect(vga_screen.pixels, w->x, w->y, w->w + 1, w->h + 1, colour);
}

// The inside leaves a 1-pixel border on each side; for example, w 9 is 10 columns wide and has 8
// inside columns starting at x + 1.
void fill_inside(const Widget* w, int colour) {
    fill_rect(vga_screen.pixels, w->x + 1, w->y + 1, w->w - 1, w->h - 1, colour);
}

void outline(const Widget* w, int colour) { box(colour, w->x, w->y, w->x + w->w + 1, w->y + w->h + 1); }

}  // namespace

// A widget without a group is never selected.
int widget_selected(const Widget* w) { return w->group && *w->group == w->value ? 1 : 0; }

// ---- Trees ----

void draw_widget(Widget* w) {
    if (w && w->draw) w->draw(w);
}

// The root's `next` is cut for the walk and put back afterwards, so only the root and its
// descendants are drawn.
void draw_tree(Widget* root) {
    if (!root) return;
    Widget* const next = root->next;
    root->next = nullptr;
    draw_list(root);
    root->next = next;
}

int point_in_widget(const Widget* w) {
    return w->x <= pointer_x && pointer_x <= w->x + w->w && w->y <= pointer_y && pointer_y <= w->y + w->h ? 1
                                                                                                          : 0;
}

// A widget under the pointer takes the click, returning 1, only when button 1 or 2 went down. A
// disabled widget still returns 1, so the click goes no further.
int dispatch_click(Widget* w) {
    if (!w) return 0;
    if (w->next && dispatch_click(w->next)) return 1;
    if (w->children && dispatch_click(w->children)) return 1;
    if (!point_in_widget(w)) return 0;
    if (went_down(1)) {
        if (!w->disabled && w->on_click) w->on_click(w);
        return 1;
    }
    if (went_down(2)) {
        if (w->on_right_click) w->on_right_click(w);
        return 1;
    }
    return 0;
}

int dispatch_key(Widget* tree) {
    // Space is not searched for: it ends the dialog and returns 0.
    if (!tree || !key_hit) return 0;
    const int character = key_code & 0xFF;
    if (character == ' ') {
        dialog_stop_flag = 1;
        return 0;
    }
    // Upper-case letters are folded so that 'Q' finds a widget whose key is 'q'. A key with
    // character 0 is searched by its whole key word.
    const int folded = character >= 'A' && character <= 'Z' ? character - 'A' + 'a' : character;
    dispatch_code = static_cast<uint16_t>(character == 0 ? key_code : folded);
    return find_key(tree);
}

void dialog_stop(Widget*) { dialog_stop_flag = 1; }

// Pointing the group at the widget's own value makes widget_selected true for this one draw; the
// real group is restored afterwards.
void show_pressed(Widget* w) {
    if (!w || !w->draw) return;
    int16_t* const group = w->group;
    w->group = &w->value;
    draw_widget(w);
    w->group = group;
}

void select_in_group(Widget* w) {
    // A widget without a group, or a null widget, changes nothing.
    int16_t* const g = w ? w->group : nullptr;
    if (!g) return;
    walk(active_panel, [g](Widget* v) {
        if (v->group != g || !widget_selected(v)) return;
        const int16_t value = v->value;
        // `!value` always differs from `value` here because the member is selected (so its value
        // equals the group value), so this draw shows the member as unselected; the value is then
        // restored.
        v->value = static_cast<int16_t>(!value);
        draw_widget(v);
        v->value = value;
    });
    *g = w->value;
    // Only members reachable from active_panel are redrawn; members in other trees keep their old
    // drawing.
    walk(active_panel, [g](Widget* v) {
        if (v->group == g && widget_selected(v)) draw_widget(v);
    });
}

uint8_t* panel_save_draw(Widget* root) {
    const long size = static_cast<long>(root->w + 1) * (root->h + 1);
    // At least 1 byte is allocated even for an empty extent. Without memory, null is returned
    // before anything is saved or drawn.
    auto* block = new (std::nothrow) uint8_t[static_cast<size_t>(std::max(size, 1L))];
    if (!block) return nullptr;
    // The screen is saved before the colours are chosen and the tree is drawn, so the block holds
    // the picture that was under the panel.
    copy_extent(root, block, false);
    choose_ui_colours();
    draw_tree(root);
    return block;
}

// A null block does nothing, matching a failed panel_save_draw.
void panel_restore(Widget* root, uint8_t* block) {
    if (!block) return;
    copy_extent(root, block, true);
    delete[] block;
}

// ---- Shapes ----

void cut_frame(int x, int y, int width, int height, int colour) {
    // The four corner pixels are left out, giving a cut-corner frame.
    uint8_t* p = vga_screen.pixels;
    hline(p, x + 1, y, width - 2, colour);
    hline(p, x + 1, y + height - 1, width - 2, colour);
    vline(p, x, y + 1, height - 2, colour);
    vline(p, x + width - 1, y + 1, height - 2, colour);
}

void soft_frame(int x, int y, int width, int height, int colour) {
    uint8_t* p = vga_screen.pixels;
    // The sides stop 2 pixels short of each corner, and a single pixel on the diagonal rounds each
    // corner.
    hline(p, x + 2, y, width - 4, colour);
    hline(p, x + 2, y + height - 1, width - 4, colour);
    vline(p, x, y + 2, height - 4, colour);
    vline(p, x + width - 1, y + 2, height - 4, colour);
    plot(p, x + 1, y + 1, colour);
    plot(p, x + 1, y + height - 2, colour);
    plot(p, x + width - 2, y + 1, colour);
    plot(p, x + width - 2, y + height - 2, colour);
}

void soft_fill(int x, int y, int width, int height, int colour) {
    uint8_t* p = vga_screen.pixels;
    // The rows are shortened at the top and bottom to stay inside the rounded frame.
    hline(p, x + 2, y + 1, width - 4, colour);
    fill_rect(p, x + 1, y + 2, width - 2, height - 4, colour);
    hline(p, x + 2, y + height - 2, width - 4, colour);
}

// ---- Text and icons ----

void centred_text(const Widget* w, int colour) {
    if (!w->data) return;
    auto* text = static_cast<char*>(w->data);
    const int length = static_cast<int>(std::strlen(text));
    // The text is 6 pixels per character and is placed 3 rows above the centre. For example, w 59
    // and "12" start at x + 30 - 6 + 1.
    const int half_w = static_cast<uint16_t>(w->w + 1) / 2;
    const int half_h = static_cast<uint16_t>(w->h + 1) / 2;
    draw_text(text, w->x + half_w - (6 * length) / 2 + 1, w->y + half_h - 3, blit_bits_transparent, colour,
              0);
}

void draw_icon_at(const Widget* w, int colour, const Icon* icon) {
    if (!icon || !icon->bits) return;
    const int half_w = static_cast<uint16_t>(w->w + 1) / 2;
    const int half_h = static_cast<uint16_t>(w->h + 1) / 2;
    // Each icon row is (width + 7) / 8 bytes, and the icon's centre pixel is placed on the
    // widget's centre.
    blit_bits(icon->width, icon->height, 0, 0, icon->bits, (icon->width + 7) / 8,
              w->x + half_w - icon->centre_x, w->y + half_h - icon->centre_y, vga_screen.pixels, kScreenWidth,
              colour);
}

// ---- Draw procedures ----

void draw_box(Widget* w) {
    outline(w, ui_edge);
    fill_inside(w, ui_face);
}

void draw_title(Widget* w) {
    fill_extent(w, ui_edge);
    centred_text(w, ui_face);
}

void draw_label(Widget* w) { centred_text(w, text_colour(w)); }

void draw_square_button(Widget* w) {
    fill_inside(w, fill_colour(w));
    cut_frame(w->x, w->y, w->w + 1, w->h + 1, ui_edge);
    centred_text(w, text_colour(w));
}

void draw_round_button(Widget* w) {
    soft_fill(w->x, w->y, w->w + 1, w->h + 1, fill_colour(w));
    soft_frame(w->x, w->y, w->w + 1, w->h + 1, ui_edge);
    centred_text(w, text_colour(w));
}

void draw_icon_button(Widget* w) {
    cut_frame(w->x, w->y, w->w + 1, w->h + 1, ui_edge);
    fill_inside(w, fill_colour(w));
    draw_icon_at(w, text_colour(w), static_cast<const Icon*>(w->data));
}

void draw_icon(Widget* w) { draw_icon_at(w, text_colour(w), static_cast<const Icon*>(w->data)); }

void draw_nothing(Widget*) {}

}  // namespace player
