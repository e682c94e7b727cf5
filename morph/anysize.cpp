#include "morph/anysize.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/picture.h"

using namespace base;
using namespace core;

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

// The integral of the source line, as steps of one pixel's value from -0.5
// to n - 0.5, up to position u - 0.5: whole pixels from the running sums,
// the part of the pixel u falls in by its fraction.
struct Integral {
    const int32_t* sums;
    const uint8_t* in;
    int n;
    void at(double u, double out[3]) const {
        int m = static_cast<int>(u);  // u >= 0
        if (m > n - 1) m = n - 1;
        const double f = u - m;
        const int32_t* p = sums + m * 3;
        const uint8_t* v = in + m * 3;
        out[0] = p[0] + f * v[0];
        out[1] = p[1] + f * v[1];
        out[2] = p[2] + f * v[2];
    }
};

// An average of bytes lies in 0..255 but for the last bits of rounding.
inline uint8_t Round(double v) { return static_cast<uint8_t>(std::min(static_cast<int>(v + 0.5), 255)); }

}  // namespace

void ResampleFilteredLine(const uint8_t* in, uint8_t* out, ptrdiff_t out_step, int n, const float* s_in,
                          const float* t_in, int k, std::vector<int32_t>& sums, std::vector<double>& map) {
    if (n <= 0) return;
    float s[kMaxLines], t[kMaxLines];
    k = std::clamp(k, 1, kMaxLines);
    Normalise(s_in, k, s);
    Normalise(t_in, k, t);

    // Running sums of the line, so that any span's average costs the same.
    sums.resize(static_cast<size_t>(n + 1) * 3);
    int32_t* sum = sums.data();
    int32_t sb = 0, sg = 0, sr = 0;
    sum[0] = sum[1] = sum[2] = 0;
    for (int i = 0; i < n; ++i) {
        sb += in[i * 3];
        sg += in[i * 3 + 1];
        sr += in[i * 3 + 2];
        sum[i * 3 + 3] = sb;
        sum[i * 3 + 4] = sg;
        sum[i * 3 + 5] = sr;
    }

    // M at every half pixel h / 2 - 0.5, h = 0..2n, walking the segments
    // forwards: positions only grow. Within a segment M grows by its
    // slope, found once.
    map.resize(static_cast<size_t>(2 * n + 1));
    double* m = map.data();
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

    const Integral integral{sums.data(), in, n};
    const double low = -0.5, high = n - 0.5;
    double fa[3] = {}, fb[3] = {};
    double reached = -1;  // the end of the last averaged span, whose integral is in fb
    for (int i = 0; i < n; ++i, out += out_step) {
        const double a = std::max(m[2 * i], low);
        const double b = std::min(m[2 * i + 2], high);
        if (!(b - a >= 1.0)) {
            // Stretching: the linear interpolation between the two nearest
            // centres (what a window of one pixel about M(i) averages).
            const double c = std::clamp(m[2 * i + 1], 0.0, static_cast<double>(n - 1));
            const int left = std::min(static_cast<int>(c), n - 2 < 0 ? 0 : n - 2);
            const double f = c - left;
            const uint8_t* p = in + left * 3;
            const uint8_t* q = n > 1 ? p + 3 : p;
            out[0] = Round(p[0] + f * (q[0] - p[0]));
            out[1] = Round(p[1] + f * (q[1] - p[1]));
            out[2] = Round(p[2] + f * (q[2] - p[2]));
            reached = -1;
            continue;
        }
        // Shrinking: the average over the span. Spans of neighbouring
        // pixels meet, so the integral at the start is usually the last end.
        if (a == reached) {
            fa[0] = fb[0];
            fa[1] = fb[1];
            fa[2] = fb[2];
        } else {
            integral.at(a + 0.5, fa);
        }
        integral.at(b + 0.5, fb);
        reached = b;
        const double scale = 1.0 / (b - a);
        out[0] = Round((fb[0] - fa[0]) * scale);
        out[1] = Round((fb[1] - fa[1]) * scale);
        out[2] = Round((fb[2] - fa[2]) * scale);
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

using Plane = float[kMaxLines + 1][kMaxLines + 1];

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
    for (int a = 0; a < length; ++a) {
        int holder = 0;
        for (int k = 1; k < count; ++k) {
            if (along[k] <= a && a <= along[k + 1]) holder = k;
        }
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

// Warps `picture` from its own matrix (own_x, own_y) to the in-between one
// (between_x, between_y) in two passes: across, from its own columns to the
// in-between x at its own y; then down, from the rows of the mesh that
// pass left, (between_x, own_y), to the in-between rows. Each point moves
// across along its own row and then down its new column, so it lands where
// the in-between matrix puts it in whatever direction it moved.
// `picture` is w by h, the planes hold mx by my points in its pixels.
void WarpFull(int w, int h, int mx, int my, const Plane& own_x, const Plane& own_y, const Plane& between_x,
              const Plane& between_y, FullSizeScratch& sc, std::vector<uint8_t>& picture) {
    const size_t columns = static_cast<size_t>(h) * mx, rows = static_cast<size_t>(w) * my;
    sc.source.resize(columns + rows);
    sc.target.resize(columns + rows);
    FullColumnCrossings(own_x, own_y, mx, my, h, sc.source.data());
    FullColumnCrossings(between_x, own_y, mx, my, h, sc.target.data());
    FullRowCrossings(between_x, own_y, mx, my, w, sc.source.data() + columns);
    FullRowCrossings(between_x, between_y, mx, my, w, sc.target.data() + columns);
    sc.transposed.resize(static_cast<size_t>(w) * h * 3);
    // Across, each scanline written as a column of the transposed picture;
    // then down its lines, each written back as a column of the picture.
    for (int y = 0; y < h; ++y) {
        ResampleFilteredLine(&picture[static_cast<size_t>(y) * w * 3],
                             &sc.transposed[static_cast<size_t>(y) * 3], static_cast<ptrdiff_t>(h) * 3, w,
                             &sc.source[static_cast<size_t>(y) * mx], &sc.target[static_cast<size_t>(y) * mx],
                             mx, sc.sums, sc.map);
    }
    const float* s = sc.source.data() + columns;
    const float* t = sc.target.data() + columns;
    for (int x = 0; x < w; ++x) {
        ResampleFilteredLine(&sc.transposed[static_cast<size_t>(x) * h * 3],
                             &picture[static_cast<size_t>(x) * 3], static_cast<ptrdiff_t>(w) * 3, h,
                             s + static_cast<size_t>(x) * my, t + static_cast<size_t>(x) * my, my, sc.sums,
                             sc.map);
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
    // In 16-bit fixed point: the sum of both weights is exactly one.
    const uint32_t wb = static_cast<uint32_t>(std::lround(std::clamp(f, 0.0, 1.0) * 65536));
    const uint32_t wa = 65536 - wb;
    for (size_t i = 0; i < count; ++i) a[i] = static_cast<uint8_t>((a[i] * wa + b[i] * wb + 32768) >> 16);
}

namespace {

// Picture k (1 or 2) of the job warped inside its place from its own
// matrix to (between_x, between_y), into `out`: a whole frame, black
// outside the place, so that bars stay bars whatever the points do.
void WarpPlaced(const FullSizeJob& job, int k, const Plane& between_x, const Plane& between_y,
                FullSizeScratch& sc, std::vector<uint8_t>& out) {
    const int fw = job.width, fh = job.height;
    const size_t bytes = static_cast<size_t>(fw) * fh * 3;
    const uint8_t* image = k == 1 ? job.first : job.second;
    // The place kept inside the frame, however it was given.
    const PicturePlace& p = job.place[k - 1];
    const int left = std::clamp(p.left, 0, fw), top = std::clamp(p.top, 0, fh);
    const int w = std::clamp(p.width, 0, fw - left), h = std::clamp(p.height, 0, fh - top);
    const FrameMatrices& m = job.matrices;
    Plane own_x{}, own_y{}, to_x{}, to_y{};
    for (int c = 1; c <= m.max_x; ++c) {
        for (int r = 1; r <= m.max_y; ++r) {
            own_x[c][r] = m.x[k][c][r] - static_cast<float>(left);
            own_y[c][r] = m.y[k][c][r] - static_cast<float>(top);
            to_x[c][r] = between_x[c][r] - static_cast<float>(left);
            to_y[c][r] = between_y[c][r] - static_cast<float>(top);
        }
    }
    if (w == fw && h == fh) {
        out.assign(image, image + bytes);
        WarpFull(w, h, m.max_x, m.max_y, own_x, own_y, to_x, to_y, sc, out);
        return;
    }
    out.assign(bytes, 0);
    if (w == 0 || h == 0) return;
    const size_t row = static_cast<size_t>(w) * 3, frame_row = static_cast<size_t>(fw) * 3;
    const size_t at = static_cast<size_t>(top) * frame_row + static_cast<size_t>(left) * 3;
    sc.canvas.resize(row * h);
    for (int y = 0; y < h; ++y) std::memcpy(&sc.canvas[y * row], image + at + y * frame_row, row);
    WarpFull(w, h, m.max_x, m.max_y, own_x, own_y, to_x, to_y, sc, sc.canvas);
    for (int y = 0; y < h; ++y) std::memcpy(&out[at + y * frame_row], &sc.canvas[y * row], row);
}

}  // namespace

void RenderFullSizeFrame(const FullSizeJob& job, double f, FullSizeScratch& sc, std::vector<uint8_t>& frame) {
    const size_t bytes = static_cast<size_t>(job.width) * job.height * 3;
    const FrameMatrices& m = job.matrices;
    Plane between_x{}, between_y{};
    for (int c = 1; c <= m.max_x; ++c) {
        for (int r = 1; r <= m.max_y; ++r) {
            between_x[c][r] = static_cast<float>(m.x[1][c][r] * (1 - f) + m.x[2][c][r] * f);
            between_y[c][r] = static_cast<float>(m.y[1][c][r] * (1 - f) + m.y[2][c][r] * f);
        }
    }
    WarpPlaced(job, 1, between_x, between_y, sc, sc.first);
    if (job.mode == MorphMode::Morph) {
        WarpPlaced(job, 2, between_x, between_y, sc, sc.second);
        FullDissolve(sc.first.data(), sc.second.data(), bytes, f);
    }
    frame.swap(sc.first);
}

}  // namespace morph
