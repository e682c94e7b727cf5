#include "morph/anysize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "core/matrix.h"
#include "slow_line.h"

using namespace core;
using namespace morph;
using morphtest::SlowFilteredValues;

namespace {

// ---- The filtered line resampler against a plain floating-point version ----

std::vector<uint8_t> SlowFiltered(const std::vector<uint8_t>& in, int n, const std::vector<float>& s,
                                  const std::vector<float>& t) {
    std::vector<uint8_t> out;
    for (const double v : SlowFilteredValues(in, n, s, t))
        out.push_back(static_cast<uint8_t>(std::floor(v + 0.5)));
    return out;
}

std::vector<uint8_t> FastFiltered(const std::vector<uint8_t>& in, int n, const std::vector<float>& s,
                                  const std::vector<float>& t) {
    std::vector<uint8_t> out(static_cast<size_t>(n) * 3);
    LineScratch scratch;
    ResampleFilteredLine(in.data(), out.data(), 3, n, s.data(), t.data(), static_cast<int>(s.size()),
                         scratch);
    return out;
}

// Crossings from 0 to n - 1 with k - 2 sorted inner ones, at fractions.
std::vector<float> RisingCrossings(std::mt19937& rng, int n, int k) {
    std::uniform_real_distribution<float> pos(0, static_cast<float>(n - 1));
    std::vector<float> c(static_cast<size_t>(k));
    c.front() = 0;
    c.back() = static_cast<float>(n - 1);
    for (int j = 1; j + 1 < k; ++j) c[j] = pos(rng);
    std::sort(c.begin() + 1, c.end() - 1);
    return c;
}

TEST(FilteredLine, AgreesWithThePlainVersionOnRandomSpans) {
    std::mt19937 rng(22);
    struct Kind {
        const char* what;
        bool folded;  // crossings anywhere, in any order, also off the line
    };
    for (const Kind kind : {Kind{"rising", false}, Kind{"folded", true}}) {
        int shrinking = 0, stretching = 0;
        for (int round = 0; round < 400; ++round) {
            const int n = std::uniform_int_distribution<int>(2, 400)(rng);
            const int k = std::uniform_int_distribution<int>(2, 12)(rng);
            std::vector<uint8_t> in(static_cast<size_t>(n) * 3);
            for (uint8_t& v : in) v = static_cast<uint8_t>(rng());
            std::vector<float> s = RisingCrossings(rng, n, k), t = RisingCrossings(rng, n, k);
            if (kind.folded) {
                std::uniform_real_distribution<float> any(-20, static_cast<float>(n + 20));
                for (float& c : s) c = any(rng);
                for (float& c : t) c = any(rng);
            }
            for (int j = 0; j + 1 < k; ++j) {
                const float ls = s[j + 1] - s[j], lt = t[j + 1] - t[j];
                (ls > lt ? shrinking : stretching) += 1;
            }
            const std::vector<uint8_t> slow = SlowFiltered(in, n, s, t), fast = FastFiltered(in, n, s, t);
            for (size_t i = 0; i < slow.size(); ++i) {
                ASSERT_LE(std::abs(slow[i] - fast[i]), 1)
                    << kind.what << " n " << n << " k " << k << " byte " << i << " round " << round;
            }
        }
        EXPECT_GT(shrinking, 100) << kind.what;
        EXPECT_GT(stretching, 100) << kind.what;
    }
}

// Away from a half, where the plain version's own float positions cannot
// tip it, the fast line rounds the exact value the same way: the float
// lanes cost nothing but values within a hair of a half.
TEST(FilteredLine, RoundsTheExactValueAwayFromAHalf) {
    std::mt19937 rng(5);
    int compared = 0, near_half = 0;
    // Long lines too, as a full-size frame has: there a float would lose
    // what the sums and positions need.
    for (int round = 0; round < 60; ++round) {
        const int n = std::uniform_int_distribution<int>(2, round % 2 ? 600 : 3000)(rng);
        const int k = std::uniform_int_distribution<int>(2, 16)(rng);
        std::vector<uint8_t> in(static_cast<size_t>(n) * 3);
        for (uint8_t& v : in) v = static_cast<uint8_t>(rng());
        const std::vector<float> s = RisingCrossings(rng, n, k), t = RisingCrossings(rng, n, k);
        const std::vector<double> exact = SlowFilteredValues(in, n, s, t);
        const std::vector<uint8_t> fast = FastFiltered(in, n, s, t);
        for (size_t i = 0; i < fast.size(); ++i) {
            if (std::abs(exact[i] - std::floor(exact[i]) - 0.5) < 0.02) {
                ++near_half;
                continue;
            }
            ++compared;
            ASSERT_EQ(fast[i], std::floor(exact[i] + 0.5)) << "n " << n << " k " << k << " byte " << i;
        }
    }
    EXPECT_GT(compared, 100000);
    EXPECT_LT(near_half, compared / 15);
}

TEST(FilteredLine, CasesByHand) {
    struct Case {
        const char* what;
        std::vector<uint8_t> line;  // one channel; the other two the same
        std::vector<float> s, t;
        std::vector<uint8_t> expected;
    };
    const std::vector<Case> cases = {
        {"same crossings copy the line",
         {10, 200, 30, 40, 250},
         {0, 2, 4},
         {0, 2, 4},
         {10, 200, 30, 40, 250}},
        // M(x) = 2x up to the second crossing: [-0.5, 1], [1, 3], [3, 4.5]
        // averaged; then spans cut to nothing at the line's end, the last pixel.
        {"halving averages the spans", {0, 60, 120, 180, 240}, {0, 4}, {0, 2}, {20, 120, 220, 240, 240}},
        // Spans 0.75 (interpolated at 0), [0.25, 1.25] and [1.25, 2.5].
        {"a moved crossing", {0, 100, 200}, {0, 0.5f, 2}, {0, 1, 2}, {0, 75, 180}},
    };
    for (const Case& c : cases) {
        const int n = static_cast<int>(c.line.size());
        std::vector<uint8_t> in;
        for (uint8_t v : c.line) in.insert(in.end(), {v, v, v});
        const std::vector<uint8_t> out = FastFiltered(in, n, c.s, c.t);
        for (int i = 0; i < n; ++i) EXPECT_EQ(out[i * 3], c.expected[i]) << c.what << " pixel " << i;
    }
}

// ---- Frames ----

// A picture of width by height whose colours vary smoothly, the same
// picture at every size: its value at a point depends on the point's
// place in the picture, not on the pixel count.
std::vector<uint8_t> Smooth(int width, int height, int seed) {
    std::vector<uint8_t> p(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double u = (x + 0.5) / width, v = (y + 0.5) / height;
            uint8_t* px = &p[(static_cast<size_t>(y) * width + x) * 3];
            px[0] = static_cast<uint8_t>(127.5 + 120 * std::sin(6 * u + seed + 3 * v));
            px[1] = static_cast<uint8_t>(127.5 + 120 * std::cos(5 * v - 2 * u + seed));
            px[2] = static_cast<uint8_t>(255 * u * v);
        }
    }
    return p;
}

