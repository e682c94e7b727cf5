// The words a video's failure is told in: memory running out says so,
// however FFmpeg's libraries hand it on; any other failure keeps FFmpeg's
// own words. The colour conversion against its plain twin.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/error.h>
}

#include <cerrno>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "base/result.h"
#include "encode/video.h"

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

// The conversion as plainly as it can be written: Y for every pixel, Cb and
// Cr for every whole 2 by 2 block from the sums of its four pixels.
void PlainBgrToYuv420(const uint8_t* bgr, int width, int height, uint8_t* y, int y_stride, uint8_t* cb,
                      uint8_t* cr, int c_stride) {
    const auto at = [&](int row, int x, int c) {
        return bgr[(static_cast<size_t>(row) * width + x) * 3 + c];
    };
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x)
            y[row * y_stride + x] = static_cast<uint8_t>(
                ((66 * at(row, x, 2) + 129 * at(row, x, 1) + 25 * at(row, x, 0) + 128) >> 8) + 16);
    for (int row = 0; row + 1 < height; row += 2) {
        for (int x = 0; x + 1 < width; x += 2) {
            int sum[3] = {};
            for (int c = 0; c < 3; ++c)
                sum[c] = at(row, x, c) + at(row, x + 1, c) + at(row + 1, x, c) + at(row + 1, x + 1, c);
            const int b = sum[0], g = sum[1], r = sum[2];
            cb[row / 2 * c_stride + x / 2] =
                static_cast<uint8_t>(((-38 * r - 74 * g + 112 * b + 512) >> 10) + 128);
            cr[row / 2 * c_stride + x / 2] =
                static_cast<uint8_t>(((112 * r - 94 * g - 18 * b + 512) >> 10) + 128);
        }
    }
}

// Every byte of the planes as the plain twin makes it, on random pictures
// and on the extremes, at sizes odd and even, wide and narrow, with planes
// wider than the picture (whose padding is left alone).
TEST(BgrToYuv420, EveryByteAsThePlainConversion) {
    struct Case {
        int width, height;
    };
    const Case cases[] = {{1, 1}, {2, 2}, {3, 5}, {17, 4}, {64, 3}, {1920, 6}, {33, 33}, {8192, 2}};
    std::mt19937 random(20261213);
    for (const Case& c : cases) {
        for (const int fill : {-1, 0, 255}) {
            SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " fill " +
                         std::to_string(fill));
            std::vector<uint8_t> bgr(static_cast<size_t>(c.width) * c.height * 3);
            for (uint8_t& b : bgr) b = static_cast<uint8_t>(fill < 0 ? random() : fill);
            const int y_stride = c.width + 7, c_stride = c.width / 2 + 5, c_rows = c.height / 2 + 1;
            std::vector<uint8_t> y(static_cast<size_t>(y_stride) * c.height, 1),
                cb(static_cast<size_t>(c_stride) * c_rows, 2), cr(cb.size(), 3);
            std::vector<uint8_t> plain_y = y, plain_cb = cb, plain_cr = cr;
            encode::BgrToYuv420(bgr.data(), c.width, c.height, y.data(), y_stride, cb.data(), cr.data(),
                                c_stride);
            PlainBgrToYuv420(bgr.data(), c.width, c.height, plain_y.data(), y_stride, plain_cb.data(),
                             plain_cr.data(), c_stride);
            EXPECT_EQ(y, plain_y);
            EXPECT_EQ(cb, plain_cb);
            EXPECT_EQ(cr, plain_cr);
        }
    }
}

}  // namespace
