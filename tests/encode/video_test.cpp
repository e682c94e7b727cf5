// The words a video's failure is told in: memory running out says so,
// however FFmpeg's libraries hand it on; any other failure keeps FFmpeg's
// own words. The colour conversion against its plain twin in floating
// point, and the size each matrix is chosen for.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/error.h>
}

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/result.h"
#include "encode/video.h"
#include "support/scratch_dir.h"

namespace {

TEST(VideoFailures, MemoryRunningOutIsSaidSoHoweverItComes) {
    struct Case {
        const char* what;
        int error, host_errno;
        bool memory;
    };
    const std::vector<Case> cases = {
        {"FFmpeg's own allocation", AVERROR(ENOMEM), 0, true},
        {"libx264's malloc, handed on as an external failure", AVERROR_EXTERNAL, ENOMEM, true},
        {"libvpx's malloc, handed on as an invalid argument", AVERROR(EINVAL), ENOMEM, true},
        {"an external failure of another kind", AVERROR_EXTERNAL, 0, false},
        {"an invalid argument", AVERROR(EINVAL), 0, false},
        {"a failure with its own meaning", AVERROR(EIO), ENOMEM, false},
    };
    for (const Case& c : cases) {
        const std::string text = encode::VideoFailureText(c.error, c.host_errno);
        if (c.memory) {
            EXPECT_EQ(text, base::kNoMemory) << c.what;
        } else {
            EXPECT_NE(text, base::kNoMemory) << c.what;
            EXPECT_FALSE(text.empty()) << c.what;
            EXPECT_EQ(text, encode::VideoFailureText(c.error, 0)) << c.what;
        }
    }
}

// A file the video cannot be read back from (open for writing only) fails
// the MP4 when its index is put before its frames, instead of leaving the
// frames garbled under an index that claims them.
TEST(VideoFailures, AnMp4ThatCannotBeReadBackFails) {
    const support::ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string name = (dir.path() / "write-only.mp4").string();
    std::FILE* file = std::fopen(name.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    encode::VideoSettings settings;
    settings.width = 64;
    settings.height = 48;
    encode::VideoWriterPtr video;
    const base::Result opened = encode::OpenVideo(file, "CLIP.MP4", settings, video);
    ASSERT_TRUE(opened.ok()) << opened.why();
    const std::vector<uint8_t> bgr(64 * 48 * 3, 90);
    for (int frame = 0; frame < 3; ++frame) ASSERT_TRUE(encode::AddVideoFrame(*video, bgr.data()).ok());
    const base::Result finished = encode::FinishVideo(*video);
    EXPECT_FALSE(finished.ok());
    EXPECT_EQ(finished.kind(), base::Failure::WriteFailed);
    EXPECT_EQ(finished.file(), "CLIP.MP4");
    EXPECT_EQ(finished.reason(), std::strerror(EBADF));
    video.reset();
    std::fclose(file);
}

// Studio-range Y'CbCr straight from a matrix's two weights, in floating
// point: what the fixed-point conversion stands for.
struct Weights {
    double red, blue;  // Kr and Kb; green has the rest
};

struct Planes {
    std::vector<uint8_t> y, cb, cr;
};

uint8_t Level(double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); }

Planes PlainBgrToYuv420(const std::vector<uint8_t>& bgr, int width, int height, Weights k) {
    const double green = 1 - k.red - k.blue;
    const auto luma = [&](double r, double g, double b) { return k.red * r + green * g + k.blue * b; };
    Planes out;
    for (int i = 0; i < width * height; ++i)
        out.y.push_back(Level(16 + 219 * luma(bgr[i * 3 + 2], bgr[i * 3 + 1], bgr[i * 3]) / 255));
    for (int row = 0; row < height; row += 2)
        for (int x = 0; x < width; x += 2) {
            double sum[3] = {};
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    for (int c = 0; c < 3; ++c) sum[c] += bgr[((row + dy) * width + x + dx) * 3 + c];
            const double b = sum[0] / 4, g = sum[1] / 4, r = sum[2] / 4, l = luma(r, g, b);
            out.cb.push_back(Level(128 + 224 * (b - l) / (2 * (1 - k.blue)) / 255));
            out.cr.push_back(Level(128 + 224 * (r - l) / (2 * (1 - k.red)) / 255));
        }
    return out;
}

Planes BgrToYuv420(const std::vector<uint8_t>& bgr, int width, int height, encode::VideoColours colours) {
    Planes out{std::vector<uint8_t>(width * height), std::vector<uint8_t>(width * height / 4),
               std::vector<uint8_t>(width * height / 4)};
    encode::BgrToYuv420(bgr.data(), width, height, encode::CoefficientsOf(colours), out.y.data(), width,
                        out.cb.data(), out.cr.data(), width / 2);
    return out;
}

int LargestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int largest = a.size() == b.size() ? 0 : 256;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}

