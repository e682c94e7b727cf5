// The size of the picture both programs work on: 320 by 200 pixels. A true-
// colour picture holds blue, green, red for each, top row first; the FLI and
// GIF pictures one colour index each.
#pragma once
#include <cstddef>

namespace base {

constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 200;
constexpr int kPicturePixels = kPictureWidth * kPictureHeight;  // 64000
constexpr size_t kPictureRowBytes = kPictureWidth * 3;          // 960
constexpr size_t kPictureBytes = kPicturePixels * 3;            // 192000

}  // namespace base
