// The 4:2:0 renderer against the blue, green, red one converted as the
// video writer converts it: the same frame within a stated bound, on a
// moved mesh, at sizes that are no multiple of the blocks, in both
// matrices, with places that fill the frame and places that do not.
#include "morph/anysize_yuv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/matrix.h"
#include "encode/video.h"
#include "support/yuv_bound.h"

using namespace core;
using namespace morph;

namespace {

using support::ComparePlanes;
using support::kYuvMaxDifference;
using support::kYuvMinPsnr;

// A picture of smooth colours with fine noise on them, as a photo has:
// the noise makes every block's chroma depend on all four of its pixels.
std::vector<uint8_t> Photo(int width, int height, int seed) {
    std::mt19937 random(static_cast<unsigned>(seed));
    std::vector<uint8_t> p(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double u = (x + 0.5) / width, v = (y + 0.5) / height;
            const double base[3] = {127.5 + 100 * std::sin(6 * u + seed + 3 * v),
                                    127.5 + 100 * std::cos(5 * v - 2 * u + seed), 20 + 200 * u * v};
            for (int c = 0; c < 3; ++c) {
                const double noisy = base[c] + static_cast<int>(random() % 31) - 15;
                p[(static_cast<size_t>(y) * width + x) * 3 + c] =
                    static_cast<uint8_t>(std::clamp(noisy, 0.0, 255.0));
            }
        }
    }
    return p;
}

// A 16 by 16 matrix pair over both pictures, every inner point moved up
// to `reach` editor pixels (the points lie 13 to 21 apart), differently in
// each matrix.
Matrices MovedMesh(int reach) {
    Matrices m = StartingMatrixSet();
    m.max_x = m.max_y = 16;
    for (int k = 1; k <= 2; ++k) {
        for (int c = 1; c <= 16; ++c) {
            for (int r = 1; r <= 16; ++r) {
                int x = (c - 1) * 319 / 15, y = (r - 1) * 199 / 15;
                if (c > 1 && c < 16) x += ((c * 7 + r * 3 * k) % 9 - 4) * reach / 4;
                if (r > 1 && r < 16) y += ((c * 3 * k + r * 5) % 7 - 3) * reach / 3;
                m.x[k][c][r] = static_cast<int16_t>(x + 320 * (k - 1));
                m.y[k][c][r] = static_cast<int16_t>(y);
            }
        }
    }
    return m;
}

// A picture placed inside a frame of width by height, black around it.
PicturePlace Inset(int left, int top, int width, int height) {
    PicturePlace p = FillingPlace(width, height);
    p.left = left;
    p.top = top;
    p.offset_x += left;
    p.offset_y += top;
    return p;
}

std::vector<uint8_t> Framed(const std::vector<uint8_t>& inside, const PicturePlace& p, int width,
                            int height) {
    std::vector<uint8_t> frame(static_cast<size_t>(width) * height * 3, 0);
    for (int y = 0; y < p.height; ++y)
        std::copy_n(&inside[static_cast<size_t>(y) * p.width * 3], p.width * 3,
                    &frame[(static_cast<size_t>(p.top + y) * width + p.left) * 3]);
    return frame;
}

YuvMatrix MatrixOf(encode::VideoColours colours) {
    const encode::YuvCoefficients& c = encode::CoefficientsOf(colours);
    return {c.y_r, c.y_g, c.y_b, c.cb_r, c.cb_g, c.cb_b, c.cr_r, c.cr_g, c.cr_b};
}

