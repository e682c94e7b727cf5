// What the morph tests share beyond the common test support: pictures whose
// every pixel can be told from its neighbours, table files read back, and a
// fixture that holds the matrices and the view of a run.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/matrix.h"
#include "core/picture.h"
#include "support/files.h"
#include "support/recording_view.h"
#include "support/scratch_dir.h"
#include "support/tga_fixtures.h"

namespace morphtest {

using support::MakePicture;
using support::Pixel;
using support::ReadFile;
using support::RecordingView;
using support::WriteFile;

// Every pixel different from its neighbours, so that a moved pixel is seen.
inline core::Picture Gradient(int seed) {
    return MakePicture([seed](int x, int y) {
        return Pixel{static_cast<uint8_t>(x + seed), static_cast<uint8_t>(y * 3 + seed),
                     static_cast<uint8_t>((x >> 8) * 64 + (y >> 6) * 16 + seed)};
    });
}

inline bool Exists(const std::string& name) { return std::filesystem::exists(name); }

// 16-bit little-endian values of a table file.
inline std::vector<int> ReadTable(const std::string& name) {
    const std::vector<uint8_t> b = ReadFile(name);
    std::vector<int> v(b.size() / 2);
    for (size_t i = 0; i < v.size(); ++i) v[i] = b[2 * i] | (b[2 * i + 1] << 8);
    return v;
}

// Each test in a scratch directory, with the starting matrices (both a 2 by
// 2 grid along the picture borders) and a view that records the run.
class MorphTest : public support::ScratchDirTest {
  protected:
    core::Matrices matrices = core::StartingMatrixSet();
    RecordingView view;
};

}  // namespace morphtest