// A 4 by 3 matrix pair whose inner points moved apart, as an editor would leave them.
Matrices Bent() {
    Matrices m = StartingMatrixSet();
    m.max_x = 4;
    m.max_y = 3;
    const int xs1[] = {0, 90, 200, 319}, xs2[] = {0, 130, 240, 319};
    const int ys1[] = {0, 80, 199}, ys2[] = {0, 120, 199};
    for (int c = 1; c <= 4; ++c) {
        for (int r = 1; r <= 3; ++r) {
            const bool inner = c > 1 && c < 4 && r > 1 && r < 3;
            m.x[1][c][r] = static_cast<int16_t>(xs1[c - 1] + (inner ? 7 : 0));
            m.y[1][c][r] = static_cast<int16_t>(ys1[r - 1]);
            m.x[2][c][r] = static_cast<int16_t>(320 + xs2[c - 1]);
            m.y[2][c][r] = static_cast<int16_t>(ys2[r - 1] - (inner ? 9 : 0));
        }
    }
    return m;
}

// A matrix pair of `columns` by `rows` points evenly over both pictures,
// each inner point of matrix m (1 or 2) pushed by push(m, c, r) editor
// pixels across and as much down times `down`.
template <typename Push>
Matrices Grid(int columns, int rows, Push push, int down = 1) {
    Matrices m = StartingMatrixSet();
    m.max_x = static_cast<int16_t>(columns);
    m.max_y = static_cast<int16_t>(rows);
    for (int k = 1; k <= 2; ++k) {
        for (int c = 1; c <= columns; ++c) {
            for (int r = 1; r <= rows; ++r) {
                const bool inner = c > 1 && c < columns && r > 1 && r < rows;
                const int p = inner ? push(k, c, r) : 0;
                m.x[k][c][r] = static_cast<int16_t>((c - 1) * 319 / (columns - 1) + p + 320 * (k - 1));
                m.y[k][c][r] = static_cast<int16_t>((r - 1) * 199 / (rows - 1) + p * down);
            }
        }
    }
    return m;
}

