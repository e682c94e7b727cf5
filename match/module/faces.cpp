// The face detector runs on a copy of at most kDetectionSide pixels (its
// cost grows with the area), the shape predictor on the picture itself,
// where it places the landmarks to the pixel. The predictor's model is read
// once per process and shared; each search takes its own copy of the
// detector, whose scanning keeps the picture's features in it.
#include "faces.h"

#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <mutex>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

using namespace base;

namespace match::module {

namespace {

// The larger side of the copy faces are looked for on. The detector finds
// faces of about 65 pixels of its copy and more: at the working size of
// 960 by 600 it looks at the picture itself (a tenth of the height; on a
// copy of 640 by 400 a face would need a sixth), in about 45 ms.
constexpr int kDetectionSide = 960;
// The detector's score a face needs where it is looked for near a place
// (0 anywhere else): low enough for a face a morph's partner bends or turns
// a little, the place keeping false faces out.
constexpr double kNearThreshold = -0.5;

struct Model {
    Result result = Result::Ok();
    dlib::shape_predictor predictor;
    dlib::frontal_face_detector detector;
};

Model& TheModel() {
    static Model model;
    static std::once_flag once;
    std::call_once(once, [] {
        model.result = CheckFaceModel(kFaceModelPath);
        if (!model.result) return;
        const auto damaged = [](std::string reason) {
            return Result::Fail(
                Failure::Refused,
                "The face landmark model cannot be used: reinstall Debian's package libdlib-data",
                Access::Read, kFaceModelPath, std::move(reason));
        };
        try {
            // The detector is read from dlib itself, a quarter of a second:
            // beside the model rather than after it.
            auto detector = std::async(std::launch::async, [] { return dlib::get_frontal_face_detector(); });
            dlib::deserialize(kFaceModelPath) >> model.predictor;
            model.detector = detector.get();
            if (model.predictor.num_parts() != kLandmarks)
                model.result =
                    damaged("it holds " + std::to_string(model.predictor.num_parts()) + " landmarks, not 68");
        } catch (const std::bad_alloc&) {
            model.result = Result::Fail(Failure::NoMemory, kNoMemory, Access::Read, kFaceModelPath);
        } catch (const std::exception& e) {
            model.result = damaged(e.what());
        } catch (...) {
            model.result = damaged({});
        }
    });
    return model;
}

// A grey copy of `gray` as dlib reads it.
void ToDlib(const cv::Mat& gray, dlib::array2d<unsigned char>& out) {
    out.set_size(gray.rows, gray.cols);
    for (int y = 0; y < gray.rows; ++y) std::memcpy(&out[y][0], gray.ptr<unsigned char>(y), gray.cols);
}

}  // namespace

Result CheckFaceModel(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        const int error = errno;
        return Result::Fail(Failure::CannotRead,
                            "The face landmark model is missing: it comes with Debian's package libdlib-data",
                            Access::Read, path, std::strerror(error));
    }
    in.seekg(0, std::ios::end);
    if (in.tellg() <= 0)
        return Result::Fail(Failure::Short,
                            "The face landmark model is empty: reinstall Debian's package libdlib-data",
                            Access::Read, path);
    return Result::Ok();
}

Result LoadFaceModel() { return TheModel().result; }

