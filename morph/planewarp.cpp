#include "morph/planewarp.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "morph/anysize.h"

using namespace core;

namespace morph {

namespace {

constexpr int kTaps = 4;

#if defined(__x86_64__)
#define AVX2_KERNEL __attribute__((target("avx2")))
bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif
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

// Positions along a line in fixed point: 1/65536 of a pixel, two pixels
// added so that every position kept is positive. Kept inside [-1, n],
// which changes nothing of what a target reads: its span and centre are
// clamped to [-0.5, n - 0.5] and [0, n - 1].
constexpr int kFrac = 16;
constexpr int32_t kUnit = 1 << kFrac;
constexpr int kLead = 2;

// out[e] for e in [e0, e1): the line from + (x - at) * slope at
// x = e - offset, kept inside [-1, top], in fixed point. The value at e is
// one product and one sum from e, the same in every lane and in the tail.
struct FixedLine {
    double zero, step, low, high;
};
inline FixedLine LineOf(double offset, double from, double at, double slope, double top) {
    return {(from - (offset + at) * slope + kLead) * kUnit + 0.5, slope * kUnit, (kLead - 1) * kUnit + 0.5,
            (top + kLead) * kUnit + 0.5};
}
inline int32_t FixedAt(const FixedLine& l, int e) {
    return static_cast<int32_t>(std::min(std::max(l.zero + e * l.step, l.low), l.high));
}

#if defined(__x86_64__)
AVX2_KERNEL int FillAvx2(int e0, int e1, const FixedLine& l, int32_t* out) {
    const __m256d zero = _mm256_set1_pd(l.zero), step = _mm256_set1_pd(l.step);
    const __m256d low = _mm256_set1_pd(l.low), high = _mm256_set1_pd(l.high), four = _mm256_set1_pd(4);
    __m256d e = _mm256_setr_pd(e0, e0 + 1, e0 + 2, e0 + 3);
    int i = e0;
    for (; i + 4 <= e1; i += 4, e = _mm256_add_pd(e, four)) {
        const __m256d v =
            _mm256_min_pd(_mm256_max_pd(_mm256_add_pd(zero, _mm256_mul_pd(e, step)), low), high);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm256_cvttpd_epi32(v));
    }
    return i;
}
#endif

void Fill(int e0, int e1, const FixedLine& l, int32_t* out) {
    int e = e0;
#if defined(__x86_64__)
    if (HasAvx2()) e = FillAvx2(e0, e1, l, out);
#endif
    for (; e < e1; ++e) out[e] = FixedAt(l, e);
}

// M at every pixel edge i - 0.5 (i = 0..n) and centre i (i = 0..n-1), as
// ResampleFilteredLine finds it at the half pixels h = 0..2n, h / 2 - 0.5,
// in fixed point.
void MapFixed(int n, const float* s, const float* t, int k, int32_t* edge, int32_t* centre) {
    const int halves = 2 * n + 1;
    const double top = n;
    const auto before = [halves](float c) {
        return static_cast<int>(std::ceil(std::clamp(2.0 * c + 1.0, 0.0, static_cast<double>(halves))));
    };
    // Half pixels h0..h1-1 on the line from + (x - at) * slope.
    const auto fill = [&](int h0, int h1, double from, double at, double slope) {
        Fill((h0 + 1) / 2, (h1 + 1) / 2, LineOf(0.5, from, at, slope, top), edge);
        Fill(h0 / 2, h1 / 2, LineOf(0.0, from, at, slope, top), centre);
    };
    int h = before(t[0]);
    fill(0, h, s[0], t[0], 1.0);
    for (int j = 0; j + 1 < k; ++j) {
        if (!(t[j + 1] > t[j])) continue;
        const double slope = (static_cast<double>(s[j + 1]) - s[j]) / (static_cast<double>(t[j + 1]) - t[j]);
        const int stop = std::max(h, before(t[j + 1]));
        fill(h, stop, s[j], t[j], slope);
        h = stop;
    }
    fill(h, halves, s[k - 1], t[k - 1], 1.0);
}

// The taps of target i from the fixed-point map. A stretch reads the two
// nearest centres, a shrink the samples its span overlaps; both are a
// first sample, a count of running sums below one, and the running sum
// through sample first + q, ((first + q + 1) - u0) * inv, q < limit. Each
// weight is the difference of two rounded running sums, so the four sum
// to exactly one and each is off by less than 1/16384. The vector planner
// works the same operations in the same order.
void PlanTarget(int n, const int32_t* edge, const int32_t* centre, int i, LinePlan& plan) {
    const int32_t low = kUnit * (2 * kLead - 1) / 2, high = kUnit * (2 * (n + kLead) - 1) / 2;
    const int32_t a = std::max(edge[i], low), b = std::min(edge[i + 1], high), width = b - a;
    int first, limit;
    int32_t u0;
    float inv;
    if (width < kUnit) {
        const int32_t c = std::clamp(centre[i], kLead * kUnit, (n - 1 + kLead) * kUnit);
        first = std::max(0, std::min((c >> kFrac) - kLead, n - 2));
        u0 = c;
        inv = 1.0f / kUnit;
        limit = n > 1 ? 1 : 0;
    } else {
        u0 = a + kUnit / 2;
        const int32_t u1 = b + kUnit / 2;
        first = std::min((u0 >> kFrac) - kLead, n - 1);
        const int to = std::min((u1 >> kFrac) - kLead, n - 1);
        limit = to - first;
        inv = 1.0f / static_cast<float>(width);
        if (limit >= kTaps) {
            // Wide: every overlap apart, in 2^-30ths.
            plan.base[i] = 0;
            std::memset(&plan.weight[static_cast<size_t>(i) * kTaps], 0, kTaps * sizeof(int16_t));
            plan.wide.insert(plan.wide.end(),
                             {i, first, limit + 1, static_cast<int32_t>(plan.wide_weight.size())});
            int64_t prev = 0;
            for (int q = 0; q < limit; ++q) {
                const double num =
                    static_cast<double>((first + q + 1 + kLead) * static_cast<int64_t>(kUnit) - u0);
                const int64_t cum = std::llround(num / width * kWideOne);
                plan.wide_weight.push_back(static_cast<int32_t>(cum - prev));
                prev = cum;
            }
            plan.wide_weight.push_back(static_cast<int32_t>(kWideOne - prev));
            return;
        }
    }
    const int base = std::max(0, std::min(first, n - kTaps));
    int32_t cum[kTaps] = {kOne, kOne, kOne, kOne};
    for (int q = 0; q < limit; ++q) {
        const float num = static_cast<float>(((first + q + 1 + kLead) << kFrac) - u0);
        cum[q] = static_cast<int32_t>(std::nearbyint(num * inv * static_cast<float>(kOne)));
    }
    int16_t* w = &plan.weight[static_cast<size_t>(i) * kTaps];
    w[0] = w[1] = w[2] = w[3] = 0;
    int32_t prev = 0;
    for (int q = 0; q + first - base < kTaps; ++q) {
        w[q + first - base] = static_cast<int16_t>(cum[q] - prev);
        prev = cum[q];
    }
    plan.base[i] = base;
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

namespace {

#if defined(__x86_64__)
#define AVX2_KERNEL __attribute__((target("avx2")))

// PlanTarget for eight targets at a time from i, lane by lane the same
// operations; a wide target is left to PlanTarget. Returns the targets done.
AVX2_KERNEL int PlanAvx2(int n, const int32_t* edge, const int32_t* centre, LinePlan& plan) {
    if (n < kTaps) return 0;
    const __m256i low = _mm256_set1_epi32(kUnit * (2 * kLead - 1) / 2);
    const __m256i high = _mm256_set1_epi32(kUnit * (2 * (n + kLead) - 1) / 2);
    const __m256i centre_low = _mm256_set1_epi32(kLead * kUnit),
                  centre_high = _mm256_set1_epi32((n - 1 + kLead) * kUnit);
    const __m256i unit_less = _mm256_set1_epi32(kUnit - 1), half = _mm256_set1_epi32(kUnit / 2);
    const __m256i lead = _mm256_set1_epi32(kLead), last = _mm256_set1_epi32(n - 1),
                  last_left = _mm256_set1_epi32(n - 2);
    const __m256i top_base = _mm256_set1_epi32(n - kTaps), one = _mm256_set1_epi32(1),
                  three = _mm256_set1_epi32(3);
    const __m256i q_one = _mm256_set1_epi32(kOne), low16 = _mm256_set1_epi32(0xFFFF),
                  zero = _mm256_setzero_si256();
    const __m256 stretch_inv = _mm256_set1_ps(1.0f / kUnit), scale = _mm256_set1_ps(static_cast<float>(kOne));
    const __m256 ones = _mm256_set1_ps(1.0f);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i a =
            _mm256_max_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(edge + i)), low);
        const __m256i b =
            _mm256_min_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(edge + i + 1)), high);
        const __m256i width = _mm256_sub_epi32(b, a);
        const __m256i shrink = _mm256_cmpgt_epi32(width, unit_less);
        const __m256i c = _mm256_min_epi32(
            _mm256_max_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(centre + i)), centre_low),
            centre_high);
        const __m256i s_first =
            _mm256_min_epi32(_mm256_sub_epi32(_mm256_srai_epi32(c, kFrac), lead), last_left);
        const __m256i u0 = _mm256_add_epi32(a, half), u1 = _mm256_add_epi32(b, half);
        const __m256i h_first = _mm256_min_epi32(_mm256_sub_epi32(_mm256_srai_epi32(u0, kFrac), lead), last);
        const __m256i to = _mm256_min_epi32(_mm256_sub_epi32(_mm256_srai_epi32(u1, kFrac), lead), last);
        const __m256i h_limit = _mm256_sub_epi32(to, h_first);
        const __m256i first = _mm256_blendv_epi8(s_first, h_first, shrink);
        const __m256i from = _mm256_blendv_epi8(c, u0, shrink);
        const __m256i limit = _mm256_blendv_epi8(one, h_limit, shrink);
        const __m256 inv = _mm256_blendv_ps(stretch_inv, _mm256_div_ps(ones, _mm256_cvtepi32_ps(width)),
                                            _mm256_castsi256_ps(shrink));
        const int wide = _mm256_movemask_ps(
            _mm256_castsi256_ps(_mm256_and_si256(shrink, _mm256_cmpgt_epi32(h_limit, three))));
        const __m256i base = _mm256_min_epi32(first, top_base);
        __m256i cum[3];
        for (int q = 0; q < 3; ++q) {
            const __m256i num = _mm256_sub_epi32(
                _mm256_slli_epi32(_mm256_add_epi32(first, _mm256_set1_epi32(q + 1 + kLead)), kFrac), from);
            const __m256i v =
                _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(num), inv), scale));
            cum[q] = _mm256_blendv_epi8(q_one, v, _mm256_cmpgt_epi32(limit, _mm256_set1_epi32(q)));
        }
        const __m256i w0 = cum[0], w1 = _mm256_sub_epi32(cum[1], cum[0]);
        const __m256i w2 = _mm256_sub_epi32(cum[2], cum[1]), w3 = _mm256_sub_epi32(q_one, cum[2]);
        const __m256i lo = _mm256_or_si256(_mm256_and_si256(w0, low16), _mm256_slli_epi32(w1, 16));
        const __m256i hi = _mm256_or_si256(_mm256_and_si256(w2, low16), _mm256_slli_epi32(w3, 16));
        const __m256i shift = _mm256_slli_epi32(_mm256_sub_epi32(first, base), 4);
        // Targets 0 1 | 4 5 and 2 3 | 6 7 as four weights each, moved up
        // by their first sample's place among the taps.
        const __m256i t0 =
            _mm256_sllv_epi64(_mm256_unpacklo_epi32(lo, hi), _mm256_unpacklo_epi32(shift, zero));
        const __m256i t1 =
            _mm256_sllv_epi64(_mm256_unpackhi_epi32(lo, hi), _mm256_unpackhi_epi32(shift, zero));
        int16_t* w = &plan.weight[static_cast<size_t>(i) * kTaps];
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(w), _mm256_permute2x128_si256(t0, t1, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(w + 16), _mm256_permute2x128_si256(t0, t1, 0x31));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(&plan.base[static_cast<size_t>(i)]), base);
        for (int lane = 0; lane < 8; ++lane) {
            if (wide & (1 << lane)) PlanTarget(n, edge, centre, i + lane, plan);
        }
    }
    return i;
}
#endif

