// Scaling in two passes, rows then columns, each output sample a weighted
// sum of a few source samples. Weights are fixed point and sum exactly to
// one, so flat areas stay exactly flat and an unscaled window is a copy.
#include <algorithm>
#include <cmath>

#include "photo/photo.h"

namespace photo {

namespace {

constexpr int kWeightBits = 14;
constexpr int32_t kWeightOne = 1 << kWeightBits;
// The first pass keeps 6 bits below the byte; the second adds the weights' 14.
constexpr int kMidBits = 6;

// Output sample i covers [start + i * step, start + (i + 1) * step) of the
// source axis of `length` samples.
ScaleTaps AxisTaps(int length, double start, double span, int out) {
    ScaleTaps t;
    const double step = span / out;
    std::vector<std::vector<std::pair<int, double>>> all(static_cast<size_t>(out));
    for (int i = 0; i < out; ++i) {
        auto& taps = all[static_cast<size_t>(i)];
        const double lo = start + i * step;
        if (step >= 1.0) {
            // Shrinking: the average over the covered area.
            const double hi = std::min(lo + step, static_cast<double>(length));
            const double from = std::max(lo, 0.0);
            for (int k = static_cast<int>(std::floor(from)); k < length && k < hi; ++k) {
                const double w = std::min(hi, k + 1.0) - std::max(from, static_cast<double>(k));
                if (w > 0) taps.emplace_back(k, w);
            }
        } else {
            // Growing: between the two nearest pixel centres.
            const double c = lo + step / 2 - 0.5;
            const int k = static_cast<int>(std::floor(c));
            const double f = c - k;
            const int a = std::clamp(k, 0, length - 1), b = std::clamp(k + 1, 0, length - 1);
            if (a == b) {
                taps.emplace_back(a, 1.0);
            } else {
                taps.emplace_back(a, 1.0 - f);
                taps.emplace_back(b, f);
            }
        }
        if (taps.empty()) taps.emplace_back(std::clamp(static_cast<int>(lo), 0, length - 1), 1.0);
        t.stride = std::max(t.stride, static_cast<int>(taps.size()));
    }
    t.first.resize(static_cast<size_t>(out));
    t.count.resize(static_cast<size_t>(out));
    t.weights.assign(static_cast<size_t>(out) * t.stride, 0);
    for (int i = 0; i < out; ++i) {
        const auto& taps = all[static_cast<size_t>(i)];
        double total = 0;
        for (const auto& [k, w] : taps) total += w;
        int32_t* w = &t.weights[static_cast<size_t>(i) * t.stride];
        int32_t sum = 0;
        size_t biggest = 0;
        for (size_t j = 0; j < taps.size(); ++j) {
            w[j] = static_cast<int32_t>(std::lround(taps[j].second / total * kWeightOne));
            sum += w[j];
            if (w[j] > w[biggest]) biggest = j;
        }
        w[biggest] += kWeightOne - sum;  // rounding left over goes where it matters least
        t.first[static_cast<size_t>(i)] = taps.front().first;
        t.count[static_cast<size_t>(i)] = static_cast<int>(taps.size());
    }
    return t;
}

}  // namespace

RowScaling StartRowScaling(int in_width, int in_height, double x, double y, double w, double h, int out_width,
                           int out_height) {
    RowScaling s;
    s.in_width = in_width;
    s.out_width = out_width;
    s.out_height = out_height;
    const size_t out_row = static_cast<size_t>(std::max(out_width, 0)) * 3;
    s.sums.assign(out_row * static_cast<size_t>(std::max(out_height, 0)), 0);
    if (in_width <= 0 || in_height <= 0 || out_width <= 0 || out_height <= 0) return s;
    s.across = AxisTaps(in_width, x, w, out_width);
    s.down = AxisTaps(in_height, y, h, out_height);
    // Only the source rows some output row takes are scaled across.
    s.row_lo = s.down.first.front();
    s.row_hi = s.row_lo;
    for (int i = 0; i < out_height; ++i) s.row_hi = std::max(s.row_hi, s.down.first[i] + s.down.count[i]);
    s.row.assign(out_row, 0);
    return s;
}

void ScaleRow(RowScaling& s, int r, const uint8_t* src) {
    if (r < s.row_lo || r >= s.row_hi) return;
    // Across first, keeping 6 bits below the byte...
    uint16_t* mid = s.row.data();
    for (int i = 0; i < s.out_width; ++i) {
        const int32_t* wt = &s.across.weights[static_cast<size_t>(i) * s.across.stride];
        const uint8_t* p = src + static_cast<size_t>(s.across.first[i]) * 3;
        int32_t b = 0, g = 0, red = 0;
        for (int j = 0; j < s.across.count[i]; ++j, p += 3) {
            b += wt[j] * p[0];
            g += wt[j] * p[1];
            red += wt[j] * p[2];
        }
        constexpr int kShift = kWeightBits - kMidBits;
        mid[i * 3] = static_cast<uint16_t>((b + (1 << (kShift - 1))) >> kShift);
        mid[i * 3 + 1] = static_cast<uint16_t>((g + (1 << (kShift - 1))) >> kShift);
        mid[i * 3 + 2] = static_cast<uint16_t>((red + (1 << (kShift - 1))) >> kShift);
    }
    // ...then into every output row that takes this one. The sums are whole
    // numbers, so the order the rows come in changes nothing.
    const size_t out_row = s.row.size();
    for (int o = 0; o < s.out_height; ++o) {
        const int j = r - s.down.first[o];
        if (j < 0 || j >= s.down.count[o]) continue;
        const int32_t wt = s.down.weights[static_cast<size_t>(o) * s.down.stride + j];
        int32_t* acc = &s.sums[static_cast<size_t>(o) * out_row];
        for (size_t k = 0; k < out_row; ++k) acc[k] += wt * mid[k];
    }
}

Image FinishRowScaling(RowScaling& s) {
    Image out;
    out.width = s.out_width;
    out.height = s.out_height;
    out.bgr.resize(s.sums.size());
    constexpr int kShift = kWeightBits + kMidBits;
    for (size_t k = 0; k < s.sums.size(); ++k)
        out.bgr[k] = static_cast<uint8_t>(std::min((s.sums[k] + (1 << (kShift - 1))) >> kShift, 255));
    return out;
}

Image Resample(const Image& in, double x, double y, double w, double h, int out_width, int out_height) {
    RowScaling s = StartRowScaling(in.width, in.height, x, y, w, h, out_width, out_height);
    for (int r = s.row_lo; r < s.row_hi; ++r) ScaleRow(s, r, &in.bgr[static_cast<size_t>(r) * in.width * 3]);
    return FinishRowScaling(s);
}

double ScaleFor(int width, int height, const Target& target) {
    const double sx = static_cast<double>(target.width) / width;
    const double sy = static_cast<double>(target.height) / height;
    return target.fit == Fit::Crop ? std::max(sx, sy) : std::min(sx, sy);
}

FitPlan PlanFit(int width, int height, const Target& target) {
    FitPlan p;
    const double s = ScaleFor(width, height, target);
    if (target.fit == Fit::Crop) {
        // The window of the picture that, scaled, covers the target exactly.
        p.w = target.width / s;
        p.h = target.height / s;
        p.x = (width - p.w) / 2;
        p.y = (height - p.h) / 2;
        p.out_width = target.width;
        p.out_height = target.height;
        return p;
    }
    p.w = width;
    p.h = height;
    p.out_width = std::clamp(static_cast<int>(std::lround(width * s)), 1, target.width);
    p.out_height = std::clamp(static_cast<int>(std::lround(height * s)), 1, target.height);
    return p;
}

FitMap MapOfFit(const Shape& shape, const Target& target) {
    FitMap m;
    if (shape.width <= 0 || shape.height <= 0 || target.width <= 0 || target.height <= 0) return m;
    // A JPEG is fitted from the smaller picture its decoder gave, each of
    // whose pixels is a block of `shrink` by `shrink`, the last of a row or
    // column perhaps cut; where the turn runs an axis backwards, the cut
    // block comes first.
    const int shrink = shape.kind == Kind::Jpeg ? JpegShrink(shape.width, shape.height, target) : 1;
    const int width = (shape.width + shrink - 1) / shrink, height = (shape.height + shrink - 1) / shrink;
    const int o = shape.orientation;
    const bool backwards_x = o == 2 || o == 3 || o == 6 || o == 7,
               backwards_y = o == 3 || o == 4 || o == 7 || o == 8;
    const double cut_x = backwards_x ? width * shrink - shape.width : 0;
    const double cut_y = backwards_y ? height * shrink - shape.height : 0;
    const FitPlan p = PlanFit(width, height, target);
    m.width = p.out_width;
    m.height = p.out_height;
    m.left = (target.width - p.out_width) / 2;
    m.top = (target.height - p.out_height) / 2;
    m.scale_x = p.out_width / (p.w * shrink);
    m.scale_y = p.out_height / (p.h * shrink);
    m.offset_x = m.left + (cut_x / shrink - p.x) * p.out_width / p.w;
    m.offset_y = m.top + (cut_y / shrink - p.y) * p.out_height / p.h;
    return m;
}

Image PlaceFitted(Image scaled, const Target& target) {
    if (scaled.width == target.width && scaled.height == target.height) return scaled;
    const int w = scaled.width, h = scaled.height;
    Image out;
    out.width = target.width;
    out.height = target.height;
    out.bgr.assign(static_cast<size_t>(target.width) * target.height * 3, 0);
    const int left = (target.width - w) / 2, top = (target.height - h) / 2;
    for (int y = 0; y < h; ++y)
        std::copy_n(&scaled.bgr[static_cast<size_t>(y) * w * 3], static_cast<size_t>(w) * 3,
                    &out.bgr[(static_cast<size_t>(top + y) * target.width + left) * 3]);
    return out;
}

Image FitImage(const Image& in, const Target& target) {
    const FitPlan p = PlanFit(in.width, in.height, target);
    return PlaceFitted(Resample(in, p.x, p.y, p.w, p.h, p.out_width, p.out_height), target);
}

}  // namespace photo
