// Matching two photos of any size, for bench/ (not a test):
//   match_bench bend PHOTO WIDTH HEIGHT FIRST.ppm SECOND.ppm
// writes PHOTO scaled to WIDTH by HEIGHT and its twin bent by the tests'
// known field;
//   match_bench error FIRST MATRIX.MTX
// prints the distance of the matrix file's second matrix, found for FIRST
// and its bent twin, from the true places the known field gives (mean and
// 90th percentile, editor pixels, inner points).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bent_field.h"
#include "core/import.h"
#include "core/matrixfile.h"
#include "match/match.h"

namespace {

bool WritePpm(const std::string& name, const photo::Image& image) {
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", image.width, image.height);
    std::vector<uint8_t> row(static_cast<size_t>(image.width) * 3);
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* in = &image.bgr[static_cast<size_t>(y) * image.width * 3];
        for (int x = 0; x < image.width; ++x) {
            row[x * 3] = in[x * 3 + 2];
            row[x * 3 + 1] = in[x * 3 + 1];
            row[x * 3 + 2] = in[x * 3];
        }
        std::fwrite(row.data(), 1, row.size(), f);
    }
    return std::fclose(f) == 0;
}

int Bend(char** argv) {
    const photo::Target target{std::atoi(argv[3]), std::atoi(argv[4]), photo::Fit::Crop};
    photo::Image image;
    photo::Shape shape;
    if (!core::ReadPictureFitted(argv[2], target, image, shape).ok()) {
        std::fprintf(stderr, "match_bench: cannot read %s\n", argv[2]);
        return 1;
    }
    const photo::Image bent = support::Bend(static_cast<double>(target.width) / target.height).Bent(image);
    return WritePpm(argv[5], image) && WritePpm(argv[6], bent) ? 0 : 1;
}

// The found matrix against the true places the known field gives: mean and
// 90th percentile, editor pixels, inner points.
int Error(char** argv) {
    photo::Image small;
    photo::Shape shape;
    core::MatrixSet set;
    if (!core::ReadPictureFitted(argv[2], {16, 10, photo::Fit::Crop}, small, shape).ok() ||
        !core::LoadMatrixSet(argv[3], set).ok()) {
        std::fprintf(stderr, "match_bench: cannot read %s or %s\n", argv[2], argv[3]);
        return 1;
    }
    const core::Matrices& m = set.matrices;
    // The crop's window of the photo, as fractions of it: the editor's
    // 320 by 200 view is that window.
    const double wide = std::min<double>(shape.width, shape.height * 1.6), high = wide / 1.6;
    const double u0 = (shape.width - wide) / 2 / shape.width, v0 = (shape.height - high) / 2 / shape.height;
    const double uw = wide / shape.width, vh = high / shape.height;
    const support::Bend bend(static_cast<double>(shape.width) / shape.height);
    std::vector<double> errors;
    for (int c = 2; c < m.max_x; ++c) {
        for (int r = 2; r < m.max_y; ++r) {
            const support::Spot p{u0 + (m.x[1][c][r] + 0.5) / 320 * uw, v0 + (m.y[1][c][r] + 0.5) / 200 * vh};
            const support::Spot q = bend.TruePlace(p);
            const double tx = (q.u - u0) / uw * 320 - 0.5, ty = (q.v - v0) / vh * 200 - 0.5;
            if (tx < 1 || tx > 318 || ty < 1 || ty > 198) continue;
            errors.push_back(std::hypot(m.x[2][c][r] - 320 - tx, m.y[2][c][r] - ty));
        }
    }
    if (errors.empty()) return 1;
    double mean = 0;
    for (double e : errors) mean += e;
    mean /= errors.size();
    std::sort(errors.begin(), errors.end());
    std::printf("error mean %.3f, 90th percentile %.3f (editor pixels, %zu points)\n", mean,
                errors[errors.size() * 9 / 10], errors.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "bend" && argc == 7) return Bend(argv);
    if (what == "error" && argc == 4) return Error(argv);
    std::fprintf(stderr,
                 "usage: match_bench bend PHOTO WIDTH HEIGHT FIRST.ppm SECOND.ppm\n"
                 "       match_bench error FIRST MATRIX.MTX\n");
    return 2;
}