std::vector<uint8_t> Render(const Matrices& m, int width, int height, const std::vector<uint8_t>& first,
                            const std::vector<uint8_t>& second, double f, MorphMode mode = MorphMode::Morph) {
    FullSizeJob job;
    job.width = width;
    job.height = height;
    job.first = first.data();
    job.second = second.data();
    job.place[0] = job.place[1] = FillingPlace(width, height);
    job.matrices = PlaceMatrices(m, job.place[0], job.place[1]);
    job.mode = mode;
    FullSizeScratch scratch;
    std::vector<uint8_t> frame;
    RenderFullSizeFrame(job, f, scratch, frame);
    return frame;
}

TEST(FullSizeFrame, EndsAreExactlyTheFittedPictures) {
    struct Case {
        const char* what;
        Matrices m;
        int width, height;
    };
    const std::vector<Case> cases = {
        {"border matrices", StartingMatrixSet(), 333, 97},
        {"bent matrices", Bent(), 640, 360},
        {"bent matrices, tall", Bent(), 50, 300},
        {"12 by 9, every inner point pushed",
         Grid(
             12, 9, [](int k, int c, int r) { return (c * 5 + r * 3 * k) % 7 - 3; }, -1),
         257, 181},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> first = Smooth(c.width, c.height, 1),
                                   second = Smooth(c.width, c.height, 4);
        EXPECT_TRUE(Render(c.m, c.width, c.height, first, second, 0.0) == first) << c.what;
        EXPECT_TRUE(Render(c.m, c.width, c.height, first, second, 1.0) == second) << c.what;
        EXPECT_TRUE(Render(c.m, c.width, c.height, first, second, 0.0, MorphMode::Warp) == first) << c.what;
    }
}

// Two pictures padded into a 200x100 frame, each in a place of its own: a
// square one whose matrix the editor showed cropped (so its mesh reaches
// the place's sides and stops short of its top and bottom), and a wide one
// filling its place. The ends are the pictures exactly; between them only
// the pictures are warped: what lies outside both places stays black.
TEST(FullSizeFrame, PaddedPicturesAreWarpedInsideTheirPlacesOnly) {
    const int w = 200, h = 100;
    PicturePlace square;
    square.left = 50, square.width = 100, square.height = 100;
    square.scale_x = 100.0 / 320, square.offset_x = 50 + 0.5 * square.scale_x - 0.5;
    square.scale_y = 0.3125, square.offset_y = 18.75 + 0.5 * square.scale_y - 0.5;
    PicturePlace wide = FillingPlace(160, 80);
    wide.left = 20, wide.top = 10, wide.offset_x += 20, wide.offset_y += 10;
    const auto padded = [&](const PicturePlace& p, int seed) {
        std::vector<uint8_t> frame(static_cast<size_t>(w) * h * 3, 0);
        const std::vector<uint8_t> inside = Smooth(p.width, p.height, seed);
        for (int y = 0; y < p.height; ++y)
            std::copy_n(&inside[static_cast<size_t>(y) * p.width * 3], p.width * 3,
                        &frame[(static_cast<size_t>(p.top + y) * w + p.left) * 3]);
        return frame;
    };
    const std::vector<uint8_t> first = padded(square, 1), second = padded(wide, 4);
    FullSizeJob job;
    job.width = w;
    job.height = h;
    job.first = first.data();
    job.second = second.data();
    job.place[0] = square;
    job.place[1] = wide;
    job.matrices = PlaceMatrices(Bent(), square, wide);
    const auto inside = [&](const PicturePlace& p, int x, int y) {
        return x >= p.left && x < p.left + p.width && y >= p.top && y < p.top + p.height;
    };
    FullSizeScratch scratch;
    std::vector<uint8_t> frame;
    for (const MorphMode mode : {MorphMode::Morph, MorphMode::Warp}) {
        for (const double f : {0.0, 0.3, 0.7, 1.0}) {
            SCOPED_TRACE("f " + std::to_string(f) + (mode == MorphMode::Warp ? " warp" : " morph"));
            job.mode = mode;
            RenderFullSizeFrame(job, f, scratch, frame);
            if (f == 0.0) {
                EXPECT_TRUE(frame == first);
            }
            if (f == 1.0 && mode == MorphMode::Morph) {
                EXPECT_TRUE(frame == second);
            }
            int shown = 0;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const uint8_t* p = &frame[(static_cast<size_t>(y) * w + x) * 3];
                    const bool picture =
                        inside(square, x, y) || (mode == MorphMode::Morph && inside(wide, x, y));
                    if (!picture) {
                        ASSERT_TRUE(p[0] == 0 && p[1] == 0 && p[2] == 0) << x << "," << y;
                    }
                    shown += picture && (p[0] | p[1] | p[2]) != 0;
                }
            }
            EXPECT_GT(shown, 100 * 100 / 2) << "the pictures are there";
        }
    }
}

