/*
 * Holds the editor's globals (the two sets of matrix points, the frame range, the mode and output
 * format, the format names and the file names) and sets them back to their start-up values.
 * EditorDefaults first clears everything, then fills the format names, the starting matrices and
 * the frame range.
 */
#include <cstring>

#include "editor/zentx.h"

int16_t Matrix_X[3][33][33];
int16_t Matrix_Y[3][33][33];
int16_t Max_X, Max_Y;
int16_t Total_Frames, Start_Frame, End_Frame;
int16_t Mode = 1;
int16_t OutFormat = 1;
char Format[4][4];
int16_t Change;
char loadfilename1[80], loadfilename2[80];
char curdir[100];

void ResetGlobals() {
    std::memset(Matrix_X, 0, sizeof Matrix_X);
    std::memset(Matrix_Y, 0, sizeof Matrix_Y);
    Max_X = Max_Y = 0;
    Total_Frames = Start_Frame = End_Frame = 0;
    Mode = 1;
    OutFormat = 1;
    std::memset(Format, 0, sizeof Format);
    Change = 0;
    std::memset(loadfilename1, 0, sizeof loadfilename1);
    std::memset(loadfilename2, 0, sizeof loadfilename2);
    std::memset(curdir, 0, sizeof curdir);
}

void FillFormat() {
    // Format[0] stays empty. Each three-letter name and its terminator fill a 4-byte entry
    // exactly.
    std::strcpy(Format[1], "TGA");
    std::strcpy(Format[2], "GIF");
    std::strcpy(Format[3], "FLI");
}

void DefaultFrames() {
    Total_Frames = 25;
    Start_Frame = 1;
    End_Frame = 25;
}

void EditorDefaults() {
    ResetGlobals();
    FillFormat();
    StartingMatrices();
    DefaultFrames();
}

void StartingMatrices() {
    Max_X = Max_Y = 2;
    for (int m = 1; m <= 2; ++m) {
        // For m = 1, left is 0 and right is 319. For m = 2, left is 320 and right is 639, so the
        // second matrix covers the right half of the screen. Only indices 1 and 2 are set, and the
        // corners run from row 0 to row 199.
        const int16_t left = static_cast<int16_t>(320 * (m - 1)), right = static_cast<int16_t>(320 * m - 1);
        Matrix_X[m][1][1] = left;
        Matrix_Y[m][1][1] = 0;
        Matrix_X[m][2][1] = right;
        Matrix_Y[m][2][1] = 0;
        Matrix_X[m][1][2] = left;
        Matrix_Y[m][1][2] = 199;
        Matrix_X[m][2][2] = right;
        Matrix_Y[m][2][2] = 199;
    }
}
