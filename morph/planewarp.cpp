#include "morph/planewarp.h"

// GCC 12's AVX-512 intrinsics start some results from a deliberately
// undefined register, which -Wmaybe-uninitialized takes for a fault.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <algorithm>
#include <array>
#include <atomic>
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
#define AVX512_KERNEL __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi")))
#endif

// The widest kernels allowed: 2 AVX-512, 1 AVX2, 0 none.
std::atomic<int> vector_limit{2};

#if defined(__x86_64__)
bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has && vector_limit.load(std::memory_order_relaxed) >= 1;
}
bool HasAvx512() {
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") &&
                            __builtin_cpu_supports("avx512vbmi");
    return has && vector_limit.load(std::memory_order_relaxed) >= 2;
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
// x = e - offset, kept inside [-1, top], in fixed point. Where the line
// runs inside (a pixel of margin each side, found in doubles) it is summed
// in 64-bit integers with 32 more bits of fraction, so that each value is
// one addition from the last, the same in every lane and in the tail; its
// error is far below the 1/65536 kept.
struct FixedLine {
    double zero, step;  // in units at e = 0, and a step
    int32_t low, high;  // the values kept to
};
inline FixedLine LineOf(double offset, double from, double at, double slope, double top) {
    return {(from - (offset + at) * slope + kLead) * kUnit + 0.5, slope * kUnit, (kLead - 1) * kUnit,
            static_cast<int32_t>((top + kLead) * kUnit)};
}

// The part [inside, outside) of [e0, e1) where the line runs inside its
// margin, and the line there in 32.32 fixed point from `inside`; before it
// every value is low, from `outside` on high (the line never falls).
struct FixedRun {
    int inside, outside;
    int64_t start, step;
};
inline FixedRun RunOf(int e0, int e1, const FixedLine& l) {
    const double below = l.low - kUnit, above = static_cast<double>(l.high) + kUnit;
    int inside = e0, outside = e1;
    if (l.zero + e0 * l.step < below || l.zero + (e1 - 1) * l.step > above) {
        if (!(l.step > 0)) {
            if (l.zero < below) inside = e1;
            if (l.zero > above) outside = e0;
        } else {
            // The first e on or above `below`, the first above `above`.
            const double in = std::clamp((below - l.zero) / l.step, double(e0), double(e1));
            const double out = std::clamp((above - l.zero) / l.step, double(e0), double(e1));
            inside = static_cast<int>(in);
            inside += inside < in;
            outside = std::min(static_cast<int>(out) + 1, e1);
        }
        outside = std::max(inside, outside);
        if (inside == outside) return {inside, outside, 0, 0};
    }
    // Inside the run no step is wider than the margin's span.
    constexpr double kScale = 4294967296.0;
    return {inside, outside, static_cast<int64_t>((l.zero + inside * l.step) * kScale),
            static_cast<int64_t>(std::min(l.step, above) * kScale)};
}

// A line's values as pieces that follow each other: piece p holds
// e in [begin, next piece's begin), each value the high half of
// at + (e - begin) * step worked modulo 2^64 (so that a vector's lanes
// before or past their piece may wrap harmlessly), kept to [low, high].
using Piece = MapPiece;
// A line's pieces in order, and the end of the last.
struct PieceView {
    const Piece* piece = nullptr;
    int count = 0, end = 0;
    int32_t low = 0, high = 0;
    int Stop(int p) const { return p + 1 < count ? piece[p + 1].begin : end; }
};
struct Pieces {
    static constexpr int kMost = 3 * (kMaxLines + 2);
    Piece piece[kMost];
    int count = 0, end = 0;
    void Add(int begin, int stop, uint64_t at, uint64_t step) {
        if (begin >= stop) return;
        piece[count++] = {begin, at, step};
        end = stop;
    }
};
inline int32_t FixedOf(const PieceView& l, uint64_t v) {
    return std::clamp(static_cast<int32_t>(static_cast<int64_t>(v) >> 32), l.low, l.high);
}

// The line's values for e in [e0, e1): low before its run, high after it.
void AddLine(int e0, int e1, const FixedLine& l, Pieces& out) {
    if (e0 >= e1) return;
    const FixedRun r = RunOf(e0, e1, l);
    out.Add(e0, r.inside, static_cast<uint64_t>(l.low) << 32, 0);
    out.Add(r.inside, r.outside, static_cast<uint64_t>(r.start), static_cast<uint64_t>(r.step));
    out.Add(r.outside, e1, static_cast<uint64_t>(l.high) << 32, 0);
}

// The piece that holds e (the pieces start at or before it).
inline int PieceAt(const PieceView& l, int e) {
    int p = 0;
    while (p + 1 < l.count && l.piece[p + 1].begin <= e) ++p;
    return p;
}

#if defined(__x86_64__)
// Sixteen values at a time from e0; where a piece ends inside a vector,
// the next piece's lanes are worked from it and blended in.
AVX512_KERNEL void FillAvx512(const PieceView& l, int e0, int e1, int32_t* out) {
    const __m512i low = _mm512_set1_epi32(l.low), high = _mm512_set1_epi32(l.high);
    const __m512i odd = _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
    const __m512i lane32 = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    __m512i v0, v1, step16;
    // The sums of piece p at e = i .. i + 15.
    const auto start = [&](int p, int i) AVX512_KERNEL {
        const Piece& q = l.piece[p];
        // Lane j's multiple of the step from its bits: a short chain, where
        // a multiplication would hold up the values that follow.
        const __m512i step = _mm512_set1_epi64(static_cast<int64_t>(q.step));
        const __m512i step2 = _mm512_add_epi64(step, step), step4 = _mm512_add_epi64(step2, step2);
        const __m512i times = _mm512_add_epi64(
            _mm512_add_epi64(_mm512_maskz_mov_epi64(0xAA, step), _mm512_maskz_mov_epi64(0xCC, step2)),
            _mm512_maskz_mov_epi64(0xF0, step4));
        v0 = _mm512_add_epi64(_mm512_set1_epi64(static_cast<int64_t>(
                                  q.at + static_cast<uint64_t>(static_cast<int64_t>(i - q.begin)) * q.step)),
                              times);
        v1 = _mm512_add_epi64(v0, _mm512_set1_epi64(static_cast<int64_t>(8 * q.step)));
        step16 = _mm512_set1_epi64(static_cast<int64_t>(16 * q.step));
    };
    const auto values = [&]() AVX512_KERNEL {
        return _mm512_min_epi32(_mm512_max_epi32(_mm512_permutex2var_epi32(v0, odd, v1), low), high);
    };
    int p = PieceAt(l, e0), stop = l.Stop(p);
    start(p, e0);
    for (int i = e0; i < e1; i += 16) {
        __m512i v = values();
        while (stop <= i + 16 && p + 1 < l.count) {
            start(++p, i);
            v = _mm512_mask_mov_epi32(
                v, _mm512_cmpge_epi32_mask(lane32, _mm512_set1_epi32(l.piece[p].begin - i)), values());
            stop = l.Stop(p);
        }
        // The last values through a mask: the same values, only the lanes kept.
        const __mmask16 keep =
            e1 - i >= 16 ? __mmask16(0xFFFF) : static_cast<__mmask16>((1u << (e1 - i)) - 1);
        _mm512_mask_storeu_epi32(out + i, keep, v);
        v0 = _mm512_add_epi64(v0, step16);
        v1 = _mm512_add_epi64(v1, step16);
    }
}

// Eight values at a time, one piece at a time.
AVX2_KERNEL void FillAvx2(const PieceView& l, int e0, int e1, int32_t* out) {
    const __m256i low = _mm256_set1_epi32(l.low), high = _mm256_set1_epi32(l.high);
    for (int p = PieceAt(l, e0); p < l.count && l.piece[p].begin < e1; ++p) {
        const Piece& q = l.piece[p];
        const int stop = std::min(l.Stop(p), e1);
        const uint64_t s = q.step;
        int e = std::max(q.begin, e0);
        const uint64_t at = q.at + static_cast<uint64_t>(e - q.begin) * s;
        __m256i v0 = _mm256_setr_epi64x(static_cast<int64_t>(at), static_cast<int64_t>(at + s),
                                        static_cast<int64_t>(at + 2 * s), static_cast<int64_t>(at + 3 * s));
        __m256i v1 = _mm256_add_epi64(v0, _mm256_set1_epi64x(static_cast<int64_t>(4 * s)));
        const __m256i step8 = _mm256_set1_epi64x(static_cast<int64_t>(8 * s));
        for (; e + 8 <= stop; e += 8) {
            // The high halves of the eight sums, in order.
            const __m256 odd = _mm256_shuffle_ps(_mm256_castsi256_ps(v0), _mm256_castsi256_ps(v1), 0xDD);
            const __m256i v = _mm256_permute4x64_epi64(_mm256_castps_si256(odd), 0xD8);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + e),
                                _mm256_min_epi32(_mm256_max_epi32(v, low), high));
            v0 = _mm256_add_epi64(v0, step8);
            v1 = _mm256_add_epi64(v1, step8);
        }
        for (; e < stop; ++e) out[e] = FixedOf(l, q.at + static_cast<uint64_t>(e - q.begin) * s);
    }
}
#endif

