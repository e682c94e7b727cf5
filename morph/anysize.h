// The renderer at any size: the same matrices and in-between matrices as
// the 320x200 renderer and a two-pass scanline warp, for frames of W by H
// pixels, filtered. The second pass starts from the mesh the first one
// left, so every point lands where the in-between matrix puts it, and the
// mesh lines are smooth curves through the points. A matrix lies on its
// picture as the editor showed it; each picture has its place in the frame
// (where its fitted picture lies, and how a point on the editor's 320x200
// reaches the frame), and is warped inside that place only. Every output
// sample of a pass is the area average of the source span it covers where
// the line shrinks, and a linear interpolation between pixel centres where
// it stretches, so there are no nearest-pixel steps and no seams at mesh
// lines.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/matrix.h"
#include "morph/planewarp.h"

namespace morph {

// Sizes a full-size run accepts, each side.
constexpr int kMinFullSide = 16;
constexpr int kMaxFullSide = 8192;

// One filtered line: `n` three-byte pixels from `in` (contiguous) to `out`,
// `out_step` bytes from one output pixel to the next, so that the source
// crossings s[0..k-1] move to the target crossings t[0..k-1] (pixel
// positions along the line, pixel centres at whole numbers; they may lie
// beyond either end). The crossings are first made to run forwards: each is
// taken no lower than the one before it. Target position x maps to source
// position M(x), linear between crossings (the segment that starts at or
// before x and ends after it) and moving one for one before the first
// crossing and after the last. Output pixel i covers the source span
// [M(i - 0.5), M(i + 0.5)], kept inside [-0.5, n - 0.5]: a span of at least
// one pixel gives the average of the source over it, a shorter one the
// linear interpolation at M(i), kept inside 0..n-1. Values round to the
// nearest whole number (the three channels are worked in float, on
// integer sums and double positions, so a value lands on the other side of
// a half only when it lies within a thousandth of it).
struct LineScratch {
    std::vector<int32_t> sums;  // running sums, four to a pixel
    std::vector<float> pixels;  // the line, four to a pixel
    std::vector<double> map;    // M at every half pixel
};
void ResampleFilteredLine(const uint8_t* in, uint8_t* out, ptrdiff_t out_step, int n, const float* s,
                          const float* t, int k, LineScratch& scratch);

// Where one picture lies in a frame: the rectangle [left, left + width) by
// [top, top + height) its fitted picture fills (the whole frame, or between
// the bars of a padded fit), and how a point of its matrix, on the 320x200
// picture the editor showed, reaches the frame: x * scale_x + offset_x,
// y * scale_y + offset_y, in frame pixels (centres at whole numbers).
struct PicturePlace {
    int left = 0, top = 0, width = 0, height = 0;
    double scale_x = 1, scale_y = 1, offset_x = 0, offset_y = 0;
};

// The place of a 16:10 picture filling a frame of width by height: each
// editor pixel's centre on the centre of the part of the frame it covers.
PicturePlace FillingPlace(int width, int height);

// The matrices of a run carried to the frame, each through its own
// picture's place: point (c, r) of matrix m (1 or 2) at x[m][c][r],
// y[m][c][r] in frame pixels. Counts outside 2..32 become 2 by 2 along the
// border.
struct FrameMatrices {
    float x[3][core::kMaxLines + 1][core::kMaxLines + 1]{}, y[3][core::kMaxLines + 1][core::kMaxLines + 1]{};
    int max_x = 2, max_y = 2;
};
FrameMatrices PlaceMatrices(const core::Matrices& m, const PicturePlace& first, const PicturePlace& second);

// What stays the same for every frame of a full-size run: both pictures
// fitted to width by height (blue, green, red, top row first, bars
// included), where each lies, the matrices in the frame and the mode.
struct FullSizePlanes;
struct FullSizeJob {
    int width = 0, height = 0;
    const uint8_t* first = nullptr;
    const uint8_t* second = nullptr;
    PicturePlace place[2];
    FrameMatrices matrices;
    core::MorphMode mode = core::MorphMode::Morph;
    // Both pictures' places split into planes once for every renderer of
    // the run (SplitFullSizePictures); without them each renderer splits
    // the pictures itself and checks them every frame.
    std::shared_ptr<const FullSizePlanes> planes;
};

// Picture k's place (left, top, width, height as kept inside the frame)
// as three planes, blue, green and red, each width by height.
struct FullSizePlanes {
    int left[2]{}, top[2]{}, width[2]{}, height[2]{};
    std::vector<uint8_t> planes[2];
};
std::shared_ptr<const FullSizePlanes> SplitFullSizePictures(const FullSizeJob& job);

// The working planes of one renderer, kept from frame to frame: each
// picture's place split into planes (blue, green, red) once, and the
// frame's planes.
struct FullSizeScratch {
    struct Split {
        const uint8_t* from = nullptr;
        int frame_width = 0, left = 0, top = 0, width = 0, height = 0;
        std::vector<uint8_t> copy, planes;
    };
    Split split[2];
    std::vector<uint8_t> planes;
    PlaneWarpScratch warp;
};

// The weight of frame a of `total`: how far it lies from the first picture
// to the second, a / (total + 1), as a fraction.
double FullSizeWeight(int a, int total);

// Renders the frame of weight f (0: the first picture, 1: the second) into
// `frame` (width * height * 3 bytes): each picture warped inside its place,
// across then down, from its own matrix to the in-between one, black
// outside its place; then in Morph mode the two dissolved, each byte
// a * (1 - f) + b * f rounded to the nearest. The in-between matrix is
// taken between the two matrices in the frame.
void RenderFullSizeFrame(const FullSizeJob& job, double f, FullSizeScratch& scratch,
                         std::vector<uint8_t>& frame);

// ---- Pieces of the frame, also used by the tests ----

// The place of picture k (1 or 2) kept inside the frame, however it was given.
struct PlaceInFrame {
    int left, top, width, height;
    bool fills(const FullSizeJob& job) const { return width == job.width && height == job.height; }
};
PlaceInFrame Inside(const FullSizeJob& job, int k);

// The in-between matrix of weight f, between the two matrices in the frame.
void BetweenMatrix(const FrameMatrices& m, double f, Plane& x, Plane& y);

// Picture k's own matrix and the in-between one, in the pixels of its
// place `at` (as the plane warp takes them).
void MeshesInPlace(const FrameMatrices& m, int k, const PlaceInFrame& at, const Plane& between_x,
                   const Plane& between_y, Plane& own_x, Plane& own_y, Plane& to_x, Plane& to_y);

// For every scanline y = 0..height-1, the x at which each column of the
// matrix (xs, ys) crosses it: out[y * max_x + c - 1]. The column is a
// monotone cubic through its points (Fritsch and Carlson): smooth at the
// points, and on each segment between its two ends' x, so it never bulges
// past them; points on a straight line, and a column of two points, give
// that line. Only segments running downwards carry the curve, each
// unbroken run of them on its own; the last segment holding y gives it, one
// whose ends share y the x of its second point; a scanline that no segment
// holds takes the x of the nearest point.
void FullColumnCrossings(const float (&xs)[core::kMaxLines + 1][core::kMaxLines + 1],
                         const float (&ys)[core::kMaxLines + 1][core::kMaxLines + 1], int max_x, int max_y,
                         int height, float* out);
// For every pixel column x, the y at which each row crosses it, by the same
// rules with x and y exchanged: out[x * max_y + r - 1].
void FullRowCrossings(const float (&xs)[core::kMaxLines + 1][core::kMaxLines + 1],
                      const float (&ys)[core::kMaxLines + 1][core::kMaxLines + 1], int max_x, int max_y,
                      int width, float* out);

// Every byte of a becomes a * (1 - f) + b * f, rounded.
void FullDissolve(uint8_t* a, const uint8_t* b, size_t count, double f);

}  // namespace morph
