// The planar warp: one picture's planes of bytes (the three colours of a
// picture, or the luma and the two chroma planes of a video frame) warped
// by the two passes of the full-size renderer. Each line's map is planned
// once, as a few taps of fixed-point weights for every output sample, and
// applied to every plane that shares it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/matrix.h"

namespace morph {

using Plane = float[core::kMaxLines + 1][core::kMaxLines + 1];

// The 16-bit weights of a dissolve of weight f: a + b == 65536.
struct DissolveWeights {
    uint32_t a, b;
};
DissolveWeights WeightsOf(double f);

// A run of bytes dissolved: a[i] becomes (a[i] * w.a + b[i] * w.b) / 65536,
// rounded to the nearest.
void DissolveRun(uint8_t* a, const uint8_t* b, size_t count, DissolveWeights w);

// ---- One line ----
// A straight piece of a line's map: the planner's own, kept in the
// scratch so that a line is mapped once however many parts it is planned
// in.
struct MapPiece {
    int32_t begin;
    uint64_t at, step;
};

// What each output sample of a line reads and with what weights, found once
// for the line and applied to every plane that shares its map.
struct LinePlan {
    int n = 0, factor = 1, outputs = 0;
    // The targets planned: the whole line, or a part of it inside the warp.
    int from = 0, to = 0;
    // Every target pixel i reads four bytes from base[i] with the weights
    // weight[4i..4i+3], in 1/16384ths that sum to exactly 16384; an output
    // sums its targets before it is rounded.
    std::vector<int32_t> base;
    std::vector<int16_t> weight;
    // Targets whose span is wider than four source samples (their four
    // weights are zero): (target, first sample, count, first weight) by
    // fours, their weights in 2^-30ths.
    std::vector<int32_t> wide;
    std::vector<int32_t> wide_weight;
    // The map at every pixel edge and centre, in fixed point; the wide
    // lanes of each vector of plans.
    std::vector<int32_t> edge, centre;
    std::vector<uint16_t> lanes;
};

// Plans a line of n source samples (n >= 1) warped by the crossings s, t
// (k of them, as ResampleFilteredLine takes them) into
// (n + factor - 1) / factor outputs. Target pixel i (0..n-1) has the value
// ResampleFilteredLine gives it before rounding; output j is the average of
// target pixels factor*j .. factor*j + factor - 1 that are below n, rounded
// once. factor is 1 (full size) or 2 (half: 4:2:0 chroma).
void PlanLine(int n, int factor, const float* s, const float* t, int k, LinePlan& plan);
// The same plan found one target at a time: the twin the vector planner
// is checked against, weight for weight.
void PlanLinePlain(int n, int factor, const float* s, const float* t, int k, LinePlan& plan);
int PlannedOutputs(const LinePlan& plan);
// in: n bytes, contiguous; out: PlannedOutputs(plan) bytes, contiguous.
// Within +-1 of the exact value rounded. Positions are kept to 1/65536 of a
// pixel; each weight is the difference of two running sums of the exact
// weights rounded to 1/16384 (2^-30 for a wide span), so the weights sum to
// exactly one and the sum of a target moves by less than
// 3 * 255 * (1/32768 + 1/65536), under a sixteenth, before it is rounded
// once: an output lies within 0.5 + 1/16 of the exact value. (A span
// within 1/65536 of one pixel wide may be read as the interpolation where
// the exact map averages, or the other way; both readings agree unless a
// mesh line crosses the span.)
void ApplyLinePlan(const LinePlan& plan, const uint8_t* in, uint8_t* out);
// The same sums worked one sample at a time: the twin the fast path is
// checked against, byte for byte.
void ApplyLinePlanPlain(const LinePlan& plan, const uint8_t* in, uint8_t* out);

// For the tests of each kernel: the widest vectors the kernels may use
// from now on (2 AVX-512, 1 AVX2, 0 none), returning the widest they will
// use with it on this machine.
int LimitPlaneVectors(int level);

// ---- A picture's planes ----
// Planes of one picture that share its mesh. Sources are always the
// picture's full w by h; outputs are w by h (factor 1) or
// (w + 1) / 2 by (h + 1) / 2 (factor 2).
struct PlaneSet {
    int count = 0;   // 1..3 planes
    int factor = 1;  // 1 or 2
    const uint8_t* in[3] = {};
    ptrdiff_t in_stride = 0;
    uint8_t* out[3] = {};
    ptrdiff_t out_stride = 0;
};

// The working buffers of one renderer thread, kept from frame to frame.
struct PlaneWarpScratch {
    std::vector<float> source, target, half_source, half_target;
    std::vector<uint8_t> across, line;
    LinePlan plan;
    // Every row's map, edges then centres; row y's from row_pieces[2y].
    std::vector<MapPiece> pieces;
    std::vector<int32_t> row_pieces, row_cursor;
};

// Warps the sets of planes of one w by h picture from its own matrix
// (own_x, own_y) to the in-between one (between_x, between_y): the same
// two passes and the same map as the full-size renderer's WarpFull (across,
// then down the mesh the first pass left), each output sample as PlanLine
// defines it in both passes (for factor 2: the first pass gives w/2-wide
// rows at full height, the second halves the height; a half column takes
// the mean of the row crossings of its two full columns, its centre lying
// between them). mx by my points, in the picture's own pixels. With
// `blend`, each output sample is dissolved into what the output holds (the
// warped one at weight blend->b), as DissolveRun does, instead of replacing
// it.
void WarpPicturePlanes(int w, int h, int mx, int my, const Plane& own_x, const Plane& own_y,
                       const Plane& between_x, const Plane& between_y, const PlaneSet* sets, int set_count,
                       PlaneWarpScratch& scratch, const DissolveWeights* blend);

}  // namespace morph
