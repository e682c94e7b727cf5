// Mouse driver and BIOS keyboard stand-ins.
#pragma once
#include <cstdint>

namespace pc {

// ---- Mouse driver ----
// Function 0: 0xFFFF when a mouse is present (pointer hidden with the show
// counter at -1, centred, ranges the whole screen), 0 without one.
int mouse_reset();
void mouse_show();  // function 1: counter + 1, never above 0; drawn at 0
void mouse_hide();  // function 2: counter - 1
int mouse_show_counter();

struct MouseState {
    int x = 0, y = 0;  // screen pixels, inside the ranges
    int buttons = 0;   // bit 0 left, bit 1 right, bit 2 middle
};
// Function 3; pumps. Polled again with nothing new, it rests until input
// arrives or a clock the program read changes (see idle_poll).
MouseState mouse_state();
// Function 3 as the events already taken in left it, taking in no more. A
// program that reads the keyboard and the mouse in one poll lets only the
// keyboard read take in events, so that no button goes down and up again
// between two reads of the buttons.
MouseState mouse_state_unpolled();

// Function 4: the pointer put at (x, y), kept inside the ranges. A device
// the program cannot move (the user's own mouse) stays where it is.
void mouse_set_position(int x, int y);
// Functions 7 and 8: the position is kept inside the range; a minimum above
// the maximum is swapped.
void mouse_set_xrange(int lo, int hi);
void mouse_set_yrange(int lo, int hi);
// Function 0Bh: motion since the last call in mickeys (4 a screen pixel).
void mouse_motion(int& dx, int& dy);

// ---- BIOS keyboard ----
// Key words: scan code in the high byte, character in the low byte.
bool kb_hit();       // INT 16h AH=01h: a key is waiting (pumps; rests as mouse_state does)
uint16_t kb_peek();  // the waiting key without taking it, 0 when none
uint16_t kb_read();  // INT 16h AH=00h: waits for a key and takes it
// INT 16h AH=02h: bit 0/1 shift, bit 2 Ctrl, bit 3 Alt. After kb_read, the
// state recorded when the key it took went down, so that a key read after
// its modifier was let go (a quick Ctrl tap) still comes with it; once
// kb_hit finds no key waiting, the state of the keys now.
int kb_shift_state();
void kb_push(uint16_t word);  // adds to the type-ahead queue (15 keys; extra keys are lost)

// ---- Ctrl-Break ----
// Ctrl+C and Ctrl+Break answered "carry on", as a DOS program's own INT 23h
// handler answers them: typed where the program was started (the
// terminal's interrupt signal) they no longer end it. In the window they
// are keys like any other: Ctrl+C gives 2E03h, Ctrl+Break nothing.
void break_ignore();

// ---- Console reads of the C run time ----
bool con_kbhit();  // a key is waiting
int con_getch();   // read without echo; a key without a character gives 0, then its scan code

// ---- Window ----
// Number of times the user asked to close the window since the last call.
// Like the other reads of driver state it does not poll: only mouse_state,
// kb_hit, kb_read and the console reads take in new events.
int take_close_requests();

}  // namespace pc
