// Scaling and fitting: the fixed-point resampler against a plain one in
// doubles on random pictures and windows; the placement of a marked spot
// and the black bars for pictures smaller, larger and of other shapes than
// the target, in both fits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "photo/photo.h"
#include "support/jpeg_fixture.h"

namespace {

using photo::Fit;
using photo::Image;

// The same definition without fixed point or two-pass rounding: each output
// sample the average of the source area it covers when shrinking, else the
// linear interpolation between the two nearest pixel centres.
std::vector<std::pair<int, double>> PlainTaps(int length, double start, double step, int i) {
    std::vector<std::pair<int, double>> taps;
    const double lo = start + i * step;
    if (step >= 1.0) {
        const double hi = std::min(lo + step, static_cast<double>(length));
        for (int k = 0; k < length; ++k) {
            const double w = std::min(hi, k + 1.0) - std::max(std::max(lo, 0.0), static_cast<double>(k));
            if (w > 0) taps.emplace_back(k, w);
        }
    } else {
        const double c = lo + step / 2 - 0.5;
        const int k = static_cast<int>(std::floor(c));
        const double f = c - k;
        taps.emplace_back(std::clamp(k, 0, length - 1), 1 - f);
        taps.emplace_back(std::clamp(k + 1, 0, length - 1), f);
    }
    double total = 0;
    for (auto& t : taps) total += t.second;
    for (auto& t : taps) t.second /= total;
    return taps;
}

Image PlainResample(const Image& in, double x, double y, double w, double h, int ow, int oh) {
    Image out{ow, oh, std::vector<uint8_t>(static_cast<size_t>(ow) * oh * 3)};
    for (int oy = 0; oy < oh; ++oy) {
        for (int ox = 0; ox < ow; ++ox) {
            for (int c = 0; c < 3; ++c) {
                double v = 0;
                for (auto [ky, wy] : PlainTaps(in.height, y, h / oh, oy))
                    for (auto [kx, wx] : PlainTaps(in.width, x, w / ow, ox))
                        v += wy * wx * in.bgr[(static_cast<size_t>(ky) * in.width + kx) * 3 + c];
                out.bgr[(static_cast<size_t>(oy) * ow + ox) * 3 + c] = static_cast<uint8_t>(std::lround(v));
            }
        }
    }
    return out;
}

Image RandomImage(std::mt19937& rng, int w, int h) {
    Image im{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 3)};
    for (uint8_t& b : im.bgr) b = static_cast<uint8_t>(rng());
    return im;
}

TEST(Resample, AgreesWithThePlainVersionOnRandomPictures) {
    std::mt19937 rng(20261212);
    int shrinking = 0, growing = 0;
    for (int round = 0; round < 300; ++round) {
        const int w = 1 + static_cast<int>(rng() % 48), h = 1 + static_cast<int>(rng() % 48);
        const Image in = RandomImage(rng, w, h);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        // A window inside the picture, with fractional edges.
        const double ww = std::max(0.25, unit(rng) * w), wh = std::max(0.25, unit(rng) * h);
        const double x = unit(rng) * (w - ww), y = unit(rng) * (h - wh);
        const int ow = 1 + static_cast<int>(rng() % 40), oh = 1 + static_cast<int>(rng() % 40);
        (ww / ow >= 1 ? shrinking : growing)++;
        const Image fast = photo::Resample(in, x, y, ww, wh, ow, oh);
        const Image plain = PlainResample(in, x, y, ww, wh, ow, oh);
        ASSERT_EQ(fast.width, ow);
        ASSERT_EQ(fast.height, oh);
        ASSERT_EQ(fast.bgr.size(), plain.bgr.size());
        for (size_t i = 0; i < fast.bgr.size(); ++i)
            ASSERT_LE(std::abs(fast.bgr[i] - plain.bgr[i]), 1)
                << "round " << round << ": " << w << "x" << h << " window " << x << "," << y << " " << ww
                << "x" << wh << " to " << ow << "x" << oh << " at byte " << i;
    }
    EXPECT_GT(shrinking, 50);
    EXPECT_GT(growing, 50);
}