// out[e] for e in [e0, e1), inside the pieces.
void Fill(const PieceView& l, int e0, int e1, int32_t* out) {
    e1 = std::min(e1, l.end);
    if (l.count == 0 || e0 >= e1) return;
#if defined(__x86_64__)
    if (HasAvx512()) {
        FillAvx512(l, e0, e1, out);
        return;
    }
    if (HasAvx2()) {
        FillAvx2(l, e0, e1, out);
        return;
    }
#endif
    for (int p = PieceAt(l, e0); p < l.count && l.piece[p].begin < e1; ++p) {
        const Piece& q = l.piece[p];
        for (int e = std::max(q.begin, e0), stop = std::min(l.Stop(p), e1); e < stop; ++e)
            out[e] = FixedOf(l, q.at + static_cast<uint64_t>(e - q.begin) * q.step);
    }
}

// M at every pixel edge i - 0.5 (i = 0..n) and centre i (i = 0..n-1), as
// ResampleFilteredLine finds it at the half pixels h = 0..2n, h / 2 - 0.5,
// in fixed point, as pieces: the whole line's, so that a part of a line
// has the values the whole line has. s and t run forwards.
void MapPieces(int n, const float* s, const float* t, int k, Pieces& edges, Pieces& centres) {
    const int halves = 2 * n + 1;
    const double top = n;
    const auto before = [halves](float c) {
        const double x = std::clamp(2.0 * c + 1.0, 0.0, static_cast<double>(halves));
        const int up = static_cast<int>(x);
        return up + (up < x);
    };
    // Half pixels h0..h1-1 on the line from + (x - at) * slope.
    const auto fill = [&](int h0, int h1, double from, double at, double slope) {
        if (h0 >= h1) return;
        AddLine((h0 + 1) / 2, (h1 + 1) / 2, LineOf(0.5, from, at, slope, top), edges);
        AddLine(h0 / 2, h1 / 2, LineOf(0.0, from, at, slope, top), centres);
    };
    int h = before(t[0]);
    fill(0, h, s[0], t[0], 1.0);
    for (int j = 0; j + 1 < k && h < halves; ++j) {
        if (!(t[j + 1] > t[j])) continue;
        const int stop = std::max(h, before(t[j + 1]));
        const double slope = (static_cast<double>(s[j + 1]) - s[j]) / (static_cast<double>(t[j + 1]) - t[j]);
        fill(h, stop, s[j], t[j], slope);
        h = stop;
    }
    fill(h, halves, s[k - 1], t[k - 1], 1.0);
}

PieceView ViewOf(const Piece* piece, int count, int end, int n) {
    return {piece, count, end, (kLead - 1) * kUnit, (n + kLead) * kUnit};
}

