// Typing the frame values and matrix file names: a small line editor drawn
// with the 8 by 8 font.
#include "editor/value_entry.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/matrix.h"
#include "editor/graph.h"
#include "editor/model.h"
#include "editor/panel.h"
#include "pc/ascii_case.h"
#include "pc/input.h"

using namespace core;

namespace editor {

namespace {

enum class Key { Char, Backspace, Enter, Escape, None };

// Reads one key; a key without a character arrives as 0 and its scan code,
// and both halves are dropped so that no NUL or stray letter enters a text.
// kWindowClosed when the window was closed instead.
int ReadKey() {
    for (;;) {
        const int ch = WaitKey();
        if (ch != 0) return ch;
        pc::con_getch();
    }
}

void DiscardWaitingKeys() {
    while (pc::con_kbhit()) pc::con_getch();
}

void Cursor(int x, int y, int colour) {
    setcolor(colour);
    line(x, y + 9, x + 8, y + 9);
}

enum class Letters { AsTyped, Capitals };
enum class Esc { Ignored, Cancels };

// The line editor shared by both kinds of entry. `accept` says whether a key
// may enter the text; letters may be folded to capitals first; Esc may
// cancel. Returns false when cancelled, and when the window was closed.
bool EditLine(int x, int y, std::string& text, size_t limit, bool (*accept)(int), Letters letters, Esc esc) {
    DiscardWaitingKeys();
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    setcolor(15);
    MouseOff();
    for (;;) {
        Cursor(x, y, 0);
        int ch = ReadKey();
        if (ch == kWindowClosed) return false;
        if (letters == Letters::Capitals) ch = pc::ascii_upper(ch);
        if (esc == Esc::Cancels && ch == 27) return false;
        if (accept(ch) && text.size() < limit) {
            Cursor(x, y, 14);
            const char glyph[2] = {static_cast<char>(ch), 0};
            setcolor(15);
            outtextxy(x, y, glyph);
            text.push_back(static_cast<char>(ch));
            x += 8;
        }
        if (ch == 8 && !text.empty()) {
            text.pop_back();
            Cursor(x, y, 14);
            x -= 8;
            setfillstyle(SOLID_FILL, 14);
            bar(x, y, x + 8, y + 10);
        }
        if (ch == 13) return true;
    }
}

bool IsDigit(int ch) { return ch >= '0' && ch <= '9'; }
bool IsNameChar(int ch) { return ch != '.' && ch != 8 && ch != 13; }

}  // namespace

int WaitKey() {
    for (;;) {
        // Closing the window is Quit: the wait gives way to it.
        if (pc::take_close_requests() > 0) {
            CloseAsked = true;
            return kWindowClosed;
        }
        if (pc::con_kbhit()) return pc::con_getch();
    }
}

int GetNumber() {
    std::string digits;
    EditLine(getx(), gety(), digits, 3, IsDigit, Letters::AsTyped, Esc::Ignored);
    const int value = FrameValue(std::strtol(digits.c_str(), nullptr, 10));
    MouseOn();
    return value;
}

void GetString(char* string3) {
    std::string name;
    const bool entered = EditLine(206, 262, name, 34, IsNameChar, Letters::Capitals, Esc::Cancels);
    std::memset(string3, 0, 50);
    if (entered) std::snprintf(string3, 50, "%s.MTX", name.c_str());
    MouseOn();
}

bool CorrectFrames(PanelRedraw redraw) {
    bool any = false;
    auto correct = [&](bool applies, int16_t& value, int16_t to) {
        if (!applies) return;
        value = to;
        any = true;
        if (redraw == PanelRedraw::AfterEach) {
            MouseOff();
            DrawMenu();
            MouseOn();
        }
    };
    correct(Start_Frame > Total_Frames, Start_Frame, Total_Frames);
    correct(End_Frame > Total_Frames, End_Frame, Total_Frames);
    correct(Start_Frame > End_Frame, Start_Frame, End_Frame);
    return any;
}

void GetValue(Action Location) {
    const int box = static_cast<int>(Location) - static_cast<int>(Action::TotalFrames);  // 0, 1 or 2
    if (box < 0 || box > 2) return;
    // Typed and shown one row higher than the panel writes the number.
    const ValueFace& face = ValueBoxFace(Location);
    MouseOff();
    ClearValueBox(Location);
    MouseOn();
    moveto(face.text_x, face.top + 3);
    int16_t* const values[] = {&Total_Frames, &Start_Frame, &End_Frame};
    // A close of the window leaves the value as it was, shown again, for Quit.
    const int Number = GetNumber();
    const int shown = CloseAsked ? *values[box] : Number;
    MouseOff();
    ClearValueBox(Location);
    char text[8];
    std::snprintf(text, sizeof text, "%d", shown);
    setcolor(15);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    outtextxy(face.text_x, face.top + 3, text);
    MouseOn();
    if (CloseAsked) return;
    *values[box] = static_cast<int16_t>(Number);
    CorrectFrames(PanelRedraw::AfterEach);
}

}  // namespace editor
