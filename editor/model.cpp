/*
 * Holds the editor's program-wide model and moves it to and from the MatrixSet records that matrix
 * files and runs use. ResetModel, registered with the Model state group, zeroes every value.
 * EditorDefaults calls ResetEditorState first and only then fills the format labels, starting
 * matrices and default frames, since the reset would wipe them. CommitMatrixSet writes back only
 * the frames, counts and matrices 1 and 2.
 */
#include "editor/model.h"

#include <cstring>

#include "editor/editor_state.h"

using namespace core;

namespace editor {

int16_t Matrix_X[3][33][33];
int16_t Matrix_Y[3][33][33];
int16_t Max_X, Max_Y;
int16_t Total_Frames, Start_Frame, End_Frame;
MorphMode Mode = MorphMode::Morph;
OutputFormat OutFormat = OutputFormat::Tga;
char Format[4][4];
int16_t Change;
std::string loadfilename1, loadfilename2;
std::string curdir;
bool CloseAsked = false;

namespace {

// Every value above as before start-up.
void ResetModel() {
    std::memset(Matrix_X, 0, sizeof Matrix_X);
    std::memset(Matrix_Y, 0, sizeof Matrix_Y);
    Max_X = Max_Y = 0;
    Total_Frames = Start_Frame = End_Frame = 0;
    Mode = MorphMode::Morph;
    OutFormat = OutputFormat::Tga;
    std::memset(Format, 0, sizeof Format);
    Change = 0;
    loadfilename1.clear();
    loadfilename2.clear();
    curdir.clear();
    CloseAsked = false;
}

// Registration runs at static initialization through this constant's initializer; the value itself
// is never read.
[[maybe_unused]] const bool model_registered = RegisterStateReset(StateGroup::Model, ResetModel);

}  // namespace

void FillFormat() {
    // Index 0 stays empty. Indices 1 to 3 are read as Format[OutFormat], and IncFormat cycles
    // OutFormat through 1, 2 and 3. Each three-letter label with its terminator fills one char[4].
    std::strcpy(Format[1], "TGA");
    std::strcpy(Format[2], "GIF");
    std::strcpy(Format[3], "FLI");
}

void DefaultFrames() {
    const FrameSettings f;
    Total_Frames = f.total;
    Start_Frame = f.start;
    End_Frame = f.end;
}

void EditorDefaults() {
    ResetEditorState();
    FillFormat();
    StartingMatrices();
    DefaultFrames();
}

Matrices GatherMatrices() {
    Matrices m;
    std::memcpy(m.x, Matrix_X, sizeof m.x);
    std::memcpy(m.y, Matrix_Y, sizeof m.y);
    m.max_x = Max_X;
    m.max_y = Max_Y;
    return m;
}

FrameSettings GatherFrames() { return FrameSettings{Total_Frames, Start_Frame, End_Frame}; }

MatrixSet GatherMatrixSet() { return MatrixSet{GatherMatrices(), GatherFrames()}; }

void CommitMatrixSet(const MatrixSet& set) {
    Start_Frame = set.frames.start;
    End_Frame = set.frames.end;
    Total_Frames = set.frames.total;
    Max_X = set.matrices.max_x;
    Max_Y = set.matrices.max_y;
    // Matrix 0 is the renderer's; only the two pictures' matrices are the user's.
    for (int m = 1; m <= 2; ++m) {
        std::memcpy(Matrix_X[m], set.matrices.x[m], sizeof Matrix_X[m]);
        std::memcpy(Matrix_Y[m], set.matrices.y[m], sizeof Matrix_Y[m]);
    }
}

void StartingMatrices() {
    MatrixSet set = GatherMatrixSet();
    // The set is gathered first so the current frame settings are kept and only the matrices
    // change; the commit drops matrix 0 of the starting set.
    set.matrices = StartingMatrixSet();
    CommitMatrixSet(set);
}

}  // namespace editor