TEST(Resample, UnscaledIsACopyAndFlatStaysFlat) {
    std::mt19937 rng(7);
    const Image in = RandomImage(rng, 320, 200);
    EXPECT_EQ(photo::FitImage(in, {320, 200, Fit::Crop}).bgr, in.bgr);
    EXPECT_EQ(photo::FitImage(in, {320, 200, Fit::Pad}).bgr, in.bgr);
    for (auto [w, h] : {std::pair{1000, 700}, std::pair{77, 31}, std::pair{3, 500}}) {
        Image flat{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 3, 0)};
        for (size_t i = 0; i < flat.bgr.size(); i += 3)
            flat.bgr[i] = 201, flat.bgr[i + 1] = 1, flat.bgr[i + 2] = 255;
        const Image out = photo::FitImage(flat, {320, 200, Fit::Crop});
        for (size_t i = 0; i < out.bgr.size(); i += 3)
            ASSERT_TRUE(out.bgr[i] == 201 && out.bgr[i + 1] == 1 && out.bgr[i + 2] == 255) << w << "x" << h;
    }
}

// A grey picture with a red square at (fx, fy) of its width and height, the
// square a few output pixels wide whatever the scale.
struct Marked {
    Image image;
    double cx, cy;  // the square's centre, in source pixels
};

Marked MarkedPicture(int w, int h, double fx, double fy, double scale) {
    Marked m{{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 3, 128)}, 0, 0};
    const int side = std::max(1, static_cast<int>(std::lround(4 / scale)));
    const int x0 = std::clamp(static_cast<int>(fx * w), 0, w - side),
              y0 = std::clamp(static_cast<int>(fy * h), 0, h - side);
    for (int y = y0; y < y0 + side; ++y)
        for (int x = x0; x < x0 + side; ++x) m.image.bgr[(static_cast<size_t>(y) * w + x) * 3 + 2] = 255;
    m.cx = x0 + side / 2.0;
    m.cy = y0 + side / 2.0;
    return m;
}

TEST(Fit, MarkedSpotAndBarsLandWhereTheFitPutsThem) {
    struct Case {
        int w, h;
    };
    // Same shape larger and smaller, wider, taller, a camera photo, tiny.
    const Case cases[] = {{640, 400}, {160, 100}, {1000, 200}, {100, 400}, {4000, 3000}, {33, 7}, {200, 320}};
    for (const Case& c : cases) {
        for (Fit fit : {Fit::Crop, Fit::Pad}) {
            SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) +
                         (fit == Fit::Crop ? " crop" : " pad"));
            // Worked out here from the shapes alone.
            const double sx = 320.0 / c.w, sy = 200.0 / c.h;
            const double s = fit == Fit::Crop ? std::max(sx, sy) : std::min(sx, sy);
            int left = 0, top = 0, pw = 320, ph = 200;                  // where the picture lies
            double ox = (320 - c.w * s) / 2, oy = (200 - c.h * s) / 2;  // where its corner goes
            if (fit == Fit::Pad) {
                pw = std::max(1, static_cast<int>(std::lround(c.w * s)));
                ph = std::max(1, static_cast<int>(std::lround(c.h * s)));
                left = (320 - pw) / 2, top = (200 - ph) / 2;
                ox = left, oy = top;
            }
            const Marked m = MarkedPicture(c.w, c.h, 0.45, 0.52, s);
            const Image out = photo::FitImage(m.image, {320, 200, fit});
            ASSERT_EQ(out.width, 320);
            ASSERT_EQ(out.height, 200);
            ASSERT_EQ(out.bgr.size(), 320u * 200 * 3);
            double sum = 0, mx = 0, my = 0;
            for (int y = 0; y < 200; ++y) {
                for (int x = 0; x < 320; ++x) {
                    const uint8_t* p = &out.bgr[(static_cast<size_t>(y) * 320 + x) * 3];
                    const bool inside = x >= left && x < left + pw && y >= top && y < top + ph;
                    if (!inside) {
                        ASSERT_TRUE(p[0] == 0 && p[1] == 0 && p[2] == 0) << "bar at " << x << "," << y;
                        continue;
                    }
                    ASSERT_TRUE(p[0] == 128 && p[1] == 128) << "picture at " << x << "," << y;
                    ASSERT_GE(p[2], 128) << x << "," << y;
                    const double red = p[2] - 128;
                    sum += red, mx += red * (x + 0.5), my += red * (y + 0.5);
                }
            }
            ASSERT_GT(sum, 0) << "the mark is shown";
            const double ex = ox + m.cx * (fit == Fit::Pad ? pw / static_cast<double>(c.w) : s);
            const double ey = oy + m.cy * (fit == Fit::Pad ? ph / static_cast<double>(c.h) : s);
            EXPECT_NEAR(mx / sum, ex, 0.5);
            EXPECT_NEAR(my / sum, ey, 0.5);
            // The map of the fit tells the same.
            const photo::FitMap map = photo::MapOfFit({photo::Kind::Other, c.w, c.h}, {320, 200, fit});
            EXPECT_NEAR(m.cx * map.scale_x + map.offset_x, ex, 1e-9);
            EXPECT_NEAR(m.cy * map.scale_y + map.offset_y, ey, 1e-9);
            EXPECT_EQ(std::vector<int>({map.left, map.top, map.width, map.height}),
                      std::vector<int>({left, top, pw, ph}));
        }
    }
}

