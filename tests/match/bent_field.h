// A picture bent by a known smooth field, so that the true place of every
// point in the bent picture is known: a small rotation, scaling and shift
// and a few slow waves, in the picture's own proportions, whatever its size.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "photo/photo.h"

namespace support {

// A point as fractions of the picture's width and height, measured from its
// top-left corner's edge (a pixel's centre of a picture w wide at (i + 0.5) / w).
struct Spot {
    double u = 0, v = 0;
};

class Bend {
  public:
    explicit Bend(double aspect) : aspect_(aspect) {}

    // Where the bent picture's point `q` takes its content from in the
    // original: the content of the original at Source(q) is seen at q.
    Spot Source(Spot q) const {
        constexpr double kTurn = 2 * 3.14159265358979323846;
        const double x = (q.u - 0.5) * aspect_, y = q.v - 0.5;
        double sx = kScale * (std::cos(kAngle) * x - std::sin(kAngle) * y) + kShiftX;
        double sy = kScale * (std::sin(kAngle) * x + std::cos(kAngle) * y) + kShiftY;
        sx += 0.050 * std::sin(kTurn * (0.60 * q.u + 0.35 * q.v) + 0.4) +
              0.035 * std::sin(kTurn * (0.25 * q.u - 0.80 * q.v) + 1.3);
        sy += 0.045 * std::sin(kTurn * (0.45 * q.u - 0.50 * q.v) + 2.0) +
              0.030 * std::sin(kTurn * (0.90 * q.u + 0.20 * q.v) + 0.7);
        return {sx / aspect_ + 0.5, sy + 0.5};
    }

    // The point of the bent picture whose content is the original's `p`:
    // Source solved backwards by Newton's method.
    Spot TruePlace(Spot p) const {
        Spot q = p;
        for (int step = 0; step < 30; ++step) {
            const Spot s = Source(q);
            const double h = 1e-6;
            const Spot du = Source({q.u + h, q.v}), dv = Source({q.u, q.v + h});
            const double a = (du.u - s.u) / h, b = (dv.u - s.u) / h, c = (du.v - s.v) / h,
                         d = (dv.v - s.v) / h;
            const double det = a * d - b * c, ru = s.u - p.u, rv = s.v - p.v;
            q.u -= (d * ru - b * rv) / det;
            q.v -= (a * rv - c * ru) / det;
        }
        return q;
    }

    // The original bent: each pixel read from its source by bilinear
    // interpolation, the original's edges carried on outside it.
    photo::Image Bent(const photo::Image& in) const {
        photo::Image out{in.width, in.height, std::vector<uint8_t>(in.bgr.size())};
        for (int j = 0; j < in.height; ++j) {
            for (int i = 0; i < in.width; ++i) {
                const Spot s = Source({(i + 0.5) / in.width, (j + 0.5) / in.height});
                const double x = std::clamp(s.u * in.width - 0.5, 0.0, in.width - 1.0);
                const double y = std::clamp(s.v * in.height - 0.5, 0.0, in.height - 1.0);
                const int x0 = std::min(static_cast<int>(x), std::max(in.width - 2, 0));
                const int y0 = std::min(static_cast<int>(y), std::max(in.height - 2, 0));
                const int x1 = std::min(x0 + 1, in.width - 1), y1 = std::min(y0 + 1, in.height - 1);
                const double fx = x - x0, fy = y - y0;
                for (int k = 0; k < 3; ++k) {
                    auto at = [&](int xx, int yy) {
                        return in.bgr[(static_cast<size_t>(yy) * in.width + xx) * 3 + k];
                    };
                    const double v = (at(x0, y0) * (1 - fx) + at(x1, y0) * fx) * (1 - fy) +
                                     (at(x0, y1) * (1 - fx) + at(x1, y1) * fx) * fy;
                    out.bgr[(static_cast<size_t>(j) * in.width + i) * 3 + k] =
                        static_cast<uint8_t>(std::lround(v));
                }
            }
        }
        return out;
    }

  private:
    static constexpr double kAngle = 0.025, kScale = 1.025, kShiftX = 0.012, kShiftY = -0.010;
    double aspect_;
};

}  // namespace support
