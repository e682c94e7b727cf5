// The true-colour picture both programs' pictures are made of: 320 by 200
// pixels of blue, green, red, top row first, 960 bytes a row.
#pragma once
#include <cstdint>
#include <vector>

#include "base/picture_size.h"

namespace core {

// kPictureBytes long; a vector so that pictures live on the heap and move cheaply.
using Picture = std::vector<uint8_t>;

inline Picture BlankPicture() { return Picture(base::kPictureBytes, 0); }

}  // namespace core
