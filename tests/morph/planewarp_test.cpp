/*
 * Checks the plane warp against slower references built from the same crossings: single lines from
 * the vector and plain planners and kernels against exact floating-point values from
 * SlowFilteredValues; three planes at full size against the older three-byte colour line
 * resampler; full and half size against a two-pass reference that rounds after each pass; and the
 * dissolve path against DissolveRun applied to a plain warp. Each test seeds its own mt19937, so
 * every run meets the same inputs. The parameterised suites set LimitPlaneVectors to 2, 1 and 0 in
 * turn, skip levels the machine refuses and set 2 again afterwards.
 */
#include "morph/planewarp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "core/matrix.h"
#include "morph/anysize.h"
#include "slow_line.h"

using namespace core;
using namespace morph;
using morphtest::SlowFilteredValues;

namespace {

// Every output within this of the exact value (as the header states).
constexpr double kLineBound = 0.5 + 1.0 / 16;

// ---- One line against the plain floating-point definition ----

enum class Shape { Identity, Shift, Rising, Folded, Shrink, Stretch };

// Paired knots of one line, s and t always of equal length, as handed to PlanLine and
// SlowFilteredValues.
struct Crossings {
    std::vector<float> s, t;
};

Crossings MakeCrossings(std::mt19937& rng, Shape shape, int n) {
    // From 1 to 12 knots; on draws within the line, 0 to n - 1 (only 0 when n is 1), and off from
    // -0.5n to 1.5n, past both ends.
    const int k = std::uniform_int_distribution<int>(1, 12)(rng);
    std::uniform_real_distribution<float> on(0, static_cast<float>(n - 1)), off(-0.5f * n, 1.5f * n);
    std::vector<float> base(static_cast<size_t>(k));
    for (float& v : base) v = on(rng);
    // Sorted once, so every shape but Rising and Folded keeps both s and t rising.
    std::sort(base.begin(), base.end());
    Crossings c{base, base};
    const float centre = on(rng);
    switch (shape) {
        case Shape::Identity:
            break;
        case Shape::Shift: {
            // A whole-pixel shift from -5 to 5 is added to s alone, t keeping the base values.
            const float d = static_cast<float>(std::uniform_int_distribution<int>(-5, 5)(rng));
            for (float& v : c.s) v += d;
            break;
        }
        case Shape::Rising:
            // t is drawn afresh and sorted, so s and t rise independently of each other.
            for (float& v : c.t) v = on(rng);
            std::sort(c.t.begin(), c.t.end());
            break;
        case Shape::Folded:
            // Neither list is sorted and both may fall outside the line, so the map folds back on
            // itself.
            for (float& v : c.s) v = off(rng);
            for (float& v : c.t) v = off(rng);
            break;
        case Shape::Shrink:
        case Shape::Stretch: {
            // The target spread about a centre by one ratio: every span of
            // a shrink reads 1/ratio samples, several over the four taps.
            const float ratio = shape == Shape::Shrink
                                    ? std::uniform_real_distribution<float>(0.08f, 0.9f)(rng)
                                    : std::uniform_real_distribution<float>(1.1f, 6.0f)(rng);
            // Each target point moves toward or away from the centre: centre 10, s of 14 and ratio
            // 0.5 give t of 12.
            for (size_t j = 0; j < c.t.size(); ++j) c.t[j] = centre + (c.s[j] - centre) * ratio;
            break;
        }
    }
    return c;
}

// The exact outputs of a line of one plane: target values averaged by
// factor. SlowFilteredValues works three channels; the plane is channel 0.
std::vector<double> ExactOutputs(const std::vector<uint8_t>& plane, int factor, const Crossings& c) {
    const int n = static_cast<int>(plane.size());
    std::vector<uint8_t> three(static_cast<size_t>(n) * 3);
    // The other two channels stay zero; only every third value of the result is read.
    for (int i = 0; i < n; ++i) three[static_cast<size_t>(i) * 3] = plane[i];
    const std::vector<double> v = SlowFilteredValues(three, n, c.s, c.t);
    std::vector<double> out;
    // Outputs come in groups of factor, the last one maybe short: n of 5 with factor 2 gives three
    // outputs, the last the mean of one value.
    for (int j = 0; j * factor < n; ++j) {
        double sum = 0;
        int count = 0;
        for (int i = j * factor; i < std::min(n, j * factor + factor); ++i, ++count) sum += v[i * 3];
        out.push_back(sum / count);
    }
    return out;
}

// Each kernel this machine has, widest first; the widest again after.
class PlaneLine : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        // LimitPlaneVectors returns the level it set; a lower one than asked means this machine
        // lacks those vectors.
        if (LimitPlaneVectors(GetParam()) != GetParam()) GTEST_SKIP() << "no such vectors here";
    }
    // Level 2 is set again, so later tests do not inherit a lower limit.
    void TearDown() override { LimitPlaneVectors(2); }
};
INSTANTIATE_TEST_SUITE_P(Vectors, PlaneLine, ::testing::Values(2, 1, 0));

