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
    Undo = 11,     // Ctrl+Z: the last change to the matrices taken back
    Redo = 12,     // Ctrl+Y: the change taken back last put back
    Match = 13,    // the A key: the second matrix found from the first
    None = 255,    // handled already (Mode, Flip), or nothing there
};
// The next action of the mouse or of a key (P, Ctrl+Z, Ctrl+Y, A). For the
// P key, `keys_before_preview` gets the keys that waited before it, held
// aside for the preview to queue again when it ends; empty for any other
// action. The other keys stay queued in their order.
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
// The three value boxes cleared and their frame values written again, as
// after Load Matrix.
void ShowFrameValues();
void MouseOff();
void MouseOn();
void IncFormat();

}  // namespace editor
