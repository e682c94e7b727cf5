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

// Which source samples make each output sample along one axis, and how much.
struct Taps {
    std::vector<int> first, count;
    std::vector<int32_t> weights;  // `stride` a sample, `count` of them used
    int stride = 0;
};

// Output sample i covers [start + i * step, start + (i + 1) * step) of the
// source axis of `length` samples.
Taps AxisTaps(int length, double start, double span, int out) {
    Taps t;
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

Image Resample(const Image& in, double x, double y, double w, double h, int out_width, int out_height) {
    Image out;
    out.width = out_width;
    out.height = out_height;
    out.bgr.assign(static_cast<size_t>(out_width) * out_height * 3, 0);
    if (in.width <= 0 || in.height <= 0 || out_width <= 0 || out_height <= 0) return out;
    const Taps across = AxisTaps(in.width, x, w, out_width);
    const Taps down = AxisTaps(in.height, y, h, out_height);
    // Only the source rows some output row takes are scaled across.
    const int row_lo = down.first.front();
    int row_hi = row_lo;
    for (int i = 0; i < out_height; ++i) row_hi = std::max(row_hi, down.first[i] + down.count[i]);
    const size_t mid_row = static_cast<size_t>(out_width) * 3;
    std::vector<uint16_t> mid(static_cast<size_t>(row_hi - row_lo) * mid_row);
    for (int r = row_lo; r < row_hi; ++r) {
        const uint8_t* src = &in.bgr[static_cast<size_t>(r) * in.width * 3];
        uint16_t* dst = &mid[static_cast<size_t>(r - row_lo) * mid_row];
        for (int i = 0; i < out_width; ++i) {
            const int32_t* wt = &across.weights[static_cast<size_t>(i) * across.stride];
            const uint8_t* s = src + static_cast<size_t>(across.first[i]) * 3;
            int32_t b = 0, g = 0, red = 0;
            for (int j = 0; j < across.count[i]; ++j, s += 3) {
                b += wt[j] * s[0];
                g += wt[j] * s[1];
                red += wt[j] * s[2];
            }
            constexpr int kShift = kWeightBits - kMidBits;
            dst[i * 3] = static_cast<uint16_t>((b + (1 << (kShift - 1))) >> kShift);
            dst[i * 3 + 1] = static_cast<uint16_t>((g + (1 << (kShift - 1))) >> kShift);
            dst[i * 3 + 2] = static_cast<uint16_t>((red + (1 << (kShift - 1))) >> kShift);
        }
    }
    constexpr int kShift = kWeightBits + kMidBits;
    std::vector<int32_t> acc(mid_row);
    for (int o = 0; o < out_height; ++o) {
        std::fill(acc.begin(), acc.end(), 0);
        const int32_t* wt = &down.weights[static_cast<size_t>(o) * down.stride];
        for (int j = 0; j < down.count[o]; ++j) {
            const uint16_t* m = &mid[static_cast<size_t>(down.first[o] + j - row_lo) * mid_row];
            for (size_t k = 0; k < mid_row; ++k) acc[k] += wt[j] * m[k];
        }
        uint8_t* dst = &out.bgr[static_cast<size_t>(o) * mid_row];
        for (size_t k = 0; k < mid_row; ++k)
            dst[k] = static_cast<uint8_t>(std::min((acc[k] + (1 << (kShift - 1))) >> kShift, 255));
    }
    return out;
}

double ScaleFor(int width, int height, const Target& target) {
    const double sx = static_cast<double>(target.width) / width;
    const double sy = static_cast<double>(target.height) / height;
    return target.fit == Fit::Crop ? std::max(sx, sy) : std::min(sx, sy);
}

Image FitImage(const Image& in, const Target& target) {
    const double s = ScaleFor(in.width, in.height, target);
    if (target.fit == Fit::Crop) {
        // The window of the picture that, scaled, covers the target exactly.
        const double w = target.width / s, h = target.height / s;
        return Resample(in, (in.width - w) / 2, (in.height - h) / 2, w, h, target.width, target.height);
    }
    const int w = std::clamp(static_cast<int>(std::lround(in.width * s)), 1, target.width);
    const int h = std::clamp(static_cast<int>(std::lround(in.height * s)), 1, target.height);
    const Image scaled = Resample(in, 0, 0, in.width, in.height, w, h);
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

}  // namespace photo