TEST_P(PlaneLine, FastAndPlainKernelsStayWithinTheBoundOfTheExactValue) {
    std::mt19937 rng(5);
    int wide = 0;
    for (const Shape shape :
         {Shape::Identity, Shape::Shift, Shape::Rising, Shape::Folded, Shape::Shrink, Shape::Stretch}) {
        for (const int factor : {1, 2}) {
            // The two plans are reused from round to round, so a plan filled for a long line must
            // be replanned correctly for a shorter one.
            LinePlan plan, plain_plan;
            for (int round = 0; round < 150; ++round) {
                // Short lines all through, then long ones.
                const int n = round < 40 ? 1 + round % 9 : std::uniform_int_distribution<int>(10, 700)(rng);
                std::vector<uint8_t> in(static_cast<size_t>(n));
                for (uint8_t& v : in) v = static_cast<uint8_t>(rng());
                const Crossings c = MakeCrossings(rng, shape, n);
                // The vector planner gives the plain planner's plan, and
                // the fast kernel the plain kernel's bytes.
                PlanLine(n, factor, c.s.data(), c.t.data(), static_cast<int>(c.s.size()), plan);
                PlanLinePlain(n, factor, c.s.data(), c.t.data(), static_cast<int>(c.s.size()), plain_plan);
                const std::vector<double> exact = ExactOutputs(in, factor, c);
                // The plan yields one output for each group of factor samples, (n + factor - 1) /
                // factor in all.
                ASSERT_EQ(PlannedOutputs(plan), static_cast<int>(exact.size()));
                // Both buffers hold one byte more, filled alike, so the comparison also covers the
                // byte after the last output.
                std::vector<uint8_t> fast(exact.size() + 1, 0xEE), plain(exact.size() + 1, 0xEE);
                ApplyLinePlan(plan, in.data(), fast.data());
                ApplyLinePlanPlain(plain_plan, in.data(), plain.data());
                ASSERT_EQ(fast, plain)
                    << "shape " << static_cast<int>(shape) << " factor " << factor << " n " << n;
                ASSERT_EQ(plan.base, plain_plan.base);
                ASSERT_EQ(plan.weight, plain_plan.weight);
                ASSERT_EQ(plan.wide, plain_plan.wide);
                ASSERT_EQ(plan.wide_weight, plain_plan.wide_weight);
                // Counts rounds whose plan holds wide spans; more than 20 must turn up over all
                // shapes.
                wide += !plan.wide.empty();
                for (size_t j = 0; j < exact.size(); ++j) {
                    // An exact value of 100.4 passes as 100 but fails as 101, 0.6 away.
                    ASSERT_LE(std::abs(fast[j] - exact[j]), kLineBound)
                        << "shape " << static_cast<int>(shape) << " factor " << factor << " n " << n << " at "
                        << j;
                }
            }
        }
    }
    EXPECT_GT(wide, 20);  // wide spans were met
}

