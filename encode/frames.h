// Frame files at any size: 24-bit PNG through libpng and 24-bit TGA, the
// whole file's bytes, written elsewhere through a temporary file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"

namespace encode {

// The PNG file of width by height pixels of blue, green, red, top row
// first, into `png`. A failure (NoMemory, or WriteFailed when libpng fails)
// leaves `png` empty and says why in the user's words, naming no file.
base::Result EncodeFramePng(const uint8_t* bgr, int width, int height, std::vector<uint8_t>& png);

// The TGA file of the same: uncompressed true colour, top row first.
std::vector<uint8_t> EncodeFrameTga(const uint8_t* bgr, int width, int height);

}  // namespace encode
