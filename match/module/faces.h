// Faces in the pictures to be matched: the 68 landmarks of the largest face
// (dlib's frontal face detector and its 68-point shape predictor), and the
// first matrix laid through them. Landmarks are in the picture's pixels,
// the centre of pixel (i, j) at (i, j).
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "base/result.h"
#include "spline.h"

namespace match::module {

// The predictor's model, as Debian's libdlib-data installs it.
constexpr const char* kFaceModelPath = "/usr/share/dlib/shape_predictor_68_face_landmarks.dat";

// A picture as the module is given it: blue, green, red, three bytes a
// pixel, top row first, no padding.
struct Picture {
    int width = 0, height = 0;
    const uint8_t* bgr = nullptr;
};

// The predictor's landmarks, numbered as it numbers them: the outline
// 0..16 (chin 8), eyebrows 17..26, nose 27..35 (tip 30, below it 33), eyes
// 36..47 (corners 36, 39 and 42, 45), mouth 48..67 (corners 48, 54).
constexpr int kLandmarks = 68;
using Landmarks = std::array<Point, kLandmarks>;

struct Face {
    bool found = false;
    Landmarks points{};
};

// Whether the model at `path` can be read; why not, naming the package
// that installs it, when it cannot.
base::Result CheckFaceModel(const std::string& path);

// Loads the model at kFaceModelPath, once for the whole process: later
// calls return at once with the same result. The model is large (about
// 100 MB) and slow to read.
base::Result LoadFaceModel();

// The landmarks of the largest face in `picture`, or found == false when
// it shows none. Fails only when the model cannot be loaded or the picture
// is empty. Faces are looked for on a copy reduced to 960 pixels at most
// (faces of about 65 pixels of it and more are found), the landmarks placed
// on the picture itself. May be called from several threads at once.
// With `near`, the face whose middle is nearest to it rather than the
// largest.
base::Result FindLandmarks(const Picture& picture, Face& face, const Point* near = nullptr);

// A matrix laid by LayGridThroughFace: [column][row] from 1, as the
// editor numbers them, in the editor's coordinates of the first picture
// (x 0..319, y 0..199).
struct FaceGrid {
    int columns = 0, rows = 0;
    int16_t x[33][33]{}, y[33][33]{};
};

// The columns and rows of `columns` by `rows` (each 2..32) laid through
// the landmarks of a face found in a picture of `width` by `height`: the
// eye corners, the nose's tip and the point below it, the mouth corners,
// the chin and the outline's ends each lie on a point of the grid as far as
// the counts allow (the eyes first, the outline last), the other lines
// spread evenly between them and the borders. The editor's rules hold:
// border points on their borders, corners fixed, columns' x strictly
// increasing along each row and rows' y strictly down each column, whole
// pixels.
FaceGrid LayGridThroughFace(const Landmarks& face, int width, int height, int columns, int rows);

// A picture point (pixel centres at whole numbers) in the editor's
// coordinates of a picture of `width` by `height` shown as 320 by 200, and
// back.
Point ToEditor(Point picture, int width, int height);
Point FromEditor(Point editor, int width, int height);

}  // namespace match::module
