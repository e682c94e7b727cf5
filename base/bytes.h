// Little-endian fields and tables, written byte by byte so that no layout
// depends on the host's byte order or on how a compiler packs a struct. Every
// file format of both programs reads and writes its numbers through these.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace base {

inline void put_le16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void put_le32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}
// The same fields appended to a file image that is still growing.
inline void append_le16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
inline uint16_t get_le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t get_le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
// Big-endian fields, for the formats that may be in either order (TIFF inside EXIF).
inline uint16_t get_be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t get_be32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

// Turns 16-bit values between host order and little-endian file order in
// place (the same swap both ways); nothing to do on a little-endian host.
inline void SwapLe16(uint16_t* values, size_t count) {
    if constexpr (std::endian::native == std::endian::big) {
        for (size_t i = 0; i < count; ++i)
            values[i] = static_cast<uint16_t>((values[i] >> 8) | (values[i] << 8));
    } else {
        static_cast<void>(values);
        static_cast<void>(count);
    }
}

}  // namespace base
