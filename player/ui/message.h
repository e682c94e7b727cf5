// Message boxes and yes/no questions: a frame in the middle of the screen
// holding lines of text and one button, "Continue", or two, "Yes" and "No".
// The box is drawn straight over the display with the pixels under it saved
// first and put back when it goes; it is modal and not a widget tree, and
// only one is open at a time. Texts are turned to capitals in place.
#pragma once
#include <cstdint>

namespace player {

struct Rect {
    int16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The open box: columns x0 .. x1 - 1, rows y0 .. y1 - 1.
extern Rect box_rect;
// The pixels under the open box, null when none.
extern uint8_t* box_under;
// The buttons of the open question; a click counts on x0..x1 and y0..y1,
// both ends included.
extern Rect yes_rect, no_rect;

// Lines are a list of texts ended by a null entry. A line is shown to its
// 50th character: a longer one would make the box wider than the screen.
constexpr int kLongestLine = 50;

// Shows the lines with "Continue" until any click or key; 1, or -1 when
// there was no memory for the pixels under the box (nothing shown, nothing
// waited for). The caller goes on only once the left button is up.
int message_box(char** lines);
int message_line(char* text);
// Shows the lines with "Yes" and "No" until an answer: 1 for yes, 0 for no,
// -1 when there was no memory (nothing shown).
int ask_yes_no(char** lines);
int ask_yes_no_line(char* text);

}  // namespace player