// The taps of target i from the fixed-point map. A stretch reads the two
// nearest centres, a shrink the samples its span overlaps; both are a
// first sample, a count of running sums below one, and the running sum
// through sample first + q, ((first + q + 1) - u0) * inv in 1/16384ths
// (inv is 16384 / width: a power of two apart from 1 / width, so it rounds
// alike), q < limit. Each weight is the difference of two rounded running
// sums, so the four sum to exactly one and each is off by less than
// 1/16384. The vector planner works the same operations in the same order.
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
        inv = static_cast<float>(kOne) / kUnit;
        limit = n > 1 ? 1 : 0;
    } else {
        u0 = a + kUnit / 2;
        const int32_t u1 = b + kUnit / 2;
        first = std::min((u0 >> kFrac) - kLead, n - 1);
        const int to = std::min((u1 >> kFrac) - kLead, n - 1);
        limit = to - first;
        inv = static_cast<float>(kOne) / static_cast<float>(width);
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
    // The distances to the sample edges are whole numbers of units far
    // below 2^24: exact in floats, each the last plus one pixel.
    const float num0 = static_cast<float>(((first + 1 + kLead) << kFrac) - u0);
    for (int q = 0; q < limit; ++q)
        cum[q] = static_cast<int32_t>(std::nearbyint((num0 + static_cast<float>(q << kFrac)) * inv));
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

#if defined(__SSE2__)
// Sixteen bytes of x dissolved with y, both weights below one: each fits
// 16 bits, and each byte's product is found whole in 32 bits from its low
// and high halves.
inline __m128i Blend16(__m128i x, __m128i y, DissolveWeights w) {
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi32(32768);
    const __m128i wa = _mm_set1_epi16(static_cast<short>(w.a)), wb = _mm_set1_epi16(static_cast<short>(w.b));
    const auto blend = [&](__m128i p, __m128i q) {
        const __m128i pl = _mm_mullo_epi16(p, wa), ph = _mm_mulhi_epu16(p, wa);
        const __m128i ql = _mm_mullo_epi16(q, wb), qh = _mm_mulhi_epu16(q, wb);
        const __m128i low = _mm_add_epi32(_mm_unpacklo_epi16(pl, ph), _mm_unpacklo_epi16(ql, qh));
        const __m128i high = _mm_add_epi32(_mm_unpackhi_epi16(pl, ph), _mm_unpackhi_epi16(ql, qh));
        return _mm_packs_epi32(_mm_srli_epi32(_mm_add_epi32(low, half), 16),
                               _mm_srli_epi32(_mm_add_epi32(high, half), 16));
    };
    const __m128i lo = blend(_mm_unpacklo_epi8(x, zero), _mm_unpacklo_epi8(y, zero));
    const __m128i hi = blend(_mm_unpackhi_epi8(x, zero), _mm_unpackhi_epi8(y, zero));
    return _mm_packus_epi16(lo, hi);
}
#endif

}  // namespace

void DissolveRun(uint8_t* a, const uint8_t* b, size_t count, DissolveWeights w) {
    size_t i = 0;
#if defined(__SSE2__)
    // A weight of one is a copy; otherwise sixteen bytes at once.
    if (w.b == 0) return;
    if (w.a == 0) {
        std::memcpy(a, b, count);
        return;
    }
    for (; i + 16 <= count; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(a + i), Blend16(x, y, w));
    }
#endif
    for (; i < count; ++i) a[i] = Dissolved(a[i], b[i], w);
}

namespace {

#if defined(__x86_64__)
#define AVX2_KERNEL __attribute__((target("avx2")))

// PlanTarget for eight targets at a time from i, lane by lane the same
// operations; a wide target is left to PlanTarget. Returns the targets done.
AVX2_KERNEL int PlanAvx2(int n, int t0, int t1, const int32_t* edge, const int32_t* centre, LinePlan& plan) {
    if (n < kTaps) return t0;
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
    const __m256 stretch_inv = _mm256_set1_ps(static_cast<float>(kOne) / kUnit);
    const __m256 scale = _mm256_set1_ps(static_cast<float>(kOne));
    plan.lanes.resize(static_cast<size_t>(t1 - t0) / 8 + 1);
    uint16_t* wide_lanes = plan.lanes.data();
    int chunks = 0, i = t0;
    for (; i + 8 <= t1; i += 8) {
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
        const __m256 inv = _mm256_blendv_ps(stretch_inv, _mm256_div_ps(scale, _mm256_cvtepi32_ps(width)),
                                            _mm256_castsi256_ps(shrink));
        const int wide = _mm256_movemask_ps(
            _mm256_castsi256_ps(_mm256_and_si256(shrink, _mm256_cmpgt_epi32(h_limit, three))));
        const __m256i base = _mm256_min_epi32(first, top_base);
        __m256i cum[3];
        const __m256 num0 = _mm256_cvtepi32_ps(_mm256_sub_epi32(
            _mm256_slli_epi32(_mm256_add_epi32(first, _mm256_set1_epi32(1 + kLead)), kFrac), from));
        for (int q = 0; q < 3; ++q) {
            const __m256 num = _mm256_add_ps(num0, _mm256_set1_ps(static_cast<float>(q << kFrac)));
            const __m256i v = _mm256_cvtps_epi32(_mm256_mul_ps(num, inv));
            cum[q] = _mm256_blendv_epi8(q_one, v, _mm256_cmpgt_epi32(limit, _mm256_set1_epi32(q)));
        }
        const __m256i w0 = cum[0], w1 = _mm256_sub_epi32(cum[1], cum[0]);
        const __m256i w2 = _mm256_sub_epi32(cum[2], cum[1]), w3 = _mm256_sub_epi32(q_one, cum[2]);
        const __m256i lo = _mm256_or_si256(_mm256_and_si256(w0, low16), _mm256_slli_epi32(w1, 16));
        const __m256i hi = _mm256_or_si256(_mm256_and_si256(w2, low16), _mm256_slli_epi32(w3, 16));
        const __m256i shift = _mm256_slli_epi32(_mm256_sub_epi32(first, base), 4);
        // Targets 0 1 | 4 5 and 2 3 | 6 7 as four weights each, moved up
        // by their first sample's place among the taps.
        const __m256i pair0 =
            _mm256_sllv_epi64(_mm256_unpacklo_epi32(lo, hi), _mm256_unpacklo_epi32(shift, zero));
        const __m256i pair1 =
            _mm256_sllv_epi64(_mm256_unpackhi_epi32(lo, hi), _mm256_unpackhi_epi32(shift, zero));
        int16_t* w = &plan.weight[static_cast<size_t>(i) * kTaps];
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(w), _mm256_permute2x128_si256(pair0, pair1, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(w + 16),
                            _mm256_permute2x128_si256(pair0, pair1, 0x31));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(&plan.base[static_cast<size_t>(i)]), base);
        wide_lanes[chunks++] = static_cast<uint16_t>(wide);
    }
    // The wide lanes afterwards, in order, as PlanAvx512 does.
    for (int c = 0; c < chunks; ++c) {
        for (unsigned left = wide_lanes[c]; left != 0; left &= left - 1)
            PlanTarget(n, edge, centre, t0 + 8 * c + __builtin_ctz(left), plan);
    }
    return i;
}
#endif

