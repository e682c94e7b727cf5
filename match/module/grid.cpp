#include "grid.h"

#include <algorithm>

namespace match::module {
namespace {

constexpr int kViewWidth = 320, kViewHeight = 200;

// Values along a line strictly increasing from the fixed `first` to the
// fixed `last`: raised above the one before, then lowered below the one
// after. With at most 32 values over at least 200 there is always room.
template <typename Get>
void Order(int count, Get at, int first, int last) {
    at(1) = static_cast<int16_t>(first);
    at(count) = static_cast<int16_t>(last);
    for (int k = 2; k < count; ++k) at(k) = static_cast<int16_t>(std::max<int>(at(k), at(k - 1) + 1));
    for (int k = count - 1; k >= 2; --k) at(k) = static_cast<int16_t>(std::min<int>(at(k), at(k + 1) - 1));
}

}  // namespace

cv::Point2f ToWorking(double px, double py, int width, int height) {
    return {static_cast<float>((px + 0.5) * width / kViewWidth - 0.5),
            static_cast<float>((py + 0.5) * height / kViewHeight - 0.5)};
}

cv::Point2d FromWorking(cv::Point2f p, int width, int height) {
    return {(p.x + 0.5) * kViewWidth / width - 0.5, (p.y + 0.5) * kViewHeight / height - 0.5};
}

void KeepEditorRules(Plane& x, Plane& y, int columns, int rows, int left) {
    for (int c = 1; c <= columns; ++c) {
        for (int r = 1; r <= rows; ++r) {
            x[c][r] = static_cast<int16_t>(std::clamp<int>(x[c][r], left, left + kViewWidth - 1));
            y[c][r] = static_cast<int16_t>(std::clamp<int>(y[c][r], 0, kViewHeight - 1));
        }
    }
    for (int r = 1; r <= rows; ++r)
        Order(
            columns, [&](int c) -> int16_t& { return x[c][r]; }, left, left + kViewWidth - 1);
    for (int c = 1; c <= columns; ++c)
        Order(
            rows, [&](int r) -> int16_t& { return y[c][r]; }, 0, kViewHeight - 1);
}

}  // namespace match::module