// Rounding the coefficients to 256ths moves no level by more than one; the
// two matrices are told apart on the same pixels.
TEST(VideoColours, TheConversionIsWithinOneLevelOfItsMatrix) {
    struct Case {
        encode::VideoColours colours;
        Weights weights;
        Weights other;
    };
    const std::vector<Case> cases = {
        {encode::VideoColours::Bt601, {0.299, 0.114}, {0.2126, 0.0722}},
        {encode::VideoColours::Bt709, {0.2126, 0.0722}, {0.299, 0.114}},
    };
    const int width = 64, height = 48;
    std::mt19937 random(709);
    std::vector<uint8_t> bgr(width * height * 3);
    for (uint8_t& b : bgr) b = static_cast<uint8_t>(random());
    for (const Case& c : cases) {
        const Planes fast = BgrToYuv420(bgr, width, height, c.colours);
        const Planes plain = PlainBgrToYuv420(bgr, width, height, c.weights);
        EXPECT_LE(LargestDifference(fast.y, plain.y), 1) << static_cast<int>(c.colours);
        EXPECT_LE(LargestDifference(fast.cb, plain.cb), 1) << static_cast<int>(c.colours);
        EXPECT_LE(LargestDifference(fast.cr, plain.cr), 1) << static_cast<int>(c.colours);
        const Planes other = PlainBgrToYuv420(bgr, width, height, c.other);
        EXPECT_GT(LargestDifference(fast.y, other.y), 3) << static_cast<int>(c.colours);
        EXPECT_GT(LargestDifference(fast.cb, other.cb), 3) << static_cast<int>(c.colours);
        EXPECT_GT(LargestDifference(fast.cr, other.cr), 3) << static_cast<int>(c.colours);
    }
}

// Black, white and every grey: exactly 16, 235 and no colour, whichever
// the matrix.
TEST(VideoColours, GreysKeepTheirLevelsAndHaveNoColour) {
    for (const encode::VideoColours colours : {encode::VideoColours::Bt601, encode::VideoColours::Bt709}) {
        for (const int grey : {0, 1, 77, 128, 200, 254, 255}) {
            const std::vector<uint8_t> bgr(2 * 2 * 3, static_cast<uint8_t>(grey));
            const Planes out = BgrToYuv420(bgr, 2, 2, colours);
            EXPECT_EQ(out.y[0], std::lround(16 + 219 * grey / 255.0)) << grey;
            EXPECT_EQ(out.cb[0], 128) << grey;
            EXPECT_EQ(out.cr[0], 128) << grey;
        }
    }
}

TEST(VideoColours, HdSizesAreBt709) {
    struct Case {
        int width, height;
        encode::VideoColours colours;
    };
    const std::vector<Case> cases = {
        {640, 360, encode::VideoColours::Bt601},   {720, 576, encode::VideoColours::Bt601},
        {1278, 718, encode::VideoColours::Bt601},  {1280, 720, encode::VideoColours::Bt709},
        {1280, 544, encode::VideoColours::Bt709},  {960, 720, encode::VideoColours::Bt709},
        {720, 1280, encode::VideoColours::Bt709},  {1920, 1080, encode::VideoColours::Bt709},
        {8192, 8192, encode::VideoColours::Bt709},
    };
    for (const Case& c : cases)
        EXPECT_EQ(encode::VideoColoursFor(c.width, c.height), c.colours) << c.width << "x" << c.height;
}