#if defined(__x86_64__)
// PlanAvx2 sixteen targets at a time; returns the wide lanes.
AVX512_KERNEL inline __mmask16 PlanChunk512(int n, const int32_t* edge, const int32_t* centre, int i,
                                            int32_t* bases, int16_t* weights) {
    const __m512i low = _mm512_set1_epi32(kUnit * (2 * kLead - 1) / 2);
    const __m512i high = _mm512_set1_epi32(kUnit * (2 * (n + kLead) - 1) / 2);
    const __m512i centre_low = _mm512_set1_epi32(kLead * kUnit);
    const __m512i centre_high = _mm512_set1_epi32((n - 1 + kLead) * kUnit);
    const __m512i unit_less = _mm512_set1_epi32(kUnit - 1), half = _mm512_set1_epi32(kUnit / 2);
    const __m512i lead = _mm512_set1_epi32(kLead), last = _mm512_set1_epi32(n - 1);
    const __m512i last_left = _mm512_set1_epi32(n - 2), top_base = _mm512_set1_epi32(n - kTaps);
    const __m512i one = _mm512_set1_epi32(1), three = _mm512_set1_epi32(3), q_one = _mm512_set1_epi32(kOne);
    const __m512i low16 = _mm512_set1_epi32(0xFFFF), zero = _mm512_setzero_si512();
    const __m512 stretch_inv = _mm512_set1_ps(static_cast<float>(kOne) / kUnit);
    const __m512 scale = _mm512_set1_ps(static_cast<float>(kOne));

    const __m512i a = _mm512_max_epi32(_mm512_loadu_si512(edge + i), low);
    const __m512i b = _mm512_min_epi32(_mm512_loadu_si512(edge + i + 1), high);
    const __m512i width = _mm512_sub_epi32(b, a);
    const __mmask16 shrink = _mm512_cmpgt_epi32_mask(width, unit_less);
    const __m512i c =
        _mm512_min_epi32(_mm512_max_epi32(_mm512_loadu_si512(centre + i), centre_low), centre_high);
    const __m512i s_first = _mm512_min_epi32(_mm512_sub_epi32(_mm512_srai_epi32(c, kFrac), lead), last_left);
    const __m512i u0 = _mm512_add_epi32(a, half), u1 = _mm512_add_epi32(b, half);
    const __m512i h_first = _mm512_min_epi32(_mm512_sub_epi32(_mm512_srai_epi32(u0, kFrac), lead), last);
    const __m512i to = _mm512_min_epi32(_mm512_sub_epi32(_mm512_srai_epi32(u1, kFrac), lead), last);
    const __m512i h_limit = _mm512_sub_epi32(to, h_first);
    const __m512i first = _mm512_mask_blend_epi32(shrink, s_first, h_first);
    const __m512i from = _mm512_mask_blend_epi32(shrink, c, u0);
    const __m512i limit = _mm512_mask_blend_epi32(shrink, one, h_limit);
    const __m512 inv = _mm512_mask_div_ps(stretch_inv, shrink, scale, _mm512_cvtepi32_ps(width));
    const __mmask16 wide = shrink & _mm512_cmpgt_epi32_mask(h_limit, three);
    const __m512i base = _mm512_min_epi32(first, top_base);
    __m512i cum[3];
    const __m512 num0 = _mm512_cvtepi32_ps(_mm512_sub_epi32(
        _mm512_slli_epi32(_mm512_add_epi32(first, _mm512_set1_epi32(1 + kLead)), kFrac), from));
    for (int q = 0; q < 3; ++q) {
        const __m512 num = _mm512_add_ps(num0, _mm512_set1_ps(static_cast<float>(q << kFrac)));
        const __m512i v = _mm512_cvtps_epi32(_mm512_mul_ps(num, inv));
        cum[q] = _mm512_mask_blend_epi32(_mm512_cmpgt_epi32_mask(limit, _mm512_set1_epi32(q)), q_one, v);
    }
    const __m512i w0 = cum[0], w1 = _mm512_sub_epi32(cum[1], cum[0]);
    const __m512i w2 = _mm512_sub_epi32(cum[2], cum[1]), w3 = _mm512_sub_epi32(q_one, cum[2]);
    const __m512i lo = _mm512_or_si512(_mm512_and_si512(w0, low16), _mm512_slli_epi32(w1, 16));
    const __m512i hi = _mm512_or_si512(_mm512_and_si512(w2, low16), _mm512_slli_epi32(w3, 16));
    // Targets 0 1 4 5 8 9 12 13 and 2 3 6 7 10 11 14 15 as four weights
    // each, moved up by their first sample's place among the taps (only
    // near the line's end is that not the first).
    __m512i t0 = _mm512_unpacklo_epi32(lo, hi), t1 = _mm512_unpackhi_epi32(lo, hi);
    if (_mm512_cmpneq_epi32_mask(first, base) != 0) {
        const __m512i shift = _mm512_slli_epi32(_mm512_sub_epi32(first, base), 4);
        t0 = _mm512_sllv_epi64(t0, _mm512_unpacklo_epi32(shift, zero));
        t1 = _mm512_sllv_epi64(t1, _mm512_unpackhi_epi32(shift, zero));
    }
    int16_t* w = weights + static_cast<size_t>(i) * kTaps;
    _mm512_storeu_si512(w, _mm512_permutex2var_epi64(t0, _mm512_setr_epi64(0, 1, 8, 9, 2, 3, 10, 11), t1));
    _mm512_storeu_si512(w + 32,
                        _mm512_permutex2var_epi64(t0, _mm512_setr_epi64(4, 5, 12, 13, 6, 7, 14, 15), t1));
    _mm512_storeu_si512(bases + i, base);
    return wide;
}