Result FindLandmarks(const Picture& picture, Face& face, const Point* near) {
    face = Face{};
    if (picture.width <= 0 || picture.height <= 0 || !picture.bgr)
        return Result::Fail(Failure::Refused, "The picture to find a face in is empty", Access::Read);
    Model& model = TheModel();
    if (!model.result) return model.result;
    try {
        const cv::Mat bgr(picture.height, picture.width, CV_8UC3, const_cast<uint8_t*>(picture.bgr));
        cv::Mat gray;
        cv::cvtColor(bgr, gray, cv::COLOR_BGR2GRAY);

        const double factor =
            std::max(1.0, static_cast<double>(std::max(picture.width, picture.height)) / kDetectionSide);
        cv::Mat reduced = gray;
        if (factor > 1.0)
            cv::resize(gray, reduced,
                       cv::Size(std::max(1, static_cast<int>(std::lround(picture.width / factor))),
                                std::max(1, static_cast<int>(std::lround(picture.height / factor)))),
                       0, 0, cv::INTER_AREA);
        dlib::array2d<unsigned char> small;
        ToDlib(reduced, small);
        dlib::frontal_face_detector detector = model.detector;
        // The copy's pixel i covers the picture's pixels i * f to (i + 1) * f.
        double fx = static_cast<double>(picture.width) / reduced.cols;
        double fy = static_cast<double>(picture.height) / reduced.rows;
        const auto distance = [&](const dlib::rectangle& r) {
            const dlib::point c = dlib::center(r);
            return std::hypot((c.x() + 0.5) * fx - 0.5 - near->x, (c.y() + 0.5) * fy - 0.5 - near->y);
        };
        // Where a face is looked for near a place (the place the flow takes
        // the other picture's face to), a face bent a little by the move is
        // taken on weaker evidence than one found anywhere, and only there.
        const double threshold = near ? kNearThreshold : 0.0;
        std::vector<std::pair<double, dlib::rectangle>> found;
        const auto look = [&](const dlib::array2d<unsigned char>& image) {
            std::vector<std::pair<double, dlib::rectangle>> all;
            detector(image, all, threshold);
            found.clear();
            for (const auto& f : all) {
                if (!near || distance(f.second) <= 0.5 * f.second.width() * fx) found.push_back(f);
            }
        };
        look(small);
        // The detector sees faces of 80 pixels and more: a smaller one (a
        // portrait between bars) is looked for again on a copy twice the size.
        if (found.empty()) {
            dlib::array2d<unsigned char> doubled;
            dlib::pyramid_up(small, doubled, dlib::pyramid_down<2>());
            fx /= 2;
            fy /= 2;
            look(doubled);
        }
        if (found.empty()) return Result::Ok();
        // Near a place, the likeliest face there; else the largest.
        const dlib::rectangle largest =
            (near ? *std::max_element(found.begin(), found.end(),
                                      [](const auto& a, const auto& b) { return a.first < b.first; })
                  : *std::max_element(
                        found.begin(), found.end(),
                        [](const auto& a, const auto& b) { return a.second.area() < b.second.area(); }))
                .second;
        const dlib::rectangle box(std::lround(largest.left() * fx), std::lround(largest.top() * fy),
                                  std::lround((largest.right() + 1) * fx) - 1,
                                  std::lround((largest.bottom() + 1) * fy) - 1);
        dlib::array2d<unsigned char> full;
        ToDlib(gray, full);
        const dlib::full_object_detection shape = model.predictor(full, box);
        if (shape.num_parts() != kLandmarks) return Result::Ok();
        for (int i = 0; i < kLandmarks; ++i)
            face.points[i] = {static_cast<double>(shape.part(i).x()), static_cast<double>(shape.part(i).y())};
        face.found = true;
        return Result::Ok();
    } catch (const std::bad_alloc&) {
        return Result::Fail(Failure::NoMemory, kNoMemory, Access::Read);
    } catch (const std::exception& e) {
        return Result::Fail(Failure::Refused, "The face could not be looked for", Access::Read, {}, e.what());
    }
}

Point ToEditor(Point p, int width, int height) {
    return {(p.x + 0.5) * 320 / width - 0.5, (p.y + 0.5) * 200 / height - 0.5};
}

Point FromEditor(Point p, int width, int height) {
    return {(p.x + 0.5) * width / 320 - 0.5, (p.y + 0.5) * height / 200 - 0.5};
}

