// The matrices laid over the two pictures and the frame settings of a run:
// what the editor edits, what a matrix file holds, what the engine renders.
#pragma once
#include <cstdint>

namespace core {

constexpr int kMaxLines = 32;  // columns and rows of a matrix

// [matrix][column][row], columns and rows from 1; matrix 0 is the in-between
// one, 1 the first picture's, 2 the second picture's (x in screen columns
// 320..639, where the second picture is shown).
using MatrixPlane = int16_t[3][kMaxLines + 1][kMaxLines + 1];

struct Matrices {
    MatrixPlane x{}, y{};
    int16_t max_x = 0, max_y = 0;  // columns and rows in use, 2..32
};

// Both matrices as a 2 by 2 grid along the picture borders.
Matrices StartingMatrixSet();

struct FrameSettings {
    int16_t total = 25, start = 1, end = 25;
};

// Whether the loop may run: 1 <= start <= end <= total <= 255.
inline bool FramesInOrder(const FrameSettings& f) {
    return 1 <= f.start && f.start <= f.end && f.end <= f.total && f.total <= 255;
}

// A typed frame value: above 255 gives 255, 0 (or nothing) gives 1.
int FrameValue(long typed);

// Weight of frame a of `total`: a * 256 / (total + 1), in 256ths.
int FrameWeight(int a, int total);

enum class MorphMode : int16_t { Warp = 0, Morph = 1 };
// AnimatedGif is made by batch runs only: the editor's format button cycles
// through the first three.
enum class OutputFormat : int16_t { Tga = 1, Gif = 2, Fli = 3, AnimatedGif = 4 };

}  // namespace core
