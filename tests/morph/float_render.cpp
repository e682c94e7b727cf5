#include "reference/float_render.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace core;
using namespace morph;

namespace reference {

namespace {

using Plane = float[kMaxLines + 1][kMaxLines + 1];

// One filtered line of n three-channel samples in double, written plainly
// from its definition: the crossings made to run forwards, the map found
// afresh for every position, a span of at least a pixel averaged by each
// source pixel's overlap, a shorter one interpolated between the two
// nearest centres. The map is worked as ResampleFilteredLine works it (a
// segment's slope first): where a mesh line bends inside a span of one
// pixel the two ways of filtering it differ by several levels, and the
// choice must not hang on the last bit of a position.
void FloatLine(const double* in, double* out, int n, const float* s_in, const float* t_in, int k) {
    std::vector<double> s(s_in, s_in + k), t(t_in, t_in + k);
    for (std::vector<double>* v : {&s, &t}) {
        for (size_t j = 1; j < v->size(); ++j) (*v)[j] = std::max((*v)[j], (*v)[j - 1]);
    }
    const auto map = [&](double x) {
        if (x < t[0]) return s[0] + (x - t[0]);
        for (int j = 0; j + 1 < k; ++j) {
            if (t[j] <= x && x < t[j + 1]) return s[j] + (x - t[j]) * ((s[j + 1] - s[j]) / (t[j + 1] - t[j]));
        }
        return s[k - 1] + (x - t[k - 1]);
    };
    for (int i = 0; i < n; ++i) {
        const double a = std::max(map(i - 0.5), -0.5), b = std::min(map(i + 0.5), n - 0.5);
        double* o = out + static_cast<size_t>(i) * 3;
        if (b - a >= 1.0) {
            o[0] = o[1] = o[2] = 0;
            const int first = static_cast<int>(std::floor(a + 0.5));
            const int last = std::min(n - 1, static_cast<int>(std::floor(b + 0.5)));
            for (int p = first; p <= last; ++p) {
                const double overlap = std::min(b, p + 0.5) - std::max(a, p - 0.5);
                if (overlap <= 0) continue;
                for (int c = 0; c < 3; ++c) o[c] += overlap * in[static_cast<size_t>(p) * 3 + c];
            }
            for (int c = 0; c < 3; ++c) o[c] /= b - a;
        } else {
            const double at = std::clamp(map(i), 0.0, n - 1.0);
            const int left = static_cast<int>(std::floor(at));
            const int right = std::min(left + 1, n - 1);
            const double w = at - left;
            for (int c = 0; c < 3; ++c)
                o[c] = in[static_cast<size_t>(left) * 3 + c] * (1 - w) +
                       in[static_cast<size_t>(right) * 3 + c] * w;
        }
    }
}

// The part of the frame picture k (1 or 2) is warped in, kept inside the
// frame however its place was given.
struct Inside {
    int left, top, width, height;
};
Inside PlaceInside(const FullSizeJob& job, int k) {
    const PicturePlace& p = job.place[k - 1];
    const int left = std::clamp(p.left, 0, job.width), top = std::clamp(p.top, 0, job.height);
    return {left, top, std::clamp(p.width, 0, job.width - left), std::clamp(p.height, 0, job.height - top)};
}

// Picture k of the job warped inside its place from its own matrix to
// (between_x, between_y), black elsewhere: across, then down the result,
// each line through `line(in, out, n, s, t, count)` on contiguous
// three-sample pixels.
template <typename Sample, typename Line>
std::vector<Sample> WarpPlaced(const FullSizeJob& job, int k, const Plane& between_x, const Plane& between_y,
                               Line line) {
    std::vector<Sample> out(static_cast<size_t>(job.width) * job.height * 3, Sample{0});
    const Inside at = PlaceInside(job, k);
    if (at.width == 0 || at.height == 0) return out;
    const int w = at.width, h = at.height;
    const FrameMatrices& m = job.matrices;
    const int mx = m.max_x, my = m.max_y;
    Plane own_x{}, own_y{}, to_x{}, to_y{};
    for (int c = 1; c <= mx; ++c) {
        for (int r = 1; r <= my; ++r) {
            own_x[c][r] = m.x[k][c][r] - static_cast<float>(at.left);
            own_y[c][r] = m.y[k][c][r] - static_cast<float>(at.top);
            to_x[c][r] = between_x[c][r] - static_cast<float>(at.left);
            to_y[c][r] = between_y[c][r] - static_cast<float>(at.top);
        }
    }
    // Across from the own columns to the in-between x at the own y; then
    // down from the rows that mesh has to the in-between rows.
    std::vector<float> column_s(static_cast<size_t>(h) * mx), column_t(column_s.size());
    std::vector<float> row_s(static_cast<size_t>(w) * my), row_t(row_s.size());
    FullColumnCrossings(own_x, own_y, mx, my, h, column_s.data());
    FullColumnCrossings(to_x, own_y, mx, my, h, column_t.data());
    FullRowCrossings(to_x, own_y, mx, my, w, row_s.data());
    FullRowCrossings(to_x, to_y, mx, my, w, row_t.data());

    const uint8_t* image = k == 1 ? job.first : job.second;
    const auto frame_at = [&](int x, int y) {
        return (static_cast<size_t>(at.top + y) * job.width + at.left + x) * 3;
    };
    std::vector<Sample> across(static_cast<size_t>(w) * h * 3), in, result;
    in.resize(static_cast<size_t>(std::max(w, h)) * 3);
    result.resize(in.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) in[static_cast<size_t>(x) * 3 + c] = image[frame_at(x, y) + c];
        line(in.data(), result.data(), w, &column_s[static_cast<size_t>(y) * mx],
             &column_t[static_cast<size_t>(y) * mx], mx);
        std::copy_n(result.data(), static_cast<size_t>(w) * 3, &across[static_cast<size_t>(y) * w * 3]);
    }
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y)
            for (int c = 0; c < 3; ++c)
                in[static_cast<size_t>(y) * 3 + c] = across[(static_cast<size_t>(y) * w + x) * 3 + c];
        line(in.data(), result.data(), h, &row_s[static_cast<size_t>(x) * my],
             &row_t[static_cast<size_t>(x) * my], my);
        for (int y = 0; y < h; ++y)
            for (int c = 0; c < 3; ++c) out[frame_at(x, y) + c] = result[static_cast<size_t>(y) * 3 + c];
    }
    return out;
}

