// The face part of matching: the thin-plate spline and the blend with the
// flow on made-up points, the grid laid through a face on made-up
// landmarks, and the landmarks themselves on skimage's astronaut (a face)
// and coffee (none), fitted as the editor fits them for matching.
#include "faces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <numbers>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <string>
#include <vector>

#include "photo/photo.h"
#include "spline.h"

using namespace match::module;

namespace {

constexpr int kWidth = 960, kHeight = 600;  // the working size matching fits pictures to

double Distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// ---- The spline -------------------------------------------------------

std::vector<PointPair> RandomPairs(int n, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> at(0, 900), shift(-40, 40);
    std::vector<PointPair> pairs;
    for (int i = 0; i < n; ++i) {
        const Point from{at(random), at(random) * 0.6};
        pairs.push_back({from, {from.x + shift(random), from.y + shift(random)}});
    }
    return pairs;
}

TEST(ThinPlateSpline, PassesThroughEveryPair) {
    for (int n : {3, 4, 10, 68 + 40}) {
        const std::vector<PointPair> pairs = RandomPairs(n, 7 + n);
        const ThinPlateSpline spline = FitThinPlateSpline(pairs);
        for (const PointPair& p : pairs)
            EXPECT_LT(Distance(Evaluate(spline, p.from), p.to), 1e-6) << n << " pairs";
    }
}

TEST(ThinPlateSpline, ReproducesAnAffineMapEverywhere) {
    // Through points moved by one affine map, the spline is that map: it
    // bends only as much as the pairs make it.
    const auto affine = [](Point p) { return Point{1.1 * p.x - 0.2 * p.y + 15, 0.15 * p.x + 0.9 * p.y - 7}; };
    std::vector<PointPair> pairs = RandomPairs(30, 3);
    for (PointPair& p : pairs) p.to = affine(p.from);
    const ThinPlateSpline spline = FitThinPlateSpline(pairs);
    std::mt19937 random(11);
    std::uniform_real_distribution<double> at(-200, 1200);
    for (int k = 0; k < 200; ++k) {
        const Point q{at(random), at(random)};
        EXPECT_LT(Distance(Evaluate(spline, q), affine(q)), 1e-6);
    }
}

TEST(ThinPlateSpline, BendsSmoothlyBetweenItsPairs) {
    // One point pulled aside among fixed ones: the map moves the points
    // near it most, less further off, and nothing jumps along the way.
    std::vector<PointPair> pairs;
    for (const Point& p : BorderPoints(kWidth, kHeight, 5)) pairs.push_back({p, p});
    pairs.push_back({{480, 300}, {500, 300}});
    const ThinPlateSpline spline = FitThinPlateSpline(pairs);
    double previous = 20;
    for (double x = 480; x <= 940; x += 5) {
        const double moved = Evaluate(spline, {x, 300}).x - x;
        EXPECT_LE(moved, previous + 1e-9) << x;
        EXPECT_LT(previous - moved, 1.0) << x;
        previous = moved;
    }
    EXPECT_LT(std::abs(previous), 1.0);
}

TEST(ThinPlateSpline, FewOrRepeatedPairsStillGiveAMap) {
    struct Case {
        const char* what;
        std::vector<PointPair> pairs;
        Point at, expected;
    };
    const Case cases[] = {
        {"none: the identity", {}, {5, 6}, {5, 6}},
        {"one: its shift", {{{1, 1}, {4, 3}}}, {10, 10}, {13, 12}},
        {"two: their mean shift", {{{0, 0}, {2, 0}}, {{10, 0}, {14, 0}}}, {5, 5}, {8, 5}},
        {"a repeated point: the first kept",
         {{{0, 0}, {1, 1}}, {{100, 0}, {101, 1}}, {{0, 100}, {1, 101}}, {{0, 0}, {50, 50}}},
         {0, 0},
         {1, 1}},
        {"all on one line: still through them",
         {{{0, 0}, {0, 1}}, {{10, 0}, {10, 1}}, {{20, 0}, {20, 3}}, {{30, 0}, {30, 1}}},
         {20, 0},
         {20, 3}},
    };
    for (const Case& c : cases) {
        const Point got = Evaluate(FitThinPlateSpline(c.pairs), c.at);
        EXPECT_LT(Distance(got, c.expected), 1e-6) << c.what << ": " << got.x << "," << got.y;
    }
}

// ---- The blend of the face's spline with the flow ----------------------

// A face-shaped ring of landmarks round (480, 250), 200 pixels across.
std::vector<Point> Ring(Point centre, double radius, Point shift = {}) {
    std::vector<Point> ring;
    for (int i = 0; i < kLandmarks; ++i) {
        const double a = 2 * std::numbers::pi * i / kLandmarks;
        ring.push_back(
            {centre.x + radius * std::cos(a) + shift.x, centre.y + radius * std::sin(a) + shift.y});
    }
    return ring;
}

TEST(FollowFace, TheSplineInsideTheFlowAwaySmoothBetween) {
    const std::vector<Point> first = Ring({480, 250}, 100);
    const std::vector<Point> second = Ring({480, 250}, 100, {12, -6});
    std::vector<PointPair> anchors;
    for (const Point& p : BorderPoints(kWidth, kHeight, 6)) anchors.push_back({p, p});
    const FaceFollower face = MakeFaceFollower(first, second, anchors);
    const Point flow{-50, -50};  // far from anything the spline says
    // Inside the hull and just outside it the spline; a face away the flow.
    for (const Point p : {Point{480, 250}, Point{560, 250}, Point{480, 155}, Point{590, 250}}) {
        EXPECT_DOUBLE_EQ(FaceWeight(face, p), 1.0) << p.x << "," << p.y;
        EXPECT_LT(Distance(FollowFace(face, p, flow), Evaluate(face.spline, p)), 1e-9);
    }
    // The middle goes most of the way the face went (the fixed borders hold
    // the rest back).
    EXPECT_LT(Distance(FollowFace(face, {480, 250}, flow), {492, 244}), Distance({0, 0}, {12, -6}) / 4);
    for (const Point p : {Point{480 + 100 + 178, 250}, Point{900, 580}, Point{20, 20}}) {
        EXPECT_DOUBLE_EQ(FaceWeight(face, p), 0.0) << p.x << "," << p.y;
        EXPECT_LT(Distance(FollowFace(face, p, flow), flow), 1e-9);
    }
    // Outwards the weight falls steadily, with no step anywhere.
    double previous = 1;
    for (double x = 580; x <= 800; x += 1) {
        const double w = FaceWeight(face, {x, 250});
        EXPECT_LE(w, previous) << x;
        EXPECT_LT(previous - w, 0.02) << x;
        previous = w;
    }
    // Nor a kink: the weight leaves 1 and reaches 0 flat. The ring's
    // rightmost landmark is at x = 580, so x = 580 + d lies d outside.
    const double grown = face.size / 10;
    EXPECT_GT(FaceWeight(face, {580 + grown + 1, 250}), 0.999);
    EXPECT_LT(FaceWeight(face, {580 + face.size - 1, 250}), 0.001);
    EXPECT_GT(FaceWeight(face, {580 + face.size - 1, 250}), 0.0);
}

// ---- The grid laid through a face ------------------------------------

// A face of made-up landmarks: the named ones where a face has them (in
// face widths from its middle), turned by `degrees`, `width` pixels wide,
// centred at `centre`; the others at its middle.
Landmarks MadeUpFace(Point centre, double width, double degrees) {
    Landmarks face;
    face.fill(centre);
    const struct {
        int index;
        double x, y;
    } named[] = {{0, -0.50, -0.05},  {16, 0.50, -0.05}, {8, 0.0, 0.55},    {36, -0.32, -0.12},
                 {39, -0.12, -0.11}, {42, 0.12, -0.11}, {45, 0.32, -0.12}, {30, 0.0, 0.12},
                 {33, 0.0, 0.20},    {48, -0.18, 0.34}, {54, 0.18, 0.34}};
    const double a = degrees * std::numbers::pi / 180;
    for (const auto& n : named) {
        const double x = n.x * width, y = n.y * width;
        face[n.index] = {centre.x + x * std::cos(a) - y * std::sin(a),
                         centre.y + x * std::sin(a) + y * std::cos(a)};
    }
    return face;
}

const int kNamed[] = {0, 8, 16, 30, 33, 36, 39, 42, 45, 48, 54};

// The editor's rules on a laid grid, as failures of the test.
void ExpectEditorRules(const FaceGrid& g, int columns, int rows) {
    ASSERT_EQ(g.columns, columns);
    ASSERT_EQ(g.rows, rows);
    for (int c = 1; c <= g.columns; ++c) {
        for (int r = 1; r <= g.rows; ++r) {
            SCOPED_TRACE("point " + std::to_string(c) + "," + std::to_string(r));
            EXPECT_GE(g.x[c][r], 0);
            EXPECT_LE(g.x[c][r], 319);
            EXPECT_GE(g.y[c][r], 0);
            EXPECT_LE(g.y[c][r], 199);
            if (c == 1) {
                EXPECT_EQ(g.x[c][r], 0);
            }
            if (c == g.columns) {
                EXPECT_EQ(g.x[c][r], 319);
            }
            if (r == 1) {
                EXPECT_EQ(g.y[c][r], 0);
            }
            if (r == g.rows) {
                EXPECT_EQ(g.y[c][r], 199);
            }
            if (c > 1) {
                EXPECT_GT(g.x[c][r], g.x[c - 1][r]);
            }
            if (r > 1) {
                EXPECT_GT(g.y[c][r], g.y[c][r - 1]);
            }
        }
    }
}

// How far the nearest grid point lies from landmark `i` of `face`, in editor pixels.
double NearestPoint(const FaceGrid& g, const Landmarks& face, int i, int width, int height) {
    const Point e = ToEditor(face[i], width, height);
    double nearest = HUGE_VAL;
    for (int c = 1; c <= g.columns; ++c)
        for (int r = 1; r <= g.rows; ++r)
            nearest = std::min(nearest, Distance(e, {1.0 * g.x[c][r], 1.0 * g.y[c][r]}));
    return nearest;
}

TEST(FaceGrid, EveryNamedLandmarkOnAPointWhenThereIsRoom) {
    struct Case {
        const char* what;
        Landmarks face;
        int columns, rows;
    };
    const Case cases[] = {
        {"upright, in the middle", MadeUpFace({480, 280}, 300, 0), 16, 12},
        {"turned", MadeUpFace({480, 280}, 300, 12), 16, 12},
        {"turned the other way, off to one side", MadeUpFace({300, 250}, 240, -9), 13, 10},
        {"just enough lines", MadeUpFace({480, 280}, 300, 5), 11, 8},
        {"all the lines", MadeUpFace({480, 280}, 300, 3), 32, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FaceGrid g = LayGridThroughFace(c.face, kWidth, kHeight, c.columns, c.rows);
        ExpectEditorRules(g, c.columns, c.rows);
        // Whole pixels: within half a pixel each way.
        for (int i : kNamed) EXPECT_LE(NearestPoint(g, c.face, i, kWidth, kHeight), 0.75) << "landmark " << i;
    }
}

TEST(FaceGrid, FewLinesGoToTheEyesAndTheMiddleFirst) {
    const Landmarks face = MadeUpFace({480, 280}, 300, 4);
    const FaceGrid g = LayGridThroughFace(face, kWidth, kHeight, 5, 4);
    ExpectEditorRules(g, 5, 4);
    // Three inner columns: the middle and the outer eye corners; two inner
    // rows: the eyes and the mouth.
    for (int i : {36, 45}) EXPECT_LE(NearestPoint(g, face, i, kWidth, kHeight), 0.75) << "landmark " << i;
    const Point nose = ToEditor(face[30], kWidth, kHeight), mouth = ToEditor(face[48], kWidth, kHeight);
    EXPECT_NEAR(g.x[3][2], nose.x, 2.0);
    EXPECT_NEAR(g.y[2][3], mouth.y, 2.0);
}

TEST(FaceGrid, HoldsTheRulesForAnyFace) {
    // Tiny faces, faces half out of the picture, faces on their side, and
    // every count: the rules hold whatever the landmarks.
    std::mt19937 random(5);
    std::uniform_real_distribution<double> x(-200, 1160), y(-100, 700), width(3, 900), turn(-100, 100);
    std::uniform_int_distribution<int> count(2, 32);
    for (int k = 0; k < 400; ++k) {
        const int columns = count(random), rows = count(random);
        const FaceGrid g = LayGridThroughFace(MadeUpFace({x(random), y(random)}, width(random), turn(random)),
                                              kWidth, kHeight, columns, rows);
        ExpectEditorRules(g, columns, rows);
        if (testing::Test::HasFailure()) break;
    }
}

// ---- The model ---------------------------------------------------------

TEST(FaceModel, AMissingModelNamesItsPackage) {
    const base::Result r = CheckFaceModel("/nonexistent/shape_predictor_68_face_landmarks.dat");
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.why().find("libdlib-data"), std::string::npos) << r.why();
    EXPECT_EQ(r.file(), "/nonexistent/shape_predictor_68_face_landmarks.dat");
}

TEST(FaceModel, AnEmptyPictureIsRefusedBeforeAnyLoading) {
    const uint8_t pixel[3] = {};
    for (const Picture& empty :
         {Picture{0, 600, pixel}, Picture{960, 0, pixel}, Picture{960, 600, nullptr}}) {
        Face face;
        face.found = true;
        EXPECT_FALSE(FindLandmarks(empty, face).ok());
        EXPECT_FALSE(face.found);
    }
}

// ---- Landmarks on photos -----------------------------------------------

// A photo from the tests' fetched ones, fitted for matching (padded, so the
// astronaut's face stays whole).
photo::Image Photo(const char* name, int width = kWidth, int height = kHeight) {
    const std::string path = std::string(MATCH_PHOTOS) + "/" + name;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    const photo::Target target{width, height, photo::Fit::Pad};
    photo::Decoded d = photo::ImportPhoto(bytes.data(), bytes.size(), target);
    EXPECT_TRUE(d.ok()) << path << ": " << d.result.why();
    return std::move(d.image);
}

Picture Of(const photo::Image& image) { return {image.width, image.height, image.bgr.data()}; }

TEST(FaceLandmarks, FoundOnAFaceNotOnCoffee) {
    const photo::Image astronaut = Photo("astronaut.png"), coffee = Photo("coffee.png");
    ASSERT_FALSE(astronaut.bgr.empty());
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(LoadFaceModel().ok()) << LoadFaceModel().why();
    const auto t1 = std::chrono::steady_clock::now();
    Face face;
    ASSERT_TRUE(FindLandmarks(Of(astronaut), face).ok());
    const auto t2 = std::chrono::steady_clock::now();
    ASSERT_TRUE(face.found);
    // The astronaut's face: in the upper middle of the padded picture, the
    // eyes above the nose above the mouth above the chin, left to right.
    const Landmarks& p = face.points;
    EXPECT_TRUE(p[36].x < p[39].x && p[39].x < p[30].x && p[30].x < p[42].x && p[42].x < p[45].x);
    EXPECT_TRUE(p[39].y < p[30].y && p[30].y < p[33].y && p[33].y < p[54].y && p[54].y < p[8].y);
    EXPECT_TRUE(p[0].x > 180 && p[16].x < 780 && p[8].y < 400);
    Face none;
    ASSERT_TRUE(FindLandmarks(Of(coffee), none).ok());
    const auto t3 = std::chrono::steady_clock::now();
    EXPECT_FALSE(none.found);
    const auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
    std::printf(
        "model loaded in %.0f ms; astronaut's landmarks found in %.0f ms, coffee's none in %.0f ms (%dx%d)\n",
        ms(t0, t1), ms(t1, t2), ms(t2, t3), kWidth, kHeight);
}

TEST(FaceLandmarks, TheSameOnALargerPicture) {
    // Looked for on a reduced copy, placed on the picture itself: the face
    // is where it is on the working size, to about a pixel of that.
    const photo::Image working = Photo("astronaut.png"),
                       large = Photo("astronaut.png", 2 * kWidth, 2 * kHeight);
    Face at_working, at_large;
    ASSERT_TRUE(FindLandmarks(Of(working), at_working).ok());
    ASSERT_TRUE(FindLandmarks(Of(large), at_large).ok());
    ASSERT_TRUE(at_working.found && at_large.found);
    double mean = 0;
    for (int i = 0; i < kLandmarks; ++i) {
        mean += Distance(ToEditor(at_working.points[i], kWidth, kHeight),
                         ToEditor(at_large.points[i], 2 * kWidth, 2 * kHeight)) /
                kLandmarks;
    }
    EXPECT_LT(mean, 0.5);
}

// The known bend: where the bent picture's pixel q takes its colour from in
// the original (a shift, a small turn and a few slow waves: the face moves
// about 12 editor pixels, the corners up to 19).
Point BendBack(Point q) {
    const double a = 1.5 * std::numbers::pi / 180, cx = kWidth / 2.0, cy = kHeight / 2.0;
    const double u = q.x / kWidth, v = q.y / kHeight, tau = 2 * std::numbers::pi;
    const double dx = q.x - cx, dy = q.y - cy;
    return {cx + dx * std::cos(a) - dy * std::sin(a) + 24 + 14.4 * std::sin(tau * (0.7 * v + 0.3 * u) + 0.4) +
                8 * std::sin(tau * 1.3 * u + 1.1),
            cy + dx * std::sin(a) + dy * std::cos(a) - 15 + 12.8 * std::sin(tau * (0.5 * u + 0.6 * v) + 2.0) +
                7.2 * std::sin(tau * 1.1 * v + 0.3)};
}

// Where the bend takes point p of the original: BendBack undone.
Point Bend(Point p) {
    Point q = p;
    for (int k = 0; k < 200; ++k) {
        const Point back = BendBack(q);
        q = {q.x + p.x - back.x, q.y + p.y - back.y};
    }
    return q;
}

TEST(FaceLandmarks, TheLargestOfTwoFaces) {
    // Two astronauts side by side, one larger: its landmarks, whichever side.
    const photo::Image astronaut = Photo("astronaut.png");
    ASSERT_FALSE(astronaut.bgr.empty());
    const cv::Mat whole(kHeight, kWidth, CV_8UC3, const_cast<uint8_t*>(astronaut.bgr.data()));
    const cv::Mat square = whole(cv::Rect((kWidth - kHeight) / 2, 0, kHeight, kHeight));
    Face original;
    ASSERT_TRUE(FindLandmarks(Of(astronaut), original).ok());
    ASSERT_TRUE(original.found);
    const double span = original.points[45].x - original.points[36].x;
    for (const bool large_left : {true, false}) {
        cv::Mat large, small, pair(kHeight, kWidth, CV_8UC3, cv::Scalar::all(0));
        cv::resize(square, large, cv::Size(540, 540), 0, 0, cv::INTER_AREA);
        cv::resize(square, small, cv::Size(420, 420), 0, 0, cv::INTER_AREA);
        large.copyTo(pair(cv::Rect(large_left ? 0 : kWidth - 540, 0, 540, 540)));
        small.copyTo(pair(cv::Rect(large_left ? kWidth - 420 : 0, 0, 420, 420)));
        Face face;
        ASSERT_TRUE(FindLandmarks({kWidth, kHeight, pair.ptr<uint8_t>()}, face).ok());
        ASSERT_TRUE(face.found);
        const double eye_span = face.points[45].x - face.points[36].x;
        const bool on_left = face.points[30].x < kWidth / 2;
        EXPECT_EQ(on_left, large_left);
        // Its eyes as far apart as the larger copy's, not the smaller's.
        EXPECT_NEAR(eye_span, span * 540 / kHeight, span * 50 / kHeight);
    }
}

TEST(FaceLandmarks, FollowAKnownBend) {
    const photo::Image astronaut = Photo("astronaut.png");
    ASSERT_FALSE(astronaut.bgr.empty());
    cv::Mat map_x(kHeight, kWidth, CV_32F), map_y(kHeight, kWidth, CV_32F);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const Point from = BendBack({1.0 * x, 1.0 * y});
            map_x.at<float>(y, x) = static_cast<float>(from.x);
            map_y.at<float>(y, x) = static_cast<float>(from.y);
        }
    }
    const cv::Mat original(kHeight, kWidth, CV_8UC3, const_cast<uint8_t*>(astronaut.bgr.data()));
    cv::Mat bent;
    cv::remap(original, bent, map_x, map_y, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
    ASSERT_TRUE(bent.isContinuous());

    Face before, after;
    ASSERT_TRUE(FindLandmarks(Of(astronaut), before).ok());
    ASSERT_TRUE(FindLandmarks({kWidth, kHeight, bent.ptr<uint8_t>()}, after).ok());
    ASSERT_TRUE(before.found && after.found);
    std::vector<double> errors;
    double moved = 0;
    for (int i = 0; i < kLandmarks; ++i) {
        const Point expected = ToEditor(Bend(before.points[i]), kWidth, kHeight);
        errors.push_back(Distance(ToEditor(after.points[i], kWidth, kHeight), expected));
        moved = std::max(moved, Distance(expected, ToEditor(before.points[i], kWidth, kHeight)));
    }
    std::sort(errors.begin(), errors.end());
    double mean = 0;
    for (double e : errors) mean += e / errors.size();
    std::printf(
        "landmarks moved up to %.1f editor pixels; found within %.2f on average, %.2f at the 90th "
        "percentile, %.2f at most\n",
        moved, mean, errors[errors.size() * 9 / 10], errors.back());
    EXPECT_GT(moved, 9.0);  // the bend did move the face
    EXPECT_LT(mean, 1.0);
    EXPECT_LT(errors[errors.size() * 9 / 10], 1.5);
}

TEST(FaceGridOnPhoto, ThroughTheAstronautsFace) {
    const photo::Image astronaut = Photo("astronaut.png");
    Face face;
    ASSERT_TRUE(FindLandmarks(Of(astronaut), face).ok());
    ASSERT_TRUE(face.found);
    const FaceGrid g = LayGridThroughFace(face.points, kWidth, kHeight, 16, 12);
    ExpectEditorRules(g, 16, 12);
    for (int i : kNamed)
        EXPECT_LE(NearestPoint(g, face.points, i, kWidth, kHeight), 0.75) << "landmark " << i;
}

}  // namespace
