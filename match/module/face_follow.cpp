#include "face_follow.h"

#include <algorithm>
#include <cmath>

#include "faces.h"
#include "spline.h"

namespace match::module {

namespace {

// How far, in editor pixels, the flow may lie from the landmarks' spline
// and still be taken: about the landmarks' own scatter on a face seen
// twice.
constexpr double kAgreeEditorPixels = 1.5;

Picture PictureOf(const cv::Mat& m) { return Picture{m.cols, m.rows, m.ptr<uint8_t>(0)}; }

// The largest face's landmarks in `picture`; false, with `why` naming the
// picture as `which`, when there is none or none could be looked for.
bool FaceIn(const cv::Mat& picture, const char* which, Face& face, std::string& why,
            const Point* near = nullptr) {
    const base::Result found = FindLandmarks(PictureOf(picture), face, near);
    if (!found) {
        why = found.why();
        return false;
    }
    if (!face.found) {
        why = std::string("No face was found in the ") + which + " picture";
        return false;
    }
    return true;
}

Point PointOf(const cv::Point2f& p) { return Point{p.x, p.y}; }

}  // namespace

bool FollowFaces(const cv::Mat& first, const cv::Mat& second, const std::vector<cv::Point2f>& points,
                 std::vector<cv::Point2f>& places, std::string& why) {
    Face a, b;
    if (!FaceIn(first, "first", a, why)) return false;
    // The second picture's face is the one where the flow takes the first's:
    // another face, or something only like one, may be larger.
    Point middle;
    for (const Point& p : a.points) middle.x += p.x / kLandmarks, middle.y += p.y / kLandmarks;
    size_t nearest = 0;
    for (size_t i = 1; i < points.size(); ++i) {
        if (std::hypot(points[i].x - middle.x, points[i].y - middle.y) <
            std::hypot(points[nearest].x - middle.x, points[nearest].y - middle.y))
            nearest = i;
    }
    const Point moved{middle.x + places[nearest].x - points[nearest].x,
                      middle.y + places[nearest].y - points[nearest].y};
    if (!FaceIn(second, "second", b, why, &moved)) return false;
    // Anchored at the matrix's border points, where the flow puts them: the
    // spline bends between the faces and the borders as the flow does.
    float left = points.front().x, right = left, top = points.front().y, bottom = top;
    for (const cv::Point2f& p : points) {
        left = std::min(left, p.x), right = std::max(right, p.x);
        top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    }
    std::vector<PointPair> anchors;
    for (size_t i = 0; i < points.size(); ++i) {
        const cv::Point2f& p = points[i];
        if (p.x == left || p.x == right || p.y == top || p.y == bottom)
            anchors.push_back(PointPair{PointOf(p), PointOf(places[i])});
    }
    const FaceFollower face = MakeFaceFollower(a.points, b.points, anchors);
    // The landmarks guide, the flow is finer: where the flow agrees with the
    // spline to within the landmarks' own uncertainty it is kept; where it
    // went astray (two faces too unlike for it) the spline takes over.
    const double agree = kAgreeEditorPixels * first.cols / 320.0;
    for (size_t i = 0; i < points.size(); ++i) {
        const Point p = PointOf(points[i]), flow = PointOf(places[i]);
        const Point guide = Evaluate(face.spline, p);
        if (std::hypot(guide.x - flow.x, guide.y - flow.y) <= agree) continue;
        const Point q = FollowFace(face, p, flow);
        places[i] = cv::Point2f(static_cast<float>(q.x), static_cast<float>(q.y));
    }
    return true;
}

bool LayFaceGrid(const cv::Mat& first, int& columns, int& rows, std::vector<cv::Point2f>& points,
                 std::string& why) {
    Face face;
    if (!FaceIn(first, "first", face, why)) return false;
    const FaceGrid grid = LayGridThroughFace(face.points, first.cols, first.rows, columns, rows);
    columns = grid.columns;
    rows = grid.rows;
    points.clear();
    for (int c = 1; c <= columns; ++c) {
        for (int r = 1; r <= rows; ++r) {
            const Point p =
                FromEditor(Point{static_cast<double>(grid.x[c][r]), static_cast<double>(grid.y[c][r])},
                           first.cols, first.rows);
            points.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
        }
    }
    return true;
}

}  // namespace match::module