// The conversion in integers as plainly as it can be written: Y for every
// pixel, Cb and Cr for every whole 2 by 2 block from the sums of its four
// pixels. The fast one must give every byte of it.
void IntegerBgrToYuv420(const uint8_t* bgr, int width, int height, const encode::YuvCoefficients& m,
                        uint8_t* y, int y_stride, uint8_t* cb, uint8_t* cr, int c_stride) {
    const auto at = [&](int row, int x, int c) {
        return bgr[(static_cast<size_t>(row) * width + x) * 3 + c];
    };
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x)
            y[row * y_stride + x] = static_cast<uint8_t>(
                ((m.y_r * at(row, x, 2) + m.y_g * at(row, x, 1) + m.y_b * at(row, x, 0) + 128) >> 8) + 16);
    for (int row = 0; row + 1 < height; row += 2) {
        for (int x = 0; x + 1 < width; x += 2) {
            int sum[3] = {};
            for (int c = 0; c < 3; ++c)
                sum[c] = at(row, x, c) + at(row, x + 1, c) + at(row + 1, x, c) + at(row + 1, x + 1, c);
            const int b = sum[0], g = sum[1], r = sum[2];
            cb[row / 2 * c_stride + x / 2] =
                static_cast<uint8_t>(((m.cb_r * r + m.cb_g * g + m.cb_b * b + 512) >> 10) + 128);
            cr[row / 2 * c_stride + x / 2] =
                static_cast<uint8_t>(((m.cr_r * r + m.cr_g * g + m.cr_b * b + 512) >> 10) + 128);
        }
    }
}

// Every byte of the planes as the integer twin makes it, for both matrices,
// on random pictures and on the extremes, at sizes odd and even, wide and
// narrow, with planes wider than the picture (whose padding is left alone).
TEST(BgrToYuv420, EveryByteAsThePlainConversion) {
    struct Case {
        int width, height;
    };
    const Case cases[] = {{1, 1}, {2, 2}, {3, 5}, {17, 4}, {64, 3}, {1920, 6}, {33, 33}, {8192, 2}};
    std::mt19937 random(20261213);
    for (const encode::YuvCoefficients& m : encode::kYuvCoefficients) {
        for (const Case& c : cases) {
            for (const int fill : {-1, 0, 255}) {
                SCOPED_TRACE(std::to_string(m.y_r) + " " + std::to_string(c.width) + "x" +
                             std::to_string(c.height) + " fill " + std::to_string(fill));
                std::vector<uint8_t> bgr(static_cast<size_t>(c.width) * c.height * 3);
                for (uint8_t& b : bgr) b = static_cast<uint8_t>(fill < 0 ? random() : fill);
                const int y_stride = c.width + 7, c_stride = c.width / 2 + 5, c_rows = c.height / 2 + 1;
                std::vector<uint8_t> y(static_cast<size_t>(y_stride) * c.height, 1),
                    cb(static_cast<size_t>(c_stride) * c_rows, 2), cr(cb.size(), 3);
                std::vector<uint8_t> plain_y = y, plain_cb = cb, plain_cr = cr;
                encode::BgrToYuv420(bgr.data(), c.width, c.height, m, y.data(), y_stride, cb.data(),
                                    cr.data(), c_stride);
                IntegerBgrToYuv420(bgr.data(), c.width, c.height, m, plain_y.data(), y_stride,
                                   plain_cb.data(), plain_cr.data(), c_stride);
                EXPECT_EQ(y, plain_y);
                EXPECT_EQ(cb, plain_cb);
                EXPECT_EQ(cr, plain_cr);
            }
        }
    }
}

}  // namespace
