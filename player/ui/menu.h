// The menu bar along the top eight rows and its two pull-downs, PLAYER and
// FILE: opened by pointing at a title (no click needed) or by typing its
// first letter, an item chosen by a click or by its own first letter.
// Every piece saves the pixels it covers when it is drawn and puts them
// back when it goes.
#pragma once
#include <cstdint>

namespace player {

struct Menu;
// Draws a record with its top-left corner at screen position (x, y).
using MenuDraw = void (*)(int x, int y, Menu* record);
// What an item does when it is chosen.
using MenuCommand = void (*)();

// One node of the menu tree: the bar's children are the titles, a title's
// one child is its pull-down box, a pull-down's children are its items.
struct Menu {
    Menu* next = nullptr;  // next sibling
    // Relative to the parent's position; the bar's own are screen
    // coordinates. The record covers columns x..x+width-1, rows y..y+height-1.
    int16_t x = 0, y = 0;
    int16_t width = 0, height = 0;
    Menu* children = nullptr;
    char* text = nullptr;  // turned to capitals in place when drawn
    MenuDraw draw = nullptr;
    uint8_t disabled = 0;  // drawn in ui_edge, and cannot be chosen with the mouse
    // An item's command, as a widget carries its click procedure; none for
    // the rule and for titles and pull-downs.
    MenuCommand command = nullptr;
};

extern Menu menu_bar;

// ---- Tracking state, cleared on entry to menu_track and menu_by_key ----
extern int16_t open_title;  // -1 for none
extern Menu* open_pulldown;
extern int16_t open_x, open_y;
extern uint8_t* open_under;
extern Menu* lit_item;
extern int16_t lit_x, lit_y;
extern uint8_t* lit_under;
extern int16_t lit_index;  // -1 for none
// The last choice: title and item, numbered from 0 in list order.
extern int8_t chosen_title, chosen_item;

// While the mouse is over the bar: 1 when an item was clicked (chosen_title
// and chosen_item say which), 0 otherwise. A key ends it and is left for
// the caller's next poll. No pull-down remains open afterwards.
int menu_track();
// For the key just read: 0 when it is not a title's first letter (or there
// was no memory to show the pull-down), 1 when the pull-down was shown and
// an item then chosen by its letter, -1 when the user answered otherwise.
int menu_by_key();
// Index of the first child of `record` whose text begins with the letter
// in the low byte of `key` (A..Z folded to a..z on both sides), -1 for none.
int menu_letter_index(const Menu* record, uint16_t key);
// Runs the command that the item `item` of title `title` carries; other
// pairs, and items without one, do nothing.
void menu_command(int title, int item);
// The item `item` of title `title`, both numbered from 0 in list order;
// null for none.
[[nodiscard]] Menu* menu_item(int title, int item);
// Gives that item its command: true, or false when there is no such item.
// The file that holds the commands gives them while the program starts.
bool set_menu_command(int title, int item, MenuCommand command);

// Saves the width x height pixels at (x, y), draws the record there and
// each of its direct children at their place; the saved block, or null
// without drawing when there is no memory for it.
uint8_t* menu_save_draw(int x, int y, Menu* record);
// Puts a saved block back at (x, y) and frees it; nothing for null.
void menu_restore(int x, int y, const Menu* record, uint8_t* block);

void draw_menu_bar(int x, int y, Menu* record);
void draw_pulldown(int x, int y, Menu* record);
void draw_menu_text(int x, int y, Menu* record);

// Every tracking global back to its state before the first use, the blocks
// of a pull-down left open by a way out of the program freed, the texts
// spelled as they started.
void reset_menu_state();

}  // namespace player
