// The matrix file reader on any bytes: a refused file leaves the model as
// it was; a taken one holds values the editor can use and reads back the
// same from the text it saves as.
#include <cstdint>
#include <cstring>
#include <string>

#include "core/matrix.h"
#include "core/matrixfile.h"
#include "input_file.h"

using namespace base;
using namespace core;

namespace {

bool Same(const MatrixSet& a, const MatrixSet& b) { return std::memcmp(&a, &b, sizeof(MatrixSet)) == 0; }

// A model no file writes: matrix 0 and the points outside the counts in
// use are marked, so that whatever the reader touches shows.
MatrixSet MarkedSet() {
    MatrixSet set;
    set.matrices = StartingMatrixSet();
    for (int m = 0; m < 3; ++m)
        for (int c = 0; c <= kMaxLines; ++c)
            for (int r = 0; r <= kMaxLines; ++r) {
                if (m == 0 || c > set.matrices.max_x || r > set.matrices.max_y) {
                    set.matrices.x[m][c][r] = static_cast<int16_t>(1000 + m * 100 + c);
                    set.matrices.y[m][c][r] = static_cast<int16_t>(-1000 - r);
                }
            }
    set.frames = {7, 2, 5};
    return set;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static_assert(sizeof(MatrixSet) == sizeof(Matrices) + sizeof(FrameSettings), "a model without padding");
    fuzz::WriteInput("IN.MTX", data, size);
    const fuzz::InInputDir in_dir;
    const MatrixSet before = MarkedSet();
    MatrixSet set = before;
    const Result taken = LoadMatrixSet("IN.MTX", set);
    if (!taken) {
        fuzz::Expect(taken.kind() == Failure::Refused, "an existing file could not be read");
        fuzz::Expect(Same(set, before), "a refused file changed the model");
        fuzz::Expect(!taken.why().empty(), "a refusal without a message");
        return 0;
    }
    fuzz::Expect(FramesInOrder(set.frames), "frames out of order taken");
    fuzz::Expect(set.matrices.max_x >= 2 && set.matrices.max_x <= kMaxLines && set.matrices.max_y >= 2 &&
                     set.matrices.max_y <= kMaxLines,
                 "counts out of range taken");
    fuzz::Expect(std::memcmp(set.matrices.x[0], before.matrices.x[0], sizeof set.matrices.x[0]) == 0 &&
                     std::memcmp(set.matrices.y[0], before.matrices.y[0], sizeof set.matrices.y[0]) == 0,
                 "matrix 0 taken from a file");
    // What was taken is saved as text and must read back the same.
    const std::string text = MatrixText(set);
    fuzz::WriteInput("AGAIN.MTX", reinterpret_cast<const uint8_t*>(text.data()), text.size());
    MatrixSet again = before;
    fuzz::Expect(LoadMatrixSet("AGAIN.MTX", again).ok(), "the saved text of a taken file was refused");
    fuzz::Expect(Same(again, set), "the saved text of a taken file reads back differently");
    return 0;
}
