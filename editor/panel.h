// The panel of buttons and value boxes below the pictures, and the mouse
// that works it.
#pragma once
#include <cstdint>
#include <vector>

namespace editor {

void DrawMenu();
// How many times the whole panel was drawn (value entry redraws it after each correction).
extern int PanelDraws;
// What a click asks the main loop to do.
enum class Action : int {
    Quit = 0,
    LoadMatrix = 1,
    SaveMatrix = 2,
    TotalFrames = 3,  // the three value boxes, in panel order
    StartFrame = 4,
    EndFrame = 5,
    Go = 6,
    NewPointFirst = 7,  // the right button over the first picture
    NewPointSecond = 8,
    Format = 9,
    Preview = 10,  // the P key: the morph shown without writing it
    None = 255,    // handled already (Mode, Flip), or nothing there
};
// The next action of the mouse or the P key. For the P key,
// `keys_before_preview` gets the keys that waited before it, held aside
// for the preview to queue again when it ends; empty for any other action.
Action GetMouseAction(std::vector<uint16_t>& keys_before_preview);
// The face of a value box (TotalFrames, StartFrame or EndFrame) and where the
// panel writes its number.
struct ValueFace {
    int left, top, right, bottom;
    int text_x, text_y;
};
const ValueFace& ValueBoxFace(Action box);
// Clears the face of a value box (the pointer must be hidden).
void ClearValueBox(Action box);
void MouseOff();
void MouseOn();
void IncFormat();

}  // namespace editor
