#include "morph/anysize.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/picture.h"
#include "morph/planewarp.h"

using namespace base;
using namespace core;

// Three-byte pixels are interleaved with AVX2's shuffles where the machine
// has them.
#if defined(__x86_64__) && defined(__ELF__)
#define WIDER_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define WIDER_VECTORS
#endif

namespace morph {

namespace {

// Crossings that run forwards.
void Normalise(const float* in, int k, float* out) {
    float low = in[0];
    for (int j = 0; j < k; ++j) {
        low = std::max(low, in[j]);
        out[j] = low;
    }
}

// Three channels side by side in one register (the fourth lane idle): the
// map is shared by the channels, so each step of a pass does all three at
// once.
using Lanes = float __attribute__((vector_size(16)));
using IntLanes = int32_t __attribute__((vector_size(16)));

inline Lanes LoadLanes(const float* p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline IntLanes LoadIntLanes(const int32_t* p) {
    IntLanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// A value near 0..255 rounded to the nearest byte; an average lies in
// 0..255 but for the last bits of rounding.
inline void StoreRounded(Lanes v, uint8_t* out) {
#if defined(__SSE2__)
    // Packing saturates, so the clamp to a byte costs nothing.
    __m128i r = _mm_cvttps_epi32(static_cast<__m128>(v + 0.5f));
    r = _mm_packs_epi32(r, r);
    r = _mm_packus_epi16(r, r);
    const uint32_t bytes = static_cast<uint32_t>(_mm_cvtsi128_si32(r));
    out[0] = static_cast<uint8_t>(bytes);
    out[1] = static_cast<uint8_t>(bytes >> 8);
    out[2] = static_cast<uint8_t>(bytes >> 16);
#else
    IntLanes r = __builtin_convertvector(v + 0.5f, IntLanes);
    r = r < 255 ? r : 255;
    r = r > 0 ? r : 0;
    out[0] = static_cast<uint8_t>(r[0]);
    out[1] = static_cast<uint8_t>(r[1]);
    out[2] = static_cast<uint8_t>(r[2]);
#endif
}

}  // namespace

void ResampleFilteredLine(const uint8_t* in, uint8_t* out, ptrdiff_t out_step, int n, const float* s_in,
                          const float* t_in, int k, LineScratch& scratch) {
    if (n <= 0) return;
    float s[kMaxLines], t[kMaxLines];
    k = std::clamp(k, 1, kMaxLines);
    Normalise(s_in, k, s);
    Normalise(t_in, k, t);

    // Running sums of the line, so that any span's average costs the same,
    // and the pixels as lanes; both four to a pixel.
    scratch.sums.resize(static_cast<size_t>(n + 1) * 4);
    scratch.pixels.resize(static_cast<size_t>(n) * 4);
    int32_t* sum = scratch.sums.data();
    float* pixel = scratch.pixels.data();
    IntLanes running{0, 0, 0, 0};
    std::memcpy(sum, &running, sizeof running);
    for (int i = 0; i < n; ++i) {
#if defined(__SSE2__)
        // One load of the pixel and the next byte, which is then dropped
        // (the last pixel of the line by bytes: its next one may not exist).
        uint32_t word;
        if (i + 1 < n) {
            std::memcpy(&word, in + i * 3, 4);
        } else {
            word = in[i * 3] | in[i * 3 + 1] << 8 | in[i * 3 + 2] << 16;
        }
        const __m128i zero = _mm_setzero_si128();
        const __m128i wide =
            _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(word)), zero), zero);
        IntLanes v;
        const __m128i kept = _mm_and_si128(wide, _mm_setr_epi32(-1, -1, -1, 0));
        std::memcpy(&v, &kept, sizeof v);
#else
        const IntLanes v{in[i * 3], in[i * 3 + 1], in[i * 3 + 2], 0};
#endif
        running += v;
        std::memcpy(sum + (i + 1) * 4, &running, sizeof running);
        const Lanes f = __builtin_convertvector(v, Lanes);
        std::memcpy(pixel + i * 4, &f, sizeof f);
    }

    // M at every half pixel h / 2 - 0.5, h = 0..2n, walking the segments
    // forwards: positions only grow. Within a segment M grows by its
    // slope, found once.
    scratch.map.resize(static_cast<size_t>(2 * n + 1));
    double* m = scratch.map.data();
    // Half pixel h lies before crossing c while h < 2c + 1, exactly so
    // (2c + 1 is exact for a float c): each stretch is a plain loop.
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

