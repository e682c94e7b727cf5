// Frames a second of the full-size renderer alone: 1920x1080 unless a size
// is given, a 16 by 16 matrix whose inner points are moved, Morph mode, on
// every processor. A program for bench/, not a test. With `yuv`, the
// renderer videos use: 4:2:0 planes in the colours a video of that size is
// made in, the pictures converted once before the clock starts.
//   anysize_bench [frames [width height [yuv]]]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "encode/video.h"
#include "morph/anysize.h"
#include "morph/anysize_yuv.h"

using namespace core;
using namespace morph;

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 40;
    const int width = argc > 3 ? std::atoi(argv[2]) : 1920, height = argc > 3 ? std::atoi(argv[3]) : 1080;
    const bool yuv = argc > 4 && std::strcmp(argv[4], "yuv") == 0;
    if (frames < 1 || width < 16 || height < 16 || width > 8192 || height > 8192 || (argc > 4 && !yuv)) {
        std::fprintf(stderr, "usage: anysize_bench [frames [width height [yuv]]]\n");
        return 2;
    }
    std::vector<uint8_t> first(static_cast<size_t>(width) * height * 3), second(first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        first[i] = static_cast<uint8_t>(i * 7 + i / 5760);
        second[i] = static_cast<uint8_t>(i * 13 + i / 3000);
    }
    Matrices m = StartingMatrixSet();
    m.max_x = m.max_y = 16;
    for (int k = 1; k <= 2; ++k) {
        for (int c = 1; c <= 16; ++c) {
            for (int r = 1; r <= 16; ++r) {
                int x = (c - 1) * 319 / 15, y = (r - 1) * 199 / 15;
                if (c > 1 && c < 16) x += (c * 7 + r * 3 * k) % 5 - 2;
                if (r > 1 && r < 16) y += (c * 3 * k + r * 5) % 5 - 2;
                m.x[k][c][r] = static_cast<int16_t>(x + 320 * (k - 1));
                m.y[k][c][r] = static_cast<int16_t>(y);
            }
        }
    }
    FullSizeJob job;
    job.width = width;
    job.height = height;
    job.first = first.data();
    job.second = second.data();
    job.place[0] = job.place[1] = FillingPlace(width, height);
    job.matrices = PlaceMatrices(m, job.place[0], job.place[1]);
    // Each renderer's pictures split once for the run, as a run splits them.
    YuvPictures pictures;
    if (yuv) {
        const encode::YuvCoefficients& c = encode::CoefficientsOf(encode::VideoColoursFor(width, height));
        MakeYuvPictures(job, {c.y_r, c.y_g, c.y_b, c.cb_r, c.cb_g, c.cb_b, c.cr_r, c.cr_g, c.cr_b}, pictures);
    } else {
        job.planes = SplitFullSizePictures(job);
    }
    std::atomic<int> next{1};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < std::max(1u, std::thread::hardware_concurrency()); ++w) {
        workers.emplace_back([&] {
            FullSizeScratch scratch;
            FullSizeYuvScratch yuv_scratch;
            std::vector<uint8_t> frame;
            for (int a; (a = next++) <= frames;) {
                if (yuv)
                    RenderFullSizeFrameYuv(job, pictures, FullSizeWeight(a, frames), yuv_scratch, frame);
                else
                    RenderFullSizeFrame(job, FullSizeWeight(a, frames), scratch, frame);
            }
        });
    }
    for (std::thread& t : workers) t.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.2f\n", frames / seconds);
}