TEST_P(PlaneLine, PlainMapsAreExact) {
    // The identity and whole-pixel shifts read one sample at weight one;
    // the half-size identity is the pair's mean, rounded half up.
    std::mt19937 rng(9);
    LinePlan plan;
    for (const int n : {1, 2, 3, 5, 64, 1921}) {
        std::vector<uint8_t> in(static_cast<size_t>(n));
        for (uint8_t& v : in) v = static_cast<uint8_t>(rng());
        for (const int shift : {0, 1, -3}) {
            // Knots at shift and n - 1 + shift against 0 and n - 1 make output i read sample i +
            // shift, held at the ends: n of 5 and shift 1 give out[4] = in[4].
            const float s[2] = {static_cast<float>(shift), static_cast<float>(n - 1 + shift)};
            const float t[2] = {0, static_cast<float>(n - 1)};
            PlanLine(n, 1, s, t, 2, plan);
            std::vector<uint8_t> out(static_cast<size_t>(n));
            ApplyLinePlan(plan, in.data(), out.data());
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(out[i], in[std::clamp(i + shift, 0, n - 1)]) << n << " " << i;
        }
        const float ends[2] = {0, static_cast<float>(n - 1)};
        // With an odd n the last output pairs the final sample with itself, so (a + a + 1) / 2
        // gives it back unchanged.
        PlanLine(n, 2, ends, ends, 2, plan);
        std::vector<uint8_t> half(static_cast<size_t>((n + 1) / 2));
        ApplyLinePlan(plan, in.data(), half.data());
        for (int j = 0; j < (n + 1) / 2; ++j) {
            const int a = in[2 * j], b = 2 * j + 1 < n ? in[2 * j + 1] : a;
            ASSERT_EQ(half[j], (a + b + 1) / 2) << n << " " << j;
        }
    }
}

// ---- A picture's planes ----

// A mesh of mx by my points over a w by h picture, inner points moved.
void MakeMesh(std::mt19937& rng, int w, int h, int mx, int my, double wobble, Plane& x, Plane& y) {
    std::uniform_real_distribution<double> d(-wobble, wobble);
    for (int c = 1; c <= mx; ++c) {
        for (int r = 1; r <= my; ++r) {
            // Inner points move by up to wobble each way; border points stay on the edges, and a
            // wobble of 0 gives the regular grid.
            x[c][r] = static_cast<float>((c - 1) * (w - 1.0) / (mx - 1) + (c > 1 && c < mx ? d(rng) : 0));
            y[c][r] = static_cast<float>((r - 1) * (h - 1.0) / (my - 1) + (r > 1 && r < my ? d(rng) : 0));
        }
    }
}

// Planes with smooth parts and noise, so that both shrinks and stretches
// see edges.
std::vector<uint8_t> MakePlane(std::mt19937& rng, int w, int h) {
    std::vector<uint8_t> p(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The gradient (x * 5 + y * 3) % 256 is XORed with five bits of noise.
            p[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>((x * 5 + y * 3) % 256 ^ (rng() % 32));
        }
    }
    return p;
}

