#include "morph/anysize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "core/matrix.h"

using namespace core;
using namespace morph;

namespace {

// ---- The filtered line resampler against a plain floating-point version ----

// The same definition, written for clarity: crossings made to run forwards
// on the line, the map searched afresh for every position, spans averaged
// by summing each source pixel's overlap, stretches interpolated between
// the two nearest centres.
std::vector<uint8_t> SlowFiltered(const std::vector<uint8_t>& in, int n, std::vector<float> s,
                                  std::vector<float> t) {
    const int k = static_cast<int>(s.size());
    for (std::vector<float>* v : {&s, &t}) {
        float low = 0;
        for (float& c : *v) {
            c = std::max(low, std::min(std::max(c, 0.0f), static_cast<float>(n - 1)));
            low = c;
        }
    }
    auto map = [&](double x) {
        if (x < t[0]) return s[0] + (x - t[0]);
        if (x >= t[k - 1]) return s[k - 1] + (x - t[k - 1]);
        for (int j = 0; j + 1 < k; ++j) {
            if (t[j] <= x && x < t[j + 1]) return s[j] + (x - t[j]) * (s[j + 1] - s[j]) / (t[j + 1] - t[j]);
        }
        return 0.0;  // not reached
    };
    std::vector<uint8_t> out(static_cast<size_t>(n) * 3);
    for (int i = 0; i < n; ++i) {
        const double a = std::max(map(i - 0.5), -0.5), b = std::min(map(i + 0.5), n - 0.5);
        for (int c = 0; c < 3; ++c) {
            double v = 0;
            if (b - a >= 1.0) {
                for (int p = 0; p < n; ++p) {
                    const double overlap = std::min(b, p + 0.5) - std::max(a, p - 0.5);
                    if (overlap > 0) v += overlap * in[p * 3 + c];
                }
                v /= b - a;
            } else {
                const double at = std::clamp(map(i), 0.0, n - 1.0);
                const int left = static_cast<int>(std::floor(at));
                const int right = std::min(left + 1, n - 1);
                const double f = at - left;
                v = in[left * 3 + c] * (1 - f) + in[right * 3 + c] * f;
            }
            out[i * 3 + c] = static_cast<uint8_t>(std::floor(v + 0.5));
        }
    }
    return out;
}

std::vector<uint8_t> FastFiltered(const std::vector<uint8_t>& in, int n, const std::vector<float>& s,
                                  const std::vector<float>& t) {
    std::vector<uint8_t> out(static_cast<size_t>(n) * 3);
    std::vector<int32_t> sums;
    std::vector<double> map;
    ResampleFilteredLine(in.data(), out.data(), 3, n, s.data(), t.data(), static_cast<int>(s.size()), sums,
                         map);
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

std::vector<uint8_t> Render(const Matrices& m, int width, int height, const std::vector<uint8_t>& first,
                            const std::vector<uint8_t>& second, double f, MorphMode mode = MorphMode::Morph) {
    FullSizeJob job;
    job.width = width;
    job.height = height;
    job.first = first.data();
    job.second = second.data();
    job.matrices = ScaleMatrices(m, width, height);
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
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> first = Smooth(c.width, c.height, 1),
                                   second = Smooth(c.width, c.height, 4);
        EXPECT_TRUE(Render(c.m, c.width, c.height, first, second, 0.0) == first) << c.what;
        EXPECT_TRUE(Render(c.m, c.width, c.height, first, second, 1.0) == second) << c.what;
        EXPECT_TRUE(Render(c.m, c.width, c.height, first, second, 0.0, MorphMode::Warp) == first) << c.what;
    }
}

TEST(FullSizeFrame, MovedColumnShiftsAsComputedWithoutASeam) {
    // Three columns; the middle one at x 100 over the first picture and at
    // 150 over the second, in the editor's 320 columns: at 200 pixels wide,
    // 100 * 199 / 319 and 150 * 199 / 319. Warped all the way, output x
    // left of the moved column takes source x * 100 / 150, right of it
    // 100k + (x - 150k) * 219 / 169. On a ramp of one a pixel the value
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
    const double k = 199.0 / 319;
    std::vector<uint8_t> ramp(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint8_t>(i / 3 % w);
    const std::vector<uint8_t> out = Render(m, w, h, ramp, ramp, 1.0, MorphMode::Warp);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double expected = x < 150 * k ? x * 100.0 / 150 : 100 * k + (x - 150 * k) * 219.0 / 169;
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

}  // namespace
