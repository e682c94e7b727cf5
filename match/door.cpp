// The door to the matching module: until the module is built, matching is
// not available and says so.
#include <algorithm>

#include "match/match.h"

using namespace base;

namespace match {

photo::Target WorkingTarget(photo::Fit fit) { return photo::Target{960, 600, fit}; }

Result MatchingAvailable() {
    return Result::Fail(Failure::CannotRead, "Matching is not built into this program", Access::Read);
}

Result MatchSecond(const Request&, core::Matrices&) { return MatchingAvailable(); }

Result LayFaceGrid(const Request&, int, int, core::Matrices&) { return MatchingAvailable(); }

core::Matrices EvenGrid(int columns, int rows) {
    core::Matrices m;
    m.max_x = static_cast<int16_t>(std::clamp(columns, 2, core::kMaxLines));
    m.max_y = static_cast<int16_t>(std::clamp(rows, 2, core::kMaxLines));
    for (int k = 1; k <= 2; ++k) {
        for (int c = 1; c <= m.max_x; ++c) {
            for (int r = 1; r <= m.max_y; ++r) {
                m.x[k][c][r] = static_cast<int16_t>((c - 1) * 319 / (m.max_x - 1) + 320 * (k - 1));
                m.y[k][c][r] = static_cast<int16_t>((r - 1) * 199 / (m.max_y - 1));
            }
        }
    }
    return m;
}

}  // namespace match
