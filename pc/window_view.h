// Where the screen sits in a host window, and which screen pixel a window
// pixel shows.
#pragma once

namespace pc {

// The picture's place in the window, in window coordinates.
struct ViewRect {
    double x = 0, y = 0, w = 1, h = 1;
};

// The largest 4:3 rectangle centred in a window of window_w x window_h: both
// display modes were shown on 4:3 monitors, whatever their pixel counts.
ViewRect fit_view(int window_w, int window_h);

struct ScreenPixel {
    int x = 0, y = 0;
};

// The screen pixel under window pixel (wx, wy): the pixel's centre taken
// through the view's scaling, clamped to the screen (the bars beside the
// picture give its edge pixels).
ScreenPixel window_to_screen(const ViewRect& view, int screen_w, int screen_h, int wx, int wy);

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
};

// The view in the renderer's output pixels, which outnumber window
// coordinates on a high-density display.
PixelRect view_in_output(const ViewRect& view, int window_w, int window_h, int output_w, int output_h);

}  // namespace pc
