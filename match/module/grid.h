// Matrix points and working pixels, and the editor's rules a matrix keeps.
// A matrix point (px, py) is the centre (px + 0.5, py + 0.5) of a pixel of
// the picture's 320 by 200 view; the working picture is the same view at
// width by height, so a point maps to it by scaling alone.
#pragma once
#include <stdint.h>

#include <opencv2/core.hpp>

#include "entry.h"

namespace match::module {

using Plane = int16_t[ZENTIX_MATCH_LINES][ZENTIX_MATCH_LINES];

// Picture point (px, py) of the 320 by 200 view (x from 0) at a working
// size, a pixel's centre at its whole coordinates; and back, not rounded.
cv::Point2f ToWorking(double px, double py, int width, int height);
cv::Point2d FromWorking(cv::Point2f p, int width, int height);

// The editor's rules on the columns and rows in use of a matrix whose
// picture starts at screen column `left` (0 or 320): every point within its
// picture, columns 1 and `columns` on its left and right edges, rows 1 and
// `rows` on the top and bottom (corners on both), and no point crossing its
// neighbours: x strictly increasing along each row, y down each column. A
// point out of order is clamped between its neighbours.
void KeepEditorRules(Plane& x, Plane& y, int columns, int rows, int left);

}  // namespace match::module
