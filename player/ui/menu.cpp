/*
 * Builds a fixed menu tree from constant-initialised records: a bar with the PLAYER and FILE
 * titles, each owning one pull-down box of three items. menu_track follows the pointer over the
 * bar and an open pull-down, opening a title's pull-down as the pointer passes over it and
 * highlighting the item under it, while menu_by_key opens a pull-down from a title's first letter
 * and takes an item by its letter. Both share this file's tracking globals (the open pull-down,
 * its place and saved pixels, the lit item and its saved pixels) and clear them on entry. Each
 * piece saves the screen pixels it covers into a heap block before drawing and copies them back
 * when it closes.
 */
#include "player/ui/menu.h"

#include <cstdlib>
#include <cstring>

#include "player/core/player_hooks.h"
#include "player/core/player_input.h"
#include "player/core/player_state.h"
#include "player/core/screen.h"
#include "player/ui/colours.h"
#include "player/ui/font.h"
#include "player/ui/widget.h"

namespace player {

namespace {

// Items point at these texts, which drawing turns to capitals in place. reset_menu_state calls
// reset on each one.
constinit DrawnText about_text{"ABOUT"};
constinit DrawnText rule_text{"------"};
constinit DrawnText quit_text{"QUIT"};
constinit DrawnText fli_text{"Fli Load..."};
constinit DrawnText gif_text{"Gif Load..."};
constinit DrawnText script_text{"Script Load..."};
constinit DrawnText player_title_text{"PLAYER"};
constinit DrawnText file_title_text{"FILE"};

// Constant-initialised, so that the commands can be given to the items
// while the program starts, in whatever order its files start.
constinit Menu player_items[3] = {
    {.next = &player_items[1],
     .x = 1,
     .y = 1,
     .width = 39,
     .height = 9,
     .text = about_text.text,
     .draw = draw_menu_text},
    {.next = &player_items[2],
     .x = 1,
     .y = 9,
     .width = 39,
     .height = 9,
     .text = rule_text.text,
     .draw = draw_menu_text},
    {.x = 1, .y = 17, .width = 39, .height = 9, .text = quit_text.text, .draw = draw_menu_text},
};
constinit Menu file_items[3] = {
    {.next = &file_items[1],
     .x = 1,
     .y = 1,
     .width = 87,
     .height = 9,
     .text = fli_text.text,
     .draw = draw_menu_text},
    {.next = &file_items[2],
     .x = 1,
     .y = 9,
     .width = 87,
     .height = 9,
     .text = gif_text.text,
     .draw = draw_menu_text},
    {.x = 1, .y = 17, .width = 87, .height = 9, .text = script_text.text, .draw = draw_menu_text},
};
// The offset is taken from the title's corner: one column left and eight rows down, just under the
// bar. At 27 rows it holds items at rows 1, 9 and 17 of 9 rows each, and its width of 41 leaves a
// one-pixel border around the 39-wide items.
constinit Menu player_pulldown = {
    .x = -1, .y = 8, .width = 41, .height = 27, .children = player_items, .draw = draw_pulldown};
constinit Menu file_pulldown = {
    .x = -1, .y = 8, .width = 89, .height = 27, .children = file_items, .draw = draw_pulldown};
// Starts at column 87, where the PLAYER title ends (6 + 81).
constinit Menu file_title = {.x = 87,
                             .y = -1,
                             .width = 42,
                             .height = 8,
                             .children = &file_pulldown,
                             .text = file_title_text.text,
                             .draw = draw_menu_text};
// First child of the bar and linked to FILE, so PLAYER is title 0 and FILE is title 1 for
// chosen_title and menu_item.
constinit Menu player_title = {.next = &file_title,
                               .x = 6,
                               .y = -1,
                               .width = 81,
                               .height = 8,
                               .children = &player_pulldown,
                               .text = player_title_text.text,
                               .draw = draw_menu_text};

constexpr uint16_t kLeft = 1;

// Half-open test of the pointer against m's size at the screen position (x, y). The position is
// passed in because records hold coordinates relative to their parent.
bool holds_pointer(int x, int y, const Menu* m) {
    return x <= pointer_x && pointer_x < x + m->width && y <= pointer_y && pointer_y < y + m->height;
}

// Folds ASCII capitals only; any other byte comes back unchanged.
int fold(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// Copies the part of a width x height rectangle at (x, y) that lies on the
// screen between the display and a block of width x height bytes.
void copy_rect(int x, int y, int width, int height, uint8_t* block, bool to_screen) {
    // save_rect may receive a null block from the allocator; then nothing is copied.
    if (vga_screen.pixels == nullptr || block == nullptr) return;
    int cx = x, cy = y, w = width, h = height;
    // clip_rect narrows cx, cy, w and h to the on-screen part and fails when none is left.
    if (!clip_rect(cx, cy, w, h)) return;
    for (int row = 0; row < h; ++row) {
        uint8_t* screen = vga_screen.pixels + (cy + row) * kScreenWidth + cx;
        // The block keeps the full rectangle's stride. For example, x = -3 and width 41 give cx =
        // 0 and w = 38, and row r starts at r * 41 + 3.
        uint8_t* saved = block + (cy - y + row) * width + (cx - x);
        if (to_screen)
            std::memcpy(screen, saved, static_cast<size_t>(w));
        else
            std::memcpy(saved, screen, static_cast<size_t>(w));
    }
}

// Returns null when the allocation fails; copy_rect then skips the copy.
uint8_t* save_rect(int x, int y, int width, int height) {
    auto* block = static_cast<uint8_t*>(
        player_hooks().heap_allocate(static_cast<size_t>(width) * static_cast<size_t>(height)));
    copy_rect(x, y, width, height, block, false);
    return block;
}

// Puts back the pixels under the highlight, frees them and forgets the lit item.
void menu_unlight() {
    if (lit_item == nullptr) return;
    copy_rect(lit_x, lit_y, lit_item->width, lit_item->height, lit_under, true);
    std::free(lit_under);
    lit_under = nullptr;
    lit_item = nullptr;
    lit_index = -1;
}

// The highlight was saved after the pull-down was drawn, so it comes off first and each block
// restores what lay under it. under_watch(true) answers the false given in open_pulldown_of.
void menu_close() {
    menu_unlight();
    if (open_pulldown == nullptr) return;
    menu_restore(open_x, open_y, open_pulldown, open_under);
    open_under = nullptr;
    open_pulldown = nullptr;
    open_title = -1;
    if (under_watch) under_watch(true);
}

// Forgets the tracking state without restoring pixels or freeing blocks.
void clear_tracking() {
    open_title = -1;
    open_pulldown = nullptr;
    open_x = open_y = 0;
    open_under = nullptr;
    lit_item = nullptr;
    lit_x = lit_y = 0;
    lit_under = nullptr;
    lit_index = -1;
}

// Opens the pull-down of the title at (tx, ty): false when there was no
// memory for the pixels under it (nothing is then open).
bool open_pulldown_of(int index, Menu* title, int tx, int ty) {
    // Closes any pull-down already open, including its highlight, before the new one saves its
    // pixels.
    menu_close();
    open_pulldown = title->children;
    open_x = static_cast<int16_t>(tx + open_pulldown->x);
    open_y = static_cast<int16_t>(ty + open_pulldown->y);
    if (under_watch) under_watch(false);
    open_under = menu_save_draw(open_x, open_y, open_pulldown);
    if (open_under == nullptr) {
        open_pulldown = nullptr;
        if (under_watch) under_watch(true);  // nothing was drawn
        return false;
    }
    open_title = static_cast<int16_t>(index);
    return true;
}

// The pointer over the bar: the title under it opens its pull-down. False
// when a pull-down could not be shown.
bool track_bar(int bx, int by) {
    // index counts the titles for open_title. A pointer on the bar but over no title leaves any
    // open pull-down as it is.
    int index = 0;
    for (Menu* title = menu_bar.children; title != nullptr; title = title->next, ++index) {
        const int tx = bx + title->x, ty = by + title->y;
        if (!holds_pointer(tx, ty, title)) continue;
        // The title whose pull-down is already open needs nothing more.
        if (index == open_title) return true;
        if (!open_pulldown_of(index, title, tx, ty)) {
            menu_close();
            return false;
        }
        return true;
    }
    return true;
}

// Going keeps tracking, Chosen means an enabled item was clicked, and Left ends the tracking with
// nothing chosen.
enum class Track { Going, Chosen, Left };

// The pointer over the open pull-down: the item under it is highlighted,
// and a click on it ends the tracking.
Track track_items() {
    int index = 0;
    for (Menu* item = open_pulldown->children; item != nullptr; item = item->next, ++index) {
        const int ix = open_x + item->x, iy = open_y + item->y;
        if (!holds_pointer(ix, iy, item)) continue;
        // The old highlight is removed before the pixels under the new one are saved, so the saved
        // block never holds a highlight.
        if (index != lit_index) {
            menu_unlight();
            lit_under = save_rect(ix, iy, item->width, item->height);
            // Without memory for the highlight the whole menu closes and tracking ends.
            if (lit_under == nullptr) {
                menu_close();
                return Track::Left;
            }
            lit_item = item;
            lit_x = static_cast<int16_t>(ix);
            lit_y = static_cast<int16_t>(iy);
            lit_index = static_cast<int16_t>(index);
            box(ui_hot, ix, iy, ix + item->width, iy + item->height);
        }
        if (went_down(kLeft) && holds_pointer(lit_x, lit_y, lit_item)) {
            // A click on a disabled item still closes the menu, but nothing is chosen.
            const bool chosen = !lit_item->disabled;
            if (chosen) {
                chosen_title = static_cast<int8_t>(open_title);
                chosen_item = static_cast<int8_t>(lit_index);
            }
            // Waits for the release before closing, so the caller's next poll does not see this
            // click's release.
            wait_release();
            menu_close();
            return chosen ? Track::Chosen : Track::Left;
        }
        return Track::Going;
    }
    // Reached when the pointer is on the border or in the margin below the items.
    return Track::Going;
}

}  // namespace

// The root record: 320 columns by 8 rows at the screen's corner, with PLAYER and FILE as its
// children.
constinit Menu menu_bar = {
    .x = 0, .y = 0, .width = 320, .height = 8, .children = &player_title, .draw = draw_menu_bar};

int16_t open_title = -1;
Menu* open_pulldown = nullptr;
int16_t open_x = 0, open_y = 0;
uint8_t* open_under = nullptr;
Menu* lit_item = nullptr;
int16_t lit_x = 0, lit_y = 0;
uint8_t* lit_under = nullptr;
int16_t lit_index = -1;
int8_t chosen_title = 0, chosen_item = 0;

// Tracking ends when a key is hit (it is reposted for the caller), when the pointer leaves the bar
// with nothing open, or when it leaves the open pull-down and its margin.
int menu_track() {
    clear_tracking();
    const int bx = menu_bar.x, by = menu_bar.y;
    for (;;) {
        wait_input();
        if (key_hit) {
            input_repost();
            menu_close();
            return 0;
        }
        if (holds_pointer(bx, by, &menu_bar)) {
            if (!track_bar(bx, by)) return 0;
            continue;
        }
        if (open_pulldown == nullptr) {
            input_repost();
            menu_close();
            return 0;
        }
        // The pointer may stray a little below the pull-down without closing it.
        Menu below = *open_pulldown;
        // The pull-down opens at row -1 + 8 = 7 and covers rows 7..33, so the pointer keeps it
        // open down to row 41.
        below.height = static_cast<int16_t>(below.height + 8);
        if (!holds_pointer(open_x, open_y, &below)) {
            input_repost();
            menu_close();
            return 0;
        }
        switch (track_items()) {
            case Track::Chosen:
                return 1;
            case Track::Left:
                return 0;
            case Track::Going:
                break;
        }
    }
}

int menu_by_key() {
    clear_tracking();
    // chosen_title takes the index even when it is -1.
    const int title_index = menu_letter_index(&menu_bar, key_code);
    chosen_title = static_cast<int8_t>(title_index);
    if (title_index < 0) return 0;
    Menu* title = menu_bar.children;
    for (int i = 0; i < title_index; ++i) title = title->next;
    // Titles are placed from the bar's corner, which is the screen's.
    if (active_panel == nullptr) choose_ui_colours();
    if (!open_pulldown_of(title_index, title, title->x, title->y)) {
        if (active_panel == nullptr) restore_ui_slots();
        return 0;
    }
    cursor_disable();
    wait_click_or_key();
    cursor_enable();
    // Stays -1 for a click, or for a key that matches no item. Unlike a click, a letter picks an
    // item even when it is disabled.
    int result = -1;
    if (key_hit) {
        const int item = menu_letter_index(open_pulldown, key_code);
        if (item >= 0) {
            chosen_item = static_cast<int8_t>(item);
            result = 1;
        }
    }
    menu_close();
    if (active_panel == nullptr) restore_ui_slots();
    return result;
}

// With the bar, 'f' gives 1 (FILE). In the PLAYER pull-down, 'q' gives 2 (QUIT). Only the key's
// low byte is used.
int menu_letter_index(const Menu* record, uint16_t key) {
    const int letter = fold(key & 0xFF);
    int index = 0;
    for (const Menu* child = record->children; child != nullptr; child = child->next, ++index) {
        if (child->text != nullptr && fold(static_cast<unsigned char>(child->text[0])) == letter)
            return index;
    }
    return -1;
}

void menu_command(int title, int item) {
    Menu* const chosen = menu_item(title, item);
    if (chosen != nullptr && chosen->command != nullptr) chosen->command();
}

// Walks to the title, then through its one pull-down child to the item. Any index past the end
// gives null; for example, (0, 2) is QUIT.
Menu* menu_item(int title, int item) {
    if (title < 0 || item < 0) return nullptr;
    Menu* t = menu_bar.children;
    for (int i = 0; t != nullptr && i < title; ++i) t = t->next;
    if (t == nullptr || t->children == nullptr) return nullptr;
    Menu* it = t->children->children;
    for (int i = 0; it != nullptr && i < item; ++i) it = it->next;
    return it;
}

bool set_menu_command(int title, int item, MenuCommand command) {
    Menu* const chosen = menu_item(title, item);
    if (chosen == nullptr) return false;
    chosen->command = command;
    return true;
}

// Saves before drawing, and draws only the direct children. Drawing the bar draws the titles but
// not their pull-downs.
uint8_t* menu_save_draw(int x, int y, Menu* record) {
    uint8_t* block = save_rect(x, y, record->width, record->height);
    if (block == nullptr) return nullptr;
    if (record->draw != nullptr) record->draw(x, y, record);
    for (Menu* child = record->children; child != nullptr; child = child->next)
        if (child->draw != nullptr) child->draw(x + child->x, y + child->y, child);
    return block;
}

void menu_restore(int x, int y, const Menu* record, uint8_t* block) {
    if (block == nullptr) return;
    copy_rect(x, y, record->width, record->height, block, true);
    std::free(block);
}

// Fills every row but the last with ui_face and draws the last row as a ui_edge line.
void draw_menu_bar(int x, int y, Menu* record) {
    fill_rect(vga_screen.pixels, x, y, record->width, record->height - 1, ui_face);
    hline(vga_screen.pixels, x, y + record->height - 1, record->width, ui_edge);
}

// The face fills the inside, and a one-pixel ui_edge frame surrounds it.
void draw_pulldown(int x, int y, Menu* record) {
    uint8_t* p = vga_screen.pixels;
    fill_rect(p, x + 1, y + 1, record->width - 2, record->height - 2, ui_face);
    hline(p, x, y, record->width, ui_edge);
    hline(p, x, y + record->height - 1, record->width, ui_edge);
    vline(p, x, y, record->height, ui_edge);
    vline(p, x + record->width - 1, y, record->height, ui_edge);
}

// Text is inset two columns and one row and drawn over the face without a background. A disabled
// record is drawn in ui_edge instead of ui_ink.
void draw_menu_text(int x, int y, Menu* record) {
    if (record->text == nullptr) return;
    draw_text(record->text, x + 2, y + 1, blit_bits_transparent, record->disabled ? ui_edge : ui_ink, 0);
}

namespace {
// Registered at static initialisation, so the Menus group's reset reaches reset_menu_state.
[[maybe_unused]] const bool menus_registered = register_state_reset(StateGroup::Menus, reset_menu_state);
}  // namespace

// The items keep their commands: they are the program's, given once as it
// starts, not state of a run.
void reset_menu_state() {
    // The blocks are freed without being copied back, so the screen is not restored.
    std::free(open_under);
    std::free(lit_under);
    clear_tracking();
    chosen_title = chosen_item = 0;
    about_text.reset();
    rule_text.reset();
    quit_text.reset();
    fli_text.reset();
    gif_text.reset();
    script_text.reset();
    player_title_text.reset();
    file_title_text.reset();
}

}  // namespace player
