// Matrix files: the frame settings, the counts and every point of both
// matrices as one line of decimal numbers.
#pragma once
#include <string>
#include <string_view>

#include "core/matrix.h"

// Everything a matrix file holds.
struct MatrixSet {
    Matrices matrices;
    FrameSettings frames;
};

// The file text of `set`: start, end, total, columns, rows, then x and y of
// all 32 by 32 points of matrices 1 and 2.
std::string MatrixText(const MatrixSet& set);

// Reads, checks and takes a matrix file into `set`: 0 taken, 1 cannot be
// opened or read, 2 refused: too long, a value missing, a word that is not
// a number, or values the editor cannot use. Unless 0, `set` is as it was,
// `error` says why in the editor's words and `reason` (when given) in the
// host's. Only matrices 1 and 2 come from the file; matrix 0 is left alone.
int LoadMatrixSet(std::string_view name, MatrixSet& set, std::string& error, std::string* reason = nullptr);

// 0 written; 1 cannot be created, or an old file of that name may not be
// replaced (see CreateTempFile); 2 a write failed (the old file is kept).
// An old file's permission bits pass to the new one.
int SaveMatrixSet(std::string_view name, const MatrixSet& set);
