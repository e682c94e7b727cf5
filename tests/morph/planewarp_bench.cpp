// Processor time of the plane warp alone, on one thread: two pictures a
// frame, the second dissolved into the first, as three full-size planes
// ("rgb") or as a full-size luma plane and two half-size chroma planes
// ("yuv"). A 16 by 16 mesh whose inner points move. A program for bench/,
// not a test.
//   planewarp_bench [frames [width height [rgb|yuv]]]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "morph/planewarp.h"

using namespace morph;

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 20;
    // Width and height are read only when both are given (more than three arguments), so
    // "planewarp_bench 5 640" still runs at 1920 by 1080.
    const int w = argc > 3 ? std::atoi(argv[2]) : 1920, h = argc > 3 ? std::atoi(argv[3]) : 1080;
    const bool yuv = argc > 4 && std::strcmp(argv[4], "yuv") == 0;
    // Sizes from 16 to 8192 on each side are accepted; anything else, or fewer than one frame,
    // prints the usage and exits with 2.
    if (frames < 1 || w < 16 || h < 16 || w > 8192 || h > 8192) {
        std::fprintf(stderr, "usage: planewarp_bench [frames [width height [rgb|yuv]]]\n");
        return 2;
    }
    const size_t size = static_cast<size_t>(w) * h;
    std::vector<uint8_t> in[2][3];
    for (int k = 0; k < 2; ++k) {
        for (int p = 0; p < 3; ++p) {
            in[k][p].resize(size);
            for (size_t i = 0; i < size; ++i)
                in[k][p][i] = static_cast<uint8_t>(i * (7 + 6 * k + p) + i / 3000);
        }
    }
    const int mx = 16, my = 16;
    Plane own[2][2]{}, between[2]{};
    for (int k = 0; k < 2; ++k) {
        for (int c = 1; c <= mx; ++c) {
            for (int r = 1; r <= my; ++r) {
                // Points are spread evenly from 0 to w - 1 and 0 to h - 1, indexed from 1 to mx
                // and my; only inner columns and rows are moved, so the border stays on the
                // picture's edge.
                float x = static_cast<float>((c - 1) * (w - 1.0) / (mx - 1));
                float y = static_cast<float>((r - 1) * (h - 1.0) / (my - 1));
                // The offset (... % 5 - 2) runs from -2 to 2 in steps of w / 320: at 1920 wide
                // each step is 6 pixels, so inner x moves by up to 12; rows move in steps of h /
                // 200, 5.4 at 1080.
                if (c > 1 && c < mx) x += static_cast<float>(((c * 7 + r * 3 * (k + 1)) % 5 - 2) * w / 320.0);
                if (r > 1 && r < my) y += static_cast<float>(((c * 3 * (k + 1) + r * 5) % 5 - 2) * h / 200.0);
                own[k][0][c][r] = x;
                own[k][1][c][r] = y;
            }
        }
    }
    // Chroma is half size rounded up: a width of 1921 gives 961.
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    std::vector<uint8_t> out[3];
    out[0].resize(size);
    out[1].resize(yuv ? static_cast<size_t>(cw) * ch : size);
    out[2].resize(out[1].size());
    PlaneWarpScratch scratch;
    const std::clock_t start = std::clock();
    for (int a = 1; a <= frames; ++a) {
        // f runs from 1 / (frames + 1) to frames / (frames + 1), never 0 or 1: with 20 frames,
        // 1/21 to 20/21.
        const double f = static_cast<double>(a) / (frames + 1);
        for (int c = 1; c <= mx; ++c) {
            for (int r = 1; r <= my; ++r) {
                // The mesh for this frame is the straight-line blend of the two pictures' meshes
                // at f.
                between[0][c][r] = static_cast<float>(own[0][0][c][r] * (1 - f) + own[1][0][c][r] * f);
                between[1][c][r] = static_cast<float>(own[0][1][c][r] * (1 - f) + own[1][1][c][r] * f);
            }
        }
        const DissolveWeights weights = WeightsOf(f);
        // The first picture is warped with no weights and written straight out; the second is
        // passed the weights, so it is dissolved into what the first left in out.
        for (int k = 0; k < 2; ++k) {
            PlaneSet sets[2];
            int count = 1;
            if (yuv) {
                sets[0].count = 1;
                sets[0].in[0] = in[k][0].data();
                sets[0].out[0] = out[0].data();
                sets[0].in_stride = sets[0].out_stride = w;
                // The chroma set reads full-size planes at stride w and writes them at half size
                // at stride cw.
                sets[1].count = 2;
                sets[1].factor = 2;
                sets[1].in_stride = w;
                sets[1].out_stride = cw;
                for (int p = 0; p < 2; ++p) {
                    sets[1].in[p] = in[k][p + 1].data();
                    sets[1].out[p] = out[p + 1].data();
                }
                count = 2;
            } else {
                sets[0].count = 3;
                sets[0].in_stride = sets[0].out_stride = w;
                for (int p = 0; p < 3; ++p) {
                    sets[0].in[p] = in[k][p].data();
                    sets[0].out[p] = out[p].data();
                }
            }
            WarpPicturePlanes(w, h, mx, my, own[k][0], own[k][1], between[0], between[1], sets, count,
                              scratch, k == 0 ? nullptr : &weights);
        }
    }
    // std::clock counts processor time, so the figure is milliseconds of this process a frame, not
    // wall time.
    const double ms = 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC / frames;
    unsigned check = 0;
    // The unsigned sum wraps; printing it makes every output byte feed the result and lets runs be
    // compared.
    for (const auto& o : out)
        for (const uint8_t v : o) check = check * 31 + v;
    std::printf("%.2f ms a frame (%s, %dx%d), check %08x\n", ms, yuv ? "yuv" : "rgb", w, h, check);
}
