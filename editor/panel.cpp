// The menu panel below the pictures and the turning of mouse clicks into
// action codes for the main loop.
#include "editor/panel.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/picture.h"
#include "editor/editor_state.h"
#include "editor/graph.h"
#include "editor/matrix_edit.h"
#include "editor/model.h"
#include "pc/input.h"

using namespace base;
using namespace core;

namespace editor {

namespace {

struct Box {
    int left, top, right, bottom;
};

struct Button {
    Box shadow;  // the face lies 2 pixels further right and down
    int label_x, label_y;
    const char* label;
};

// Shadows in the order they are drawn; the labels of the format and mode
// buttons change, so they are written separately.
constexpr Button kButtons[] = {
    {{15, 220, 106, 233}, 18, 225, "Load Matrix"},  {{15, 245, 106, 258}, 18, 250, "Save Matrix"},
    {{15, 270, 114, 283}, 18, 275, "Total Frames"}, {{15, 295, 130, 308}, 18, 300, "Starting Frame"},
    {{15, 320, 114, 333}, 18, 325, "Ending Frame"}, {{140, 220, 180, 233}, 146, 225, "Quit"},
    {{140, 245, 180, 258}, 155, 250, "Go"},         {{200, 320, 240, 333}, 210, 325, nullptr},
    {{250, 320, 306, 333}, 260, 325, nullptr},      {{316, 320, 364, 333}, 326, 325, "Flip"},
};

// Total, start and end frame, in that order.
struct ValueBox {
    Box outer;
    ValueFace face;
};
constexpr ValueBox kValueBoxes[] = {
    {{140, 270, 190, 285}, {141, 271, 189, 284, 155, 275}},
    {{140, 295, 190, 310}, {141, 296, 189, 309, 155, 300}},
    {{140, 320, 190, 335}, {141, 321, 189, 334, 155, 325}},
};
constexpr Box kMessageShadow{200, 230, 600, 310};
constexpr Box kMessageFace{202, 232, 602, 312};

// Hit boxes: strictly inside, in the order they are tested.
// The Mode and Flip buttons act at once and give no action.
enum class Hit : int { Action, Mode, Flip };
struct HitBox {
    Box box;
    Hit hit;
    Action action;
};
constexpr HitBox kHits[] = {
    {{15, 220, 108, 235}, Hit::Action, Action::LoadMatrix},
    {{15, 245, 108, 260}, Hit::Action, Action::SaveMatrix},
    {{15, 270, 116, 285}, Hit::Action, Action::TotalFrames},
    {{15, 295, 132, 310}, Hit::Action, Action::StartFrame},
    {{15, 320, 116, 335}, Hit::Action, Action::EndFrame},
    {{140, 220, 182, 235}, Hit::Action, Action::Quit},
    {{140, 245, 182, 260}, Hit::Action, Action::Go},
    {{-1, -1, 320, 200}, Hit::Action, Action::NewPointFirst},
    {{319, -1, 1 << 20, 200}, Hit::Action, Action::NewPointSecond},
    {{202, 322, 242, 335}, Hit::Action, Action::Format},
    {{252, 322, 308, 335}, Hit::Mode, Action::None},
    {{318, 322, 366, 335}, Hit::Flip, Action::None},
};

bool Inside(const Box& b, int x, int y) { return b.left < x && x < b.right && b.top < y && y < b.bottom; }

void Bar(const Box& b) { bar(b.left, b.top, b.right, b.bottom); }

void Text(int x, int y, const char* text) { outtextxy(x, y, text); }

void Number(int x, int y, int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%d", value);
    outtextxy(x, y, text);
}

void ModeLabel() {
    if (Mode == MorphMode::Morph) Text(260, 325, "Morph");
    if (Mode == MorphMode::Warp) Text(264, 325, "Warp");
}

void SwitchMode() {
    Mode = Mode == MorphMode::Morph ? MorphMode::Warp : MorphMode::Morph;
    MouseOff();
    setfillstyle(SOLID_FILL, 14);
    bar(252, 322, 308, 335);
    setcolor(15);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    ModeLabel();
    MouseOn();
}

void FlipMatrices() {
    for (int i = 1; i <= Max_X; ++i) {
        for (int j = 1; j <= Max_Y; ++j) {
            const int16_t x1 = Matrix_X[1][i][j], x2 = Matrix_X[2][i][j];
            Matrix_X[1][i][j] = static_cast<int16_t>(x2 - kPictureWidth);
            Matrix_X[2][i][j] = static_cast<int16_t>(x1 + kPictureWidth);
            std::swap(Matrix_Y[1][i][j], Matrix_Y[2][i][j]);
        }
    }
    DrawMatrix();
}

// Right-button zones on the pictures: every matching zone is served in order.
void RightButtonZones(int x, int y) {
    if (y <= 200) {
        if (312 < x && x < 320) AddLine(1, 2, 2, x, y);
        if (x < 320 && y < 4) AddLine(1, 1, 1, x, y);
        if (x > 632) AddLine(2, 2, 2, x, y);
        if (x > 319 && y < 4) AddLine(2, 1, 1, x, y);
        if (x < 6) AddLine(1, 1, 2, x, y);
        if (x < 320 && y > 194) AddLine(1, 2, 1, x, y);
        if (319 < x && x < 328) AddLine(2, 1, 2, x, y);
        if (x > 319 && y > 194) AddLine(2, 2, 1, x, y);
    }
    DrawMatrix();
    MouseOn();
}

// The keys that act in the main loop, by their character.
Action KeyAction(uint16_t word) {
    switch (word & 0xFF) {
        case 'p':
        case 'P':
            return Action::Preview;
        case 'a':
        case 'A':
            return Action::Match;
        case 0x1A:  // Ctrl+Z
            return Action::Undo;
        case 0x19:  // Ctrl+Y
            return Action::Redo;
        default:
            return Action::None;
    }
}

// One poll of the keyboard, which also takes in the mouse's events. The
// first key waiting that acts is taken; before a P the keys are held aside
// in `before` for the preview to queue again; every other key stays queued
// in its order, for the quit question and the runs that read them later.
Action TakeActionKey(std::vector<uint16_t>& before) {
    if (!pc::kb_hit()) return Action::None;
    std::vector<uint16_t> waiting;
    while (pc::kb_hit()) waiting.push_back(pc::kb_read());
    const auto k = std::find_if(waiting.begin(), waiting.end(),
                                [](uint16_t word) { return KeyAction(word) != Action::None; });
    const Action action = k == waiting.end() ? Action::None : KeyAction(*k);
    if (action == Action::Preview) {
        before.assign(waiting.begin(), k);
        waiting.erase(waiting.begin(), k + 1);
    } else if (action != Action::None) {
        waiting.erase(k);
    }
    for (const uint16_t word : waiting) pc::kb_push(word);
    return action;
}

}  // namespace

void MouseOff() { pc::mouse_hide(); }
void MouseOn() { pc::mouse_show(); }

int PanelDraws;

namespace {

void ResetPanel() { PanelDraws = 0; }

[[maybe_unused]] const bool panel_registered = RegisterStateReset(StateGroup::Panel, ResetPanel);

}  // namespace

void DrawMenu() {
    ++PanelDraws;
    setfillstyle(SLASH_FILL, 15);
    bar(0, 200, 639, 349);
    setfillstyle(SOLID_FILL, 8);
    bar(5, 205, 635, 344);

    setcolor(14);
    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 2);
    Text(200, 203, "ZENTIX Version 0.3!");

