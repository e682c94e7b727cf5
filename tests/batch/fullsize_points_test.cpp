// What a user lays in the editor is what renders at full size: photos with
// small coloured dots under the matrix points, rendered by the program, the
// dots found again in the frame where the two fits carry the points. Every
// expected place is worked out here, in plain arithmetic from the fit rule,
// never through the program's own geometry.
//
// The rule: the editor shows a picture as 320x200 through its fit (crop or
// pad, --editor-fit; --fit unless given), the frame through --fit. In edge
// coordinates (pixel i covers [i, i+1)), crop scales by s = max(T/Pw, S/Ph)
// around the centre; pad scales to round(Pw*s) by round(Ph*s), s = min(...),
// placed at ((T - w) / 2, (S - h) / 2) in whole pixels. A matrix point
// (px, py) is the editor pixel centre (px + 0.5, py + 0.5), carried back to
// the picture and on to the frame, where it sits at (X - 0.5, Y - 0.5); at
// weight f the in-between point is (1 - f) * P1 + f * P2.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "encode/frames.h"
#include "photo/photo.h"
#include "support/files.h"
#include "support/jpeg_fixture.h"
#include "support/process.h"
#include "support/scratch_dir.h"
#include "support/tga_fixtures.h"

namespace {

constexpr const char* kProgram = ZENTX_PROGRAM;

// How far a dot may lie from where its point lands: 0.35 of an editor pixel,
// measured in frame pixels through the scale from the editor's view to the
// frame. Finer than the editor can place a point, coarse enough for the
// resampling of a few pixels' dot.
constexpr double kTolerance = 0.35;

constexpr int kEditorWidth = 320, kEditorHeight = 200;

enum class Fit { Crop, Pad };
const char* FitWord(Fit fit) { return fit == Fit::Crop ? "crop" : "pad"; }

// How a picture of the fixture is written.
enum class Stored {
    Png,
    Tga,
    TurnedJpeg,  // stored on its side, its EXIF orientation (6) turning it upright
};

// A picture, its size as seen (after the turn of a JPEG).
struct Shape {
    Stored stored;
    int width, height;
};

// Where a fit puts an edge coordinate of the picture along one axis.
struct Axis {
    double scale = 1, offset = 0;
    double Forward(double u) const { return scale * u + offset; }
    double Back(double x) const { return (x - offset) / scale; }
};

// A picture fitted to a target: both axes, and the rectangle of the target
// the picture fills (the whole target when cropped).
struct Placed {
    Axis x, y;
    double left = 0, top = 0, right = 0, bottom = 0;
};

Placed PlaceOf(const Shape& p, int t, int s, Fit fit) {
    const double across = static_cast<double>(t) / p.width, down = static_cast<double>(s) / p.height;
    if (fit == Fit::Crop) {
        const double k = std::max(across, down);
        const double w = t / k, h = s / k;
        const double x0 = (p.width - w) / 2, y0 = (p.height - h) / 2;
        return {{t / w, -x0 * t / w}, {s / h, -y0 * s / h}, 0, 0, double(t), double(s)};
    }
    const double k = std::min(across, down);
    const int w = std::clamp(static_cast<int>(std::lround(p.width * k)), 1, t);
    const int h = std::clamp(static_cast<int>(std::lround(p.height * k)), 1, s);
    const int left = (t - w) / 2, top = (s - h) / 2;
    return {{double(w) / p.width, double(left)},
            {double(h) / p.height, double(top)},
            double(left),
            double(top),
            double(left + w),
            double(top + h)};
}

// A point on one picture's 320x200 view (matrix 2's without its 320).
struct Point {
    int x, y;
};
// The inner points of a 4 by 4 grid: columns 2 and 3 of row 2, then of row 3.
using Inner = std::array<Point, 4>;

// Where the inner points lie on each picture's view: `inset` of the way in
// from the sides of what the view shows of the picture, then moved apart by
// `motion` editor pixels across and down, each its own diagonal way, from
// matrix 1 to matrix 2.
struct Layout {
    double inset_x, inset_y;
    int motion_x, motion_y;
};

// Up-left, down-left, down-right, up-right.
constexpr std::array<std::array<int, 2>, 4> kMoves = {{{-1, -1}, {-1, 1}, {1, 1}, {1, -1}}};

// side: -1 for matrix 1, +1 for matrix 2.
Inner InnerPoints(const Placed& view, const Layout& l, int side) {
    Inner points;
    for (int k = 0; k < 4; ++k) {
        const double fx = k % 2 == 0 ? l.inset_x : 1 - l.inset_x, fy = k / 2 == 0 ? l.inset_y : 1 - l.inset_y;
        const double x = view.left + fx * (view.right - view.left),
                     y = view.top + fy * (view.bottom - view.top);
        points[k] = {static_cast<int>(std::lround(x + side * kMoves[k][0] * l.motion_x / 2.0)),
                     static_cast<int>(std::lround(y + side * kMoves[k][1] * l.motion_y / 2.0))};
    }
    return points;
}

// A matrix file of two 4 by 4 grids: the border points evenly along the
// borders, the same in both, the inner ones as given.
std::string MatrixFile(const Inner& first, const Inner& second) {
    std::ostringstream text;
    text << "1 1 1 4 4";
    for (int m = 0; m < 2; ++m)
        for (int j = 1; j <= 32; ++j)
            for (int i = 1; i <= 32; ++i) {
                int x = 0, y = 0;
                if (i <= 4 && j <= 4) {
                    x = (kEditorWidth - 1) * (i - 1) / 3;
                    y = (kEditorHeight - 1) * (j - 1) / 3;
                    if (i > 1 && i < 4 && j > 1 && j < 4) {
                        const Point p = (m == 0 ? first : second)[(j - 2) * 2 + (i - 2)];
                        x = p.x, y = p.y;
                    }
                    x += m * kEditorWidth;
                }
                text << ' ' << x << ' ' << y;
            }
    return text.str();
}

struct Rgb {
    int r, g, b;
};
// The dots of the first picture and of the second, in colours that stay
// apart from each other and from grey, black and white when they mix: away
// from grey along directions square to each other and to the grey axis, so
// a frame pixel's share of each is read back on its own, whatever the grey
// of the texture under it. Told apart this way, each picture's dot is found
// on its own: the mix of two dots each off its place the opposite way would
// otherwise sit where both should be.
constexpr int kGrey = 128;
constexpr std::array<Rgb, 2> kColours = {{{255, 0, 128}, {192, 192, 0}}};

// A dot is a cone of colour over the grey: all of it at its centre, none
// from this many picture pixels out.
constexpr double kDotRadius = 5;

struct Dot {
    double u, v;  // centre, edge coordinates of the picture as seen
    Rgb colour;
};

// The picture as seen: a soft grey texture around `grey`, the dots painted
// over it, each pixel mixed by the mean of the cone over it.
photo::Image Painted(const Shape& shape, const std::vector<Dot>& dots, int grey) {
    photo::Image im{shape.width, shape.height, {}};
    im.bgr.resize(static_cast<size_t>(shape.width) * shape.height * 3);
    for (int y = 0; y < shape.height; ++y)
        for (int x = 0; x < shape.width; ++x) {
            const double g = grey + 10 * std::sin(x * 0.21) * std::sin(y * 0.17);
            double c[3] = {g, g, g};
            for (const Dot& d : dots) {
                if (std::hypot(x + 0.5 - d.u, y + 0.5 - d.v) > kDotRadius + 1) continue;
                double cone = 0;
                for (int a = 0; a < 8; ++a)
                    for (int b = 0; b < 8; ++b)
                        cone +=
                            std::max(0.0, 1 - std::hypot(x + (a + 0.5) / 8 - d.u, y + (b + 0.5) / 8 - d.v) /
                                                  kDotRadius);
                cone /= 64;
                const int dot[3] = {d.colour.b, d.colour.g, d.colour.r};
                for (int k = 0; k < 3; ++k) c[k] = c[k] * (1 - cone) + dot[k] * cone;
            }
            uint8_t* at = &im.bgr[(static_cast<size_t>(y) * shape.width + x) * 3];
            for (int k = 0; k < 3; ++k) at[k] = static_cast<uint8_t>(std::lround(c[k]));
        }
    return im;
}

// A JPEG of the picture stored on its side, orientation 6 saying to turn it
// a quarter clockwise (the stored picture is the seen one turned back).
std::vector<uint8_t> TurnedJpeg(const photo::Image& seen) {
    return support::JpegOf(photo::Orient(seen, 8), 6);
}

// Writes the picture as its shape says; the file's name.
std::string WritePicture(const std::string& stem, const Shape& shape, const photo::Image& seen) {
    switch (shape.stored) {
        case Stored::Png: {
            std::vector<uint8_t> png;
            EXPECT_TRUE(encode::EncodeFramePng(seen.bgr.data(), seen.width, seen.height, png).ok());
            support::WriteFile(stem + ".png", png);
            return stem + ".png";
        }
        case Stored::Tga: {
            support::TgaOptions o;
            o.width = seen.width;
            o.height = seen.height;
            support::WriteTga(
                stem + ".tga",
                [&seen](int x, int y) {
                    const uint8_t* p = &seen.bgr[(static_cast<size_t>(y) * seen.width + x) * 3];
                    return support::Pixel{p[0], p[1], p[2]};
                },
                o);
            return stem + ".tga";
        }
        case Stored::TurnedJpeg:
            support::WriteFile(stem + ".jpg", TurnedJpeg(seen));
            return stem + ".jpg";
    }
    return {};
}

// Runs the program; its exit status, standard error kept in `err`.
int Render(std::vector<std::string> args, std::string& err) {
    args.insert(args.begin(), {kProgram, "--render", "--quiet"});
    const support::ChildEnd end = support::RunChild(kProgram, args, {}, 120);
    EXPECT_FALSE(end.hung);
    err = end.err;
    return end.exited ? end.code : 128 + end.signal;
}

photo::Image ReadFrame(const std::string& name) {
    const std::vector<uint8_t> bytes = support::ReadFile(name);
    photo::Decoded frame = photo::DecodePng(bytes.data(), bytes.size());
    EXPECT_TRUE(frame.ok()) << name << ": " << frame.result.why();
    return std::move(frame.image);
}

// Where a dot's centre lies in the frame, and how much of its colour there is.
struct Found {
    double x = 0, y = 0, mass = 0;
};

// Pixels holding less of a dot's colour than this (of all of it) are not
// counted: the noise of the texture and of JPEG is below it.
constexpr double kFloor = 0.1;

// The warp bends at each matrix point: on each side of the mesh lines
// through it the picture is stretched by another factor. The centre of a
// dot's colour is then off the point along one direction, by a step that
// grows with the dot's radius R and with how far out the counted pixels
// lie: R * Offset(g) * K, where K depends on the bends alone and Offset on
// the weight g(s) of a pixel holding a share s of the colour of a cone of
// radius 1 (cut at kFloor). Weighted by s and by s^4, two centres lie on
// one line through the point itself, at known distances from it: the point
// is where that line is taken back to no offset.
double Offset(int power) {
    double moment = 0, mass = 0;
    for (int i = 0; i < 10000; ++i) {
        const double r = (i + 0.5) / 10000 * (1 - kFloor), g = std::pow(1 - r, power);
        moment += g * r * r;
        mass += g * r;
    }
    return moment / mass;
}

// Where the dots of both pictures lie within `reach` of (cx, cy) in the
// frame, in frame pixel positions. `full` is each picture's share of the
// frame, that of its colour at a dot's centre.
std::array<Found, 2> FindDots(const photo::Image& frame, double cx, double cy, double reach,
                              const std::array<double, 2>& full) {
    double d[2][3];
    for (int m = 0; m < 2; ++m) {
        d[m][0] = kColours[m].b - kGrey, d[m][1] = kColours[m].g - kGrey, d[m][2] = kColours[m].r - kGrey;
    }
    const auto dot = [](const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    const double aa = dot(d[0], d[0]), ab = dot(d[0], d[1]), bb = dot(d[1], d[1]), det = aa * bb - ab * ab;
    // [picture][weighting]: the weighted sums of x, y and the weights.
    double sums[2][2][3] = {};
    const int x0 = std::max(0, static_cast<int>(cx - reach));
    const int x1 = std::min(frame.width - 1, static_cast<int>(cx + reach) + 1);
    const int y0 = std::max(0, static_cast<int>(cy - reach));
    const int y1 = std::min(frame.height - 1, static_cast<int>(cy + reach) + 1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            if (std::hypot(x - cx, y - cy) > reach) continue;
            const uint8_t* p = &frame.bgr[(static_cast<size_t>(y) * frame.width + x) * 3];
            double q[3];
            for (int k = 0; k < 3; ++k) q[k] = p[k] - double(kGrey);
            const double qa = dot(q, d[0]), qb = dot(q, d[1]);
            const double share[2] = {(qa * bb - qb * ab) / det, (qb * aa - qa * ab) / det};
            double off[3];
            for (int k = 0; k < 3; ++k) off[k] = q[k] - share[0] * d[0][k] - share[1] * d[1][k];
            // The grey of the texture lies off the two colours' plane; black
            // bars and their edges lie far from all three.
            const double grey = (off[0] + off[1] + off[2]) / 3;
            if (std::hypot(off[0] - grey, off[1] - grey, off[2] - grey) > 24 || std::abs(grey) > 40) continue;
            for (int m = 0; m < 2; ++m) {
                if (full[m] <= 0) continue;
                const double s = share[m] / full[m];
                if (s < kFloor) continue;
                const double g[2] = {s, std::pow(s, 4)};
                for (int k = 0; k < 2; ++k) {
                    sums[m][k][0] += g[k] * x;
                    sums[m][k][1] += g[k] * y;
                    sums[m][k][2] += g[k];
                }
            }
        }
    static const double c1 = Offset(1), c4 = Offset(4);
    std::array<Found, 2> found;
    for (int m = 0; m < 2; ++m) {
        if (sums[m][1][2] <= 0) continue;
        const double x_1 = sums[m][0][0] / sums[m][0][2], y_1 = sums[m][0][1] / sums[m][0][2];
        const double x_4 = sums[m][1][0] / sums[m][1][2], y_4 = sums[m][1][1] / sums[m][1][2];
        found[m] = {(c1 * x_4 - c4 * x_1) / (c1 - c4), (c1 * y_4 - c4 * y_1) / (c1 - c4), sums[m][0][2]};
    }
    return found;
}

// The frame a weight is rendered at: frame `frame` of `total`.
struct Weight {
    const char* mode;  // warp or morph
    int total, frame;
    double f() const { return static_cast<double>(frame) / (total + 1); }
};
constexpr Weight kWarpNearlyAll{"warp", 99, 99};
constexpr Weight kMorphQuarter{"morph", 3, 1};
constexpr Weight kMorphHalf{"morph", 3, 2};
constexpr Weight kMorphThreeQuarters{"morph", 3, 3};
constexpr Weight kMorphThird{"morph", 2, 1};

struct Row {
    const char* what;
    int width, height;
    Fit fit;
    std::optional<Fit> editor_fit;  // given apart from --fit
    Shape first, second;
    Layout layout;
    Weight weight;
};

constexpr Shape kWide{Stored::Png, 480, 300};           // 16:10
constexpr Shape kFourThree{Stored::Png, 400, 300};      // 4:3
constexpr Shape kTall{Stored::Png, 300, 400};           // 3:4
constexpr Shape kTaller{Stored::Png, 320, 480};         // 2:3
constexpr Shape kTurned{Stored::TurnedJpeg, 360, 480};  // 3:4 as seen, 480x360 stored
constexpr Shape kScreen{Stored::Tga, 320, 200};         // shown by the editor as it is

using FullSizePoints = support::ScratchDirTest;

TEST_F(FullSizePoints, EachDotLandsWhereItsPointIsCarried) {
    const Layout even{0.25, 0.25, 20, 12};
    const std::vector<Row> rows = {
        {"16:10, crop, 16:10 pictures", 640, 400, Fit::Crop, {}, kWide, kWide, even, kWarpNearlyAll},
        {"16:9, crop, 16:10 pictures", 640, 360, Fit::Crop, {}, kWide, kWide, even, kWarpNearlyAll},
        {"4:3, crop, 4:3 and 16:10", 480, 360, Fit::Crop, {}, kFourThree, kWide, even, kMorphHalf},
        {"portrait, crop, portraits",
         360,
         640,
         Fit::Crop,
         {},
         kTall,
         kTall,
         {0.3, 0.25, 20, 12},
         kWarpNearlyAll},
        {"16:9, pad, portraits of two shapes, points near their edges",
         640,
         360,
         Fit::Pad,
         {},
         kTall,
         kTaller,
         {0.09, 0.06, 10, 12},
         kMorphQuarter},
        {"16:10, pad, editor crop, 4:3 and portrait", 640, 400, Fit::Pad, Fit::Crop, kFourThree, kTall, even,
         kWarpNearlyAll},
        {"4:3, crop, editor pad, portrait and 4:3",
         480,
         360,
         Fit::Crop,
         Fit::Pad,
         kTall,
         kFourThree,
         {0.15, 0.3, 12, 16},
         kMorphThreeQuarters},
        {"portrait, pad, 16:10 and portrait",
         360,
         640,
         Fit::Pad,
         {},
         kWide,
         kTall,
         {0.12, 0.25, 14, 10},
         kMorphHalf},
        {"16:10, crop, turned JPEG and 16:10", 640, 400, Fit::Crop, {}, kTurned, kWide, even, kMorphHalf},
        {"4:3, pad, editor crop, turned JPEG and portrait", 480, 360, Fit::Pad, Fit::Crop, kTurned, kTall,
         even, kWarpNearlyAll},
        {"16:9, crop, editor pad, 320x200 TGA and 4:3",
         640,
         360,
         Fit::Crop,
         Fit::Pad,
         kScreen,
         kFourThree,
         {0.25, 0.2, 24, 14},
         kWarpNearlyAll},
        {"portrait, crop, editor pad, 4:3 and 2:3",
         360,
         640,
         Fit::Crop,
         Fit::Pad,
         kFourThree,
         kTaller,
         {0.4, 0.2, 10, 16},
         kMorphQuarter},
        {"16:10, crop, editor pad, 16:10 and 2:3",
         640,
         400,
         Fit::Crop,
         Fit::Pad,
         kWide,
         kTaller,
         {0.3, 0.36, 16, 8},
         kMorphThird},
    };
    int row_number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string folder = "row" + std::to_string(++row_number);
        std::filesystem::create_directory(folder);
        std::filesystem::current_path(folder);
        const Fit editor_fit = row.editor_fit.value_or(row.fit);
        const double f = row.weight.f();
        // In warp mode the frame is the first picture alone.
        const int shown = row.weight.mode == std::string("warp") ? 1 : 2;

        // Each picture's view in the editor, its place in the frame, the
        // inner points laid on the view and the dots under them.
        const std::array<Shape, 2> shapes = {row.first, row.second};
        std::array<Placed, 2> view, frame;
        std::array<Inner, 2> points;
        std::array<std::string, 2> names;
        for (int m = 0; m < 2; ++m) {
            view[m] = PlaceOf(shapes[m], kEditorWidth, kEditorHeight, editor_fit);
            frame[m] = PlaceOf(shapes[m], row.width, row.height, row.fit);
            points[m] = InnerPoints(view[m], row.layout, m == 0 ? -1 : 1);
            std::vector<Dot> dots;
            for (int k = 0; k < 4; ++k) {
                const Dot dot{view[m].x.Back(points[m][k].x + 0.5), view[m].y.Back(points[m][k].y + 0.5),
                              kColours[m]};
                // The fixture itself: each dot wholly on its picture.
                const double room = kDotRadius + 2;
                EXPECT_TRUE(dot.u >= room && dot.u <= shapes[m].width - room && dot.v >= room &&
                            dot.v <= shapes[m].height - room)
                    << "dot " << k << " of picture " << m + 1 << " at " << dot.u << ", " << dot.v;
                dots.push_back(dot);
            }
            names[m] = WritePicture(m == 0 ? "first" : "second", shapes[m], Painted(shapes[m], dots, kGrey));
        }
        const std::string matrix = MatrixFile(points[0], points[1]);
        support::WriteFile("GRID.MTX", std::vector<uint8_t>(matrix.begin(), matrix.end()));

        // Where each point lands in the frame: carried back from the editor
        // pixel's centre to the picture, on to the frame, and mixed.
        std::array<std::array<double, 2>, 4> lands;
        for (int k = 0; k < 4; ++k) {
            lands[k] = {0, 0};
            for (int m = 0; m < 2; ++m) {
                const double weight = m == 0 ? 1 - f : f;
                lands[k][0] += weight * (frame[m].x.Forward(view[m].x.Back(points[m][k].x + 0.5)) - 0.5);
                lands[k][1] += weight * (frame[m].y.Forward(view[m].y.Back(points[m][k].y + 0.5)) - 0.5);
            }
            // The fixture again: there the dot lies wholly inside the
            // rectangle of each picture shown.
            for (int m = 0; m < shown; ++m) {
                const double room = kDotRadius * frame[m].x.scale + 2;
                const auto [x, y] = lands[k];
                EXPECT_TRUE(x >= frame[m].left + room && x + 1 <= frame[m].right - room &&
                            y >= frame[m].top + room && y + 1 <= frame[m].bottom - room)
                    << "point " << k << " lands at " << x << ", " << y << ", near the edge of picture "
                    << m + 1;
            }
        }

        std::vector<std::string> args = {
            "--size",   std::to_string(row.width) + "x" + std::to_string(row.height),
            "--fit",    FitWord(row.fit),
            "--matrix", "GRID.MTX",
            "--mode",   row.weight.mode,
            "--total",  std::to_string(row.weight.total),
            "--start",  std::to_string(row.weight.frame),
            "--end",    std::to_string(row.weight.frame)};
        if (row.editor_fit) args.insert(args.end(), {"--editor-fit", FitWord(*row.editor_fit)});
        args.insert(args.end(), {names[0], names[1]});
        std::string err;
        const int status = Render(args, err);
        char frame_name[32];
        std::snprintf(frame_name, sizeof frame_name, "MORPH%04d.PNG", row.weight.frame);
        std::filesystem::current_path("..");
        if (status != 0) {
            ADD_FAILURE() << "status " << status << ": " << err;
            continue;
        }
        const photo::Image out = ReadFrame(folder + "/" + frame_name);
        ASSERT_EQ(out.width, row.width);
        ASSERT_EQ(out.height, row.height);

        // Frame pixels to an editor pixel, at this weight.
        const double scale =
            (1 - f) * frame[0].x.scale / view[0].x.scale + f * frame[1].x.scale / view[1].x.scale;
        // Searched within 8 editor pixels: the points lie much further apart.
        const double reach = 8 * scale + kDotRadius * std::max(frame[0].x.scale, frame[1].x.scale);
        const std::array<double, 2> share = {shown == 1 ? 1 : 1 - f, shown == 1 ? 0 : f};
        double worst = 0;
        for (int k = 0; k < 4; ++k) {
            const auto [x, y] = lands[k];
            const std::array<Found, 2> dots = FindDots(out, x, y, reach, share);
            for (int m = 0; m < shown; ++m) {
                const Found& dot = dots[m];
                const double radius = kDotRadius * frame[m].x.scale, error = std::hypot(dot.x - x, dot.y - y);
                // A cone holds a third of its disc.
                EXPECT_GT(dot.mass, 0.1 * M_PI * radius * radius / 3)
                    << "point " << k << ": the dot of picture " << m + 1 << " is not within " << reach
                    << " frame pixels of " << x << ", " << y;
                EXPECT_LE(error, kTolerance * scale)
                    << "point " << k << " should land at " << x << ", " << y << "; the dot of picture "
                    << m + 1 << " is at " << dot.x << ", " << dot.y << " (" << error / scale
                    << " editor pixels away)";
                worst = std::max(worst, dot.mass > 0 ? error / scale : HUGE_VAL);
            }
        }
        std::printf("%-62s worst %.3f editor pixels\n", row.what, worst);
    }
}

// With --fit pad each picture is warped inside its own rectangle: whatever
// the points do near the edges, in every frame all that lies outside both
// pictures' rectangles is black.
TEST_F(FullSizePoints, PadBarsStayBlackInEveryFrame) {
    constexpr int kWidth = 640, kHeight = 360, kTotal = 5;
    const std::array<Shape, 2> shapes = {kTall, kTaller};
    // On the editor's padded views: the first picture's points just inside
    // its edges, the second's just outside its own, in its bars.
    const Inner first = {{{88, 20}, {231, 30}, {88, 180}, {231, 170}}};
    const Inner second = {{{78, 8}, {241, 12}, {78, 190}, {241, 186}}};
    std::array<std::string, 2> names;
    std::array<Placed, 2> frame;
    for (int m = 0; m < 2; ++m) {
        names[m] = WritePicture(m == 0 ? "first" : "second", shapes[m], Painted(shapes[m], {}, 200));
        frame[m] = PlaceOf(shapes[m], kWidth, kHeight, Fit::Pad);
    }
    const std::string matrix = MatrixFile(first, second);
    support::WriteFile("GRID.MTX", std::vector<uint8_t>(matrix.begin(), matrix.end()));
    std::string err;
    ASSERT_EQ(
        Render({"--size", "640x360", "--fit", "pad", "--matrix", "GRID.MTX", "--total",
                std::to_string(kTotal), "--start", "1", "--end", std::to_string(kTotal), names[0], names[1]},
               err),
        0)
        << err;
    for (int a = 1; a <= kTotal; ++a) {
        char name[32];
        std::snprintf(name, sizeof name, "MORPH%04d.PNG", a);
        const photo::Image out = ReadFrame(name);
        ASSERT_EQ(out.width, kWidth);
        ASSERT_EQ(out.height, kHeight);
        int lit = 0, inside_black = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const uint8_t* p = &out.bgr[(static_cast<size_t>(y) * kWidth + x) * 3];
                const bool black = p[0] == 0 && p[1] == 0 && p[2] == 0;
                bool inside = false;
                for (const Placed& r : frame)
                    inside = inside || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
                if (!inside && !black) ++lit;
                if (inside && black) ++inside_black;
            }
        EXPECT_EQ(lit, 0) << name << ": pixels outside both pictures that are not black";
        // And the pictures are there: not all of the frame is black.
        EXPECT_LT(inside_black, kWidth * kHeight / 10) << name;
    }
}

}  // namespace
