// The filtered line written for clarity, shared by the tests of the line
// resampler and of the plane warp.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace morphtest {

// The filtered line's definition, written for clarity: crossings made to run forwards
// (wherever they lie, on the line or beyond it), the map searched afresh for
// every position, spans averaged by summing each source pixel's overlap,
// stretches interpolated between the two nearest centres; the values
// before rounding.
inline std::vector<double> SlowFilteredValues(const std::vector<uint8_t>& in, int n, std::vector<float> s,
                                              std::vector<float> t) {
    const int k = static_cast<int>(s.size());
    for (std::vector<float>* v : {&s, &t}) {
        for (size_t j = 1; j < v->size(); ++j) (*v)[j] = std::max((*v)[j], (*v)[j - 1]);
    }
    auto map = [&](double x) {
        if (x < t[0]) return s[0] + (x - t[0]);
        if (x >= t[k - 1]) return s[k - 1] + (x - t[k - 1]);
        for (int j = 0; j + 1 < k; ++j) {
            if (t[j] <= x && x < t[j + 1]) return s[j] + (x - t[j]) * (s[j + 1] - s[j]) / (t[j + 1] - t[j]);
        }
        return 0.0;  // not reached
    };
    std::vector<double> out(static_cast<size_t>(n) * 3);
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
            out[i * 3 + c] = v;
        }
    }
    return out;
}

}  // namespace morphtest