AVX512_KERNEL int PlanAvx512(int n, int t0, int t1, const int32_t* edge, const int32_t* centre,
                             LinePlan& plan) {
    if (t1 - t0 < 16) return t0;
    int32_t* bases = plan.base.data();
    int16_t* weights = plan.weight.data();
    // The wide lanes are planned after the vectors, in order: no call in
    // the loop, whose registers then stay put. The last sixteen again where
    // the line does not divide; a wide lane done before is planned (and so
    // cleared) afterwards too.
    plan.lanes.resize(static_cast<size_t>(t1 - t0) / 16 + 1);
    uint16_t* wide = plan.lanes.data();
    int chunks = 0, i = t0;
    for (; i + 16 <= t1; i += 16) wide[chunks++] = PlanChunk512(n, edge, centre, i, bases, weights);
    const int last = t1 - 16;
    const unsigned tail = i < t1 ? PlanChunk512(n, edge, centre, last, bases, weights) : 0u;
    for (int c = 0; c < chunks; ++c) {
        for (unsigned left = wide[c]; left != 0; left &= left - 1)
            PlanTarget(n, edge, centre, t0 + 16 * c + __builtin_ctz(left), plan);
    }
    for (unsigned left = tail; left != 0; left &= left - 1) {
        const int at = last + __builtin_ctz(left);
        if (at >= i) PlanTarget(n, edge, centre, at, plan);
    }
    return t1;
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

// The outputs of the plan's targets from `done` on worked one at a time,
// then every output with a wide target worked again whole; out holds the
// output of the plan's first target.
void ApplyRest(const LinePlan& plan, int factor, const uint8_t* in, uint8_t* out, int done) {
    const int first = plan.from / factor, end = (plan.to + factor - 1) / factor;
    for (int j = done / factor; j < end; ++j) {
        const int i0 = j * factor, i1 = std::min(i0 + factor, plan.to);
        int32_t sum = 0;
        for (int i = i0; i < i1; ++i) sum += NarrowSum(plan, in, i);
        out[j - first] = Rounded(sum, i1 - i0);
    }
    for (size_t e = 0; e < plan.wide.size();) {
        const int j = plan.wide[e] / factor, i0 = j * factor, i1 = std::min(i0 + factor, plan.to);
        int32_t sum = 0;
        for (int i = i0; i < i1; ++i) sum += NarrowSum(plan, in, i);
        for (; e < plan.wide.size() && plan.wide[e] / factor == j; e += 4) sum += WideSum(plan, in, e);
        out[j - first] = Rounded(sum, i1 - i0);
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
    const int from = plan.from, n = factor == 1 ? plan.to : from + ((plan.to - from) & ~1);
    if (plan.n < kTaps) return from;
    const int32_t* bases = plan.base.data();
    const int16_t* weights = plan.weight.data();
    int i = from;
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
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (i - from)), bytes);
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
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + (i - from) / 2), _mm_packus_epi16(words, words));
    }
    return i;
}

#endif

#if defined(__x86_64__)
// Sixteen targets from i: four bytes gathered from each one's base,
// widened, multiplied by its weights and summed, in order.
AVX512_KERNEL inline __m512i Sums16(const int32_t* bases, const int16_t* weights, const uint8_t* in, int n,
                                    int i) {
    const __m512i at = _mm512_loadu_si512(bases + i);
    // Sixteen neighbouring targets mostly read within 64 bytes: those are
    // loaded once (no further than the line's end) and each target's four
    // picked by a byte permutation; wider ones are gathered.
    const int from = bases[i];
    const __m512i rel = _mm512_sub_epi32(at, _mm512_set1_epi32(from));
    __m512i px;
    if (_mm512_cmpgt_epu32_mask(rel, _mm512_set1_epi32(64 - kTaps)) == 0) {
        const int left = n - from;
        const __mmask64 keep = left >= 64 ? ~__mmask64{0} : (__mmask64{1} << left) - 1;
        const __m512i bytes = _mm512_maskz_loadu_epi8(keep, in + from);
        const __m512i spread =
            _mm512_broadcast_i32x4(_mm_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12));
        const __m512i index =
            _mm512_add_epi8(_mm512_shuffle_epi8(rel, spread), _mm512_set1_epi32(0x03020100));
        px = _mm512_permutexvar_epi8(index, bytes);
    } else {
        px = _mm512_i32gather_epi32(at, in, 1);
    }
    const __m512i lo = _mm512_cvtepu8_epi16(_mm512_castsi512_si256(px));
    const __m512i hi = _mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(px, 1));
    const __m512i s0 = _mm512_madd_epi16(lo, _mm512_loadu_si512(weights + static_cast<size_t>(i) * kTaps));
    const __m512i s1 =
        _mm512_madd_epi16(hi, _mm512_loadu_si512(weights + static_cast<size_t>(i) * kTaps + 32));
    // Each target's two halves added into its even word.
    const __m512i p0 = _mm512_add_epi32(s0, _mm512_srli_epi64(s0, 32));
    const __m512i p1 = _mm512_add_epi32(s1, _mm512_srli_epi64(s1, 32));
    return _mm512_permutex2var_epi32(
        p0, _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30), p1);
}

