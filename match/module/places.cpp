#include "places.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>
#include <random>
#include <utility>

namespace match::module {
namespace {

// Features for the global fit: enough to outvote local motion, spaced so
// that no one textured corner of the picture decides it.
constexpr int kFeatures = 1500;
constexpr double kFeatureQuality = 0.005, kFeatureSpacing = 8;
// The pyramidal tracker reaches displacements of about its window times
// two to the levels: far more than any two pictures of one thing need.
const cv::Size kTrackWindow(21, 21);
constexpr int kTrackLevels = 4;
// A track is kept when tracking back lands within this of where it began.
constexpr float kTrackBack = 1.0f;
// A dense flow vector is trusted when the backward flow from where it lands
// comes back within this many pixels.
constexpr float kConsistent = 0.5f;
// The block the texture (the structure tensor's smaller eigenvalue) is summed over.
constexpr int kTextureBlock = 5;
// The window each point's place is read from at first and at most (its
// Gaussian's sigma, doubled each time), and how much of it (by weight) must
// be sure for the point to stand on its own flow.
constexpr double kWindowSigma = 6.0, kWidestSigma = 64.0, kSureShare = 0.35;

cv::Mat Gray(const cv::Mat& bgr) {
    cv::Mat gray;
    cv::cvtColor(bgr, gray, cv::COLOR_BGR2GRAY);
    return gray;
}

// The affine map through three pairs; false when they lie on a line.
bool AffineThrough(const cv::Point2f* from, const cv::Point2f* to, cv::Matx23d& a) {
    cv::Matx33d m(from[0].x, from[0].y, 1, from[1].x, from[1].y, 1, from[2].x, from[2].y, 1);
    if (std::abs(cv::determinant(m)) < 1e-3) return false;
    const cv::Matx33d inv = m.inv();
    const cv::Vec3d xs = inv * cv::Vec3d(to[0].x, to[1].x, to[2].x);
    const cv::Vec3d ys = inv * cv::Vec3d(to[0].y, to[1].y, to[2].y);
    a = cv::Matx23d(xs[0], xs[1], xs[2], ys[0], ys[1], ys[2]);
    return true;
}

double Miss(const cv::Matx23d& a, const cv::Point2f& p, const cv::Point2f& q) {
    const double x = a(0, 0) * p.x + a(0, 1) * p.y + a(0, 2) - q.x;
    const double y = a(1, 0) * p.x + a(1, 1) * p.y + a(1, 2) - q.y;
    return std::hypot(x, y);
}

// The least-squares affine map through the pairs `keep` marks.
bool AffineFit(const std::vector<cv::Point2f>& from, const std::vector<cv::Point2f>& to,
               const std::vector<char>& keep, cv::Matx23d& a) {
    cv::Matx33d ata = cv::Matx33d::zeros();
    cv::Vec3d atx(0, 0, 0), aty(0, 0, 0);
    for (size_t i = 0; i < from.size(); ++i) {
        if (!keep[i]) continue;
        const cv::Vec3d r(from[i].x, from[i].y, 1);
        ata += r * r.t();
        atx += r * static_cast<double>(to[i].x);
        aty += r * static_cast<double>(to[i].y);
    }
    if (std::abs(cv::determinant(ata)) < 1e-6) return false;
    const cv::Matx33d inv = ata.inv();
    const cv::Vec3d xs = inv * atx, ys = inv * aty;
    a = cv::Matx23d(xs[0], xs[1], xs[2], ys[0], ys[1], ys[2]);
    return true;
}

// Bilinear reading of a two-channel float image, edges extended.
cv::Point2f At(const cv::Mat& flow, float x, float y) {
    x = std::clamp(x, 0.0f, static_cast<float>(flow.cols - 1));
    y = std::clamp(y, 0.0f, static_cast<float>(flow.rows - 1));
    const int x0 = std::min(static_cast<int>(x), flow.cols - 2 < 0 ? 0 : flow.cols - 2);
    const int y0 = std::min(static_cast<int>(y), flow.rows - 2 < 0 ? 0 : flow.rows - 2);
    const int x1 = std::min(x0 + 1, flow.cols - 1), y1 = std::min(y0 + 1, flow.rows - 1);
    const float fx = x - x0, fy = y - y0;
    const auto& a = flow.at<cv::Vec2f>(y0, x0);
    const auto& b = flow.at<cv::Vec2f>(y0, x1);
    const auto& c = flow.at<cv::Vec2f>(y1, x0);
    const auto& d = flow.at<cv::Vec2f>(y1, x1);
    const cv::Vec2f v = (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
    return {v[0], v[1]};
}

// One flow vector near a point: its offset from the point, the flow, and
// how much it counts (nearness times how sure the flow is there).
struct Sample {
    float dx, dy, fx, fy, weight;
};

// The sure flow around `q` within two and a half sigmas, read every few
// pixels in a wide window; false when it weighs too little to stand on.
bool Gather(const Correspondence& c, cv::Point2f q, double sigma, std::vector<Sample>& out) {
    out.clear();
    const int reach = static_cast<int>(std::ceil(2.5 * sigma));
    const int step = std::max(1, static_cast<int>(sigma / 4));
    const int cx = static_cast<int>(std::lround(q.x)), cy = static_cast<int>(std::lround(q.y));
    double total = 0, full = 0;
    for (int y = cy - reach; y <= cy + reach; y += step) {
        for (int x = cx - reach; x <= cx + reach; x += step) {
            const float dx = x - q.x, dy = y - q.y;
            const float w = static_cast<float>(std::exp(-(dx * dx + dy * dy) / (2 * sigma * sigma)));
            full += w;
            if (x < 0 || y < 0 || x >= c.flow.cols || y >= c.flow.rows) continue;
            const float sure = c.sureness.at<float>(y, x);
            if (sure <= 0) continue;
            const cv::Vec2f f = c.flow.at<cv::Vec2f>(y, x);
            out.push_back({dx, dy, f[0], f[1], w * sure});
            total += w * sure;
        }
    }
    return total >= kSureShare * full && out.size() >= 6;
}

// The flow at the point itself: a quadratic fit of the flow around it by
// least squares (a wide window sees the flow bend), reweighted twice so
// that flow far from the fit (a wrong match, another surface) counts
// little. Offsets are taken in sigmas, for a well-conditioned system.
bool FitNear(std::vector<Sample>& samples, double sigma, cv::Point2f& at) {
    cv::Matx<double, 6, 1> bx, by;
    for (int pass = 0; pass < 3; ++pass) {
        cv::Matx<double, 6, 6> ata = cv::Matx<double, 6, 6>::zeros();
        cv::Matx<double, 6, 1> atx = cv::Matx<double, 6, 1>::zeros(), aty = atx;
        for (const Sample& s : samples) {
            const double u = s.dx / sigma, v = s.dy / sigma;
            const cv::Matx<double, 6, 1> r(1, u, v, u * u, u * v, v * v);
            ata += (r * r.t()) * static_cast<double>(s.weight);
            atx += r * static_cast<double>(s.weight * s.fx);
            aty += r * static_cast<double>(s.weight * s.fy);
        }
        // A little pull of the bends towards none, for a window that holds
        // too few to say.
        const double pull = 1e-3 * ata(0, 0);
        for (int k = 3; k < 6; ++k) ata(k, k) += pull;
        if (!cv::solve(ata, atx, bx, cv::DECOMP_CHOLESKY) || !cv::solve(ata, aty, by, cv::DECOMP_CHOLESKY))
            return false;
        if (pass == 2) break;
        for (Sample& s : samples) {
            const double u = s.dx / sigma, v = s.dy / sigma;
            const cv::Matx<double, 6, 1> r(1, u, v, u * u, u * v, v * v);
            const double ex = r.dot(bx) - s.fx, ey = r.dot(by) - s.fy;
            // Cauchy's weight, a pixel its scale.
            s.weight = static_cast<float>(s.weight / (1 + ex * ex + ey * ey));
        }
    }
    at = cv::Point2f(static_cast<float>(bx(0)), static_cast<float>(by(0)));
    return std::isfinite(at.x) && std::isfinite(at.y);
}

}  // namespace

cv::Matx23d RobustAffine(const std::vector<cv::Point2f>& from, const std::vector<cv::Point2f>& to,
                         double tolerance) {
    const cv::Matx23d identity(1, 0, 0, 0, 1, 0);
    const size_t n = from.size();
    if (n < 3) return identity;
    // A fixed seed: the same pictures always give the same matrix.
    std::mt19937 random(12345);
    std::uniform_int_distribution<size_t> pick(0, n - 1);
    size_t best = 0;
    cv::Matx23d best_fit = identity;
    for (int round = 0; round < 400; ++round) {
        const size_t i = pick(random), j = pick(random), k = pick(random);
        if (i == j || j == k || i == k) continue;
        const cv::Point2f f[3] = {from[i], from[j], from[k]}, t[3] = {to[i], to[j], to[k]};
        cv::Matx23d a;
        if (!AffineThrough(f, t, a)) continue;
        size_t agree = 0;
        for (size_t m = 0; m < n; ++m) agree += Miss(a, from[m], to[m]) <= tolerance;
        if (agree > best) {
            best = agree;
            best_fit = a;
        }
    }
    if (best < 3) return identity;
    // Refined twice on the pairs that agree, the second time with those the
    // refined map brings in.
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<char> keep(n);
        for (size_t m = 0; m < n; ++m) keep[m] = Miss(best_fit, from[m], to[m]) <= tolerance;
        cv::Matx23d refined;
        if (!AffineFit(from, to, keep, refined)) break;
        best_fit = refined;
    }
    return best_fit;
}

bool Correspond(const cv::Mat& first, const cv::Mat& second, Correspondence& out, const Stage& stage) {
    const cv::Mat gray1 = Gray(first), gray2 = Gray(second);
    if (!stage(5)) return false;

    // The global fit: corners of the first tracked into the second and back.
    std::vector<cv::Point2f> corners, found, back;
    cv::goodFeaturesToTrack(gray1, corners, kFeatures, kFeatureQuality, kFeatureSpacing);
    std::vector<cv::Point2f> from, to;
    if (!corners.empty()) {
        std::vector<uchar> status, status_back;
        std::vector<float> error;
        const cv::TermCriteria until(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 30, 0.01);
        cv::calcOpticalFlowPyrLK(gray1, gray2, corners, found, status, error, kTrackWindow, kTrackLevels,
                                 until);
        cv::calcOpticalFlowPyrLK(gray2, gray1, found, back, status_back, error, kTrackWindow, kTrackLevels,
                                 until);
        for (size_t i = 0; i < corners.size(); ++i) {
            if (status[i] && status_back[i] && cv::norm(back[i] - corners[i]) < kTrackBack) {
                from.push_back(corners[i]);
                to.push_back(found[i]);
            }
        }
    }
    // Local motion is left to the flow: the fit only has to bring the
    // pictures near, so it takes what agrees within a few pixels.
    const double tolerance = 0.01 * std::hypot(first.cols, first.rows);
    out.fit = RobustAffine(from, to, tolerance);
    if (!stage(20)) return false;

    cv::Mat aligned;
    cv::warpAffine(gray1, aligned, out.fit, gray2.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);

    // Dense flow both ways: full resolution at the finest scale, for
    // places good to a fraction of a working pixel.
    cv::Ptr<cv::DISOpticalFlow> dis = cv::DISOpticalFlow::create(cv::DISOpticalFlow::PRESET_MEDIUM);
    dis->setFinestScale(0);
    cv::Mat forward, backward;
    dis->calc(aligned, gray2, forward);
    if (!stage(55)) return false;
    dis->calc(gray2, aligned, backward);
    if (!stage(85)) return false;

    // How sure each flow vector is: none where the backward flow from where
    // it lands does not come back; elsewhere the more, the more texture the
    // aligned first picture has there to match (a plain area's flow is only
    // the smoothing's guess), against the picture's median texture.
    cv::Mat texture;
    cv::cornerMinEigenVal(aligned, texture, kTextureBlock);
    std::vector<float> all(texture.begin<float>(), texture.end<float>());
    std::nth_element(all.begin(), all.begin() + all.size() / 2, all.end());
    const float usual = std::max(all[all.size() / 2], 1e-6f);
    out.sureness.create(forward.size(), CV_32FC1);
    for (int y = 0; y < forward.rows; ++y) {
        const auto* f = forward.ptr<cv::Vec2f>(y);
        const auto* t = texture.ptr<float>(y);
        auto* s = out.sureness.ptr<float>(y);
        for (int x = 0; x < forward.cols; ++x) {
            const float lx = x + f[x][0], ly = y + f[x][1];
            const bool inside = lx >= 0 && ly >= 0 && lx <= forward.cols - 1 && ly <= forward.rows - 1;
            const cv::Point2f b = inside ? At(backward, lx, ly) : cv::Point2f(1e9f, 1e9f);
            const bool consistent = std::hypot(f[x][0] + b.x, f[x][1] + b.y) < kConsistent;
            s[x] = consistent ? t[x] / (t[x] + usual) : 0.0f;
        }
    }
    out.flow = std::move(forward);
    return true;
}

std::vector<cv::Point2f> PlacesOf(const Correspondence& c, const std::vector<cv::Point2f>& points) {
    const size_t n = points.size();
    std::vector<cv::Point2f> aligned(n), moved(n);
    std::vector<char> own(n, 0);
    std::vector<Sample> samples;
    for (size_t i = 0; i < n; ++i) {
        const cv::Point2f p = points[i];
        const cv::Matx23d& a = c.fit;
        aligned[i] = cv::Point2f(static_cast<float>(a(0, 0) * p.x + a(0, 1) * p.y + a(0, 2)),
                                 static_cast<float>(a(1, 0) * p.x + a(1, 1) * p.y + a(1, 2)));
        // The window grows until it holds enough sure flow: in a plain area
        // the flow is only the smoothing's guess, and the flow around it
        // says more. The widest takes what it has.
        for (double sigma = kWindowSigma; sigma <= kWidestSigma; sigma *= 2) {
            const bool enough = Gather(c, aligned[i], sigma, samples);
            if ((enough || sigma * 2 > kWidestSigma) && samples.size() >= 6 &&
                FitNear(samples, sigma, moved[i])) {
                own[i] = 1;
                break;
            }
        }
    }
    // Points with no sure flow even in the widest window (none in the
    // picture, or far outside it) move as the others do, the nearer the more.
    const double spacing =
        std::hypot(c.flow.cols, c.flow.rows) / std::sqrt(static_cast<double>(std::max<size_t>(n, 1)));
    const double reach = 2 * 2 * spacing * spacing;
    std::vector<cv::Point2f> places(n);
    for (size_t i = 0; i < n; ++i) {
        cv::Point2f d = moved[i];
        if (!own[i]) {
            double sum = 0;
            cv::Point2d acc(0, 0);
            for (size_t j = 0; j < n; ++j) {
                if (!own[j]) continue;
                const cv::Point2f e = aligned[j] - aligned[i];
                const double w = std::exp(-(e.x * e.x + e.y * e.y) / reach) + 1e-12;
                acc += cv::Point2d(moved[j]) * w;
                sum += w;
            }
            d = sum > 0 ? cv::Point2f(static_cast<float>(acc.x / sum), static_cast<float>(acc.y / sum))
                        : cv::Point2f(0, 0);
        }
        places[i] = aligned[i] + d;
    }
    return places;
}

}  // namespace match::module