// The sum of target i in 1/16384ths, for the plain paths and the wide
// targets.
inline int32_t NarrowSum(const LinePlan& plan, const uint8_t* in, int i) {
    const int16_t* w = &plan.weight[static_cast<size_t>(i) * kTaps];
    const uint8_t* p = in + plan.base[i];
    return w[0] * p[0] + w[1] * p[1] + w[2] * p[2] + w[3] * p[3];
}
inline int32_t WideSum(const LinePlan& plan, const uint8_t* in, size_t e) {
    const int first = plan.wide[e + 1], count = plan.wide[e + 2];
    const int32_t* w = &plan.wide_weight[static_cast<size_t>(plan.wide[e + 3])];
    int64_t v = 0;
    for (int c = 0; c < count; ++c) v += static_cast<int64_t>(w[c]) * in[first + c];
    return static_cast<int32_t>((v + (1 << (kWideShift - kShift - 1))) >> (kWideShift - kShift));
}

// Output j from the sum of its targets: one or two of them.
inline uint8_t Rounded(int32_t sum, int targets) {
    const int shift = kShift + (targets - 1);
    return static_cast<uint8_t>(std::min((sum + (1 << (shift - 1))) >> shift, 255));
}

// Outputs from..outputs-1 worked one at a time, then every output with a
// wide target worked again whole.
void ApplyRest(const LinePlan& plan, int factor, const uint8_t* in, uint8_t* out, int from) {
    const int n = plan.n, outputs = (n + factor - 1) / factor;
    for (int j = from; j < outputs; ++j) {
        const int i0 = j * factor, i1 = std::min(i0 + factor, n);
        int32_t sum = 0;
        for (int i = i0; i < i1; ++i) sum += NarrowSum(plan, in, i);
        out[j] = Rounded(sum, i1 - i0);
    }
    for (size_t e = 0; e < plan.wide.size();) {
        const int j = plan.wide[e] / factor, i0 = j * factor, i1 = std::min(i0 + factor, n);
        int32_t sum = 0;
        for (int i = i0; i < i1; ++i) sum += NarrowSum(plan, in, i);
        for (; e < plan.wide.size() && plan.wide[e] / factor == j; e += 4) sum += WideSum(plan, in, e);
        out[j] = Rounded(sum, i1 - i0);
    }
}

