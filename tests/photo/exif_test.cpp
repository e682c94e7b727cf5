// The orientation tag read from EXIF blocks in both byte orders, and every
// block that is damaged or says nothing taken as "as stored"; the eight
// orientations turning a picture as a camera means them.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "photo/photo.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Entry {
    uint16_t tag, type;
    uint32_t count, value;
};

// An APP1 payload: "Exif\0\0", a TIFF header and IFD0 with `entries`.
Bytes ExifBlock(bool big_endian, const std::vector<Entry>& entries, uint32_t ifd_offset = 8) {
    Bytes b = {'E', 'x', 'i', 'f', 0, 0};
    auto u16 = [&](uint32_t v) {
        if (big_endian) {
            b.push_back(static_cast<uint8_t>(v >> 8));
            b.push_back(static_cast<uint8_t>(v));
        } else {
            b.push_back(static_cast<uint8_t>(v));
            b.push_back(static_cast<uint8_t>(v >> 8));
        }
    };
    auto u32 = [&](uint32_t v) {
        if (big_endian) {
            u16(v >> 16), u16(v & 0xFFFF);
        } else {
            u16(v & 0xFFFF), u16(v >> 16);
        }
    };
    b.push_back(big_endian ? 'M' : 'I');
    b.push_back(big_endian ? 'M' : 'I');
    u16(42);
    u32(ifd_offset);
    u16(static_cast<uint32_t>(entries.size()));
    for (const Entry& e : entries) {
        u16(e.tag), u16(e.type), u32(e.count);
        if (e.type == 3) {
            u16(e.value), u16(0);  // a short at the start of the value field
        } else {
            u32(e.value);
        }
    }
    u32(0);  // no next directory
    return b;
}

constexpr uint16_t kOrientation = 0x0112, kShort = 3, kLong = 4;
const Entry kMake = {0x010F, 2, 4, 0x41424300};

TEST(Exif, OrientationTagInEitherByteOrder) {
    for (bool big : {false, true}) {
        for (int o = 1; o <= 8; ++o) {
            const Bytes b = ExifBlock(big, {kMake, {kOrientation, kShort, 1, static_cast<uint32_t>(o)}});
            EXPECT_EQ(photo::ExifOrientation(b.data(), b.size()), o) << (big ? "MM " : "II ") << o;
        }
    }
}

TEST(Exif, DamagedOrSilentBlocksMeanAsStored) {
    const Bytes good = ExifBlock(false, {kMake, {kOrientation, kShort, 1, 6}});
    auto cut = [&](size_t n) { return Bytes(good.begin(), good.begin() + static_cast<long>(n)); };
    Bytes bad_order = good;
    bad_order[6] = 'X';
    Bytes bad_magic = good;
    bad_magic[8] = 43;
    Bytes many_entries = ExifBlock(false, {kMake});  // more entries claimed than the block holds
    many_entries[14] = 0xFF, many_entries[15] = 0xFF;
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const std::vector<Case> cases = {
        {"empty", {}},
        {"no orientation tag", ExifBlock(false, {kMake})},
        {"no entries", ExifBlock(true, {})},
        {"orientation 0", ExifBlock(false, {{kOrientation, kShort, 1, 0}})},
        {"orientation 9", ExifBlock(false, {{kOrientation, kShort, 1, 9}})},
        {"orientation as a long", ExifBlock(false, {{kOrientation, kLong, 1, 6}})},
        {"orientation with no values", ExifBlock(false, {{kOrientation, kShort, 0, 6}})},
        {"directory beyond the block", ExifBlock(false, {{kOrientation, kShort, 1, 6}}, 4000)},
        {"directory offset near 4 GiB", ExifBlock(true, {{kOrientation, kShort, 1, 6}}, 0xFFFFFFFE)},
        {"not Exif", Bytes{'J', 'F', 'I', 'F', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0}},
        {"byte order unknown", bad_order},
        {"not 42", bad_magic},
        {"cut inside the header", cut(10)},
        {"cut inside the count", cut(15)},
        {"cut inside the second entry", cut(6 + 8 + 2 + 12 + 6)},
        {"65535 entries claimed", many_entries},
    };
    for (const Case& c : cases) {
        // A copy of exactly its size, so that the sanitizers see any read past it.
        const Bytes exact = c.bytes;
        EXPECT_EQ(photo::ExifOrientation(exact.empty() ? nullptr : exact.data(), exact.size()), 1) << c.what;
    }
    EXPECT_EQ(photo::ExifOrientation(good.data(), good.size()), 6) << "the block the cases come from";
}

// A 3 by 2 picture whose pixel (x, y) is x + 10 y, turned each way: the rows
// of what is shown, as the orientation tag defines them.
TEST(Exif, OrientationsTurnThePicture) {
    photo::Image stored{3, 2, {}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            for (int c = 0; c < 3; ++c) stored.bgr.push_back(static_cast<uint8_t>(x + 10 * y));
    struct Case {
        int o;
        int width, height;
        std::vector<int> shown;  // top row first
    };
    const std::vector<Case> cases = {
        {1, 3, 2, {0, 1, 2, 10, 11, 12}},  // as stored
        {2, 3, 2, {2, 1, 0, 12, 11, 10}},  // mirrored left to right
        {3, 3, 2, {12, 11, 10, 2, 1, 0}},  // upside down
        {4, 3, 2, {10, 11, 12, 0, 1, 2}},  // mirrored top to bottom
        {5, 2, 3, {0, 10, 1, 11, 2, 12}},  // transposed
        {6, 2, 3, {10, 0, 11, 1, 12, 2}},  // camera turned right: a quarter turn clockwise
        {7, 2, 3, {12, 2, 11, 1, 10, 0}},  // transverse
        {8, 2, 3, {2, 12, 1, 11, 0, 10}},  // a quarter turn anticlockwise
    };
    for (const Case& c : cases) {
        const photo::Image shown = photo::Orient(stored, c.o);
        EXPECT_EQ(shown.width, c.width) << c.o;
        EXPECT_EQ(shown.height, c.height) << c.o;
        std::vector<int> got;
        for (size_t i = 0; i < shown.bgr.size(); i += 3) got.push_back(shown.bgr[i]);
        EXPECT_EQ(got, c.shown) << c.o;
    }
}

}  // namespace