// A frame of Morph mode is the dissolve of the two pictures each warped
// alone (each seen as the first picture of a Warp, the second by swapping
// the pair: at f a quarter the in-between matrix is the same either way),
// whichever of the places fill the frame.
TEST(FullSizeFrame, MorphIsTheDissolveOfBothWarps) {
    const int w = 160, h = 90;
    PicturePlace inset = FillingPlace(100, 70);
    inset.left = 30, inset.top = 12, inset.offset_x += 30, inset.offset_y += 12;
    const PicturePlace whole = FillingPlace(w, h);
    const Matrices m = Grid(6, 5, [](int k, int c, int r) { return (c * 3 + r * 5 * k) % 7 - 3; });
    Matrices swapped = m;
    for (int c = 1; c <= m.max_x; ++c) {
        for (int r = 1; r <= m.max_y; ++r) {
            swapped.x[1][c][r] = static_cast<int16_t>(m.x[2][c][r] - 320);
            swapped.x[2][c][r] = static_cast<int16_t>(m.x[1][c][r] + 320);
            swapped.y[1][c][r] = m.y[2][c][r];
            swapped.y[2][c][r] = m.y[1][c][r];
        }
    }
    const std::vector<uint8_t> a = Smooth(w, h, 2), b = Smooth(w, h, 7);
    const auto render = [&](const Matrices& mm, const uint8_t* one, const uint8_t* two,
                            const PicturePlace& p1, const PicturePlace& p2, double f, MorphMode mode) {
        FullSizeJob job;
        job.width = w;
        job.height = h;
        job.first = one;
        job.second = two;
        job.place[0] = p1;
        job.place[1] = p2;
        job.matrices = PlaceMatrices(mm, p1, p2);
        job.mode = mode;
        FullSizeScratch scratch;
        std::vector<uint8_t> frame;
        RenderFullSizeFrame(job, f, scratch, frame);
        return frame;
    };
    struct Case {
        const char* what;
        PicturePlace first, second;
    };
    for (const Case& c : {Case{"both fill", whole, whole}, Case{"first inset", inset, whole},
                          Case{"second inset", whole, inset}}) {
        const std::vector<uint8_t> morph =
            render(m, a.data(), b.data(), c.first, c.second, 0.25, MorphMode::Morph);
        std::vector<uint8_t> one = render(m, a.data(), b.data(), c.first, c.second, 0.25, MorphMode::Warp);
        const std::vector<uint8_t> two =
            render(swapped, b.data(), a.data(), c.second, c.first, 0.75, MorphMode::Warp);
        EXPECT_FALSE(one == two) << c.what;
        FullDissolve(one.data(), two.data(), one.size(), 0.25);
        EXPECT_TRUE(morph == one) << c.what;
    }
}

