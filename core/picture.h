// The true-colour picture both programs' pictures are made of: 320 by 200
// pixels of blue, green, red, top row first, 960 bytes a row.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 200;
constexpr int kPicturePixels = kPictureWidth * kPictureHeight;  // 64000
constexpr size_t kPictureRowBytes = kPictureWidth * 3;          // 960
constexpr size_t kPictureBytes = kPicturePixels * 3;            // 192000

// kPictureBytes long; a vector so that pictures live on the heap and move cheaply.
using Picture = std::vector<uint8_t>;

inline Picture BlankPicture() { return Picture(kPictureBytes, 0); }
