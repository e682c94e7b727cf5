// The full-size renderer against the exact frame: whatever arithmetic it
// uses, each frame keeps within half a decibel of the frame whose passes are
// rounded to bytes, both measured against the frame in double.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core/matrix.h"
#include "encode/video.h"
#include "morph/anysize.h"
#include "reference/float_render.h"

using namespace core;
using namespace morph;
using namespace reference;

namespace {

// A picture with something to lose: smooth colours, hard edges (a disc,
// stripes a pixel and a half wide, a checkerboard) and noise over all.
std::vector<uint8_t> Busy(int width, int height, int seed) {
    std::mt19937 rng(static_cast<unsigned>(seed));
    std::uniform_real_distribution<double> noise(-20, 20);
    std::vector<uint8_t> p(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double u = (x + 0.5) / width, v = (y + 0.5) / height;
            double c[3] = {127.5 + 100 * std::sin(6 * u + seed + 3 * v),
                           127.5 + 100 * std::cos(5 * v - 2 * u + seed), 230 * u * v};
            const double du = u - 0.3 - 0.05 * seed, dv = v - 0.55;
            if (du * du + dv * dv < 0.04) {
                c[seed % 3] = 250;
                c[(seed + 1) % 3] = 10;
            }
            if (u > 0.65 && u < 0.9 && v < 0.4 && (x * 2 / 3) % 2 == 0) c[0] = c[1] = c[2] = 240;
            if (u > 0.6 && v > 0.6 && ((x / 6) + (y / 6)) % 2 == 0) c[0] = c[1] = c[2] = 20;
            uint8_t* px = &p[(static_cast<size_t>(y) * width + x) * 3];
            for (int k = 0; k < 3; ++k)
                px[k] = static_cast<uint8_t>(std::clamp(std::lround(c[k] + noise(rng)), 0L, 255L));
        }
    }
    return p;
}

// A 16 by 16 matrix pair over both pictures, every inner point moved by up
// to 6 editor pixels across and 4 down, differently in each matrix: mesh
// cells shrink and stretch by up to several times, none folding.
Matrices Moved16() {
    Matrices m = StartingMatrixSet();
    m.max_x = m.max_y = 16;
    for (int k = 1; k <= 2; ++k) {
        for (int c = 1; c <= 16; ++c) {
            for (int r = 1; r <= 16; ++r) {
                int x = (c - 1) * 319 / 15, y = (r - 1) * 199 / 15;
                if (c > 1 && c < 16) x += (c * 7 + r * 3 * k) % 13 - 6;
                if (r > 1 && r < 16) y += (c * 5 * k + r * 3) % 9 - 4;
                m.x[k][c][r] = static_cast<int16_t>(x + 320 * (k - 1));
                m.y[k][c][r] = static_cast<int16_t>(y);
            }
        }
    }
    return m;
}

enum class Fit { Fill, Pillarbox, Letterbox };

// A picture's place in a frame of width by height: the whole frame, or
// between bars, its matrix on the editor's 320x200 spread over the place.
PicturePlace PlaceOf(Fit fit, int width, int height) {
    if (fit == Fit::Fill) return FillingPlace(width, height);
    const int w = fit == Fit::Pillarbox ? height * 4 / 3 : width;
    const int h = fit == Fit::Letterbox ? height * 3 / 4 : height;
    PicturePlace p = FillingPlace(w, h);
    p.left = (width - w) / 2;
    p.top = (height - h) / 2;
    p.offset_x += p.left;
    p.offset_y += p.top;
    return p;
}

struct Case {
    const char* what;
    int width, height;
    MorphMode mode;
    Fit first, second;
};
const Case kCases[] = {
    {"161x99 morph", 161, 99, MorphMode::Morph, Fit::Fill, Fit::Fill},
    {"320x200 morph", 320, 200, MorphMode::Morph, Fit::Fill, Fit::Fill},
    {"320x200 warp", 320, 200, MorphMode::Warp, Fit::Fill, Fit::Fill},
    {"320x200 morph, first pillarboxed", 320, 200, MorphMode::Morph, Fit::Pillarbox, Fit::Fill},
    {"160x100 morph, second letterboxed", 160, 100, MorphMode::Morph, Fit::Fill, Fit::Letterbox},
    {"161x99 warp, first letterboxed", 161, 99, MorphMode::Warp, Fit::Letterbox, Fit::Fill},
};
const double kWeights[] = {0.0, 0.2, 0.5, 0.75, 1.0};

// A case's pictures and the job on them.
struct Scene {
    std::vector<uint8_t> first, second;
    FullSizeJob job;
};
Scene SceneOf(const Case& c) {
    Scene scene{Busy(c.width, c.height, 1), Busy(c.width, c.height, 4), {}};
    FullSizeJob& job = scene.job;
    job.width = c.width;
    job.height = c.height;
    job.first = scene.first.data();
    job.second = scene.second.data();
    job.place[0] = PlaceOf(c.first, c.width, c.height);
    job.place[1] = PlaceOf(c.second, c.width, c.height);
    job.matrices = PlaceMatrices(Moved16(), job.place[0], job.place[1]);
    job.mode = c.mode;
    return scene;
}