TEST(FullSizeFrame, PicturesSplitOnceGiveTheSameFramesAndChangedOnesAreSplitAgain) {
    const int w = 120, h = 80;
    PicturePlace inset = FillingPlace(90, 60);
    inset.left = 20, inset.top = 9, inset.offset_x += 20, inset.offset_y += 9;
    std::vector<uint8_t> a = Smooth(w, h, 3);
    const std::vector<uint8_t> b = Smooth(w, h, 8);
    FullSizeJob job;
    job.width = w;
    job.height = h;
    job.first = a.data();
    job.second = b.data();
    job.place[0] = inset;
    job.place[1] = FillingPlace(w, h);
    job.matrices = PlaceMatrices(Grid(5, 4, [](int k, int c, int r) { return (c * 5 + r * 3 * k) % 9 - 4; }),
                                 job.place[0], job.place[1]);
    FullSizeScratch kept;
    std::vector<uint8_t> plain, split, fresh;
    RenderFullSizeFrame(job, 0.4, kept, plain);
    FullSizeJob with_planes = job;
    with_planes.planes = SplitFullSizePictures(job);
    FullSizeScratch other;
    RenderFullSizeFrame(with_planes, 0.4, other, split);
    EXPECT_TRUE(plain == split);
    // The same address with other bytes: the kept scratch sees the change.
    for (uint8_t& v : a) v = static_cast<uint8_t>(255 - v);
    RenderFullSizeFrame(job, 0.4, kept, plain);
    FullSizeScratch new_scratch;
    RenderFullSizeFrame(job, 0.4, new_scratch, fresh);
    EXPECT_TRUE(plain == fresh);
    EXPECT_FALSE(plain == split);
}

TEST(FullSizeFrame, MovedColumnShiftsAsComputedWithoutASeam) {
    // Three columns; the middle one at x 100 over the first picture and at
    // 150 over the second, in the editor's 320 columns: at 200 pixels wide
    // each editor pixel's centre lies on the centre of the part it covers,
    // (x + 0.5) * 200 / 320 - 0.5, and so the border columns at 0 and 319
    // on l and r. Warped all the way, output x left of the moved column
    // takes source l + (x - l) (a - l) / (b - l), right of it
    // a + (x - b) (r - a) / (r - b). On a ramp of one a pixel the value
    // follows by hand, within rounding, also at the mesh line.
    Matrices m = StartingMatrixSet();
    m.max_x = 3;
    for (int r = 1; r <= 2; ++r) {
        m.x[1][3][r] = 319;
        m.x[2][3][r] = 639;
        m.y[1][3][r] = m.y[2][3][r] = m.y[1][1][r];
        m.x[1][2][r] = 100;
        m.x[2][2][r] = 320 + 150;
        m.y[1][2][r] = m.y[2][2][r] = m.y[1][1][r];
    }
    const int w = 200, h = 20;
    const auto at = [](double x) { return (x + 0.5) * 200 / 320 - 0.5; };
    const double l = at(0), a = at(100), b = at(150), r = at(319);
    std::vector<uint8_t> ramp(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint8_t>(i / 3 % w);
    const std::vector<uint8_t> out = Render(m, w, h, ramp, ramp, 1.0, MorphMode::Warp);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double expected = x < b ? l + (x - l) * (a - l) / (b - l) : a + (x - b) * (r - a) / (r - b);
            for (int c = 0; c < 3; ++c) {
                ASSERT_LE(std::abs(out[(static_cast<size_t>(y) * w + x) * 3 + c] - expected), 0.75)
                    << "x " << x << " y " << y;
            }
        }
    }
}

TEST(FullSizeFrame, TwiceTheSizeShrunkMatchesTheSmallFrame) {
    // The matrix points scale with the picture, so a frame at 640x400
    // averaged down by 2 shows what the frame at 320x200 shows.
    const Matrices m = Bent();
    for (const double f : {0.3, 0.5, 0.8}) {
        const std::vector<uint8_t> small = Render(m, 320, 200, Smooth(320, 200, 1), Smooth(320, 200, 4), f);
        const std::vector<uint8_t> large = Render(m, 640, 400, Smooth(640, 400, 1), Smooth(640, 400, 4), f);
        double total = 0;
        int worst = 0;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                for (int c = 0; c < 3; ++c) {
                    auto at = [&](int xx, int yy) {
                        return large[(static_cast<size_t>(yy) * 640 + xx) * 3 + c];
                    };
                    const double shrunk = (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) +
                                           at(2 * x + 1, 2 * y + 1)) /
                                          4.0;
                    const double d = std::abs(shrunk - small[(static_cast<size_t>(y) * 320 + x) * 3 + c]);
                    total += d;
                    worst = std::max(worst, static_cast<int>(std::lround(d)));
                }
            }
        }
        const double mean = total / (320.0 * 200 * 3);
        EXPECT_LT(mean, 0.6) << f;
        EXPECT_LE(worst, 3) << f;
    }
}