    // The integral of the line up to position u - 0.5 (u >= 0) is the sum
    // of the whole pixels before pixel `at` and the fraction `part` of
    // that pixel. Positions stay in double (a float's last bit at 8192 is a
    // thousandth of a pixel); the sums' difference is taken exactly in
    // integers before the fractions are added, so the lanes in float lose
    // nothing that shows after rounding.
    const auto split = [n](double u, int& at, float& part) {
        at = std::min(static_cast<int>(u), n - 1);
        part = static_cast<float>(u - at);
    };
    const double low = -0.5, high = n - 0.5;
    const int last_left = n - 2 < 0 ? 0 : n - 2, next = n > 1 ? 4 : 0;
    int from_at = 0;
    float from_part = 0;
    double reached = -1;  // the end of the last averaged span, split into from_at, from_part
    for (int i = 0; i < n; ++i, out += out_step) {
        const double a = std::max(m[2 * i], low);
        const double b = std::min(m[2 * i + 2], high);
        if (!(b - a >= 1.0)) {
            // Stretching: the linear interpolation between the two nearest
            // centres (what a window of one pixel about M(i) averages).
            const double c = std::clamp(m[2 * i + 1], 0.0, static_cast<double>(n - 1));
            const int left = std::min(static_cast<int>(c), last_left);
            const float f = static_cast<float>(c - left);
            const Lanes p = LoadLanes(pixel + left * 4), q = LoadLanes(pixel + left * 4 + next);
            StoreRounded(p + f * (q - p), out);
            reached = -1;
            continue;
        }
        // Shrinking: the average over the span. Spans of neighbouring
        // pixels meet, so the integral at the start is usually the last end.
        if (a != reached) split(a + 0.5, from_at, from_part);
        int to_at;
        float to_part;
        split(b + 0.5, to_at, to_part);
        reached = b;
        const IntLanes whole = LoadIntLanes(sum + to_at * 4) - LoadIntLanes(sum + from_at * 4);
        const Lanes v = __builtin_convertvector(whole, Lanes) + to_part * LoadLanes(pixel + to_at * 4) -
                        from_part * LoadLanes(pixel + from_at * 4);
        StoreRounded(v * (1.0f / static_cast<float>(b - a)), out);
        from_at = to_at;
        from_part = to_part;
    }
}

PicturePlace FillingPlace(int width, int height) {
    PicturePlace p;
    p.width = width;
    p.height = height;
    p.scale_x = static_cast<double>(width) / kPictureWidth;
    p.scale_y = static_cast<double>(height) / kPictureHeight;
    p.offset_x = 0.5 * p.scale_x - 0.5;
    p.offset_y = 0.5 * p.scale_y - 0.5;
    return p;
}

FrameMatrices PlaceMatrices(const Matrices& m, const PicturePlace& first, const PicturePlace& second) {
    FrameMatrices s;
    const bool usable = m.max_x >= 2 && m.max_x <= kMaxLines && m.max_y >= 2 && m.max_y <= kMaxLines;
    const Matrices border = StartingMatrixSet();
    const Matrices& from = usable ? m : border;
    s.max_x = from.max_x;
    s.max_y = from.max_y;
    for (int k = 1; k <= 2; ++k) {
        const int left = k == 2 ? kPictureWidth : 0;
        const PicturePlace& p = k == 1 ? first : second;
        for (int c = 1; c <= s.max_x; ++c) {
            for (int r = 1; r <= s.max_y; ++r) {
                s.x[k][c][r] = static_cast<float>((from.x[k][c][r] - left) * p.scale_x + p.offset_x);
                s.y[k][c][r] = static_cast<float>(from.y[k][c][r] * p.scale_y + p.offset_y);
            }
        }
    }
    return s;
}

double FullSizeWeight(int a, int total) { return static_cast<double>(a) / (total + 1); }