// The colour renderer's two passes as they were before the plane warp:
// three-byte pixels through ResampleFilteredLine, across into a transposed
// picture, then down each of its lines.
std::vector<uint8_t> ColourWarp(const std::vector<uint8_t>& in, int w, int h, int mx, int my,
                                const Plane& own_x, const Plane& own_y, const Plane& to_x,
                                const Plane& to_y) {
    std::vector<float> cs(static_cast<size_t>(h) * mx), ct(cs.size()), rs(static_cast<size_t>(w) * my),
        rt(rs.size());
    FullColumnCrossings(own_x, own_y, mx, my, h, cs.data());
    // The across pass maps own x to target x at own y; the down pass then maps own y to target y
    // at the target x.
    FullColumnCrossings(to_x, own_y, mx, my, h, ct.data());
    FullRowCrossings(to_x, own_y, mx, my, w, rs.data());
    FullRowCrossings(to_x, to_y, mx, my, w, rt.data());
    const size_t line = static_cast<size_t>(h) * 3;
    std::vector<uint8_t> across(static_cast<size_t>(w) * line), out(in.size());
    LineScratch scratch;
    for (int y = 0; y < h; ++y) {
        // Output pixel x of row y goes to across[x * line + y * 3], so across is the transposed
        // picture: w lines of h three-byte pixels.
        ResampleFilteredLine(&in[static_cast<size_t>(y) * w * 3], &across[static_cast<size_t>(y) * 3],
                             static_cast<ptrdiff_t>(line), w, &cs[static_cast<size_t>(y) * mx],
                             &ct[static_cast<size_t>(y) * mx], mx, scratch);
    }
    for (int x = 0; x < w; ++x) {
        // Line x of across is written down column x of out with a stride of a whole row, w * 3
        // bytes, turning it back into rows.
        ResampleFilteredLine(&across[x * line], &out[static_cast<size_t>(x) * 3],
                             static_cast<ptrdiff_t>(w) * 3, h, &rs[static_cast<size_t>(x) * my],
                             &rt[static_cast<size_t>(x) * my], my, scratch);
    }
    return out;
}

TEST(PlaneWarp, ThreePlanesMatchTheColourLineResampler) {
    std::mt19937 rng(3);
    for (const auto& [w, h] : {std::pair{96, 60}, std::pair{75, 41}}) {
        const int mx = 9, my = 7;
        Plane own_x{}, own_y{}, to_x{}, to_y{};
        // For 96 by 60 inner points move by up to 2 pixels in the own mesh and about 2.7 in the
        // target mesh.
        MakeMesh(rng, w, h, mx, my, 0.3 * std::min(w, h) / mx, own_x, own_y);
        MakeMesh(rng, w, h, mx, my, 0.4 * std::min(w, h) / mx, to_x, to_y);
        std::vector<uint8_t> planes[3], colour(static_cast<size_t>(w) * h * 3);
        for (int p = 0; p < 3; ++p) {
            planes[p] = MakePlane(rng, w, h);
            // The three planes are interleaved into three-byte pixels for the colour path.
            for (size_t i = 0; i < planes[p].size(); ++i) colour[i * 3 + p] = planes[p][i];
        }
        const std::vector<uint8_t> expected = ColourWarp(colour, w, h, mx, my, own_x, own_y, to_x, to_y);
        std::vector<uint8_t> out[3];
        PlaneSet set;
        set.count = 3;
        set.in_stride = set.out_stride = w;
        for (int p = 0; p < 3; ++p) {
            out[p].assign(planes[p].size(), 0);
            set.in[p] = planes[p].data();
            set.out[p] = out[p].data();
        }
        PlaneWarpScratch scratch;
        WarpPicturePlanes(w, h, mx, my, own_x, own_y, to_x, to_y, &set, 1, scratch, nullptr);
        int moved = 0;
        for (int p = 0; p < 3; ++p) {
            for (size_t i = 0; i < out[p].size(); ++i) {
                // Each byte may differ from the colour path by at most one.
                ASSERT_LE(std::abs(out[p][i] - expected[i * 3 + p]), 1) << w << " plane " << p << " at " << i;
                moved += out[p][i] != planes[p][i];
            }
        }
        // More than a third of the 3 * w * h bytes must change.
        EXPECT_GT(moved, w * h);  // the warp moved things
    }
}