#if defined(__x86_64__)
// Eight targets from i: four bytes gathered from each one's base, widened,
// multiplied by its weights and summed; in the order 0 1 4 5 | 2 3 6 7.
AVX2_KERNEL inline __m256i Sums8(const int32_t* bases, const int16_t* weights, const uint8_t* in, int i) {
    const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bases + i));
    const __m256i px = _mm256_i32gather_epi32(reinterpret_cast<const int*>(in), at, 1);
    const __m256i lo = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(px));
    const __m256i hi = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(px, 1));
    const __m256i w0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + i * kTaps));
    const __m256i w1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + i * kTaps + 16));
    return _mm256_hadd_epi32(_mm256_madd_epi16(lo, w0), _mm256_madd_epi16(hi, w1));
}

// Sixteen targets at a time; a half-size line sums the targets in pairs
// before the one rounding. Returns the outputs done.
AVX2_KERNEL int ApplyAvx2(const LinePlan& plan, int factor, const uint8_t* in, uint8_t* out) {
    const int n = plan.n;
    if (n < kTaps) return 0;
    const int32_t* bases = plan.base.data();
    const int16_t* weights = plan.weight.data();
    int i = 0;
    if (factor == 1) {
        const __m256i half = _mm256_set1_epi32(kOne / 2), order = _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);
        for (; i + 16 <= n; i += 16) {
            const __m256i a = _mm256_permutevar8x32_epi32(
                _mm256_srai_epi32(_mm256_add_epi32(Sums8(bases, weights, in, i), half), kShift), order);
            const __m256i b = _mm256_permutevar8x32_epi32(
                _mm256_srai_epi32(_mm256_add_epi32(Sums8(bases, weights, in, i + 8), half), kShift), order);
            const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8);
            const __m128i bytes =
                _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes);
        }
        return i;
    }
    const __m256i half = _mm256_set1_epi32(kOne), order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    for (; i + 16 <= n; i += 16) {
        // Outputs 0 2 4 6 | 1 3 5 7.
        const __m256i pairs =
            _mm256_hadd_epi32(Sums8(bases, weights, in, i), Sums8(bases, weights, in, i + 8));
        const __m256i v =
            _mm256_permutevar8x32_epi32(_mm256_srai_epi32(_mm256_add_epi32(pairs, half), kShift + 1), order);
        const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i / 2), _mm_packus_epi16(words, words));
    }
    return i / 2;
}

