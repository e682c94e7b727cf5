#include "morph/planewarp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "morph/anysize.h"

using namespace core;

namespace morph {

namespace {

constexpr int kTaps = 4;
constexpr int kShift = 14, kOne = 1 << kShift;
constexpr int kWideShift = 30, kWideOne = 1 << kWideShift;

// Crossings that run forwards.
void Normalise(const float* in, int k, float* out) {
    float low = in[0];
    for (int j = 0; j < k; ++j) {
        low = std::max(low, in[j]);
        out[j] = low;
    }
}

// M at every half pixel h / 2 - 0.5, h = 0..2n, as ResampleFilteredLine
// finds it.
void MapHalves(int n, const float* s, const float* t, int k, double* m) {
    const int halves = 2 * n + 1;
    const auto before = [halves](float c) {
        return static_cast<int>(std::ceil(std::clamp(2.0 * c + 1.0, 0.0, static_cast<double>(halves))));
    };
    int h = 0;
    for (const int stop = before(t[0]); h < stop; ++h) m[h] = s[0] + (h * 0.5 - 0.5 - t[0]);
    for (int j = 0; j + 1 < k; ++j) {
        if (!(t[j + 1] > t[j])) continue;
        const double slope = (static_cast<double>(s[j + 1]) - s[j]) / (static_cast<double>(t[j + 1]) - t[j]);
        const double from = s[j], at = t[j];
        for (const int stop = before(t[j + 1]); h < stop; ++h) m[h] = from + (h * 0.5 - 0.5 - at) * slope;
    }
    for (; h < halves; ++h) m[h] = s[k - 1] + (h * 0.5 - 0.5 - t[k - 1]);
}

// What target pixel i reads: the samples first..last, either interpolated
// at `left` + f (a stretch) or averaged over a span (a shrink).
struct Target {
    int first, last;
    bool average;
    double f, from_part, to_part, inv;
};

Target TargetOf(const double* m, int n, int i) {
    const double a = std::max(m[2 * i], -0.5), b = std::min(m[2 * i + 2], n - 0.5);
    if (!(b - a >= 1.0)) {
        if (n == 1) return {0, 0, false, 0, 0, 0, 0};
        const double c = std::clamp(m[2 * i + 1], 0.0, static_cast<double>(n - 1));
        const int left = std::min(static_cast<int>(c), n - 2);
        return {left, left + 1, false, c - left, 0, 0, 0};
    }
    const double u0 = a + 0.5, u1 = b + 0.5;
    const int from = std::min(static_cast<int>(u0), n - 1), to = std::min(static_cast<int>(u1), n - 1);
    return {from, to, true, 0, u0 - from, u1 - to, 1.0 / (b - a)};
}

// Adds a target's weights times `scale` into acc, which starts at sample lo.
void AddTarget(const Target& t, double scale, int lo, double* acc) {
    if (!t.average) {
        acc[t.first - lo] += (1 - t.f) * scale;
        if (t.last > t.first) acc[t.last - lo] += t.f * scale;
        return;
    }
    const double w = t.inv * scale;
    for (int p = t.first; p < t.last; ++p) acc[p - lo] += w;
    acc[t.first - lo] -= t.from_part * w;
    acc[t.last - lo] += t.to_part * w;
}

// Weights rounded to `one`, their sum kept exactly `one` by the largest.
template <typename T>
void Quantise(const double* acc, int count, int64_t one, T* q) {
    int64_t sum = 0;
    int largest = 0;
    for (int c = 0; c < count; ++c) {
        const int64_t v = std::max<int64_t>(0, std::llround(acc[c] * static_cast<double>(one)));
        q[c] = static_cast<T>(v);
        sum += v;
        if (q[c] > q[largest]) largest = c;
    }
    q[largest] = static_cast<T>(q[largest] + (one - sum));
}

}  // namespace

DissolveWeights WeightsOf(double f) {
    const uint32_t b = static_cast<uint32_t>(std::lround(std::clamp(f, 0.0, 1.0) * 65536));
    return {65536 - b, b};
}

namespace {
inline uint8_t Dissolved(uint8_t a, uint8_t b, DissolveWeights w) {
    return static_cast<uint8_t>((a * w.a + b * w.b + 32768) >> 16);
}
}  // namespace

void DissolveRun(uint8_t* a, const uint8_t* b, size_t count, DissolveWeights w) {
    size_t i = 0;
#if defined(__SSE2__)
    // A weight of one is a copy; below one both weights fit 16 bits, and
    // each byte's product is found whole in 32 bits from its low and high
    // halves, sixteen bytes at once.
    if (w.b == 0) return;
    if (w.a == 0) {
        std::memcpy(a, b, count);
        return;
    }
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi32(32768);
    const __m128i wa = _mm_set1_epi16(static_cast<short>(w.a)), wb = _mm_set1_epi16(static_cast<short>(w.b));
    const auto blend = [&](__m128i x, __m128i y) {
        const __m128i xl = _mm_mullo_epi16(x, wa), xh = _mm_mulhi_epu16(x, wa);
        const __m128i yl = _mm_mullo_epi16(y, wb), yh = _mm_mulhi_epu16(y, wb);
        const __m128i low = _mm_add_epi32(_mm_unpacklo_epi16(xl, xh), _mm_unpacklo_epi16(yl, yh));
        const __m128i high = _mm_add_epi32(_mm_unpackhi_epi16(xl, xh), _mm_unpackhi_epi16(yl, yh));
        return _mm_packs_epi32(_mm_srli_epi32(_mm_add_epi32(low, half), 16),
                               _mm_srli_epi32(_mm_add_epi32(high, half), 16));
    };
    for (; i + 16 <= count; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const __m128i lo = blend(_mm_unpacklo_epi8(x, zero), _mm_unpacklo_epi8(y, zero));
        const __m128i hi = blend(_mm_unpackhi_epi8(x, zero), _mm_unpackhi_epi8(y, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(a + i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < count; ++i) a[i] = Dissolved(a[i], b[i], w);
}

void PlanLine(int n, int factor, const float* s_in, const float* t_in, int k, LinePlan& plan) {
    factor = factor == 2 ? 2 : 1;
    n = std::max(n, 1);
    plan.n = n;
    plan.factor = factor;
    plan.outputs = (n + factor - 1) / factor;
    float s[kMaxLines], t[kMaxLines];
    k = std::clamp(k, 1, kMaxLines);
    Normalise(s_in, k, s);
    Normalise(t_in, k, t);
    plan.map.resize(static_cast<size_t>(2 * n + 1));
    MapHalves(n, s, t, k, plan.map.data());
    plan.base.resize(static_cast<size_t>(plan.outputs));
    plan.weight.assign(static_cast<size_t>(plan.outputs) * kTaps, 0);
    plan.wide.clear();
    plan.wide_weight.clear();
    for (int j = 0; j < plan.outputs; ++j) {
        const int i0 = factor * j, i1 = std::min(i0 + factor, n);
        Target targets[2];
        int lo = n, hi = 0;
        for (int i = i0; i < i1; ++i) {
            targets[i - i0] = TargetOf(plan.map.data(), n, i);
            lo = std::min(lo, targets[i - i0].first);
            hi = std::max(hi, targets[i - i0].last);
        }
        plan.acc.assign(static_cast<size_t>(hi - lo + 1), 0.0);
        for (int i = i0; i < i1; ++i) AddTarget(targets[i - i0], 1.0 / (i1 - i0), lo, plan.acc.data());
        // Samples at either end that carry no weight are not read.
        int from = 0, to = hi - lo;
        while (to > from && plan.acc[to] <= 0) --to;
        while (from < to && plan.acc[from] <= 0) ++from;
        const int count = to - from + 1, first = lo + from;
        if (count <= kTaps) {
            // Four samples read from a base that stays on the line.
            const int base = std::max(0, std::min(first, n - kTaps));
            double four[kTaps] = {};
            for (int c = 0; c < count; ++c) four[first - base + c] = plan.acc[from + c];
            plan.base[j] = base;
            Quantise(four, kTaps, kOne, &plan.weight[static_cast<size_t>(j) * kTaps]);
        } else {
            plan.base[j] = 0;
            plan.wide.insert(plan.wide.end(),
                             {j, first, count, static_cast<int32_t>(plan.wide_weight.size())});
            plan.wide_weight.resize(plan.wide_weight.size() + count);
            Quantise(&plan.acc[from], count, kWideOne, &plan.wide_weight[plan.wide_weight.size() - count]);
        }
    }
}

int PlannedOutputs(const LinePlan& plan) { return plan.outputs; }

void ApplyLinePlanPlain(const LinePlan& plan, const uint8_t* in, uint8_t* out) {
    // A line shorter than the taps is read from a copy padded with zeros,
    // which carry no weight.
    uint8_t pad[kTaps] = {};
    if (plan.n < kTaps) {
        std::memcpy(pad, in, static_cast<size_t>(plan.n));
        in = pad;
    }
    for (int j = 0; j < plan.outputs; ++j) {
        const int16_t* w = &plan.weight[static_cast<size_t>(j) * kTaps];
        const uint8_t* p = in + plan.base[j];
        int32_t v = kOne / 2;
        for (int c = 0; c < kTaps; ++c) v += w[c] * p[c];
        out[j] = static_cast<uint8_t>(std::min(v >> kShift, 255));
    }
    for (size_t e = 0; e < plan.wide.size(); e += 4) {
        const int j = plan.wide[e], first = plan.wide[e + 1], count = plan.wide[e + 2];
        const int32_t* w = &plan.wide_weight[static_cast<size_t>(plan.wide[e + 3])];
        int64_t v = kWideOne / 2;
        for (int c = 0; c < count; ++c) v += static_cast<int64_t>(w[c]) * in[first + c];
        out[j] = static_cast<uint8_t>(std::min<int64_t>(v >> kWideShift, 255));
    }
}

void ApplyLinePlan(const LinePlan& plan, const uint8_t* in, uint8_t* out) {
    ApplyLinePlanPlain(plan, in, out);
}

void WarpPicturePlanes(int w, int h, int mx, int my, const Plane& own_x, const Plane& own_y,
                       const Plane& between_x, const Plane& between_y, const PlaneSet* sets, int set_count,
                       PlaneWarpScratch& sc, const DissolveWeights* blend) {
    if (w <= 0 || h <= 0) return;
    const size_t columns = static_cast<size_t>(h) * mx, rows = static_cast<size_t>(w) * my;
    sc.source.resize(columns + rows);
    sc.target.resize(columns + rows);
    FullColumnCrossings(own_x, own_y, mx, my, h, sc.source.data());
    FullColumnCrossings(between_x, own_y, mx, my, h, sc.target.data());
    FullRowCrossings(between_x, own_y, mx, my, w, sc.source.data() + columns);
    FullRowCrossings(between_x, between_y, mx, my, w, sc.target.data() + columns);
    const float* row_s = sc.source.data() + columns;
    const float* row_t = sc.target.data() + columns;
    for (int set = 0; set < set_count; ++set) {
        const PlaneSet& ps = sets[set];
        const int factor = ps.factor == 2 ? 2 : 1;
        const int ow = (w + factor - 1) / factor, oh = (h + factor - 1) / factor;
        const size_t plane_bytes = static_cast<size_t>(ow) * h;
        sc.across.resize(plane_bytes * ps.count);
        // Across: every row of every plane by its row's plan.
        for (int y = 0; y < h; ++y) {
            PlanLine(w, factor, &sc.source[static_cast<size_t>(y) * mx],
                     &sc.target[static_cast<size_t>(y) * mx], mx, sc.plan);
            for (int p = 0; p < ps.count; ++p) {
                ApplyLinePlan(sc.plan, ps.in[p] + y * ps.in_stride,
                              &sc.across[p * plane_bytes + static_cast<size_t>(y) * ow]);
            }
        }
        // Down: every column of the first pass by its column's plan.
        sc.line.resize(static_cast<size_t>(h));
        sc.column.resize(static_cast<size_t>(oh));
        sc.half_source.resize(static_cast<size_t>(my));
        sc.half_target.resize(static_cast<size_t>(my));
        for (int x = 0; x < ow; ++x) {
            const float* s = row_s + static_cast<size_t>(x) * my;
            const float* t = row_t + static_cast<size_t>(x) * my;
            if (factor == 2) {
                const size_t c0 = static_cast<size_t>(2 * x) * my,
                             c1 = static_cast<size_t>(std::min(2 * x + 1, w - 1)) * my;
                for (int r = 0; r < my; ++r) {
                    sc.half_source[r] = 0.5f * (row_s[c0 + r] + row_s[c1 + r]);
                    sc.half_target[r] = 0.5f * (row_t[c0 + r] + row_t[c1 + r]);
                }
                s = sc.half_source.data();
                t = sc.half_target.data();
            }
            PlanLine(h, factor, s, t, my, sc.plan);
            for (int p = 0; p < ps.count; ++p) {
                const uint8_t* across = &sc.across[p * plane_bytes + x];
                for (int y = 0; y < h; ++y) sc.line[y] = across[static_cast<size_t>(y) * ow];
                ApplyLinePlan(sc.plan, sc.line.data(), sc.column.data());
                uint8_t* out = ps.out[p] + x;
                for (int y = 0; y < oh; ++y) {
                    uint8_t& o = out[y * ps.out_stride];
                    o = blend == nullptr ? sc.column[y] : Dissolved(o, sc.column[y], *blend);
                }
            }
        }
    }
}

}  // namespace morph
