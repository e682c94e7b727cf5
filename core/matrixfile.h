// Matrix files: the frame settings, the counts and every point of both
// matrices as one line of decimal numbers.
#pragma once
#include <string>
#include <string_view>

#include "base/result.h"
#include "core/matrix.h"

namespace core {

// Everything a matrix file holds.
struct MatrixSet {
    Matrices matrices;
    FrameSettings frames;
};

// The file text of `set`: start, end, total, columns, rows, then x and y of
// all 32 by 32 points of matrices 1 and 2.
std::string MatrixText(const MatrixSet& set);

// Reads, checks and takes a matrix file into `set`. A failure is
// CannotRead (it cannot be opened or read) or Refused (too long, a value
// missing, a word that is not a number, or values the editor cannot use);
// then `set` is as it was, why() says so in the editor's words and
// reason() in the host's. Only matrices 1 and 2 come from the file; matrix
// 0 is left alone.
base::Result LoadMatrixSet(std::string_view name, MatrixSet& set);

// Writes the file through WriteWholeFile: a failure is CannotCreate (it
// cannot be created, or an old file of that name may not be replaced) or
// WriteFailed (the old file is kept). An old file's permission bits pass to
// the new one.
base::Result SaveMatrixSet(std::string_view name, const MatrixSet& set);

}  // namespace core