// The frame of weight f: picture 1 warped to the in-between matrix, and in
// Morph mode picture 2 too, the two then given to `dissolve`.
template <typename Sample, typename Line, typename Dissolve>
std::vector<Sample> Frame(const FullSizeJob& job, double f, Line line, Dissolve dissolve) {
    const FrameMatrices& m = job.matrices;
    Plane between_x{}, between_y{};
    for (int c = 1; c <= m.max_x; ++c) {
        for (int r = 1; r <= m.max_y; ++r) {
            between_x[c][r] = static_cast<float>(m.x[1][c][r] * (1 - f) + m.x[2][c][r] * f);
            between_y[c][r] = static_cast<float>(m.y[1][c][r] * (1 - f) + m.y[2][c][r] * f);
        }
    }
    std::vector<Sample> frame = WarpPlaced<Sample>(job, 1, between_x, between_y, line);
    if (job.mode == MorphMode::Morph) {
        const std::vector<Sample> second = WarpPlaced<Sample>(job, 2, between_x, between_y, line);
        dissolve(frame, second, f);
    }
    return frame;
}

}  // namespace

std::vector<double> FloatFullSizeFrame(const FullSizeJob& job, double f) {
    return Frame<double>(job, f, FloatLine,
                         [](std::vector<double>& a, const std::vector<double>& b, double w) {
                             w = std::clamp(w, 0.0, 1.0);
                             for (size_t i = 0; i < a.size(); ++i) a[i] = a[i] * (1 - w) + b[i] * w;
                         });
}

std::vector<uint8_t> RoundedPassesFrame(const FullSizeJob& job, double f) {
    LineScratch scratch;
    return Frame<uint8_t>(
        job, f,
        [&scratch](const uint8_t* in, uint8_t* out, int n, const float* s, const float* t, int k) {
            ResampleFilteredLine(in, out, 3, n, s, t, k, scratch);
        },
        [](std::vector<uint8_t>& a, const std::vector<uint8_t>& b, double w) {
            FullDissolve(a.data(), b.data(), a.size(), w);
        });
}

double Psnr(const uint8_t* frame, const double* exact, size_t count) {
    double sum = 0;
    for (size_t i = 0; i < count; ++i) sum += (frame[i] - exact[i]) * (frame[i] - exact[i]);
    if (count == 0 || sum == 0) return std::numeric_limits<double>::infinity();
    return 10 * std::log10(255.0 * 255.0 * static_cast<double>(count) / sum);
}

FloatYuv420Planes FloatYuv420(const std::vector<double>& bgr, int width, int height,
                              const encode::YuvCoefficients& m) {
    FloatYuv420Planes out;
    out.width = width;
    out.height = height;
    const int cw = width / 2, ch = height / 2;
    out.y.resize(static_cast<size_t>(width) * height);
    out.cb.resize(static_cast<size_t>(cw) * ch);
    out.cr.resize(out.cb.size());
    for (size_t i = 0; i < out.y.size(); ++i) {
        const double* p = &bgr[i * 3];
        out.y[i] = 16 + (m.y_r * p[2] + m.y_g * p[1] + m.y_b * p[0]) / 256;
    }
    for (int by = 0; by < ch; ++by) {
        for (int bx = 0; bx < cw; ++bx) {
            double sum[3] = {};
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += bgr[(static_cast<size_t>(2 * by + dy) * width + 2 * bx + dx) * 3 + c];
            const double b = sum[0] / 4, g = sum[1] / 4, r = sum[2] / 4;
            const size_t i = static_cast<size_t>(by) * cw + bx;
            out.cb[i] = 128 + (m.cb_r * r + m.cb_g * g + m.cb_b * b) / 256;
            out.cr[i] = 128 + (m.cr_r * r + m.cr_g * g + m.cr_b * b) / 256;
        }
    }
    return out;
}

double PsnrYuv420(const uint8_t* y, int y_stride, const uint8_t* cb, const uint8_t* cr, int c_stride,
                  const FloatYuv420Planes& exact) {
    double sum = 0;
    size_t count = 0;
    const auto add = [&](const uint8_t* plane, int stride, const std::vector<double>& e, int w, int h) {
        for (int row = 0; row < h; ++row) {
            for (int x = 0; x < w; ++x) {
                const double d =
                    plane[static_cast<size_t>(row) * stride + x] - e[static_cast<size_t>(row) * w + x];
                sum += d * d;
            }
        }
        count += static_cast<size_t>(w) * h;
    };
    add(y, y_stride, exact.y, exact.width, exact.height);
    add(cb, c_stride, exact.cb, exact.width / 2, exact.height / 2);
    add(cr, c_stride, exact.cr, exact.width / 2, exact.height / 2);
    if (count == 0 || sum == 0) return std::numeric_limits<double>::infinity();
    return 10 * std::log10(255.0 * 255.0 * static_cast<double>(count) / sum);
}

}  // namespace reference
