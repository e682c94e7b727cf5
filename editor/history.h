// Taking back changes to the matrices (Ctrl+Z) and putting them back
// (Ctrl+Y): every drag, inserted column or row, Flip, Load Matrix and
// match is one step.
#pragma once
#include "core/matrixfile.h"

namespace editor {

// The most steps kept: each holds both matrices before and after it (about
// 17 KB), so the whole history stays below 18 MB; the oldest steps go first.
constexpr int kMostSteps = 1000;

// After an action that may have changed the matrices: a step from `before`
// to the matrices and frame settings as they are now, when anything of them
// differs (the counts, a point of the first or second matrix, or, after
// Load Matrix, a frame setting). The steps taken back so far can then no
// longer be put back.
void RecordMatrixChange(const core::MatrixSet& before);
// The last step taken back, or the last taken back put back again: the
// matrices as they were, the frame settings too when the step changed them
// (Load Matrix), drawn again. The matrices then count as changed since they
// were saved. False, and nothing drawn, when there is no such step.
bool UndoMatrixChange();
bool RedoMatrixChange();
int StepsToUndo();
int StepsToRedo();

}  // namespace editor