// A plane warped in two passes by the plain definition, each pass's
// outputs rounded: the reference for half size.
std::vector<uint8_t> SlowWarp(const std::vector<uint8_t>& in, int w, int h, int mx, int my, int factor,
                              const Plane& own_x, const Plane& own_y, const Plane& to_x, const Plane& to_y) {
    std::vector<float> cs(static_cast<size_t>(h) * mx), ct(cs.size()), rs(static_cast<size_t>(w) * my),
        rt(rs.size());
    FullColumnCrossings(own_x, own_y, mx, my, h, cs.data());
    FullColumnCrossings(to_x, own_y, mx, my, h, ct.data());
    FullRowCrossings(to_x, own_y, mx, my, w, rs.data());
    FullRowCrossings(to_x, to_y, mx, my, w, rt.data());
    // Output sizes round up: 37 by 23 at factor 2 gives 19 by 12.
    const int ow = (w + factor - 1) / factor, oh = (h + factor - 1) / factor;
    std::vector<uint8_t> across(static_cast<size_t>(ow) * h), out(static_cast<size_t>(ow) * oh);
    for (int y = 0; y < h; ++y) {
        const std::vector<uint8_t> line(in.begin() + y * w, in.begin() + (y + 1) * w);
        const Crossings c{{cs.begin() + y * mx, cs.begin() + (y + 1) * mx},
                          {ct.begin() + y * mx, ct.begin() + (y + 1) * mx}};
        const std::vector<double> v = ExactOutputs(line, factor, c);
        for (int x = 0; x < ow; ++x)
            across[static_cast<size_t>(y) * ow + x] = static_cast<uint8_t>(std::floor(v[x] + 0.5));
    }
    for (int x = 0; x < ow; ++x) {
        std::vector<uint8_t> line(static_cast<size_t>(h));
        for (int y = 0; y < h; ++y) line[y] = across[static_cast<size_t>(y) * ow + x];
        // Half-size column x covers source columns c0 and c1, and its crossings are the mean of
        // theirs; at an odd width the last one has c1 = c0, as w of 37 gives 36 for both at x of
        // 18.
        const int c0 = factor * x, c1 = std::min(factor * x + factor - 1, w - 1);
        Crossings c{std::vector<float>(my), std::vector<float>(my)};
        for (int r = 0; r < my; ++r) {
            c.s[r] = 0.5f * (rs[c0 * my + r] + rs[c1 * my + r]);
            c.t[r] = 0.5f * (rt[c0 * my + r] + rt[c1 * my + r]);
        }
        const std::vector<double> v = ExactOutputs(line, factor, c);
        for (int y = 0; y < oh; ++y)
            out[static_cast<size_t>(y) * ow + x] = static_cast<uint8_t>(std::floor(v[y] + 0.5));
    }
    return out;
}

// The warp with each kernel this machine has.
class PlaneWarpKernels : public PlaneLine {};
// The same levels, skipping and restoring come from PlaneLine's SetUp and TearDown.
INSTANTIATE_TEST_SUITE_P(Vectors, PlaneWarpKernels, ::testing::Values(2, 1, 0));