// Sixteen targets at a time, the last sixteen again where the line does
// not divide; a half-size line sums the targets in pairs (all but an odd
// last one) before the one rounding. Returns the outputs done.
AVX512_KERNEL int ApplyAvx512(const LinePlan& plan, int factor, const uint8_t* in, uint8_t* out) {
    const int from = plan.from, end = factor == 1 ? plan.to : from + ((plan.to - from) & ~1);
    if (end - from < 16) return from;
    const int32_t* bases = plan.base.data();
    const int16_t* weights = plan.weight.data();
    if (factor == 1) {
        const __m512i half = _mm512_set1_epi32(kOne / 2), top = _mm512_set1_epi32(255);
        // Each sum's low byte picked by one permutation: a narrowing with
        // saturation takes two.
        const __m512i low_bytes = _mm512_set_epi32(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x3C383430, 0x2C282420,
                                                   0x1C181410, 0x0C080400);
        const auto chunk = [&](int i) AVX512_KERNEL {
            const __m512i v = _mm512_min_epi32(
                _mm512_srai_epi32(_mm512_add_epi32(Sums16(bases, weights, in, plan.n, i), half), kShift),
                top);
            _mm512_mask_storeu_epi8(out + (i - from), 0xFFFF, _mm512_permutexvar_epi8(low_bytes, v));
        };
        int i = from;
        for (; i + 16 <= end; i += 16) chunk(i);
        if (i < end) chunk(end - 16);
        return end;
    }
    const __m512i half = _mm512_set1_epi32(kOne);
    const __m512i pair_bytes =
        _mm512_set_epi32(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x38302820, 0x18100800);
    const auto chunk = [&](int i) AVX512_KERNEL {
        const __m512i sums = Sums16(bases, weights, in, plan.n, i);
        const __m512i pairs = _mm512_srai_epi32(
            _mm512_add_epi32(_mm512_add_epi32(sums, _mm512_srli_epi64(sums, 32)), half), kShift + 1);
        _mm512_mask_storeu_epi8(out + (i - from) / 2, 0xFF, _mm512_permutexvar_epi8(pair_bytes, pairs));
    };
    int i = from;
    for (; i + 16 <= end; i += 16) chunk(i);
    if (i < end) chunk(end - 16);
    return end;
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
    int done = plan.from;
#if defined(__x86_64__)
    if (HasAvx512()) {
        done = ApplyAvx512(plan, factor, in, out);
    } else if (HasAvx2()) {
        done = ApplyAvx2(plan, factor, in, out);
    }
#endif
    ApplyRest(plan, factor, in, out, done);
}

}  // namespace

namespace {

// Plans the targets t0..t1-1 of a line of n from its map; the weights of
// the others are left as they were.
void PlanMapped(bool vector, int n, int factor, const PieceView& edges, const PieceView& centres, int t0,
                int t1, LinePlan& plan) {
    n = std::max(n, 1);
    t0 = std::clamp(t0, 0, n);
    t1 = std::clamp(t1, t0, n);
    plan.n = n;
    plan.factor = factor == 2 ? 2 : 1;
    plan.outputs = (n + plan.factor - 1) / plan.factor;
    plan.from = t0;
    plan.to = t1;
    if (plan.edge.size() < static_cast<size_t>(n) + 1) {
        plan.edge.resize(static_cast<size_t>(n) + 1);
        plan.centre.resize(static_cast<size_t>(n));
        plan.base.resize(static_cast<size_t>(n));
        plan.weight.resize(static_cast<size_t>(n) * kTaps);
    }
    Fill(edges, t0, t1 + 1, plan.edge.data());
    Fill(centres, t0, t1, plan.centre.data());
    plan.wide.clear();
    plan.wide_weight.clear();
    int i = t0;
#if defined(__x86_64__)
    if (vector && HasAvx512()) {
        i = PlanAvx512(n, t0, t1, plan.edge.data(), plan.centre.data(), plan);
    } else if (vector && HasAvx2()) {
        i = PlanAvx2(n, t0, t1, plan.edge.data(), plan.centre.data(), plan);
    }
#endif
    for (; i < t1; ++i) PlanTarget(n, plan.edge.data(), plan.centre.data(), i, plan);
}

// A line's map as pieces, from its crossings.
void MapLine(int n, const float* s_in, const float* t_in, int k, Pieces& edges, Pieces& centres) {
    float s[kMaxLines], t[kMaxLines];
    k = std::clamp(k, 1, kMaxLines);
    Normalise(s_in, k, s);
    Normalise(t_in, k, t);
    MapPieces(std::max(n, 1), s, t, k, edges, centres);
}

void PlanRange(bool vector, int n, int factor, const float* s, const float* t, int k, int t0, int t1,
               LinePlan& plan) {
    Pieces edges, centres;
    MapLine(n, s, t, k, edges, centres);
    const int m = std::max(n, 1);
    PlanMapped(vector, n, factor, ViewOf(edges.piece, edges.count, edges.end, m),
               ViewOf(centres.piece, centres.count, centres.end, m), t0, t1, plan);
}

}  // namespace

void PlanLine(int n, int factor, const float* s, const float* t, int k, LinePlan& plan) {
    PlanRange(true, n, factor, s, t, k, 0, n, plan);
}

void PlanLinePlain(int n, int factor, const float* s, const float* t, int k, LinePlan& plan) {
    PlanRange(false, n, factor, s, t, k, 0, n, plan);
}

int PlannedOutputs(const LinePlan& plan) { return plan.outputs; }

int LimitPlaneVectors(int level) {
    vector_limit.store(std::clamp(level, 0, 2), std::memory_order_relaxed);
    int widest = 0;
#if defined(__x86_64__)
    widest = HasAvx512() ? 2 : HasAvx2() ? 1 : 0;
#endif
    return widest;
}

void ApplyLinePlanPlain(const LinePlan& plan, const uint8_t* in, uint8_t* out) {
    uint8_t pad[kTaps] = {};
    if (plan.n < kTaps) {
        std::memcpy(pad, in, static_cast<size_t>(plan.n));
        in = pad;
    }
    ApplyRest(plan, plan.factor, in, out, plan.from);
}

void ApplyLinePlan(const LinePlan& plan, const uint8_t* in, uint8_t* out) {
    Apply(plan, plan.factor, in, out);
}

namespace {

#if defined(__SSE2__)
// dst[c * ds + r] = src[r * ss + c], sixteen by sixteen in registers, by
// four rounds of interleaving rows i and i + 8. With `blend`, each byte is
// dissolved into what dst holds, as DissolveRun does.
inline void Transpose16(const uint8_t* src, ptrdiff_t ss, uint8_t* dst, ptrdiff_t ds,
                        const DissolveWeights* blend) {
    __m128i x[16], y[16];
    for (int r = 0; r < 16; ++r) x[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + r * ss));
    for (int round = 0; round < 4; ++round) {
        for (int i = 0; i < 8; ++i) {
            y[2 * i] = _mm_unpacklo_epi8(x[i], x[i + 8]);
            y[2 * i + 1] = _mm_unpackhi_epi8(x[i], x[i + 8]);
        }
        std::memcpy(x, y, sizeof x);
    }
    if (blend == nullptr || blend->a == 0) {
        for (int c = 0; c < 16; ++c) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + c * ds), x[c]);
        return;
    }
    if (blend->b == 0) return;
    for (int c = 0; c < 16; ++c) {
        __m128i* at = reinterpret_cast<__m128i*>(dst + c * ds);
        _mm_storeu_si128(at, Blend16(_mm_loadu_si128(at), x[c], *blend));
    }
}
#endif