// ---- Points land where they were put ----

TEST(FullSizeFrame, DotsLandWhereTheirPointsMove) {
    // A dot under every point of a 5 by 4 matrix over the first picture,
    // warped all the way: each dot's centre of brightness ends where its
    // point stands in the second matrix, within half an editor pixel. A
    // dot on the border is cut there; its centre keeps its offset from the
    // point. The dots are small: a dot's centre leans towards the side of
    // the mesh line that is stretched more, by about its size times the
    // difference.
    struct Move {
        int c, r, dx, dy;  // editor pixels
    };
    struct Case {
        const char* what;
        std::vector<Move> moves;
    };
    const std::vector<Case> cases = {
        {"one inner point diagonally", {{3, 2, 30, 40}}},
        {"one inner point up and left", {{2, 3, -25, -30}}},
        {"two inner points towards each other", {{2, 2, 20, 25}, {3, 3, -20, -25}}},
        {"every inner point the same way",
         {{2, 2, 15, 12}, {3, 2, 15, 12}, {4, 2, 15, 12}, {2, 3, 15, 12}, {3, 3, 15, 12}, {4, 3, 15, 12}}},
        {"border points along the border, an inner one diagonally",
         {{3, 1, 30, 0}, {1, 3, 0, -25}, {4, 4, -20, 0}, {5, 2, 0, 30}, {3, 3, -30, 20}}},
        {"one inner point straight across", {{4, 2, -35, 0}}},
        {"one inner point straight down", {{2, 2, 0, 35}}},
    };
    for (const int width : {640, 1280}) {
        const int height = width * 10 / 16;
        const double unit = width / 320.0, sigma = 0.25 * unit, window = 6 * unit;
        for (const Case& c : cases) {
            Matrices m = Grid(5, 4, [](int, int, int) { return 0; });
            for (const Move& v : c.moves) {
                m.x[2][v.c][v.r] = static_cast<int16_t>(m.x[2][v.c][v.r] + v.dx);
                m.y[2][v.c][v.r] = static_cast<int16_t>(m.y[2][v.c][v.r] + v.dy);
            }
            const PicturePlace place = FillingPlace(width, height);
            const FrameMatrices s = PlaceMatrices(m, place, place);
            std::vector<double> light(static_cast<size_t>(width) * height);
            for (int col = 1; col <= 5; ++col) {
                for (int row = 1; row <= 4; ++row) {
                    const double px = s.x[1][col][row], py = s.y[1][col][row];
                    for (int y = std::max(0, static_cast<int>(py - 4 * sigma));
                         y <= std::min(height - 1, static_cast<int>(py + 4 * sigma)); ++y) {
                        for (int x = std::max(0, static_cast<int>(px - 4 * sigma));
                             x <= std::min(width - 1, static_cast<int>(px + 4 * sigma)); ++x) {
                            const double d2 = (x - px) * (x - px) + (y - py) * (y - py);
                            light[static_cast<size_t>(y) * width + x] +=
                                255 * std::exp(-d2 / (2 * sigma * sigma));
                        }
                    }
                }
            }
            std::vector<uint8_t> picture(light.size() * 3);
            for (size_t i = 0; i < light.size(); ++i) {
                const auto v = static_cast<uint8_t>(std::min(255.0, std::floor(light[i] + 0.5)));
                picture[i * 3] = picture[i * 3 + 1] = picture[i * 3 + 2] = v;
            }
            const std::vector<uint8_t> frame =
                Render(m, width, height, picture, picture, 1.0, MorphMode::Warp);
            // The centre of brightness within `window` of (cx, cy), and the brightness there.
            const auto centre = [&](const std::vector<uint8_t>& p, double cx, double cy, double out[3]) {
                out[0] = out[1] = out[2] = 0;
                for (int y = std::max(0, static_cast<int>(cy - window));
                     y <= std::min(height - 1, static_cast<int>(cy + window)); ++y) {
                    for (int x = std::max(0, static_cast<int>(cx - window));
                         x <= std::min(width - 1, static_cast<int>(cx + window)); ++x) {
                        const double v = p[(static_cast<size_t>(y) * width + x) * 3];
                        out[0] += v * x;
                        out[1] += v * y;
                        out[2] += v;
                    }
                }
                if (out[2] > 0) {
                    out[0] /= out[2];
                    out[1] /= out[2];
                }
            };
            for (int col = 1; col <= 5; ++col) {
                for (int row = 1; row <= 4; ++row) {
                    double before[3], after[3];
                    centre(picture, s.x[1][col][row], s.y[1][col][row], before);
                    const double ex = s.x[2][col][row] + before[0] - s.x[1][col][row];
                    const double ey = s.y[2][col][row] + before[1] - s.y[1][col][row];
                    centre(frame, ex, ey, after);
                    ASSERT_GT(after[2], before[2] / 4)
                        << c.what << " at " << width << ": no dot near point " << col << "," << row;
                    EXPECT_LE(std::hypot(after[0] - ex, after[1] - ey), 0.5 * unit)
                        << c.what << " at " << width << ": point " << col << "," << row << " should land at "
                        << ex << "," << ey << ", its dot is at " << after[0] << "," << after[1];
                }
            }
        }
    }
}