namespace {

// The slopes of the monotone cubic through the points (along[k],
// across[k]), k = 1..count, at each point (Fritsch and Carlson's
// conditions, with Brodlie's weighted harmonic mean inside and the
// three-point formula at the ends). Only segments whose along runs forwards
// carry a curve; each unbroken run of them is a line of its own, so a point
// beside a backward or empty segment is an end. Where the secants on both
// sides agree the slope is that secant exactly, so points on one straight
// line give that line; a run of two points is a straight segment.
void MonotoneSlopes(const float* along, const float* across, int count, double* slope) {
    bool forward[kMaxLines + 1] = {};
    double width[kMaxLines + 1] = {}, secant[kMaxLines + 1] = {};
    for (int k = 1; k < count; ++k) {
        forward[k] = along[k + 1] > along[k];
        if (!forward[k]) continue;
        width[k] = static_cast<double>(along[k + 1]) - along[k];
        secant[k] = (static_cast<double>(across[k + 1]) - across[k]) / width[k];
    }
    // The end slope of a run whose end segment is j and next segment is i.
    const auto end = [&](int j, int i, bool next) {
        const double m0 = secant[j];
        if (!next || secant[i] == m0) return m0;
        const double m1 = secant[i], h0 = width[j], h1 = width[i];
        const double d = ((2 * h0 + h1) * m0 - h0 * m1) / (h0 + h1);
        if ((d > 0) != (m0 > 0) || (d < 0) != (m0 < 0)) return 0.0;
        if ((m0 > 0) != (m1 > 0) && std::abs(d) > 3 * std::abs(m0)) return 3 * m0;
        return d;
    };
    for (int k = 1; k <= count; ++k) {
        const bool before = k > 1 && forward[k - 1], after = k < count && forward[k];
        if (before && after) {
            const double m0 = secant[k - 1], m1 = secant[k];
            if (m0 == m1) {
                slope[k] = m0;
            } else if (!(m0 * m1 > 0)) {
                slope[k] = 0;  // a peak or a flat: the curve turns here
            } else {
                const double w1 = 2 * width[k] + width[k - 1], w2 = width[k] + 2 * width[k - 1];
                slope[k] = (w1 + w2) / (w1 / m0 + w2 / m1);
            }
        } else if (after) {
            slope[k] = end(k, k + 1, k + 1 < count && forward[k + 1]);
        } else if (before) {
            slope[k] = end(k - 1, k - 2, k > 2 && forward[k - 2]);
        } else {
            slope[k] = 0;  // no curve touches this point
        }
    }
}

// The crossings of one line through the points (along[k], across[k]),
// k = 1..count, with every line a = 0..length-1 into out[a * stride]. The
// last segment holding a gives it: a forward one by the monotone cubic,
// which stays between the segment's two ends, so neighbouring lines that do
// not meet at the points do not meet between them; an empty one (both ends
// at the same along) by its second point. A line no segment holds takes
// the across of the nearest point.
void PolylineCrossings(const float* along, const float* across, int count, int length, float* out,
                       int stride) {
    double slope[kMaxLines + 1];
    MonotoneSlopes(along, across, count, slope);
    // The last segment holding each line, found segment by segment over
    // the lines between its ends.
    thread_local std::vector<uint8_t> holders;
    holders.assign(static_cast<size_t>(length), 0);
    for (int k = 1; k < count; ++k) {
        if (!(along[k] <= along[k + 1])) continue;
        const double from = std::max(std::ceil(static_cast<double>(along[k])), 0.0);
        const double to = std::min(std::floor(static_cast<double>(along[k + 1])), length - 1.0);
        if (from > to) continue;
        for (int a = static_cast<int>(from); a <= to; ++a) holders[a] = static_cast<uint8_t>(k);
    }
    for (int a = 0; a < length; ++a) {
        const int holder = holders[a];
        float value = 0;
        if (holder > 0) {
            const int k = holder;
            const float a1 = along[k], a2 = along[k + 1];
            if (a2 > a1) {
                value = across[k] + (a - a1) * (across[k + 1] - across[k]) / (a2 - a1);
                // The cubic is the straight segment plus a bend that is
                // zero at both ends and vanishes where the end slopes equal
                // the secant.
                const double h = static_cast<double>(a2) - a1, t = (a - static_cast<double>(a1)) / h;
                const double secant = (static_cast<double>(across[k + 1]) - across[k]) / h;
                const double bend0 = h * (slope[k] - secant), bend1 = h * (slope[k + 1] - secant);
                if (bend0 != 0 || bend1 != 0) {
                    value = static_cast<float>(value + t * (1 - t) * ((1 - t) * bend0 - t * bend1));
                }
            } else {
                value = across[k + 1];
            }
        } else {
            int best = 1;
            for (int k = 2; k <= count; ++k) {
                if (std::abs(along[k] - a) < std::abs(along[best] - a)) best = k;
            }
            value = across[best];
        }
        out[static_cast<size_t>(a) * stride] = value;
    }
}

}  // namespace

void FullColumnCrossings(const Plane& xs, const Plane& ys, int max_x, int max_y, int height, float* out) {
    float along[kMaxLines + 1], across[kMaxLines + 1];
    for (int c = 1; c <= max_x; ++c) {
        for (int r = 1; r <= max_y; ++r) {
            along[r] = ys[c][r];
            across[r] = xs[c][r];
        }
        PolylineCrossings(along, across, max_y, height, out + (c - 1), max_x);
    }
}