// "what, f 0.2": frames are named in failures by their case and weight.
std::string Named(const Case& c, double f) {
    char text[120];
    std::snprintf(text, sizeof text, "%s, f %g", c.what, f);
    return text;
}

std::vector<uint8_t> Rendered(const FullSizeJob& job, double f) {
    FullSizeScratch scratch;
    std::vector<uint8_t> frame;
    RenderFullSizeFrame(job, f, scratch, frame);
    return frame;
}

// The measuring stick is the renderer as long as the renderer rounds every
// pass to bytes.
TEST(FullSizeQuality, RendererWithinHalfADecibelOfRoundedPasses) {
    for (const Case& c : kCases) {
        const Scene scene = SceneOf(c);
        for (const double f : kWeights) {
            const std::vector<double> exact = FloatFullSizeFrame(scene.job, f);
            const std::vector<uint8_t> rounded = RoundedPassesFrame(scene.job, f),
                                       frame = Rendered(scene.job, f);
            ASSERT_EQ(frame.size(), exact.size()) << Named(c, f);
            // The exact frame is the one the rounded passes stand for: each of
            // its three roundings (two passes and the dissolve) moves a value
            // by half a level at most.
            double worst = 0;
            for (size_t i = 0; i < exact.size(); ++i)
                worst = std::max(worst, std::abs(rounded[i] - exact[i]));
            EXPECT_LE(worst, 1.51) << Named(c, f);
            const double stick = Psnr(rounded.data(), exact.data(), exact.size());
            const double psnr = Psnr(frame.data(), exact.data(), exact.size());
            char figures[120];
            std::snprintf(figures, sizeof figures,
                          "the renderer %.2f dB from the exact frame, the rounded passes %.2f dB", psnr,
                          stick);
            EXPECT_GE(psnr, stick - 0.5) << Named(c, f) << ": " << figures;
        }
    }
}

// 4:2:0 video of the rounded passes against the exact frame's own 4:2:0, in
// both colour matrices: the measure a renderer straight to video planes is
// held to. The rounded passes and the conversion's own rounding keep near
// 56 dB; a bias of one level in Y', or in Cb and Cr, would bring them
// below the floor.
TEST(FullSizeQuality, Yuv420OfRoundedPassesNearTheExactFrame) {
    for (const Case& c : kCases) {
        if (c.width % 2 != 0 || c.height % 2 != 0) continue;  // video sides are even
        const Scene scene = SceneOf(c);
        const int w = c.width, h = c.height;
        for (const double f : {0.2, 0.5}) {
            const std::vector<double> exact = FloatFullSizeFrame(scene.job, f);
            const std::vector<uint8_t> rounded = RoundedPassesFrame(scene.job, f);
            for (const encode::YuvCoefficients& m : encode::kYuvCoefficients) {
                std::vector<uint8_t> y(static_cast<size_t>(w) * h), cb(y.size() / 4), cr(y.size() / 4);
                encode::BgrToYuv420(rounded.data(), w, h, m, y.data(), w, cb.data(), cr.data(), w / 2);
                const double psnr =
                    PsnrYuv420(y.data(), w, cb.data(), cr.data(), w / 2, FloatYuv420(exact, w, h, m));
                EXPECT_GE(psnr, 53.0)
                    << Named(c, f) << ", matrix " << (&m - encode::kYuvCoefficients) << ": " << psnr << " dB";
            }
        }
    }
}

// A video's frames are the renderer's frames converted as the video writer
// converts them: the same rule holds in the planes the encoder takes.
TEST(FullSizeQuality, VideoFramesWithinHalfADecibelOfRoundedPasses) {
    for (const Case& c : kCases) {
        if (c.width % 2 != 0 || c.height % 2 != 0) continue;  // video sides are even
        const Scene scene = SceneOf(c);
        const int w = c.width, h = c.height;
        const auto psnr_of = [&](const std::vector<uint8_t>& bgr, const encode::YuvCoefficients& m,
                                 const FloatYuv420Planes& exact) {
            std::vector<uint8_t> y(static_cast<size_t>(w) * h), cb(y.size() / 4), cr(y.size() / 4);
            encode::BgrToYuv420(bgr.data(), w, h, m, y.data(), w, cb.data(), cr.data(), w / 2);
            return PsnrYuv420(y.data(), w, cb.data(), cr.data(), w / 2, exact);
        };
        for (const double f : {0.2, 0.5, 0.75}) {
            const std::vector<double> exact = FloatFullSizeFrame(scene.job, f);
            const std::vector<uint8_t> rounded = RoundedPassesFrame(scene.job, f),
                                       frame = Rendered(scene.job, f);
            for (const encode::YuvCoefficients& m : encode::kYuvCoefficients) {
                const FloatYuv420Planes planes = FloatYuv420(exact, w, h, m);
                const double stick = psnr_of(rounded, m, planes), psnr = psnr_of(frame, m, planes);
                EXPECT_GE(psnr, stick - 0.5)
                    << Named(c, f) << ", matrix " << (&m - encode::kYuvCoefficients) << ": the video frame "
                    << psnr << " dB from the exact frame, the rounded passes' " << stick << " dB";
            }
        }
    }
}

}  // namespace
