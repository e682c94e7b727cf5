// The orientation tag of an EXIF block: only the first directory (IFD0) is
// read, where cameras put it; every offset is checked against the block.
#include <cstring>

#include "base/bytes.h"
#include "photo/photo.h"

using namespace base;

namespace photo {

namespace {

// Reads 16- and 32-bit values in the byte order the TIFF header names. U16 and U32 check nothing,
// so every read past the first eight bytes follows a Has check on its range.
class TiffBytes {
  public:
    TiffBytes(const uint8_t* data, size_t size, bool big_endian)
        : data_(data), size_(size), big_(big_endian) {}
    // Written as n <= size_ - at, after at <= size_, so a huge offset taken from the data cannot
    // wrap around when added.
    bool Has(size_t at, size_t n) const { return at <= size_ && n <= size_ - at; }
    unsigned U16(size_t at) const { return big_ ? get_be16(data_ + at) : get_le16(data_ + at); }
    uint32_t U32(size_t at) const { return big_ ? get_be32(data_ + at) : get_le32(data_ + at); }

  private:
    const uint8_t* data_;
    size_t size_;
    bool big_;
};

constexpr unsigned kOrientationTag = 0x0112;
constexpr unsigned kShortType = 3;
constexpr size_t kEntryBytes = 12;

}  // namespace

int ExifOrientation(const uint8_t* data, size_t size) {
    static const uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
    // Beyond the six-byte header, at least eight TIFF bytes must remain: the byte order, the 42
    // and the first directory's offset, which are read below unchecked.
    if (!data || size < sizeof kExif + 8 || std::memcmp(data, kExif, sizeof kExif) != 0) return 1;
    const uint8_t* tiff = data + sizeof kExif;
    const size_t tiff_size = size - sizeof kExif;
    bool big;
    if (tiff[0] == 'I' && tiff[1] == 'I') {
        big = false;
    } else if (tiff[0] == 'M' && tiff[1] == 'M') {
        big = true;
    } else {
        return 1;
    }
    const TiffBytes b(tiff, tiff_size, big);
    if (b.U16(2) != 42) return 1;
    // The offset counts from the start of the TIFF data, just after the header.
    const size_t ifd = b.U32(4);
    if (!b.Has(ifd, 2)) return 1;
    const unsigned count = b.U16(ifd);
    for (unsigned i = 0; i < count; ++i) {
        // Entries are 12 bytes each, after the 2-byte count: tag, type, count and a 4-byte value
        // field. With ifd 8, entry 1 starts at 22.
        const size_t entry = ifd + 2 + i * kEntryBytes;
        if (!b.Has(entry, kEntryBytes)) return 1;
        if (b.U16(entry) != kOrientationTag) continue;
        // A malformed orientation entry ends the search with 1 instead of looking further.
        if (b.U16(entry + 2) != kShortType || b.U32(entry + 4) < 1) return 1;
        const unsigned o = b.U16(entry + 8);  // a short sits at the start of the value field
        return o >= 1 && o <= 8 ? static_cast<int>(o) : 1;
    }
    return 1;
}

// For each output pixel, picks the stored pixel it shows, and orientations 5 to 8 swap the sides.
// A 4x3 stored picture with o 6 gives a 3x4 output whose pixel (0, 0) comes from stored (0, 2).
Image Orient(const Image& stored, int o) {
    if (o < 2 || o > 8) return stored;
    const int sw = stored.width, sh = stored.height;
    const bool swap = o >= 5;
    Image out;
    out.width = swap ? sh : sw;
    out.height = swap ? sw : sh;
    out.bgr.resize(stored.bgr.size());
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            int sx = x, sy = y;  // the stored pixel seen at (x, y)
            switch (o) {
                case 2:
                    sx = sw - 1 - x;
                    break;
                case 3:
                    sx = sw - 1 - x, sy = sh - 1 - y;
                    break;
                case 4:
                    sy = sh - 1 - y;
                    break;
                case 5:
                    sx = y, sy = x;
                    break;
                case 6:
                    sx = y, sy = sh - 1 - x;
                    break;
                case 7:
                    sx = sw - 1 - y, sy = sh - 1 - x;
                    break;
                case 8:
                    sx = sw - 1 - y, sy = x;
                    break;
            }
            const uint8_t* from = &stored.bgr[(static_cast<size_t>(sy) * sw + sx) * 3];
            uint8_t* to = &out.bgr[(static_cast<size_t>(y) * out.width + x) * 3];
            to[0] = from[0], to[1] = from[1], to[2] = from[2];
        }
    }
    return out;
}

}  // namespace photo