namespace {

// Lines of one direction (columns or rows): the landmarks that make each
// line, in the order they are given room, and how near two lines may come.
struct LineGroup {
    std::vector<int> landmarks;
};

constexpr double kMinGap = 2.0;  // editor pixels between two face lines, and from a border

// A set of groups that is given room together or not at all (a pair of eye
// corners, so that the face stays symmetric).
using LineSet = std::vector<LineGroup>;

const std::vector<LineSet> kColumnSets = {
    {{{30, 33, 8}}},   // the face's middle: nose and chin
    {{{36}}, {{45}}},  // outer eye corners
    {{{39}}, {{42}}},  // inner eye corners
    {{{48}}, {{54}}},  // mouth corners
    {{{0}}, {{16}}},   // the outline's ends
};
const std::vector<LineSet> kRowSets = {
    {{{36, 39, 42, 45}}},  // the eyes
    {{{48, 54}}},          // the mouth
    {{{8}}},               // the chin
    {{{33}}},              // below the nose
    {{{30}}},              // the nose's tip
    {{{0, 16}}},           // the outline's ends
};

// A line of the grid at `at`, holding the landmarks that lie on it.
struct Line {
    double at = 0;
    std::vector<int> landmarks;
};

// The lines of one direction over 0..last: the borders, the face's lines
// as far as `count` allows, then even lines in the widest gaps.
std::vector<Line> LayLines(const std::vector<LineSet>& sets, const std::vector<double>& coordinate,
                           double last, int count) {
    std::vector<Line> face;
    int room = count - 2;
    for (const LineSet& set : sets) {
        // Each group of the set joins a line it is too near, or needs one.
        std::vector<Line> fresh;
        std::vector<std::pair<size_t, int>> joins;  // face line, landmark
        for (const LineGroup& group : set) {
            double at = 0;
            for (int i : group.landmarks) at += coordinate[i];
            at /= static_cast<double>(group.landmarks.size());
            at = std::clamp(at, kMinGap, last - kMinGap);
            bool joined = false;
            for (size_t k = 0; k < face.size() && !joined; ++k) {
                if (std::abs(face[k].at - at) < kMinGap) {
                    for (int i : group.landmarks) joins.emplace_back(k, i);
                    joined = true;
                }
            }
            for (size_t k = 0; k < fresh.size() && !joined; ++k) {
                if (std::abs(fresh[k].at - at) < kMinGap) {
                    fresh[k].landmarks.insert(fresh[k].landmarks.end(), group.landmarks.begin(),
                                              group.landmarks.end());
                    joined = true;
                }
            }
            if (!joined) fresh.push_back({at, group.landmarks});
        }
        if (static_cast<int>(fresh.size()) > room) continue;
        room -= static_cast<int>(fresh.size());
        for (const auto& [k, i] : joins) face[k].landmarks.push_back(i);
        face.insert(face.end(), fresh.begin(), fresh.end());
    }
    std::vector<Line> lines = face;
    lines.push_back({0, {}});
    lines.push_back({last, {}});
    std::sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.at < b.at; });

    // Even lines: each goes into the gap whose spacing is then the widest.
    std::vector<int> extra(lines.size() - 1, 0);
    for (int k = 0; k < room; ++k) {
        size_t widest = 0;
        double spacing = -1;
        for (size_t g = 0; g + 1 < lines.size(); ++g) {
            const double s = (lines[g + 1].at - lines[g].at) / (extra[g] + 1);
            if (s > spacing) spacing = s, widest = g;
        }
        ++extra[widest];
    }
    std::vector<Line> all;
    for (size_t g = 0; g + 1 < lines.size(); ++g) {
        all.push_back(lines[g]);
        for (int j = 1; j <= extra[g]; ++j)
            all.push_back({lines[g].at + (lines[g + 1].at - lines[g].at) * j / (extra[g] + 1), {}});
    }
    all.push_back(lines.back());
    return all;
}

}  // namespace

