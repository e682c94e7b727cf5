/*
 * Maps between a host window and the emulated screen. fit_view places a centred 4:3 picture,
 * window_to_screen reverses that placement for one window pixel, and view_in_output rescales it to
 * the renderer's output pixels.
 */
#include "pc/window_view.h"

#include <algorithm>
#include <cmath>

namespace pc {

ViewRect fit_view(int window_w, int window_h) {
    // The full width is tried first and falls back to the full height when too tall. A 1000x600
    // window gives 800x600 at x 100, y 0.
    double w = window_w, h = window_w * 3.0 / 4.0;
    if (h > window_h) {
        h = window_h;
        w = window_h * 4.0 / 3.0;
    }
    ViewRect v;
    v.w = std::max(1.0, w);
    v.h = std::max(1.0, h);
    v.x = (window_w - v.w) / 2;
    v.y = (window_h - v.h) / 2;
    return v;
}

ScreenPixel window_to_screen(const ViewRect& view, int screen_w, int screen_h, int wx, int wy) {
    const double fx = (wx + 0.5 - view.x) * screen_w / view.w;
    const double fy = (wy + 0.5 - view.y) * screen_h / view.h;
    return {std::clamp(static_cast<int>(std::floor(fx)), 0, std::max(0, screen_w - 1)),
            std::clamp(static_cast<int>(std::floor(fy)), 0, std::max(0, screen_h - 1))};
}

PixelRect view_in_output(const ViewRect& view, int window_w, int window_h, int output_w, int output_h) {
    // A zero-sized window keeps the scale at 1 instead of dividing by zero.
    const double sx = window_w > 0 ? static_cast<double>(output_w) / window_w : 1.0;
    const double sy = window_h > 0 ? static_cast<double>(output_h) / window_h : 1.0;
    return {static_cast<int>(view.x * sx + 0.5), static_cast<int>(view.y * sy + 0.5),
            static_cast<int>(view.w * sx + 0.5), static_cast<int>(view.h * sy + 0.5)};
}

}  // namespace pc