#endif

void Apply(const LinePlan& plan, int factor, const uint8_t* in, uint8_t* out) {
    // A line shorter than the taps is read from a copy padded with zeros,
    // which carry no weight.
    uint8_t pad[kTaps] = {};
    if (plan.n < kTaps) {
        std::memcpy(pad, in, static_cast<size_t>(plan.n));
        in = pad;
    }
    int done = 0;
#if defined(__x86_64__)
    if (HasAvx2()) done = ApplyAvx2(plan, factor, in, out);
#endif
    ApplyRest(plan, factor, in, out, done);
}

}  // namespace

namespace {

void PlanWith(bool vector, int n, int factor, const float* s_in, const float* t_in, int k, LinePlan& plan) {
    n = std::max(n, 1);
    plan.n = n;
    plan.factor = factor == 2 ? 2 : 1;
    plan.outputs = (n + plan.factor - 1) / plan.factor;
    float s[kMaxLines], t[kMaxLines];
    k = std::clamp(k, 1, kMaxLines);
    Normalise(s_in, k, s);
    Normalise(t_in, k, t);
    plan.edge.resize(static_cast<size_t>(n) + 1);
    plan.centre.resize(static_cast<size_t>(n));
    MapFixed(n, s, t, k, plan.edge.data(), plan.centre.data());
    plan.base.resize(static_cast<size_t>(n));
    plan.weight.resize(static_cast<size_t>(n) * kTaps);
    plan.wide.clear();
    plan.wide_weight.clear();
    int i = 0;
#if defined(__x86_64__)
    if (vector && HasAvx2()) i = PlanAvx2(n, plan.edge.data(), plan.centre.data(), plan);
#endif
    for (; i < n; ++i) PlanTarget(n, plan.edge.data(), plan.centre.data(), i, plan);
}

}  // namespace

