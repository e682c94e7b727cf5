// The screen in a host window: the 4:3 view, window pixels to screen pixels
// and the view in a high-density renderer's pixels.
#include "pc/window_view.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowView, FitViewIsTheLargestCentredFourByThreeRectangle) {
    struct Case {
        int ww, wh;
        pc::ViewRect view;
    };
    const Case cases[] = {
        {1280, 960, {0, 0, 1280, 960}},        // exactly 4:3
        {1000, 600, {100, 0, 800, 600}},       // wide: bars left and right
        {800, 800, {0, 100, 800, 600}},        // tall: bars above and below
        {641, 480, {0.5, 0, 640, 480}},        // an odd spare column splits in halves
        {801, 700, {0, 49.625, 801, 600.75}},  // a screen height between whole pixels
        {0, 0, {-0.5, -0.5, 1, 1}},            // a window with no area still divides safely
    };
    for (const Case& c : cases) {
        const pc::ViewRect v = pc::fit_view(c.ww, c.wh);
        EXPECT_DOUBLE_EQ(v.x, c.view.x) << c.ww << "x" << c.wh;
        EXPECT_DOUBLE_EQ(v.y, c.view.y) << c.ww << "x" << c.wh;
        EXPECT_DOUBLE_EQ(v.w, c.view.w) << c.ww << "x" << c.wh;
        EXPECT_DOUBLE_EQ(v.h, c.view.h) << c.ww << "x" << c.wh;
    }
}

TEST(WindowView, WindowPixelsMapToScreenPixelsThroughTheScalingAndClamp) {
    struct Case {
        const char* what;
        pc::ViewRect view;
        int sw, sh, wx, wy;
        int x, y;
    };
    const pc::ViewRect full{0, 0, 1280, 960};
    const pc::ViewRect barred{100, 0, 800, 600};  // a 1000x600 window
    const Case cases[] = {
        {"top left", full, 640, 350, 0, 0, 0, 0},
        {"bottom right", full, 640, 350, 1279, 959, 639, 349},
        {"second window column still the first pixel", full, 640, 350, 1, 0, 0, 0},
        {"third window column starts the second pixel", full, 640, 350, 2, 0, 1, 0},
        {"last window row of screen row 0", full, 640, 350, 0, 2, 0, 0},
        {"first window row of screen row 1", full, 640, 350, 0, 3, 0, 1},
        {"centre of screen pixel (160, 228)", full, 640, 350, 321, 626, 160, 228},
        {"a 640x480 screen", full, 640, 480, 639, 479, 319, 239},
        {"left bar clamps to column 0", barred, 640, 350, 20, 300, 0, 175},
        {"right bar clamps to the last column", barred, 640, 350, 990, 300, 639, 175},
        {"view's first column", barred, 640, 350, 100, 0, 0, 0},
        {"view's last column", barred, 640, 350, 899, 599, 639, 349},
        {"outside the window", barred, 640, 350, -50, 5000, 0, 349},
    };
    for (const Case& c : cases) {
        const pc::ScreenPixel p = pc::window_to_screen(c.view, c.sw, c.sh, c.wx, c.wy);
        EXPECT_EQ(p.x, c.x) << c.what;
        EXPECT_EQ(p.y, c.y) << c.what;
    }
}

TEST(WindowView, EveryScreenPixelIsReachedAtItsCentre) {
    // The window pixel nearest a screen pixel's centre shows that pixel, for
    // a scale that is not a whole number (350 rows over 960).
    const pc::ViewRect view{0, 0, 1280, 960};
    for (int y = 0; y < 350; ++y) {
        const int wy = (y * 960 + 480) / 350;
        ASSERT_EQ(pc::window_to_screen(view, 640, 350, 0, wy).y, y) << "row " << y;
    }
    for (int x = 0; x < 640; ++x) {
        const int wx = (x * 1280 + 640) / 640;
        ASSERT_EQ(pc::window_to_screen(view, 640, 350, wx, 0).x, x) << "column " << x;
    }
}

TEST(WindowView, ViewInOutputPixelsFollowsTheRendererScale) {
    struct Case {
        pc::ViewRect view;
        int ww, wh, ow, oh;
        pc::PixelRect rect;
    };
    const Case cases[] = {
        {{100, 0, 800, 600}, 1000, 600, 1000, 600, {100, 0, 800, 600}},     // one output pixel a window pixel
        {{100, 0, 800, 600}, 1000, 600, 2000, 1200, {200, 0, 1600, 1200}},  // twice as dense
        {{0.5, 0, 640, 480}, 641, 480, 641, 480, {1, 0, 640, 480}},         // half pixels round up
        {{0, 0, 1, 1}, 0, 0, 0, 0, {0, 0, 1, 1}},                           // no window size yet
    };
    for (const Case& c : cases) {
        const pc::PixelRect r = pc::view_in_output(c.view, c.ww, c.wh, c.ow, c.oh);
        EXPECT_EQ(r.x, c.rect.x) << c.ow << "x" << c.oh;
        EXPECT_EQ(r.y, c.rect.y) << c.ow << "x" << c.oh;
        EXPECT_EQ(r.w, c.rect.w) << c.ow << "x" << c.oh;
        EXPECT_EQ(r.h, c.rect.h) << c.ow << "x" << c.oh;
    }
}

}  // namespace