// The same for rows < 16 by cols < 16 (a part of a block at an edge),
// through a padded copy.
void TransposePart(const uint8_t* src, ptrdiff_t ss, uint8_t* dst, ptrdiff_t ds, int rows, int cols,
                   const DissolveWeights* blend) {
#if defined(__SSE2__)
    uint8_t in[16 * 16] = {}, out[16 * 16];
    for (int r = 0; r < rows; ++r) std::memcpy(in + r * 16, src + r * ss, static_cast<size_t>(cols));
    Transpose16(in, 16, out, 16, nullptr);
    for (int c = 0; c < cols; ++c) {
        if (blend == nullptr) {
            std::memcpy(dst + c * ds, out + c * 16, static_cast<size_t>(rows));
        } else {
            DissolveRun(dst + c * ds, out + c * 16, static_cast<size_t>(rows), *blend);
        }
    }
#else
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            uint8_t& o = dst[c * ds + r];
            o = blend == nullptr ? src[r * ss + c] : Dissolved(o, src[r * ss + c], *blend);
        }
    }
#endif
}

inline void TransposeBlock(const uint8_t* src, ptrdiff_t ss, uint8_t* dst, ptrdiff_t ds, int rows, int cols,
                           const DissolveWeights* blend) {
#if defined(__SSE2__)
    if (rows == 16 && cols == 16) {
        Transpose16(src, ss, dst, ds, blend);
        return;
    }
#endif
    TransposePart(src, ss, dst, ds, rows, cols, blend);
}

#if defined(__x86_64__)
// Four blocks of sixteen by sixteen side by side transposed at once, as
// Transpose16 does one: each 128-bit lane of a row is one block's row.
// Block k lands at dst + 16 k ds.
AVX512_KERNEL void Transpose16x64(const uint8_t* src, ptrdiff_t ss, uint8_t* dst, ptrdiff_t ds,
                                  const DissolveWeights* blend) {
    __m512i x[16], y[16];
    for (int r = 0; r < 16; ++r) x[r] = _mm512_loadu_si512(src + r * ss);
    for (int round = 0; round < 4; ++round) {
        for (int i = 0; i < 8; ++i) {
            y[2 * i] = _mm512_unpacklo_epi8(x[i], x[i + 8]);
            y[2 * i + 1] = _mm512_unpackhi_epi8(x[i], x[i + 8]);
        }
        std::memcpy(x, y, sizeof x);
    }
    const bool mix = blend != nullptr && blend->a != 0;
    if (mix && blend->b == 0) return;
    for (int c = 0; c < 16; ++c) {
        const __m128i lane[4] = {
            _mm512_maskz_extracti32x4_epi32(0xF, x[c], 0), _mm512_maskz_extracti32x4_epi32(0xF, x[c], 1),
            _mm512_maskz_extracti32x4_epi32(0xF, x[c], 2), _mm512_maskz_extracti32x4_epi32(0xF, x[c], 3)};
        for (int k = 0; k < 4; ++k) {
            __m128i* at = reinterpret_cast<__m128i*>(dst + (16 * k + c) * ds);
            _mm_storeu_si128(at, mix ? Blend16(_mm_loadu_si128(at), lane[k], *blend) : lane[k]);
        }
    }
}
#endif