TEST(FullSizeYuvFrame, IsTheConvertedFrameWithinTheBound) {
    struct Case {
        const char* what;
        int width, height;
        encode::VideoColours colours;
        bool inset_first, inset_second;
        MorphMode mode;
        int reach = 4;
    };
    const std::vector<Case> cases = {
        {"98x62, BT.601", 98, 62, encode::VideoColours::Bt601, false, false, MorphMode::Morph},
        {"98x62, BT.709", 98, 62, encode::VideoColours::Bt709, false, false, MorphMode::Morph},
        {"322x182, BT.709", 322, 182, encode::VideoColours::Bt709, false, false, MorphMode::Morph},
        {"322x182, warp", 322, 182, encode::VideoColours::Bt601, false, false, MorphMode::Warp},
        {"322x182, points moved far", 322, 182, encode::VideoColours::Bt709, false, false, MorphMode::Morph,
         12},
        {"first padded at odd places", 202, 122, encode::VideoColours::Bt601, true, false, MorphMode::Morph},
        {"second padded at odd places", 202, 122, encode::VideoColours::Bt709, false, true, MorphMode::Morph},
    };
    for (const Case& c : cases) {
        const int w = c.width, h = c.height, cw = ChromaSide(w), ch = ChromaSide(h);
        const PicturePlace whole = FillingPlace(w, h);
        // Odd sides at odd places: the inset's edges cut through the chroma's blocks.
        const PicturePlace inset = Inset(11, 7, w - 31, h - 21);
        const PicturePlace first_place = c.inset_first ? inset : whole,
                           second_place = c.inset_second ? inset : whole;
        const std::vector<uint8_t> first =
            c.inset_first ? Framed(Photo(inset.width, inset.height, 1), inset, w, h) : Photo(w, h, 1);
        const std::vector<uint8_t> second =
            c.inset_second ? Framed(Photo(inset.width, inset.height, 5), inset, w, h) : Photo(w, h, 5);
        FullSizeJob job;
        job.width = w;
        job.height = h;
        job.first = first.data();
        job.second = second.data();
        job.place[0] = first_place;
        job.place[1] = second_place;
        job.matrices = PlaceMatrices(MovedMesh(c.reach), first_place, second_place);
        job.mode = c.mode;
        YuvPictures pictures;
        MakeYuvPictures(job, MatrixOf(c.colours), pictures);
        FullSizeScratch scratch;
        FullSizeYuvScratch yuv_scratch;
        std::vector<uint8_t> bgr, yuv, converted(YuvFrameBytes(w, h)), earlier;
        const size_t luma = static_cast<size_t>(w) * h, chroma = static_cast<size_t>(cw) * ch;
        for (const double f : {0.2, 0.5, 0.85}) {
            RenderFullSizeFrame(job, f, scratch, bgr);
            RenderFullSizeFrameYuv(job, pictures, f, yuv_scratch, yuv);
            ASSERT_EQ(yuv.size(), YuvFrameBytes(w, h)) << c.what;
            encode::BgrToYuv420(bgr.data(), w, h, encode::CoefficientsOf(c.colours), converted.data(), w,
                                converted.data() + luma, converted.data() + luma + chroma, cw);
            const struct {
                const char* name;
                size_t from, count;
            } plane[] = {{"Y'", 0, luma}, {"Cb", luma, chroma}, {"Cr", luma + chroma, chroma}};
            for (const auto& p : plane) {
                const support::PlaneAgreement g =
                    ComparePlanes(yuv.data() + p.from, converted.data() + p.from, p.count);
                // The margin the bound leaves, when asked: YUV_FIGURES=1.
                if (std::getenv("YUV_FIGURES"))
                    std::printf("%s f %.2f %s: %.2f dB, %d\n", c.what, f, p.name, g.psnr, g.largest);
                EXPECT_GE(g.psnr, kYuvMinPsnr) << c.what << ", f " << f << ", " << p.name;
                EXPECT_LE(g.largest, kYuvMaxDifference) << c.what << ", f " << f << ", " << p.name;
            }
            // The bound tells frames apart: the one before is far outside it.
            if (!earlier.empty()) {
                EXPECT_LT(ComparePlanes(earlier.data(), converted.data(), luma).psnr, kYuvMinPsnr) << c.what;
            }
            earlier = yuv;
        }
    }
}

// Halving averages each block of up to four samples, rounding halves up;
// an odd last row or column averages the samples it has.
TEST(FullSizeYuvFrame, HalvingAveragesTheBlocks) {
    struct Case {
        const char* what;
        int width, height;
        std::vector<uint8_t> in, out;
    };
    const std::vector<Case> cases = {
        {"two blocks", 4, 2, {0, 1, 10, 20, 1, 1, 30, 41}, {1, 25}},
        {"odd sides", 3, 3, {0, 2, 9, 4, 6, 10, 200, 100, 7}, {3, 10, 150, 7}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out(static_cast<size_t>(ChromaSide(c.width)) * ChromaSide(c.height));
        HalvePlane(c.in.data(), c.width, c.height, out.data());
        EXPECT_EQ(out, c.out) << c.what;
    }
}

}  // namespace
