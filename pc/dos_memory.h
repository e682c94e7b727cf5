// Conventional memory as a DOS program reserves it: in paragraphs of 16
// bytes, addressed a 64 KB segment at a time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pc {

constexpr size_t kSegmentBytes = 0x10000;
// A run's block of 3000h paragraphs: three segments that the renderer and
// the encoders share for the length of the run.
using RunBlock = std::vector<uint8_t>;
constexpr size_t kRunBlockBytes = 0x3000 * 16;

}  // namespace pc