void PlanLine(int n, int factor, const float* s, const float* t, int k, LinePlan& plan) {
    PlanWith(true, n, factor, s, t, k, plan);
}

void PlanLinePlain(int n, int factor, const float* s, const float* t, int k, LinePlan& plan) {
    PlanWith(false, n, factor, s, t, k, plan);
}

int PlannedOutputs(const LinePlan& plan) { return plan.outputs; }

void ApplyLinePlanPlain(const LinePlan& plan, const uint8_t* in, uint8_t* out) {
    uint8_t pad[kTaps] = {};
    if (plan.n < kTaps) {
        std::memcpy(pad, in, static_cast<size_t>(plan.n));
        in = pad;
    }
    ApplyRest(plan, plan.factor, in, out, 0);
}

void ApplyLinePlan(const LinePlan& plan, const uint8_t* in, uint8_t* out) {
    Apply(plan, plan.factor, in, out);
}

namespace {

// dst[c * ds + r] = src[r * ss + c] for r < rows, c < cols: sixteen by
// sixteen in registers, by four rounds of interleaving rows i and i + 8.
void TransposeBlock(const uint8_t* src, ptrdiff_t ss, uint8_t* dst, ptrdiff_t ds, int rows, int cols) {
#if defined(__SSE2__)
    if (rows == 16 && cols == 16) {
        __m128i x[16], y[16];
        for (int r = 0; r < 16; ++r) x[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + r * ss));
        for (int round = 0; round < 4; ++round) {
            for (int i = 0; i < 8; ++i) {
                y[2 * i] = _mm_unpacklo_epi8(x[i], x[i + 8]);
                y[2 * i + 1] = _mm_unpackhi_epi8(x[i], x[i + 8]);
            }
            std::memcpy(x, y, sizeof x);
        }
        for (int c = 0; c < 16; ++c) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + c * ds), x[c]);
        return;
    }
