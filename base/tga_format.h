// The TGA layout, shared by every reader and writer of TGA pictures: the
// 320x200 frames and sources, frames at any size, pictures of any size
// brought in, the samples and the tests' fixtures. Every number in the file
// is little-endian; the header is read and written field by field through
// the byte helpers of base/bytes.h, so the layout does not depend on how
// the compiler packs a struct. Only true colour is described: no reader or
// writer here takes a colour map.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/bytes.h"

namespace base {

// Image types.
enum TgaImageType : uint8_t {
    kTgaTrueColour = 2,      // uncompressed: every pixel in turn
    kTgaTrueColourRle = 10,  // run-length packets (below)
};

// File header, 18 bytes at offset 0; the identification field of
// `id_length` bytes follows, then the pixels.
struct TgaHead {
    static constexpr size_t kBytes = 18;
    static constexpr size_t kIdLengthAt = 0;
    static constexpr size_t kColourMapTypeAt = 1;  // 0: no colour map
    static constexpr size_t kImageTypeAt = 2;
    static constexpr size_t kColourMapAt = 3;  // 5 bytes, unused without a map
    static constexpr size_t kXOriginAt = 8;    // 16-bit
    static constexpr size_t kYOriginAt = 10;   // 16-bit
    static constexpr size_t kWidthAt = 12;     // 16-bit
    static constexpr size_t kHeightAt = 14;    // 16-bit
    static constexpr size_t kDepthAt = 16;     // bits a pixel: 24 (blue, green, red) or 32 (and alpha)
    static constexpr size_t kDescriptorAt = 17;
    // Descriptor bits: without kTopFirst the bottom row is stored first;
    // with kRightFirst each row is stored right to left.
    static constexpr uint8_t kTopFirst = 0x20;
    static constexpr uint8_t kRightFirst = 0x10;

    uint8_t id_length = 0;
    uint8_t colour_map_type = 0;
    uint8_t image_type = kTgaTrueColour;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t depth = 24;
    uint8_t descriptor = 0;
};

// A run-length packet starts with a byte: with kTgaRepeat one pixel follows,
// repeated (count bits + 1) times; without it, (count bits + 1) pixels.
constexpr uint8_t kTgaRepeat = 0x80;
constexpr uint8_t kTgaCountBits = 0x7F;
constexpr size_t kTgaMostPerPacket = 128;

// ---- Records to and from bytes ----
inline void put_tga_head(uint8_t* p, const TgaHead& h) {
    for (size_t i = 0; i < TgaHead::kBytes; ++i) p[i] = 0;
    p[TgaHead::kIdLengthAt] = h.id_length;
    p[TgaHead::kColourMapTypeAt] = h.colour_map_type;
    p[TgaHead::kImageTypeAt] = h.image_type;
    put_le16(p + TgaHead::kWidthAt, h.width);
    put_le16(p + TgaHead::kHeightAt, h.height);
    p[TgaHead::kDepthAt] = h.depth;
    p[TgaHead::kDescriptorAt] = h.descriptor;
}
inline TgaHead get_tga_head(const uint8_t* p) {
    TgaHead h;
    h.id_length = p[TgaHead::kIdLengthAt];
    h.colour_map_type = p[TgaHead::kColourMapTypeAt];
    h.image_type = p[TgaHead::kImageTypeAt];
    h.width = get_le16(p + TgaHead::kWidthAt);
    h.height = get_le16(p + TgaHead::kHeightAt);
    h.depth = p[TgaHead::kDepthAt];
    h.descriptor = p[TgaHead::kDescriptorAt];
    return h;
}

}  // namespace base
