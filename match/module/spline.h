// A thin-plate spline: the smoothest map of the plane that takes each of a
// set of points exactly to its pair (it bends least, and an affine map is
// reproduced as it is). Near a face the second matrix follows the spline
// through the two faces' landmarks; away from it, the optical flow.
#pragma once
#include <span>
#include <vector>

namespace match::module {

struct Point {
    double x = 0, y = 0;
};

// A point of the first picture and where it lies in the second.
struct PointPair {
    Point from, to;
};

struct ThinPlateSpline {
    // Centres (the pairs' `from`, shifted and scaled to about -1..1 for a
    // well-conditioned system), their weights, and the affine part.
    std::vector<Point> centres;
    std::vector<Point> weights;
    Point origin;
    double scale = 1;
    Point affine[3];  // constant, x and y terms, on the scaled coordinates
};

// The spline through `pairs`. A pair whose `from` repeats an earlier one's
// is left out (the first is kept). Fewer than three pairs, or all of them
// on one line, give the translation or the plain affine fit the points
// allow.
ThinPlateSpline FitThinPlateSpline(std::span<const PointPair> pairs);

// Where the spline takes `p`.
Point Evaluate(const ThinPlateSpline& spline, Point p);

// `per_side` points along each side of a picture of `width` by `height`
// (pixel centres at whole numbers, so the border runs from 0 to width - 1),
// corners included once: the places a spline is anchored at.
std::vector<Point> BorderPoints(int width, int height, int per_side);

// A face followed from the first picture to the second: the spline through
// the landmark pairs and the anchors, and the face's outline in the first
// picture, which says how much a point follows the spline.
struct FaceFollower {
    ThinPlateSpline spline;
    std::vector<Point> hull;  // convex, of the first picture's landmarks
    double size = 0;          // the square root of the hull's area
};

// Made once for a pair of faces: `first` and `second` are the same
// landmarks in the two pictures (as many of each), `anchors` hold the
// border points and where they go (fixed, or as the global alignment
// takes them).
FaceFollower MakeFaceFollower(std::span<const Point> first, std::span<const Point> second,
                              std::span<const PointPair> anchors);

// How much a point of the first picture follows the face: 1 inside the
// landmarks' hull grown by a tenth of the face's size, 0 a face's size
// away from the hull and beyond, smoothly between (no step in the weight
// nor in its slope).
double FaceWeight(const FaceFollower& face, Point p);

// Where point `p` of the first picture lies in the second: the spline's
// answer near the face, `flow_estimate` (the flow's answer) away from it,
// blended by FaceWeight.
Point FollowFace(const FaceFollower& face, Point p, Point flow_estimate);

}  // namespace match::module