FaceGrid LayGridThroughFace(const Landmarks& landmarks, int width, int height, int columns, int rows) {
    FaceGrid grid;
    grid.columns = std::clamp(columns, 2, 32);
    grid.rows = std::clamp(rows, 2, 32);
    std::vector<double> ex(kLandmarks), ey(kLandmarks);
    for (int i = 0; i < kLandmarks; ++i) {
        const Point e = ToEditor(landmarks[i], width, height);
        ex[i] = std::clamp(e.x, kMinGap, 319 - kMinGap);
        ey[i] = std::clamp(e.y, kMinGap, 199 - kMinGap);
    }
    const std::vector<Line> xs = LayLines(kColumnSets, ex, 319, grid.columns);
    const std::vector<Line> ys = LayLines(kRowSets, ey, 199, grid.rows);

    // The landmarks that landed on a grid point: where that point goes (two
    // landmarks on one point, of a face a few pixels wide, share it).
    std::vector<std::vector<Point>> targets(grid.columns * grid.rows);
    for (int c = 0; c < grid.columns; ++c) {
        for (int r = 0; r < grid.rows; ++r) {
            for (int i : xs[c].landmarks) {
                if (std::find(ys[r].landmarks.begin(), ys[r].landmarks.end(), i) != ys[r].landmarks.end())
                    targets[c * grid.rows + r].push_back({ex[i], ey[i]});
            }
        }
    }
    // The straight grid bent smoothly so that those points reach their
    // landmarks while the borders stay: a tilted face keeps its eyes on one row.
    std::vector<PointPair> pairs;
    for (int c = 0; c < grid.columns; ++c) {
        for (int r = 0; r < grid.rows; ++r) {
            const Point straight{xs[c].at, ys[r].at};
            const std::vector<Point>& t = targets[c * grid.rows + r];
            const bool border = c == 0 || r == 0 || c == grid.columns - 1 || r == grid.rows - 1;
            if (border) {
                pairs.push_back({straight, straight});
            } else if (!t.empty()) {
                Point mean;
                for (const Point& p : t) mean.x += p.x / t.size(), mean.y += p.y / t.size();
                pairs.push_back({straight, mean});
            }
        }
    }
    const ThinPlateSpline bend = FitThinPlateSpline(pairs);
    for (int c = 0; c < grid.columns; ++c) {
        for (int r = 0; r < grid.rows; ++r) {
            const Point straight{xs[c].at, ys[r].at};
            const bool border = c == 0 || r == 0 || c == grid.columns - 1 || r == grid.rows - 1;
            const Point p = border ? straight : Evaluate(bend, straight);
            grid.x[c + 1][r + 1] = static_cast<int16_t>(std::clamp(std::lround(p.x), 1L, 318L));
            grid.y[c + 1][r + 1] = static_cast<int16_t>(std::clamp(std::lround(p.y), 1L, 198L));
        }
    }
    // Border points on their borders; no point crosses its neighbours
    // (pushed right then pulled left, which always fits: at most 32 lines).
    const int last_c = grid.columns, last_r = grid.rows;
    for (int r = 1; r <= last_r; ++r) {
        grid.x[1][r] = 0;
        grid.x[last_c][r] = 319;
        for (int c = 2; c < last_c; ++c)
            grid.x[c][r] = std::max<int16_t>(grid.x[c][r], static_cast<int16_t>(grid.x[c - 1][r] + 1));
        for (int c = last_c - 1; c >= 2; --c)
            grid.x[c][r] = std::min<int16_t>(grid.x[c][r], static_cast<int16_t>(grid.x[c + 1][r] - 1));
    }
    for (int c = 1; c <= last_c; ++c) {
        grid.y[c][1] = 0;
        grid.y[c][last_r] = 199;
        for (int r = 2; r < last_r; ++r)
            grid.y[c][r] = std::max<int16_t>(grid.y[c][r], static_cast<int16_t>(grid.y[c][r - 1] + 1));
        for (int r = last_r - 1; r >= 2; --r)
            grid.y[c][r] = std::min<int16_t>(grid.y[c][r], static_cast<int16_t>(grid.y[c][r + 1] - 1));
    }
    return grid;
}

}  // namespace match::module