// A large JPEG is shrunk while it is decoded, by 2, 4 or 8 and its last
// block cut; turned by its EXIF orientation. The map of its fit still puts
// a marked spot where the fitted picture shows it, and the decoding tells
// its shape as seen.
TEST(Fit, TheMapOfAShrunkOrTurnedJpegsFitFindsItsSpots) {
    struct Case {
        int w, h, orientation;  // as stored
        photo::Target target;
        int shrink;
    };
    const Case cases[] = {
        {2411, 1605, 1, {320, 200, Fit::Crop}, 4}, {2411, 1605, 1, {320, 200, Fit::Pad}, 8},
        {2411, 1605, 1, {150, 100, Fit::Crop}, 8}, {1205, 2003, 6, {320, 200, Fit::Crop}, 4},
        {1205, 2003, 6, {320, 200, Fit::Pad}, 4},  {1205, 2003, 8, {640, 360, Fit::Pad}, 2},
        {401, 250, 1, {640, 400, Fit::Crop}, 1},
    };
    for (const Case& c : cases) {
        const bool turned = c.orientation >= 5;
        const int seen_w = turned ? c.h : c.w, seen_h = turned ? c.w : c.h;
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " orientation " +
                     std::to_string(c.orientation) + " to " + std::to_string(c.target.width) + "x" +
                     std::to_string(c.target.height) + (c.target.fit == Fit::Crop ? " crop" : " pad"));
        ASSERT_EQ(photo::JpegShrink(seen_w, seen_h, c.target), c.shrink);
        // Spots placed on the picture as seen, written as stored.
        Image seen{seen_w, seen_h, std::vector<uint8_t>(static_cast<size_t>(seen_w) * seen_h * 3, 100)};
        const double spots[][2] = {{0.3, 0.4}, {0.7, 0.6}};
        const int side = std::max(8, seen_w / 60);
        for (const auto& f : spots) {
            const int x0 = static_cast<int>(f[0] * seen_w), y0 = static_cast<int>(f[1] * seen_h);
            for (int y = y0; y < y0 + side; ++y)
                for (int x = x0; x < x0 + side; ++x)
                    seen.bgr[(static_cast<size_t>(y) * seen_w + x) * 3 + 2] = 255;
        }
        // The inverse turn of each orientation used: 6 and 8 undo each other.
        const int undo = c.orientation == 6 ? 8 : c.orientation == 8 ? 6 : 1;
        const Image stored = photo::Orient(seen, undo);
        ASSERT_EQ(stored.width, c.w);
        const std::vector<uint8_t> jpeg = support::JpegOf(stored, c.orientation);
        const photo::Decoded d = photo::ImportPhoto(jpeg.data(), jpeg.size(), c.target);
        ASSERT_TRUE(d.ok()) << d.result.why();
        EXPECT_EQ(d.shape.kind, photo::Kind::Jpeg);
        EXPECT_EQ(d.shape.width, seen_w);
        EXPECT_EQ(d.shape.height, seen_h);
        const photo::FitMap map = photo::MapOfFit(d.shape, c.target);
        for (const auto& f : spots) {
            const double u = static_cast<int>(f[0] * seen_w) + side / 2.0,
                         v = static_cast<int>(f[1] * seen_h) + side / 2.0;
            const double ex = u * map.scale_x + map.offset_x, ey = v * map.scale_y + map.offset_y;
            // The redness about where the map puts the spot.
            const int reach = 8;
            double sum = 0, mx = 0, my = 0;
            for (int y = std::max(0, static_cast<int>(ey) - reach);
                 y < std::min(c.target.height, static_cast<int>(ey) + reach); ++y) {
                for (int x = std::max(0, static_cast<int>(ex) - reach);
                     x < std::min(c.target.width, static_cast<int>(ex) + reach); ++x) {
                    const uint8_t* p = &d.image.bgr[(static_cast<size_t>(y) * c.target.width + x) * 3];
                    const double red = std::max(0, p[2] - p[1] - 20);
                    sum += red, mx += red * (x + 0.5), my += red * (y + 0.5);
                }
            }
            ASSERT_GT(sum, 0) << "a spot near " << ex << "," << ey;
            EXPECT_NEAR(mx / sum, ex, 0.25);
            EXPECT_NEAR(my / sum, ey, 0.25);
        }
    }
}

}  // namespace