TEST_P(PlaneWarpKernels, BothSizesMatchThePlainTwoPasses) {
    std::mt19937 rng(4);
    for (const int factor : {1, 2}) {
        // One strip and several, whole groups of rows and parts of them.
        for (const auto& [w, h] : {std::pair{64, 48}, std::pair{37, 23}, std::pair{17, 16},
                                   std::pair{1100, 37}, std::pair{1, 1}, std::pair{3, 2}, std::pair{2, 5}}) {
            const int mx = 6, my = 5;
            Plane own_x{}, own_y{}, to_x{}, to_y{};
            // The own mesh is the regular grid; only the target mesh is moved.
            MakeMesh(rng, w, h, mx, my, 0.0, own_x, own_y);
            MakeMesh(rng, w, h, mx, my, 0.35 * std::min(w, h) / mx, to_x, to_y);
            const std::vector<uint8_t> in = MakePlane(rng, w, h);
            const int ow = (w + factor - 1) / factor, oh = (h + factor - 1) / factor;
            // The output sits inside a wider buffer: strides are kept.
            const int stride = ow + 5;
            std::vector<uint8_t> out(static_cast<size_t>(stride) * oh, 0xAB);
            PlaneSet set;
            set.count = 1;
            set.factor = factor;
            set.in[0] = in.data();
            set.in_stride = w;
            set.out[0] = out.data();
            set.out_stride = stride;
            PlaneWarpScratch scratch;
            WarpPicturePlanes(w, h, mx, my, own_x, own_y, to_x, to_y, &set, 1, scratch, nullptr);
            const std::vector<uint8_t> slow = SlowWarp(in, w, h, mx, my, factor, own_x, own_y, to_x, to_y);
            for (int y = 0; y < oh; ++y) {
                for (int x = 0; x < stride; ++x) {
                    const uint8_t got = out[static_cast<size_t>(y) * stride + x];
                    if (x >= ow) {
                        ASSERT_EQ(got, 0xAB) << "written past the plane";
                    } else {
                        // Within one of the reference, which rounds after each of its two passes.
                        ASSERT_LE(std::abs(got - slow[static_cast<size_t>(y) * ow + x]), 1)
                            << "factor " << factor << " " << w << "x" << h << " at " << x << "," << y;
                    }
                }
            }
        }
    }
}

TEST(PlaneWarp, BlendIsTheDissolveOfTheWarp) {
    std::mt19937 rng(8);
    // Tall enough that columns are dissolved in blocks of 64 rows as well.
    const int w = 50, h = 150, mx = 5, my = 4;
    Plane own_x{}, own_y{}, to_x{}, to_y{};
    MakeMesh(rng, w, h, mx, my, 2.0, own_x, own_y);
    MakeMesh(rng, w, h, mx, my, 4.0, to_x, to_y);
    const std::vector<uint8_t> in[2] = {MakePlane(rng, w, h), MakePlane(rng, w, h)};
    for (const int factor : {1, 2}) {
        const int ow = (w + factor - 1) / factor, oh = (h + factor - 1) / factor;
        // under stands for the picture already in the output, ow by oh, which the dissolve blends
        // into.
        const std::vector<uint8_t> under = MakePlane(rng, ow, oh);
        std::vector<uint8_t> warped[2], blended[2];
        PlaneSet plain, dissolved;
        plain.count = dissolved.count = 2;
        plain.factor = dissolved.factor = factor;
        plain.in_stride = dissolved.in_stride = w;
        plain.out_stride = dissolved.out_stride = ow;
        for (int p = 0; p < 2; ++p) {
            warped[p].assign(under.size(), 0);
            // blended starts as under, so the warp with weights dissolves into those bytes rather
            // than writing over them.
            blended[p] = under;
            plain.in[p] = dissolved.in[p] = in[p].data();
            plain.out[p] = warped[p].data();
            dissolved.out[p] = blended[p].data();
        }
        PlaneWarpScratch scratch;
        const DissolveWeights weights = WeightsOf(0.3);
        WarpPicturePlanes(w, h, mx, my, own_x, own_y, to_x, to_y, &plain, 1, scratch, nullptr);
        // The same scratch serves both calls, so it must carry nothing from the first into the
        // second.
        WarpPicturePlanes(w, h, mx, my, own_x, own_y, to_x, to_y, &dissolved, 1, scratch, &weights);
        for (int p = 0; p < 2; ++p) {
            std::vector<uint8_t> expected = under;
            // The dissolve must match DissolveRun of the plain warp over under byte for byte, and
            // must differ from under.
            DissolveRun(expected.data(), warped[p].data(), expected.size(), weights);
            EXPECT_EQ(blended[p], expected) << "factor " << factor << " plane " << p;
            EXPECT_NE(blended[p], under);
        }
    }
}

}  // namespace