#endif
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) dst[c * ds + r] = src[r * ss + c];
    }
}

constexpr int kTile = 16;

}  // namespace

void WarpPicturePlanes(int w, int h, int mx, int my, const Plane& own_x, const Plane& own_y,
                       const Plane& between_x, const Plane& between_y, const PlaneSet* sets, int set_count,
                       PlaneWarpScratch& sc, const DissolveWeights* blend) {
    if (w <= 0 || h <= 0 || set_count <= 0) return;
    const size_t columns = static_cast<size_t>(h) * mx, rows = static_cast<size_t>(w) * my;
    sc.source.resize(columns + rows);
    sc.target.resize(columns + rows);
    FullColumnCrossings(own_x, own_y, mx, my, h, sc.source.data());
    FullColumnCrossings(between_x, own_y, mx, my, h, sc.target.data());
    FullRowCrossings(between_x, own_y, mx, my, w, sc.source.data() + columns);
    FullRowCrossings(between_x, between_y, mx, my, w, sc.target.data() + columns);
    const float* row_s = sc.source.data() + columns;
    const float* row_t = sc.target.data() + columns;

    // Every plane's first pass kept transposed: its columns are the lines
    // of the second pass, contiguous.
    size_t total = 0, tile = 0;
    std::vector<std::array<size_t, 3>> start(static_cast<size_t>(set_count));
    for (int set = 0; set < set_count; ++set) {
        const PlaneSet& ps = sets[set];
        const int ow = (w + ps.factor - 1) / ps.factor;
        for (int p = 0; p < ps.count; ++p) {
            start[set][p] = total;
            total += static_cast<size_t>(ow) * h;
        }
        tile += static_cast<size_t>(ps.count) * kTile * std::max(ow, h);
    }
    sc.across.resize(total);
    sc.line.resize(tile);

    // Across, sixteen rows at a time: one plan a row for every set, each
    // plane's rows into a tile, the tile transposed.
    for (int y0 = 0; y0 < h; y0 += kTile) {
        const int count = std::min(kTile, h - y0);
        for (int r = 0; r < count; ++r) {
            const int y = y0 + r;
            PlanLine(w, 1, &sc.source[static_cast<size_t>(y) * mx], &sc.target[static_cast<size_t>(y) * mx],
                     mx, sc.plan);
            size_t at = 0;
            for (int set = 0; set < set_count; ++set) {
                const PlaneSet& ps = sets[set];
                const int ow = (w + ps.factor - 1) / ps.factor;
                for (int p = 0; p < ps.count; ++p, at += static_cast<size_t>(kTile) * ow) {
                    Apply(sc.plan, ps.factor, ps.in[p] + y * ps.in_stride,
                          &sc.line[at + static_cast<size_t>(r) * ow]);
                }
            }
        }
        size_t at = 0;
        for (int set = 0; set < set_count; ++set) {
            const PlaneSet& ps = sets[set];
            const int ow = (w + ps.factor - 1) / ps.factor;
            for (int p = 0; p < ps.count; ++p, at += static_cast<size_t>(kTile) * ow) {
                for (int x0 = 0; x0 < ow; x0 += kTile) {
                    TransposeBlock(&sc.line[at + x0], ow,
                                   &sc.across[start[set][p] + static_cast<size_t>(x0) * h + y0], h, count,
                                   std::min(kTile, ow - x0));
                }
            }
        }
    }

    // Down, sixteen columns at a time: each column's plan for its set, the
    // columns into a tile, the tile transposed into the output (dissolved
    // into it with `blend`).
    sc.half_source.resize(static_cast<size_t>(my));
    sc.half_target.resize(static_cast<size_t>(my));
    uint8_t block[kTile * kTile];
    for (int set = 0; set < set_count; ++set) {
        const PlaneSet& ps = sets[set];
        const int factor = ps.factor == 2 ? 2 : 1;
        const int ow = (w + factor - 1) / factor, oh = (h + factor - 1) / factor;
        for (int x0 = 0; x0 < ow; x0 += kTile) {
            const int count = std::min(kTile, ow - x0);
            for (int c = 0; c < count; ++c) {
                const int x = x0 + c;
                const float* s = row_s + static_cast<size_t>(x) * my;
                const float* t = row_t + static_cast<size_t>(x) * my;
                if (factor == 2) {
                    const size_t c0 = static_cast<size_t>(2 * x) * my;
                    const size_t c1 = static_cast<size_t>(std::min(2 * x + 1, w - 1)) * my;
                    for (int r = 0; r < my; ++r) {
                        sc.half_source[r] = 0.5f * (row_s[c0 + r] + row_s[c1 + r]);
                        sc.half_target[r] = 0.5f * (row_t[c0 + r] + row_t[c1 + r]);
                    }
                    s = sc.half_source.data();
                    t = sc.half_target.data();
                }
                PlanLine(h, 1, s, t, my, sc.plan);
                for (int p = 0; p < ps.count; ++p) {
                    Apply(sc.plan, factor, &sc.across[start[set][p] + static_cast<size_t>(x) * h],
                          &sc.line[static_cast<size_t>(p) * kTile * h + static_cast<size_t>(c) * oh]);
                }
            }
            for (int p = 0; p < ps.count; ++p) {
                const uint8_t* from = &sc.line[static_cast<size_t>(p) * kTile * h];
                for (int y0 = 0; y0 < oh; y0 += kTile) {
                    const int lines = std::min(kTile, oh - y0);
                    uint8_t* to = ps.out[p] + y0 * ps.out_stride + x0;
                    if (blend == nullptr) {
                        TransposeBlock(from + y0, oh, to, ps.out_stride, count, lines);
                        continue;
                    }
                    TransposeBlock(from + y0, oh, block, kTile, count, lines);
                    for (int r = 0; r < lines; ++r)
                        DissolveRun(to + r * ps.out_stride, block + r * kTile, count, *blend);
                }
            }
        }
    }
}

}  // namespace morph