// ---- Mesh lines ----

// The monotone cubic through (along[i], across[i]) written plainly from its
// textbook form, for along strictly rising: Brodlie's weighted harmonic
// mean of the neighbouring secants inside (zero where they differ in sign),
// the three-point formula at the ends, Hermite's basis between. Outside
// the points, the nearest point's value.
double PlainMonotoneCubic(const std::vector<double>& along, const std::vector<double>& across, double at) {
    const size_t n = along.size();
    if (at < along.front()) return across.front();
    if (at > along.back()) return across.back();
    std::vector<double> h(n - 1), m(n - 1), d(n);
    for (size_t i = 0; i + 1 < n; ++i) {
        h[i] = along[i + 1] - along[i];
        m[i] = (across[i + 1] - across[i]) / h[i];
    }
    const auto sign = [](double v) { return (v > 0) - (v < 0); };
    const auto edge = [&](double h0, double h1, double m0, double m1) {
        double e = ((2 * h0 + h1) * m0 - h0 * m1) / (h0 + h1);
        if (sign(e) != sign(m0))
            e = 0;
        else if (sign(m0) != sign(m1) && std::abs(e) > 3 * std::abs(m0))
            e = 3 * m0;
        return e;
    };
    if (n == 2) {
        d[0] = d[1] = m[0];
    } else {
        d[0] = edge(h[0], h[1], m[0], m[1]);
        d[n - 1] = edge(h[n - 2], h[n - 3], m[n - 2], m[n - 3]);
    }
    for (size_t i = 1; i + 1 < n; ++i) {
        if (m[i - 1] * m[i] <= 0) continue;
        const double w1 = 2 * h[i] + h[i - 1], w2 = h[i] + 2 * h[i - 1];
        d[i] = (w1 + w2) / (w1 / m[i - 1] + w2 / m[i]);
    }
    size_t i = 0;
    for (size_t j = 0; j + 1 < n; ++j) {
        if (along[j] <= at && at <= along[j + 1]) i = j;
    }
    const double t = (at - along[i]) / h[i], t2 = t * t, t3 = t2 * t;
    return (2 * t3 - 3 * t2 + 1) * across[i] + (t3 - 2 * t2 + t) * h[i] * d[i] +
           (-2 * t3 + 3 * t2) * across[i + 1] + (t3 - t2) * h[i] * d[i + 1];
}

using Plane = float[kMaxLines + 1][kMaxLines + 1];

