// The editor's program-wide values, named as the program names them, and
// their gathering into the records a run or a matrix file takes.
#pragma once
#include <cstdint>
#include <string>

#include "core/matrix.h"
#include "core/matrixfile.h"

namespace editor {

// [matrix][column][row], columns and rows from 1; matrix 0 is the in-between
// one, 1 the first picture's, 2 the second picture's (x in screen columns 320..639).
extern int16_t Matrix_X[3][33][33];
extern int16_t Matrix_Y[3][33][33];
extern int16_t Max_X, Max_Y;
extern int16_t Total_Frames, Start_Frame, End_Frame;
extern core::MorphMode Mode;
extern core::OutputFormat OutFormat;
extern char Format[4][4];
extern int16_t Change;
extern std::string loadfilename1, loadfilename2;  // the pictures as named on the command line
extern std::string curdir;                        // the start-up directory, as dos_getcwd gives it
// The window was closed while the editor waited for a key: the main loop's
// next action is Quit.
extern bool CloseAsked;

void StartingMatrices();
void FillFormat();     // the labels and extensions "TGA", "GIF", "FLI"
void DefaultFrames();  // 25 frames, all of them rendered
// Every group of the editor's state as before start-up (ResetEditorState),
// then everything as the editor holds it once started: for runs without
// the editing screen.
void EditorDefaults();
// The model as the matrix and run records hold it, and back.
core::Matrices GatherMatrices();
core::FrameSettings GatherFrames();
core::MatrixSet GatherMatrixSet();
void CommitMatrixSet(const core::MatrixSet& set);  // matrices 1 and 2, counts and frame settings

}  // namespace editor
