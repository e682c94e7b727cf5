// The matrix lines over both pictures, and moving their points.
#pragma once

namespace editor {

void DrawMatrix();
void NewPoint(int Matrix);
void AddLine(int Matrix, int Side, int x_or_y, int x, int y);

}  // namespace editor