TEST(MeshLines, NeighboursNeverCrossAndMatchThePlainCubic) {
    // Random meshes whose columns each keep to a band of x and whose rows
    // each keep to a band of y, points anywhere in them: every crossing
    // lies between its segment's two ends, so neighbouring columns (and
    // rows) never cross, and each agrees with the plain version.
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        const int width = std::uniform_int_distribution<int>(16, 700)(rng);
        const int height = std::uniform_int_distribution<int>(16, 700)(rng);
        const int mx = std::uniform_int_distribution<int>(2, std::min(kMaxLines, width / 4))(rng);
        const int my = std::uniform_int_distribution<int>(2, std::min(kMaxLines, height / 4))(rng);
        const auto bands = [&](int count, int length) {
            std::vector<float> b(static_cast<size_t>(count) + 1);
            std::uniform_real_distribution<float> any(0, static_cast<float>(length - 1));
            for (float& v : b) v = any(rng);
            b.front() = 0;
            b.back() = static_cast<float>(length - 1);
            std::sort(b.begin(), b.end());
            return b;
        };
        const std::vector<float> bx = bands(mx, width), by = bands(my, height);
        Plane xs{}, ys{};
        for (int c = 1; c <= mx; ++c) {
            for (int r = 1; r <= my; ++r) {
                xs[c][r] = std::uniform_real_distribution<float>(bx[c - 1], bx[c])(rng);
                ys[c][r] = std::uniform_real_distribution<float>(by[r - 1], by[r])(rng);
            }
        }
        std::vector<float> columns(static_cast<size_t>(height) * mx), rows(static_cast<size_t>(width) * my);
        FullColumnCrossings(xs, ys, mx, my, height, columns.data());
        FullRowCrossings(xs, ys, mx, my, width, rows.data());
        struct Lines {
            const char* what;
            const std::vector<float>& crossings;
            int lines, points, length;
            const Plane &along, &across;  // indexed [line][point] through `at`
            bool swapped;
        };
        for (const Lines& l : {Lines{"columns", columns, mx, my, height, ys, xs, false},
                               Lines{"rows", rows, my, mx, width, xs, ys, true}}) {
            const auto at = [&](const Plane& p, int line, int point) {
                return l.swapped ? p[point][line] : p[line][point];
            };
            for (int line = 1; line <= l.lines; ++line) {
                std::vector<double> along, across;
                for (int k = 1; k <= l.points; ++k) {
                    along.push_back(at(l.along, line, k));
                    across.push_back(at(l.across, line, k));
                }
                for (int a = 0; a < l.length; ++a) {
                    const float v = l.crossings[static_cast<size_t>(a) * l.lines + line - 1];
                    ASSERT_NEAR(v, PlainMonotoneCubic(along, across, a), 1e-3)
                        << l.what << " round " << round << " line " << line << " at " << a;
                    if (line < l.lines) {
                        ASSERT_LE(v, l.crossings[static_cast<size_t>(a) * l.lines + line])
                            << l.what << " round " << round << " lines " << line << " and next at " << a;
                    }
                }
            }
        }
    }
}

TEST(MeshLines, CasesByHand) {
    // One column: its points' y (along) and x (across), and the x it
    // crosses each scanline at.
    struct Case {
        const char* what;
        std::vector<float> along, across;
        double (*expected)(int y);
    };
    const std::vector<Case> cases = {
        {"points on a straight line give that line",
         {0, 10, 30, 70},
         {5, 10, 20, 40},
         [](int y) { return y <= 70 ? 5 + y / 2.0 : 40.0; }},
        {"two points give the segment, the ends beyond",
         {10, 50},
         {0, 100},
         [](int y) { return y < 10    ? 0.0
                            : y <= 50 ? (y - 10) * 2.5
                                      : 100.0; }},
        // Segments 1 and 3 run downwards, 2 back up: two straight runs of
        // two points, the later one wins where both hold the scanline.
        {"a backward segment parts the line",
         {0, 40, 20, 60},
         {0, 40, 100, 140},
         [](int y) { return y < 20    ? y
                            : y <= 60 ? 80.0 + y
                                      : 140.0; }},
        // The empty segment holds only y 30; past it the nearest point is
        // the first of the two at 30.
        {"an empty segment gives its second point",
         {0, 30, 30},
         {0, 30, 50},
         [](int y) { return y < 30    ? y
                            : y == 30 ? 50.0
                                      : 30.0; }},
    };
    for (const Case& c : cases) {
        Plane xs{}, ys{};
        const int points = static_cast<int>(c.along.size());
        for (int r = 1; r <= points; ++r) {
            ys[1][r] = c.along[r - 1];
            xs[1][r] = c.across[r - 1];
        }
        std::vector<float> out(80);
        FullColumnCrossings(xs, ys, 1, points, 80, out.data());
        for (int y = 0; y < 80; ++y)
            EXPECT_EQ(out[y], static_cast<float>(c.expected(y))) << c.what << " y " << y;
    }
}

}  // namespace
