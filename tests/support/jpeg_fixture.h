// JPEG photos written by libjpeg for the tests: high quality, colour at
// full resolution (no chroma subsampling, so small coloured marks keep
// their colours), with an EXIF block giving the orientation when it is not
// 1.
#pragma once
#include <cstdint>
#include <vector>

#include "photo/photo.h"

namespace support {

// `stored` (blue, green, red, as the file stores it) as a JPEG whose EXIF
// orientation is `orientation` (1 to 8; 1 writes no EXIF block).
std::vector<uint8_t> JpegOf(const photo::Image& stored, int orientation = 1);

}  // namespace support