// The picture is worked in strips of target columns: the first pass of a
// strip, transposed, stays in the cache for its second pass. A strip is as
// wide as keeps that under this many bytes, within these widths (wider
// strips read longer runs of each source row).
constexpr size_t kStripBytes = size_t{1} << 21;
constexpr int kNarrowestStrip = 128, kWidestStrip = 512;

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

    // Per plane: a strip's first pass transposed (its columns, the lines of
    // the second pass, contiguous), sixteen rows of it before they are
    // transposed, and sixteen columns of its second pass before they are
    // transposed into the output.
    int planes = 0;
    size_t column_bytes = 0;  // of a strip's first pass, a target column
    for (int set = 0; set < set_count; ++set) {
        planes += sets[set].count;
        column_bytes += static_cast<size_t>(sets[set].count) * h / (sets[set].factor == 2 ? 2 : 1);
    }
    const int strip_width =
        std::clamp(static_cast<int>(kStripBytes / std::max<size_t>(column_bytes, 1)) / 64 * 64,
                   kNarrowestStrip, kWidestStrip);
    const size_t strip = static_cast<size_t>(strip_width) * h, rows16 = static_cast<size_t>(16) * strip_width;
    const size_t down = static_cast<size_t>(16) * h;
    sc.across.resize(strip * planes);
    sc.line.resize((rows16 + down) * planes);
    uint8_t* tiles = sc.line.data();
    uint8_t* downs = tiles + rows16 * planes;
    sc.half_source.resize(static_cast<size_t>(my));
    sc.half_target.resize(static_cast<size_t>(my));

    // Each row mapped once for all its strips.
    sc.pieces.clear();
    sc.row_pieces.resize(static_cast<size_t>(2) * h + 1);
    for (int y = 0; y < h; ++y) {
        Pieces edges, centres;
        MapLine(w, &sc.source[static_cast<size_t>(y) * mx], &sc.target[static_cast<size_t>(y) * mx], mx,
                edges, centres);
        sc.row_pieces[2 * y] = static_cast<int32_t>(sc.pieces.size());
        sc.pieces.insert(sc.pieces.end(), edges.piece, edges.piece + edges.count);
        sc.row_pieces[2 * y + 1] = static_cast<int32_t>(sc.pieces.size());
        sc.pieces.insert(sc.pieces.end(), centres.piece, centres.piece + centres.count);
    }
    sc.row_pieces[2 * h] = static_cast<int32_t>(sc.pieces.size());
    // Strips go left to right: each row's map is read on from the piece
    // that held the last strip's start.
    sc.row_cursor.assign(sc.row_pieces.begin(), sc.row_pieces.end() - 1);
    const auto row_map = [&](int y, int part, int from) {
        int32_t& at = sc.row_cursor[2 * y + part];
        const int32_t to = sc.row_pieces[2 * y + part + 1];
        while (at + 1 < to && sc.pieces[at + 1].begin <= from) ++at;
        // Edges run to w, centres to w - 1.
        return ViewOf(sc.pieces.data() + at, to - at, w + 1 - part, w);
    };

    for (int x0 = 0; x0 < w; x0 += strip_width) {
        const int x1 = std::min(x0 + strip_width, w);
        // Across: sixteen rows at a time, one plan a row for every set.
        for (int y0 = 0; y0 < h; y0 += 16) {
            const int count = std::min(16, h - y0);
            for (int r = 0; r < count; ++r) {
                const int y = y0 + r;
                PlanMapped(true, w, 1, row_map(y, 0, x0), row_map(y, 1, x0), x0, x1, sc.plan);
                // The samples this strip reads some rows further down,
                // asked for early: a strip reads a short run of each row.
                const int ahead = y + 8, low = std::max(0, std::min(sc.plan.base[x0], w - 1));
                const int high = std::min(w - 1, std::max(low, sc.plan.base[x1 - 1] + kTaps - 1));
                int plane = 0;
                for (int set = 0; set < set_count; ++set) {
                    const PlaneSet& ps = sets[set];
                    const int factor = ps.factor == 2 ? 2 : 1;
                    for (int p = 0; p < ps.count; ++p, ++plane) {
#if defined(__SSE2__)
                        if (ahead < h) {
                            const uint8_t* row = ps.in[p] + ahead * ps.in_stride;
                            for (int a = low; a <= high + 63; a += 64) {
                                _mm_prefetch(reinterpret_cast<const char*>(row + std::min(a, high)),
                                             _MM_HINT_T0);
                            }
                        }
#endif
                        Apply(sc.plan, factor, ps.in[p] + y * ps.in_stride,
                              tiles + plane * rows16 + static_cast<size_t>(r) * strip_width);
                    }
                }
            }
            int plane = 0;
            for (int set = 0; set < set_count; ++set) {
                const PlaneSet& ps = sets[set];
                const int factor = ps.factor == 2 ? 2 : 1;
                const int outputs = (x1 + factor - 1) / factor - x0 / factor;
                for (int p = 0; p < ps.count; ++p, ++plane) {
                    int c0 = 0;
#if defined(__x86_64__)
                    if (count == 16 && HasAvx512()) {
                        for (; c0 + 64 <= outputs; c0 += 64) {
                            Transpose16x64(tiles + plane * rows16 + c0, strip_width,
                                           &sc.across[plane * strip + static_cast<size_t>(c0) * h + y0], h,
                                           nullptr);
                        }
                    }
#endif
                    for (; c0 < outputs; c0 += 16) {
                        TransposeBlock(tiles + plane * rows16 + c0, strip_width,
                                       &sc.across[plane * strip + static_cast<size_t>(c0) * h + y0], h, count,
                                       std::min(16, outputs - c0), nullptr);
                    }
                }
            }
        }
        // Down: each column's plan for its set, the columns transposed into
        // the output (dissolved into it with `blend`).
        int plane = 0;
        for (int set = 0; set < set_count; ++set) {
            const PlaneSet& ps = sets[set];
            const int factor = ps.factor == 2 ? 2 : 1;
            const int oh = (h + factor - 1) / factor, o0 = x0 / factor;
            const int outputs = (x1 + factor - 1) / factor - o0;
            // Sixteen columns at a time, each column's plan applied to every
            // plane of the set, then transposed into the output.
            for (int c0 = 0; c0 < outputs; c0 += 16) {
                const int group = std::min(16, outputs - c0);
                for (int c = c0; c < c0 + group; ++c) {
                    const int x = o0 + c;
                    const float* s = row_s + static_cast<size_t>(x) * my;
                    const float* t = row_t + static_cast<size_t>(x) * my;
                    if (factor == 2) {
                        const size_t a = static_cast<size_t>(2 * x) * my;
                        const size_t b = static_cast<size_t>(std::min(2 * x + 1, w - 1)) * my;
                        for (int r = 0; r < my; ++r) {
                            sc.half_source[r] = 0.5f * (row_s[a + r] + row_s[b + r]);
                            sc.half_target[r] = 0.5f * (row_t[a + r] + row_t[b + r]);
                        }
                        s = sc.half_source.data();
                        t = sc.half_target.data();
                    }
                    PlanRange(true, h, 1, s, t, my, 0, h, sc.plan);
                    for (int p = 0; p < ps.count; ++p) {
                        Apply(sc.plan, factor, &sc.across[(plane + p) * strip + static_cast<size_t>(c) * h],
                              downs + p * down + static_cast<size_t>(c - c0) * oh);
                    }
                }
                for (int p = 0; p < ps.count; ++p) {
                    uint8_t* to = ps.out[p] + o0 + c0;
                    int y0 = 0;
#if defined(__x86_64__)
                    if (group == 16 && HasAvx512()) {
                        for (; y0 + 64 <= oh; y0 += 64) {
                            for (int y = y0 + 64; y < std::min(y0 + 128, oh); ++y) {
                                _mm_prefetch(reinterpret_cast<const char*>(to + y * ps.out_stride),
                                             _MM_HINT_T0);
                            }
                            Transpose16x64(downs + p * down + y0, oh, to + y0 * ps.out_stride, ps.out_stride,
                                           blend);
                        }
                    }
#endif
                    for (; y0 < oh; y0 += 16) {
#if defined(__SSE2__)
                        // The output's rows a few blocks down asked for
                        // early: a dissolve reads them, and every store
                        // fills them.
                        for (int y = y0 + 48; y < std::min(y0 + 64, oh); ++y)
                            _mm_prefetch(reinterpret_cast<const char*>(to + y * ps.out_stride), _MM_HINT_T0);
#endif
                        TransposeBlock(downs + p * down + y0, oh, to + y0 * ps.out_stride, ps.out_stride,
                                       group, std::min(16, oh - y0), blend);
                    }
                }
            }
            plane += ps.count;
        }
    }
}

}  // namespace morph
