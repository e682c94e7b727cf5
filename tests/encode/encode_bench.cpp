// Function-level timings of the output encoders over a run of dissolves
// between two pictures (255 frames unless told otherwise): counting, the
// palette choice, the remap table, remapping, both FLI encoders, the GIF
// encoder, and ConvertFlic on disk; and a video's colour conversion of
// 1920x1080 frames. Not a test: it prints figures.
//   encode_bench [first.tga second.tga [frames]]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/names.h"
#include "core/tga.h"
#include "encode/encode.h"
#include "encode/flimake.h"
#include "encode/gifmake.h"
#include "encode/histogram.h"
#include "encode/video.h"
#include "support.h"
#include "support/scratch_dir.h"
#include "support/tga_fixtures.h"

using namespace base;
using namespace core;
using namespace encode;
using namespace enc_test;

namespace {

// Wall time of one call of work, in seconds, taken on the steady clock so changes to the system
// clock cannot skew it.
double Seconds(const std::function<void()>& work) {
    const auto t0 = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The picture of a TGA file, top row first; empty when unreadable.
Frame ReadTgaPicture(const char* name) {
    Frame f;
    return ReadTga(name, f).ok() ? f : Frame{};
}

// A 320x200 picture whose three channel values come from x, y and x * y. The seed shifts the first
// two, so seeds 0 and 60 give two pictures that differ at every pixel.
Frame Synthetic(int seed) {
    Frame f(kPictureBytes);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            SetPixel(f, x, y, static_cast<uint8_t>(x * 3 / 4 + seed), static_cast<uint8_t>(y + seed),
                     static_cast<uint8_t>((x * y) >> 8));
    return f;
}

// One row of the report: the name padded to 34 columns, then total milliseconds, milliseconds per
// item and the item count.
void Line(const char* what, double seconds, int count) {
    std::printf("%-34s %9.1f ms  %8.3f ms each (%d)\n", what, seconds * 1e3, seconds * 1e3 / count, count);
}

}  // namespace

int main(int argc, char** argv) {
    // Two pictures from the command line, else two generated ones. An unreadable TGA comes back
    // empty and ends in the usage message.
    Frame a = argc >= 3 ? ReadTgaPicture(argv[1]) : Synthetic(0);
    Frame b = argc >= 3 ? ReadTgaPicture(argv[2]) : Synthetic(60);
    // atoi gives 0 for a non-number, which the range check turns away.
    const int n = argc >= 4 ? std::atoi(argv[3]) : 255;
    if (a.empty() || b.empty() || n < 1 || n > 255) {
        std::fprintf(stderr, "usage: encode_bench [first.tga second.tga [frames 1..255]]\n");
        return 2;
    }
    std::vector<Frame> frames(n, Frame(kPictureBytes));
    for (int k = 0; k < n; ++k) {
        // Blend weight w out of 256. For n = 255, k = 0 gives 1 and k = 254 gives 255, so neither
        // picture itself is among the frames; n = 1 gives a single half-way frame, w = 128.
        const int w = (k + 1) * 256 / (n + 1);
        for (size_t i = 0; i < kPictureBytes; ++i)
            frames[k][i] = static_cast<uint8_t>((a[i] * (256 - w) + b[i] * w) / 256);
    }

    Histogram h{};
    // h is filled once here and is the source of every histogram copy below.
    Line("AddPixels (histogram)", Seconds([&] {
             for (const Frame& f : frames) AddPixels(h, f.data(), kPicturePixels);
         }),
         n);
    // The palette work as often as a GIF run does it, beside the plain
    // passes it replaced, on copies of the run's histogram.
    Palette pal;
    RemapTable table;
    // Both pickers take a non-const histogram. Fresh copies, one per call, give each timing the
    // same starting counts whatever the other pass did.
    std::vector<Histogram> copies(n, h);
    const double pick = Seconds([&] {
        for (Histogram& c : copies) PICKPAL(c, pal);
    });
    copies.assign(n, h);
    const double plain_pick = Seconds([&] {
        for (Histogram& c : copies) PlainPICKPAL(c, pal);
    });
    Line("PICKPAL", pick, n);
    Line("PICKPAL, the plain passes", plain_pick, n);
    const double remap = Seconds([&] {
        // The table is rebuilt n times, as often as the palette was picked; pal holds what the
        // last PlainPICKPAL call left in it.
        for (int k = 0; k < n; ++k) MAKEREMAP(pal, table);
    });
    const double plain_remap = Seconds([&] {
        for (int k = 0; k < n; ++k) PlainMAKEREMAP(pal, table);
    });
    Line("MAKEREMAP", remap, n);
    Line("MAKEREMAP, the plain passes", plain_remap, n);
    std::printf("plain passes / sorted searches: PICKPAL %.1fx, MAKEREMAP %.1fx\n", plain_pick / pick,
                plain_remap / remap);
    // One index picture per frame, kept so each encoder below is timed on encoding alone.
    std::vector<std::vector<uint8_t>> idx(n, std::vector<uint8_t>(kPicturePixels));
    Line("RemapPixels", Seconds([&] {
             for (int k = 0; k < n; ++k) RemapPixels(table, frames[k].data(), kPicturePixels, idx[k].data());
         }),
         n);
    // One output buffer of kSegmentBytes, reused by every encoder; its contents are discarded.
    std::vector<uint8_t> out(kSegmentBytes);
    Line("ByteRunEncode", Seconds([&] {
             for (int k = 0; k < n; ++k) ByteRunEncode(idx[k].data(), out.data());
         }),
         n);
    // Each frame after the first is coded against the one before it, n - 1 calls in all.
    Line("LineDeltaEncode", Seconds([&] {
             for (int k = 1; k < n; ++k) LineDeltaEncode(idx[k].data(), idx[k - 1].data(), out.data());
         }),
         std::max(1, n - 1));
    size_t gif_bytes = 0;
    Line("EncodeGif", Seconds([&] {
             // The sizes are summed for the average GIF size printed at the end.
             for (int k = 0; k < n; ++k) gif_bytes += EncodeGif(pal, idx[k].data()).size();
         }),
         n);

    // A video's frames to its planes: 1920x1080 frames of the two pictures
    // stretched, each converted once.
    {
        constexpr int kWidth = 1920, kHeight = 1080, kFrames = 50;
        std::vector<uint8_t> hd(static_cast<size_t>(kWidth) * kHeight * 3);
        // A checkerboard of the two pictures, each scaled by nearest pixel: x = 1919 reads column
        // 1919 * 320 / 1920 = 319, and y = 1079 reads row 1079 * 200 / 1080 = 199.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                for (int c = 0; c < 3; ++c)
                    hd[(static_cast<size_t>(y) * kWidth + x) * 3 + c] =
                        (x + y) % 2 ? a[(y * 200 / kHeight * 320 + x * 320 / kWidth) * 3 + c]
                                    : b[(y * 200 / kHeight * 320 + x * 320 / kWidth) * 3 + c];
        // 4:2:0 planes: a full-size luma plane and two chroma planes of a quarter its size, with a
        // row stride of kWidth / 2.
        std::vector<uint8_t> luma(static_cast<size_t>(kWidth) * kHeight), cb(luma.size() / 4), cr(cb.size());
        // Timed once with BT.601 coefficients and once with BT.709.
        for (const auto& [what, colours] :
             {std::pair{"BgrToYuv420 (1920x1080, BT.601)", VideoColours::Bt601},
              std::pair{"BgrToYuv420 (1920x1080, BT.709)", VideoColours::Bt709}})
            Line(what, Seconds([&] {
                     for (int k = 0; k < kFrames; ++k)
                         BgrToYuv420(hd.data(), kWidth, kHeight, CoefficientsOf(colours), luma.data(), kWidth,
                                     cb.data(), cr.data(), kWidth / 2);
                 }),
                 kFrames);
    }

    // ConvertFlic on disk, from temporary frames written beforehand.
    uintmax_t fli_bytes = 0;
    // Holds a failure until the timed ConvertFlic call replaces it.
    Result converted = Result::Fail(Failure::CannotCreate, "no scratch directory", Access::Write);
    {
        const support::ScratchDir dir;
        // Without a scratch directory nothing is written and the bench exits with 1.
        if (dir.path().empty()) return 1;
        Histogram hist{};
        for (int k = 0; k < n; ++k) {
            // Frames are named 1..n as the run reads them, and counted into a histogram of their
            // own.
            support::WriteTga(FrameName(k + 1, OutputFormat::Fli), frames[k]);
            AddPixels(hist, frames[k].data(), kPicturePixels);
        }
        RunBlock block(kRunBlockBytes);
        Line("ConvertFlic (whole, on disk)", Seconds([&] {
                 converted = ConvertFlic(block, hist, FlicSources{a, &b, 1, n, ""}, {});
             }),
             n);
        // The size is read inside the block, before dir goes out of scope.
        if (std::filesystem::exists(kFliName)) fli_bytes = std::filesystem::file_size(kFliName);
    }
    // Exit code 1 when the conversion failed, after printing why.
    const int rc = converted.ok() ? 0 : 1;
    if (!converted.ok()) std::fprintf(stderr, "%s\n", converted.why().c_str());
    std::printf("MORPH.FLI %ju bytes (result %d); GIFs %.0f bytes on average\n",
                static_cast<uintmax_t>(fli_bytes), rc, static_cast<double>(gif_bytes) / n);
    return rc;
}
