// Matrix files: the frame settings, the counts and every point of both
// matrices as one line of decimal numbers.
#include <cstdio>
#include <string>

#include "editor/graph.h"
#include "editor/zentx.h"
#include "pc/input.h"

namespace {

// Paints the message box over in the face colour 14, from the first text row at y 252 down to 282,
// which covers both lines Complain writes.
void ClearPromptArea() {
    setfillstyle(SOLID_FILL, 14);
    bar(206, 252, 600, 282);
}

// A message in the message area, a key press, and the screen as before.
void Complain(const char* line1, const char* line2) {
    MouseOff();
    setcolor(15);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    outtextxy(206, 252, line1);
    if (line2) outtextxy(206, 262, line2);
    // The message stays until a key is read; the box is then cleared and the matrices drawn again,
    // with the pointer hidden throughout.
    pc::con_getch();
    ClearPromptArea();
    DrawMatrix();
    MouseOn();
}

// A first character of 0 means no name was entered, and both callers then return without touching
// any file.
bool AskName(const char* prompt, char (&name)[50]) {
    ClearLeftMessage();
    setcolor(15);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    MouseOff();
    outtextxy(206, 252, prompt);
    MouseOn();
    GetString(name);
    MouseOff();
    ClearPromptArea();
    MouseOn();
    return name[0] != 0;
}

}  // namespace

std::string MatrixText() { return MatrixText(GatherMatrixSet()); }

int WriteMatrixFile(const char* name) { return SaveMatrixSet(name, GatherMatrixSet()); }

// LoadMatrixSet fills a copy of the current set, and the model takes it only on 0, so a file that
// cannot be read or is refused leaves everything unchanged.
int ReadMatrixFile(const char* name, std::string& error) {
    MatrixSet set = GatherMatrixSet();
    const int result = LoadMatrixSet(name, set, error);
    if (result == 0) CommitMatrixSet(set);
    return result;
}

void SaveMatrix() {
    char name[50];
    if (!AskName("Enter name of Matrix to Save:", name)) return;
    const int result = WriteMatrixFile(name);
    if (result == 1) {
        Complain("Unable to open file. Press a key.", nullptr);
        return;
    }
    if (result == 2) {
        Complain("Unable to write file. Press a key.", "The old file is as it was.");
        return;
    }
    // Change is cleared only once the file is written, so a failed save still counts the matrices
    // as unsaved.
    Change = 0;
}

void LoadMatrix() {
    char name[50];
    if (!AskName("Enter name of Matrix to Load:", name)) return;
    std::string error;
    const int result = ReadMatrixFile(name, error);
    if (result == 1) {
        Complain("Unable to open file. Press a key.", nullptr);
        return;
    }
    if (result == 2) {
        Complain("Matrix file refused. Press a key.", error.c_str());
        return;
    }
    // The loaded frame values are shown: each value box is cleared, then rewritten from the values
    // array in kBoxes order.
    Change = 0;
    MouseOff();
    constexpr Action kBoxes[3] = {Action::TotalFrames, Action::StartFrame, Action::EndFrame};
    for (Action box : kBoxes) ClearValueBox(box);
    setcolor(15);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    char text[8];
    const int16_t values[3] = {Total_Frames, Start_Frame, End_Frame};
    for (int k = 0; k < 3; ++k) {
        std::snprintf(text, sizeof text, "%d", values[k]);
        const ValueFace& face = ValueBoxFace(kBoxes[k]);
        outtextxy(face.text_x, face.text_y, text);
    }
    MouseOn();
    DrawMatrix();
}
