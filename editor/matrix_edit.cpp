// Drawing both matrices, dragging a point and inserting columns and rows.
#include "editor/matrix_edit.h"

#include <cmath>
#include <cstdlib>

#include "core/picture.h"
#include "editor/edit_screen.h"
#include "editor/model.h"
#include "editor/panel.h"
#include "pc/input.h"

using namespace base;

namespace editor {

namespace {

// Draws with `draw` from (x, y) to each of the up to four grid neighbours of point (i, j) in
// matrix m, skipping those past the first or last column or row. The start is passed apart from
// the stored point so NewPoint can erase at the old position before storing the new one.
void LineToNeighbours(int m, int i, int j, int x, int y, void (*draw)(int, int, int, int)) {
    if (i > 1) draw(x, y, Matrix_X[m][i - 1][j], Matrix_Y[m][i - 1][j]);
    if (i < Max_X) draw(x, y, Matrix_X[m][i + 1][j], Matrix_Y[m][i + 1][j]);
    if (j > 1) draw(x, y, Matrix_X[m][i][j - 1], Matrix_Y[m][i][j - 1]);
    if (j < Max_Y) draw(x, y, Matrix_X[m][i][j + 1], Matrix_Y[m][i][j + 1]);
}

// The eight segments around an interior point, which share pixels with the
// erased segments at the neighbouring points.
void RedrawRing(int m, int i, int j) {
    // Each row holds two (column, row) offsets from (i, j); for example {-1, -1, 0, -1} joins
    // (i-1, j-1) to (i, j-1). Every offset is ±1, so this is only called for points that are not
    // on an edge.
    static constexpr int kRing[8][4] = {{-1, -1, 0, -1}, {0, -1, 1, -1}, {1, -1, 1, 0},  {1, 0, 1, 1},
                                        {1, 1, 0, 1},    {0, 1, -1, 1},  {-1, 1, -1, 0}, {-1, 0, -1, -1}};
    for (const auto& r : kRing) {
        SLINE(Matrix_X[m][i + r[0]][j + r[1]], Matrix_Y[m][i + r[0]][j + r[1]],
              Matrix_X[m][i + r[2]][j + r[3]], Matrix_Y[m][i + r[2]][j + r[3]]);
    }
}

}  // namespace

// Each segment is drawn twice, once from each of its ends.
void DrawMatrix() {
    MouseOff();
    XCOPY();
    for (int m = 1; m <= 2; ++m)
        for (int i = 1; i <= Max_X; ++i)
            for (int j = 1; j <= Max_Y; ++j)
                LineToNeighbours(m, i, j, Matrix_X[m][i][j], Matrix_Y[m][i][j], SLINE);
    MouseOn();
}

void NewPoint(int Matrix) {
    MouseOff();
    const pc::MouseState at = pc::mouse_state();
    // Only points within 10 pixels on both axes count. Their squared distance is at most 200, so
    // any of them beats the starting 255. A closest_point_x of 0 means none was found, because
    // columns start at 1. On a tie, the first point in row-then-column order is kept.
    int closest_dist = 255, closest_point_x = 0, closest_point_y = 0;
    for (int j = 1; j <= Max_Y; ++j) {
        for (int i = 1; i <= Max_X; ++i) {
            const int x_dist = std::abs(at.x - Matrix_X[Matrix][i][j]);
            const int y_dist = std::abs(at.y - Matrix_Y[Matrix][i][j]);
            if (x_dist < 11 && y_dist < 11) {
                const int dist = x_dist * x_dist + y_dist * y_dist;
                if (dist < closest_dist) {
                    closest_dist = dist;
                    closest_point_x = i;
                    closest_point_y = j;
                }
            }
        }
    }
    if (closest_point_x == 0) {
        MouseOn();
        return;
    }
    // Set as soon as a point is grabbed, even if it is then let go where it was.
    Change = 1;
    const int i = closest_point_x, j = closest_point_y;
    int oldx = Matrix_X[Matrix][i][j], oldy = Matrix_Y[Matrix][i][j];

    // The mouse is confined so the point cannot cross its row neighbours. An edge column is pinned
    // to its picture's left or right edge: matrix 1 to 0 or kPictureWidth - 1, matrix 2 to
    // kPictureWidth or 2 * kPictureWidth - 1. With neighbours at 100 and 140, the range is
    // 101..139.
    int x_max_1, x_max_2, y_max_1, y_max_2;
    if (i == 1) {
        x_max_1 = x_max_2 = kPictureWidth * (Matrix - 1);
    } else if (i == Max_X) {
        x_max_1 = x_max_2 = kPictureWidth * Matrix - 1;
    } else {
        x_max_1 = Matrix_X[Matrix][i - 1][j] + 1;
        x_max_2 = Matrix_X[Matrix][i + 1][j] - 1;
        // Neighbours on one column leave no room between them; the driver
        // would swap the ends and let the point past both, even out of its
        // picture. It stays with them instead.
        if (x_max_1 > x_max_2 + 1) x_max_1 = x_max_2 = Matrix_X[Matrix][i - 1][j];
    }
    // Both pictures share the same rows, so the edge rows are pinned to 0 and 199 in either
    // matrix.
    if (j == 1) {
        y_max_1 = y_max_2 = 0;
    } else if (j == Max_Y) {
        y_max_1 = y_max_2 = 199;
    } else {
        y_max_1 = Matrix_Y[Matrix][i][j - 1] + 1;
        y_max_2 = Matrix_Y[Matrix][i][j + 1] - 1;
        if (y_max_1 > y_max_2 + 1) y_max_1 = y_max_2 = Matrix_Y[Matrix][i][j - 1];
    }
    pc::mouse_set_xrange(x_max_1, x_max_2);
    pc::mouse_set_yrange(y_max_1, y_max_2);

    const bool interior = i > 1 && i < Max_X && j > 1 && j < Max_Y;
    bool moved = false;
    pc::MouseState m;
    // Runs at least once. A `continue` still checks the condition, so releasing the left button
    // (bit 0) ends the drag even without a move.
    do {
        m = pc::mouse_state();
        if (m.x == oldx && m.y == oldy) continue;
        moved = true;
        // The segments are erased at the old position before the point is stored, then drawn at
        // the new one.
        LineToNeighbours(Matrix, i, j, oldx, oldy, XLINE);
        Matrix_X[Matrix][i][j] = static_cast<int16_t>(m.x);
        Matrix_Y[Matrix][i][j] = static_cast<int16_t>(m.y);
        oldx = m.x;
        oldy = m.y;
        LineToNeighbours(Matrix, i, j, oldx, oldy, SLINE);
        if (interior) RedrawRing(Matrix, i, j);
    } while (m.buttons & 1);
    // Erasing a segment also erases any other segment on the same pixels
    // (a point may lie on its neighbour, so two rows or columns can share
    // one), which the ring does not bring back: the matrices are drawn
    // whole once the point is let go.
    if (moved) DrawMatrix();

    // Gives the mouse the whole 640 by 350 screen again.
    pc::mouse_set_xrange(0, 639);
    pc::mouse_set_yrange(0, 349);
    MouseOn();
}

// Waits for every button to be released first. x_or_y 1 inserts a column and 2 a row. Side 1
// searches the first row or column of `Matrix` for the gap, and any other Side searches the last.
void AddLine(int Matrix, int Side, int x_or_y, int x, int y) {
    while (pc::mouse_state().buttons != 0) {
    }
    MouseOff();
    if ((x_or_y == 1 && Max_X >= 32) || (x_or_y == 2 && Max_Y >= 32)) return;
    Change = 1;
    int InBetween = 0;
    if (x_or_y == 1) {
        const int S = Side == 1 ? 1 : Max_Y;
        // Takes the last k with the click strictly between columns k and k+1. A click on a point
        // or outside them leaves 0, and nothing is inserted.
        for (int k = 1; k < Max_X; ++k)
            if (Matrix_X[Matrix][k][S] < x && x < Matrix_X[Matrix][k + 1][S]) InBetween = k;
        if (InBetween == 0) return;
        const int k = InBetween;
        // The fraction of the way across the gap; for example, columns at 100 and 140 with x = 110
        // give 0.25.
        const float ratio_x = static_cast<float>(x - Matrix_X[Matrix][k][S]) /
                              static_cast<float>(Matrix_X[Matrix][k + 1][S] - Matrix_X[Matrix][k][S]);
        // Shifted from the highest column down so nothing is overwritten before it is copied. Both
        // matrices shift, so their counts stay equal.
        for (int m = 1; m <= 2; ++m)
            for (int c = Max_X; c >= k + 1; --c)
                for (int j = 1; j <= Max_Y; ++j) {
                    Matrix_X[m][c + 1][j] = Matrix_X[m][c][j];
                    Matrix_Y[m][c + 1][j] = Matrix_Y[m][c][j];
                }
        ++Max_X;
        // The new column sits at the same fraction on every row of both matrices, truncated toward
        // zero. With ratio 0.25, X going from 200 to 260 gives 215; Y is interpolated too, so the
        // column follows slanted lines.
        for (int m = 1; m <= 2; ++m)
            for (int j = 1; j <= Max_Y; ++j) {
                // The 16-bit difference times the float ratio is exact in double.
                Matrix_X[m][k + 1][j] = static_cast<int16_t>(
                    Matrix_X[m][k][j] +
                    std::trunc((Matrix_X[m][k + 2][j] - Matrix_X[m][k][j]) * static_cast<double>(ratio_x)));
                Matrix_Y[m][k + 1][j] = static_cast<int16_t>(
                    Matrix_Y[m][k][j] +
                    std::trunc((Matrix_Y[m][k + 2][j] - Matrix_Y[m][k][j]) * static_cast<double>(ratio_x)));
            }
    } else {
        // The same steps for a row, searching along the first or last column by y.
        const int S = Side == 1 ? 1 : Max_X;
        for (int k = 1; k < Max_Y; ++k)
            if (Matrix_Y[Matrix][S][k] < y && y < Matrix_Y[Matrix][S][k + 1]) InBetween = k;
        if (InBetween == 0) return;
        const int k = InBetween;
        const float ratio_y = static_cast<float>(y - Matrix_Y[Matrix][S][k]) /
                              static_cast<float>(Matrix_Y[Matrix][S][k + 1] - Matrix_Y[Matrix][S][k]);
        for (int m = 1; m <= 2; ++m)
            for (int r = Max_Y; r >= k + 1; --r)
                for (int i = 1; i <= Max_X; ++i) {
                    Matrix_X[m][i][r + 1] = Matrix_X[m][i][r];
                    Matrix_Y[m][i][r + 1] = Matrix_Y[m][i][r];
                }
        ++Max_Y;
        for (int m = 1; m <= 2; ++m)
            for (int i = 1; i <= Max_X; ++i) {
                Matrix_X[m][i][k + 1] = static_cast<int16_t>(
                    Matrix_X[m][i][k] +
                    std::trunc((Matrix_X[m][i][k + 2] - Matrix_X[m][i][k]) * static_cast<double>(ratio_y)));
                Matrix_Y[m][i][k + 1] = static_cast<int16_t>(
                    Matrix_Y[m][i][k] +
                    std::trunc((Matrix_Y[m][i][k + 2] - Matrix_Y[m][i][k]) * static_cast<double>(ratio_y)));
            }
    }
    MouseOn();
}

}  // namespace editor
