// The spline is solved as one linear system of the centres' weights and the
// affine part (the weights sum to nothing against every affine term, which
// is what makes an affine map come back exactly), on coordinates scaled to
// about -1..1 so that the system stays well conditioned at any picture size.
#include "spline.h"

#include <algorithm>
#include <cmath>
#include <opencv2/core.hpp>

namespace match::module {

namespace {

// The spline's kernel of a squared distance: r^2 log r^2, nothing at 0.
double Kernel(double r2) { return r2 > 0 ? r2 * std::log(r2) : 0.0; }

double Cross(Point o, Point a, Point b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

double SegmentDistance(Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// The convex hull of `points`, anticlockwise as y grows downwards (Andrew's
// monotone chain), and its area.
std::vector<Point> ConvexHull(std::vector<Point> points) {
    std::sort(points.begin(), points.end(),
              [](Point a, Point b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    if (points.size() < 3) return points;
    std::vector<Point> hull(2 * points.size());
    size_t k = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && Cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    for (size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && Cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    hull.resize(k - 1);
    return hull;
}

double Area(const std::vector<Point>& polygon) {
    double twice = 0;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const Point a = polygon[i], b = polygon[(i + 1) % polygon.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::abs(twice) / 2;
}

// How far `p` lies outside a convex polygon, nothing when inside it.
double DistanceOutside(const std::vector<Point>& hull, Point p) {
    const size_t n = hull.size();
    bool inside = n >= 3;
    double nearest = HUGE_VAL;
    for (size_t i = 0; i < n; ++i) {
        const Point a = hull[i], b = hull[(i + 1) % n];
        // The hull goes round one way: inside is on the same side of every edge.
        if (Cross(a, b, p) * Cross(hull[0], hull[1 % n], hull[2 % n]) < 0) inside = false;
        nearest = std::min(nearest, SegmentDistance(p, a, b));
    }
    return inside ? 0.0 : nearest;
}

}  // namespace

ThinPlateSpline FitThinPlateSpline(std::span<const PointPair> pairs) {
    std::vector<PointPair> kept;
    for (const PointPair& pair : pairs) {
        const bool repeated = std::any_of(kept.begin(), kept.end(), [&](const PointPair& k) {
            return k.from.x == pair.from.x && k.from.y == pair.from.y;
        });
        if (!repeated) kept.push_back(pair);
    }
    ThinPlateSpline s;
    s.affine[1] = {1, 0};
    s.affine[2] = {0, 1};
    const int n = static_cast<int>(kept.size());
    if (n == 0) return s;
    double lo_x = HUGE_VAL, hi_x = -HUGE_VAL, lo_y = HUGE_VAL, hi_y = -HUGE_VAL;
    for (const PointPair& k : kept) {
        lo_x = std::min(lo_x, k.from.x), hi_x = std::max(hi_x, k.from.x);
        lo_y = std::min(lo_y, k.from.y), hi_y = std::max(hi_y, k.from.y);
    }
    s.origin = {(lo_x + hi_x) / 2, (lo_y + hi_y) / 2};
    s.scale = std::max({(hi_x - lo_x) / 2, (hi_y - lo_y) / 2, 1e-9});
    // The affine part works on the scaled coordinates but gives pixels.
    if (n < 3) {
        Point shift;
        for (const PointPair& k : kept) shift.x += k.to.x - k.from.x, shift.y += k.to.y - k.from.y;
        s.affine[0] = {s.origin.x + shift.x / n, s.origin.y + shift.y / n};
        s.affine[1] = {s.scale, 0};
        s.affine[2] = {0, s.scale};
        return s;
    }
    for (const PointPair& k : kept)
        s.centres.push_back({(k.from.x - s.origin.x) / s.scale, (k.from.y - s.origin.y) / s.scale});

    const int size = n + 3;
    cv::Mat a = cv::Mat::zeros(size, size, CV_64F), b = cv::Mat::zeros(size, 2, CV_64F);
    for (int i = 0; i < n; ++i) {
        const Point ci = s.centres[i];
        for (int j = 0; j < i; ++j) {
            const Point cj = s.centres[j];
            const double dx = ci.x - cj.x, dy = ci.y - cj.y;
            a.at<double>(i, j) = a.at<double>(j, i) = Kernel(dx * dx + dy * dy);
        }
        const double affine_terms[3] = {1.0, ci.x, ci.y};
        for (int t = 0; t < 3; ++t) a.at<double>(i, n + t) = a.at<double>(n + t, i) = affine_terms[t];
        b.at<double>(i, 0) = kept[i].to.x;
        b.at<double>(i, 1) = kept[i].to.y;
    }
    cv::Mat solution;
    // Points all on one line leave the affine part undetermined across
    // the line: the least-squares answer then still passes through them.
    if (!cv::solve(a, b, solution, cv::DECOMP_LU)) cv::solve(a, b, solution, cv::DECOMP_SVD);
    for (int i = 0; i < n; ++i) s.weights.push_back({solution.at<double>(i, 0), solution.at<double>(i, 1)});
    for (int t = 0; t < 3; ++t) s.affine[t] = {solution.at<double>(n + t, 0), solution.at<double>(n + t, 1)};
    return s;
}

Point Evaluate(const ThinPlateSpline& s, Point p) {
    const Point q{(p.x - s.origin.x) / s.scale, (p.y - s.origin.y) / s.scale};
    Point out{s.affine[0].x + s.affine[1].x * q.x + s.affine[2].x * q.y,
              s.affine[0].y + s.affine[1].y * q.x + s.affine[2].y * q.y};
    for (size_t i = 0; i < s.centres.size(); ++i) {
        const double dx = q.x - s.centres[i].x, dy = q.y - s.centres[i].y;
        const double k = Kernel(dx * dx + dy * dy);
        out.x += s.weights[i].x * k;
        out.y += s.weights[i].y * k;
    }
    return out;
}

std::vector<Point> BorderPoints(int width, int height, int per_side) {
    per_side = std::max(per_side, 2);
    const double right = width - 1, bottom = height - 1;
    std::vector<Point> points;
    for (int k = 0; k < per_side; ++k) {
        const double x = right * k / (per_side - 1);
        points.push_back({x, 0});
        points.push_back({x, bottom});
    }
    for (int k = 1; k + 1 < per_side; ++k) {
        const double y = bottom * k / (per_side - 1);
        points.push_back({0, y});
        points.push_back({right, y});
    }
    return points;
}

FaceFollower MakeFaceFollower(std::span<const Point> first, std::span<const Point> second,
                              std::span<const PointPair> anchors) {
    FaceFollower face;
    std::vector<PointPair> pairs;
    const size_t n = std::min(first.size(), second.size());
    for (size_t i = 0; i < n; ++i) pairs.push_back({first[i], second[i]});
    // Landmarks first, so that an anchor on a landmark's place gives way to it.
    pairs.insert(pairs.end(), anchors.begin(), anchors.end());
    face.spline = FitThinPlateSpline(pairs);

    face.hull = ConvexHull({first.begin(), first.begin() + n});
    if (face.hull.size() >= 3) face.size = std::sqrt(Area(face.hull));
    return face;
}

double FaceWeight(const FaceFollower& face, Point p) {
    if (face.hull.size() < 3 || face.size <= 0) return 0.0;
    const double grown = face.size / 10;
    const double outside = DistanceOutside(face.hull, p);
    if (outside <= grown) return 1.0;
    if (outside >= face.size) return 0.0;
    const double t = (outside - grown) / (face.size - grown);
    return 1.0 - t * t * (3.0 - 2.0 * t);
}

Point FollowFace(const FaceFollower& face, Point p, Point flow_estimate) {
    const double w = FaceWeight(face, p);
    if (w <= 0) return flow_estimate;
    const Point spline = Evaluate(face.spline, p);
    return {w * spline.x + (1 - w) * flow_estimate.x, w * spline.y + (1 - w) * flow_estimate.y};
}

}  // namespace match::module