    setfillstyle(SOLID_FILL, 0);
    for (const Button& b : kButtons) Bar(b.shadow);
    Bar(kMessageShadow);
    for (const ValueBox& v : kValueBoxes) Bar(v.outer);
    setfillstyle(SOLID_FILL, 14);
    for (const Button& b : kButtons)
        bar(b.shadow.left + 2, b.shadow.top + 2, b.shadow.right + 2, b.shadow.bottom + 2);
    Bar(kMessageFace);
    for (const ValueBox& v : kValueBoxes) bar(v.face.left, v.face.top, v.face.right, v.face.bottom);

    setcolor(15);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    for (const Button& b : kButtons)
        if (b.label) Text(b.label_x, b.label_y, b.label);
    Text(210, 325, Format[static_cast<int>(OutFormat)]);
    ModeLabel();
    const int16_t values[3] = {Total_Frames, Start_Frame, End_Frame};
    for (int k = 0; k < 3; ++k) Number(kValueBoxes[k].face.text_x, kValueBoxes[k].face.text_y, values[k]);

    settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 1);
    Text(205, 228, "Messages:");
    // Every later clear of a panel area is a solid bar in the face colour.
    setfillstyle(SOLID_FILL, 14);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
}

const ValueFace& ValueBoxFace(Action box) {
    int k = static_cast<int>(box) - static_cast<int>(Action::TotalFrames);
    if (k < 0 || k > 2) k = 0;
    return kValueBoxes[k].face;
}

void ClearValueBox(Action box) {
    const ValueFace& f = ValueBoxFace(box);
    setfillstyle(SOLID_FILL, 14);
    bar(f.left, f.top, f.right, f.bottom);
}

void ShowFrameValues() {
    MouseOff();
    constexpr Action kBoxes[3] = {Action::TotalFrames, Action::StartFrame, Action::EndFrame};
    for (Action box : kBoxes) ClearValueBox(box);
    setcolor(15);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    const int16_t values[3] = {Total_Frames, Start_Frame, End_Frame};
    for (int k = 0; k < 3; ++k) Number(kValueBoxes[k].face.text_x, kValueBoxes[k].face.text_y, values[k]);
    MouseOn();
}

void IncFormat() {
    OutFormat = static_cast<OutputFormat>(static_cast<int>(OutFormat) % 3 + 1);
    MouseOff();
    setfillstyle(SOLID_FILL, 14);
    bar(202, 322, 242, 335);
    setcolor(15);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    Text(210, 325, Format[static_cast<int>(OutFormat)]);
    MouseOn();
}

Action GetMouseAction(std::vector<uint16_t>& keys_before_preview) {
    keys_before_preview.clear();
    pc::MouseState m;
    // Closing the window is the Quit button, also while a key was awaited.
    if (CloseAsked) {
        CloseAsked = false;
        return Action::Quit;
    }
    do {
        if (pc::take_close_requests() > 0) return Action::Quit;
        m = pc::mouse_state();
    } while (m.buttons != 0);
    do {
        if (pc::take_close_requests() > 0) return Action::Quit;
        if (const Action key = TakeActionKey(keys_before_preview); key != Action::None) return key;
        m = pc::mouse_state_unpolled();
    } while (m.buttons == 0);

    Action result = Action::None;
    if (m.buttons == 1) {
        for (const HitBox& h : kHits) {
            if (!Inside(h.box, m.x, m.y)) continue;
            if (h.hit == Hit::Mode)
                SwitchMode();
            else if (h.hit == Hit::Flip)
                FlipMatrices();
            else
                result = h.action;
            break;
        }
    } else if (m.buttons == 2) {
        RightButtonZones(m.x, m.y);
    }
    return result;
}

}  // namespace editor