void FullRowCrossings(const Plane& xs, const Plane& ys, int max_x, int max_y, int width, float* out) {
    float along[kMaxLines + 1], across[kMaxLines + 1];
    for (int r = 1; r <= max_y; ++r) {
        for (int c = 1; c <= max_x; ++c) {
            along[c] = xs[c][r];
            across[c] = ys[c][r];
        }
        PolylineCrossings(along, across, max_x, width, out + (r - 1), max_y);
    }
}

void FullDissolve(uint8_t* a, const uint8_t* b, size_t count, double f) {
    DissolveRun(a, b, count, WeightsOf(f));
}

namespace {

// The rows of a place, three-byte pixels, into three planes of
// width * height bytes.
void SplitRows(const uint8_t* first, size_t frame_row, int width, int height, uint8_t* planes) {
    const size_t area = static_cast<size_t>(width) * height;
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = first + y * frame_row;
        uint8_t* b = planes + static_cast<size_t>(y) * width;
        uint8_t* g = b + area;
        uint8_t* r = g + area;
        for (int x = 0; x < width; ++x) {
            b[x] = in[3 * x];
            g[x] = in[3 * x + 1];
            r[x] = in[3 * x + 2];
        }
    }
}

// Picture k's place as planes: the job's own, split once for the run, or
// split once for this scratch and kept while the same bytes come again
// (they are compared with a copy, so a new picture at the same address is
// split anew).
const uint8_t* SplitPlanes(const FullSizeJob& job, int k, const PlaceInFrame& at, FullSizeScratch& sc) {
    if (const FullSizePlanes* given = job.planes.get()) {
        const int i = k - 1;
        if (given->left[i] == at.left && given->top[i] == at.top && given->width[i] == at.width &&
            given->height[i] == at.height &&
            given->planes[i].size() == static_cast<size_t>(at.width) * at.height * 3)
            return given->planes[i].data();
    }
    FullSizeScratch::Split& split = sc.split[k - 1];
    const uint8_t* image = k == 1 ? job.first : job.second;
    const size_t frame_row = static_cast<size_t>(job.width) * 3, row = static_cast<size_t>(at.width) * 3;
    const uint8_t* first = image + static_cast<size_t>(at.top) * frame_row + static_cast<size_t>(at.left) * 3;
    const size_t area = static_cast<size_t>(at.width) * at.height;
    bool same = split.from == image && split.frame_width == job.width && split.left == at.left &&
                split.top == at.top && split.width == at.width && split.height == at.height;
    for (int y = 0; same && y < at.height; ++y)
        same = std::memcmp(first + y * frame_row, &split.copy[y * row], row) == 0;
    if (same) return split.planes.data();
    split.from = image;
    split.frame_width = job.width;
    split.left = at.left;
    split.top = at.top;
    split.width = at.width;
    split.height = at.height;
    split.copy.resize(area * 3);
    split.planes.resize(area * 3);
    for (int y = 0; y < at.height; ++y) std::memcpy(&split.copy[y * row], first + y * frame_row, row);
    SplitRows(first, frame_row, at.width, at.height, split.planes.data());
    return split.planes.data();
}

// Picture k (1 or 2) of the job warped inside its place from its own
// matrix to (between_x, between_y), into three frame-sized planes from
// `out`: black outside the place, so that bars stay bars whatever the
// points do; or, with `blend`, dissolved into what the planes hold, for a
// place that fills the frame or the first picture's place.
void WarpPlaced(const FullSizeJob& job, int k, const Plane& between_x, const Plane& between_y,
                FullSizeScratch& sc, uint8_t* out, const DissolveWeights* blend) {
    const int fw = job.width, fh = job.height;
    const size_t area = static_cast<size_t>(fw) * fh;
    const PlaceInFrame at = Inside(job, k);
    if (blend == nullptr && (at.width != fw || at.height != fh)) std::memset(out, 0, area * 3);
    if (at.width == 0 || at.height == 0) return;
    const FrameMatrices& m = job.matrices;
    Plane own_x{}, own_y{}, to_x{}, to_y{};
    MeshesInPlace(m, k, at, between_x, between_y, own_x, own_y, to_x, to_y);
    const uint8_t* planes = SplitPlanes(job, k, at, sc);
    const size_t place_area = static_cast<size_t>(at.width) * at.height;
    const size_t first = static_cast<size_t>(at.top) * fw + at.left;
    PlaneSet set;
    set.count = 3;
    set.in_stride = at.width;
    set.out_stride = fw;
    for (int p = 0; p < 3; ++p) {
        set.in[p] = planes + p * place_area;
        set.out[p] = out + p * area + first;
    }
    WarpPicturePlanes(at.width, at.height, m.max_x, m.max_y, own_x, own_y, to_x, to_y, &set, 1, sc.warp,
                      blend);
}

