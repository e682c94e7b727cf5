// The graphics library's 8 by 8 bitmap font (printable ASCII 32-126).
#pragma once
#include <cstdint>

namespace editor {

// Row `row` (0 = top) of the glyph of `c`; bit 7 is the leftmost pixel.
// Characters outside 32..126 and rows outside 0..7 are blank.
uint8_t font8x8_row(unsigned char c, int row);

}  // namespace editor
