/*
 * Builds the starting matrices and clamps or weighs frame values.
 */
#include "core/matrix.h"

#include <cstdint>

#include "core/picture.h"

using namespace base;

namespace core {

Matrices StartingMatrixSet() {
    Matrices s;
    s.max_x = s.max_y = 2;
    for (int m = 1; m <= 2; ++m) {
        // Matrix 2's x is one picture width further right, where the second picture is shown.
        const auto left = static_cast<int16_t>(kPictureWidth * (m - 1));
        const auto right = static_cast<int16_t>(kPictureWidth * m - 1);
        const auto bottom = static_cast<int16_t>(kPictureHeight - 1);
        s.x[m][1][1] = left;
        s.y[m][1][1] = 0;
        s.x[m][2][1] = right;
        s.y[m][2][1] = 0;
        s.x[m][1][2] = left;
        s.y[m][1][2] = bottom;
        s.x[m][2][2] = right;
        s.y[m][2][2] = bottom;
    }
    return s;
}

int FrameValue(long typed) {
    if (typed > 255) return 255;
    if (typed < 1) return 1;
    return static_cast<int>(typed);
}

// Frame 1 of 25 gives 256 / 26 = 9 and frame 25 gives 6400 / 26 = 246, so frames 1 to total never
// reach 0 or 256.
int FrameWeight(int a, int total) { return static_cast<int>(int32_t{a} * 256 / (int32_t{total} + 1)); }

}  // namespace core
