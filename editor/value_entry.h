// Typing the frame values and matrix file names.
#pragma once

#include "editor/panel.h"

namespace editor {

// Waits for a key and reads it as con_getch does, or for the window to be
// closed, whichever comes first; kWindowClosed then, with CloseAsked set.
constexpr int kWindowClosed = -1;
int WaitKey();
// Location is one of the value-box actions.
void GetValue(Action Location);
int GetNumber();
void GetString(char* string3);  // 50-byte buffer
// Pulls Start_Frame and End_Frame into order below Total_Frames, redrawing
// the panel after each correction when asked. True when anything changed.
enum class PanelRedraw { None, AfterEach };
bool CorrectFrames(PanelRedraw redraw);

}  // namespace editor