// Three planes of `area` bytes into blue, green, red bytes.
WIDER_VECTORS void Interleave(const uint8_t* planes, size_t area, uint8_t* out) {
    const uint8_t* b = planes;
    const uint8_t* g = planes + area;
    const uint8_t* r = planes + 2 * area;
    for (size_t i = 0; i < area; ++i) {
        out[3 * i] = b[i];
        out[3 * i + 1] = g[i];
        out[3 * i + 2] = r[i];
    }
}

}  // namespace

std::shared_ptr<const FullSizePlanes> SplitFullSizePictures(const FullSizeJob& job) {
    auto split = std::make_shared<FullSizePlanes>();
    for (int k = 1; k <= 2; ++k) {
        const PlaceInFrame at = Inside(job, k);
        const int i = k - 1;
        split->left[i] = at.left;
        split->top[i] = at.top;
        split->width[i] = at.width;
        split->height[i] = at.height;
        const uint8_t* image = k == 1 ? job.first : job.second;
        if (image == nullptr) continue;
        const size_t frame_row = static_cast<size_t>(job.width) * 3;
        split->planes[i].resize(static_cast<size_t>(at.width) * at.height * 3);
        SplitRows(image + static_cast<size_t>(at.top) * frame_row + static_cast<size_t>(at.left) * 3,
                  frame_row, at.width, at.height, split->planes[i].data());
    }
    return split;
}

PlaceInFrame Inside(const FullSizeJob& job, int k) {
    const PicturePlace& p = job.place[k - 1];
    const int left = std::clamp(p.left, 0, job.width), top = std::clamp(p.top, 0, job.height);
    return {left, top, std::clamp(p.width, 0, job.width - left), std::clamp(p.height, 0, job.height - top)};
}

void BetweenMatrix(const FrameMatrices& m, double f, Plane& x, Plane& y) {
    for (int c = 1; c <= m.max_x; ++c) {
        for (int r = 1; r <= m.max_y; ++r) {
            x[c][r] = static_cast<float>(m.x[1][c][r] * (1 - f) + m.x[2][c][r] * f);
            y[c][r] = static_cast<float>(m.y[1][c][r] * (1 - f) + m.y[2][c][r] * f);
        }
    }
}

void MeshesInPlace(const FrameMatrices& m, int k, const PlaceInFrame& at, const Plane& between_x,
                   const Plane& between_y, Plane& own_x, Plane& own_y, Plane& to_x, Plane& to_y) {
    const float left = static_cast<float>(at.left), top = static_cast<float>(at.top);
    for (int c = 1; c <= m.max_x; ++c) {
        for (int r = 1; r <= m.max_y; ++r) {
            own_x[c][r] = m.x[k][c][r] - left;
            own_y[c][r] = m.y[k][c][r] - top;
            to_x[c][r] = between_x[c][r] - left;
            to_y[c][r] = between_y[c][r] - top;
        }
    }
}

void RenderFullSizeFrame(const FullSizeJob& job, double f, FullSizeScratch& sc, std::vector<uint8_t>& frame) {
    const size_t area = static_cast<size_t>(job.width) * job.height;
    const FrameMatrices& m = job.matrices;
    Plane between_x{}, between_y{};
    BetweenMatrix(m, f, between_x, between_y);
    const PlaceInFrame first = Inside(job, 1), second = Inside(job, 2);
    const bool apart = job.mode == MorphMode::Morph &&
                       !(second.width == job.width && second.height == job.height) &&
                       !(second.left == first.left && second.top == first.top &&
                         second.width == first.width && second.height == first.height);
    sc.planes.resize(area * 3 * (apart ? 2 : 1));
    WarpPlaced(job, 1, between_x, between_y, sc, sc.planes.data(), nullptr);
    if (job.mode == MorphMode::Morph) {
        const DissolveWeights weights = WeightsOf(f);
        if (!apart) {
            // The second picture dissolved into the first as it is warped:
            // the same bytes as warping it whole and dissolving after
            // (outside a shared place both are black).
            WarpPlaced(job, 2, between_x, between_y, sc, sc.planes.data(), &weights);
        } else {
            // Outside its place the second picture is black, and the first
            // fades there too.
            uint8_t* other = sc.planes.data() + area * 3;
            WarpPlaced(job, 2, between_x, between_y, sc, other, nullptr);
            DissolveRun(sc.planes.data(), other, area * 3, weights);
        }
    }
    frame.resize(area * 3);
    Interleave(sc.planes.data(), area, frame.data());
}

}  // namespace morph
