// Finding the second matrix from two pictures: where each point of the
// first matrix lies in the second picture. The work is done by a module of
// its own, the only code that includes OpenCV or dlib, loaded the first time
// a match is asked for, so that a run that does not match starts as before.
#pragma once
#include <functional>
#include <string>

#include "base/result.h"
#include "core/matrix.h"
#include "photo/photo.h"

namespace match {

// The size both pictures are fitted to for matching, as the editor fits
// them (16:10, so that a matrix point maps to it by scaling alone).
photo::Target WorkingTarget(photo::Fit fit);

// How far the work has come, 0 to 100; false to stop it (the match then
// fails with kCancelled and changes nothing).
using Progress = std::function<bool(int percent)>;

// The reason a match stopped because its progress said so.
constexpr const char* kCancelled = "Cancelled";

struct Request {
    // Both pictures fitted to WorkingTarget by the editor's fit.
    const photo::Image* first = nullptr;
    const photo::Image* second = nullptr;
    bool faces = false;  // follow the faces' landmarks near the faces
    Progress progress;   // may be empty
};

// The second matrix found from the first: m.x[1], m.y[1] and the counts are
// read; m.x[2], m.y[2] are written for the columns and rows in use (x in
// 320..639), keeping the editor's rules: border points on their border, no
// point crossing its neighbours, whole pixels. Entries outside the counts
// are left as they are. On failure `m` is unchanged.
base::Result MatchSecond(const Request& request, core::Matrices& m);

// With faces: the first matrix laid through the first picture's face
// landmarks (eye corners, nose, mouth corners, chin, outline), spread evenly
// elsewhere, `columns` by `rows` at most; the second is a copy to be
// matched. Fails, naming nothing, when the first picture shows no face.
base::Result LayFaceGrid(const Request& request, int columns, int rows, core::Matrices& m);

// The grid matched when none is given: odd both ways, so that a line runs
// through the middle each way (where a face usually is); columns 40 and
// rows 33 editor pixels apart, cells near square on the 16:10 pictures,
// fine enough to follow a face's features and few enough to mend by hand.
constexpr int kDefaultColumns = 9;
constexpr int kDefaultRows = 7;

// Both matrices as an even grid of `columns` by `rows` (2 to 32) over the
// pictures, border points on the borders.
core::Matrices EvenGrid(int columns, int rows);

// Whether matching can be loaded here; why not when it cannot.
base::Result MatchingAvailable();

}  // namespace match
