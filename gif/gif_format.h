// The GIF layout, shared by the editor's writers and the player's loader.
// Every number in the file is little-endian; the records are read and
// written field by field through the byte helpers of base/bytes.h, so the
// layout does not depend on how the compiler packs a struct. Offsets are
// from the start of each record.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/bytes.h"

namespace gif {

// ---- Signature ----

// "GIF" and the version, 6 bytes at offset 0; the screen follows.
constexpr size_t kGifSignatureBytes = 6;
constexpr char kGif87a[] = "GIF87a";  // pictures with nothing but images
constexpr char kGif89a[] = "GIF89a";  // extensions too: loops, delays, transparency

// ---- Blocks ----

// The byte that starts each block after the screen and its colour table.
constexpr uint8_t kGifExtension = 0x21;  // '!'
constexpr uint8_t kGifImage = 0x2C;      // ','
constexpr uint8_t kGifTrailer = 0x3B;    // ';' the end of the file
// The label after kGifExtension.
constexpr uint8_t kGifControlLabel = 0xF9;      // graphic control
constexpr uint8_t kGifApplicationLabel = 0xFF;  // application (the loop count)
// Data of extensions and images comes in sub-blocks of a count byte and up
// to 255 bytes; a count of 0 ends them.
constexpr uint8_t kGifBlockEnd = 0x00;

// ---- Colour tables ----

// A colour table's flags: present, and its size in the low 3 bits as n for
// 2^(n + 1) entries of red, green, blue.
constexpr uint8_t kGifTablePresent = 0x80;
constexpr uint8_t kGifTableSizeBits = 0x07;
inline int gif_table_entries(uint8_t flags) { return 1 << ((flags & kGifTableSizeBits) + 1); }
constexpr uint8_t kGifTableOf256 = 7;

// ---- Records ----

// Logical screen descriptor, 7 bytes right after the signature; the global
// colour table follows when the flags have one.
struct GifScreen {
    static constexpr size_t kAt = kGifSignatureBytes;  // in the file
    static constexpr size_t kBytes = 7;
    static constexpr size_t kWidthAt = 0;  // 16-bit
    static constexpr size_t kHeightAt = 2;
    static constexpr size_t kFlagsAt = 4;
    static constexpr size_t kBackgroundAt = 5;
    static constexpr size_t kAspectAt = 6;
    // Flags besides the table's: the bits of colour the picture was made
    // with, less one, in bits 4 to 6; the table sorted by importance.
    static constexpr uint8_t kEightBitColour = 7 << 4;
    static constexpr uint8_t kSorted = 0x08;

    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t flags = 0;
    uint8_t background = 0;
    uint8_t aspect = 0;  // 0: square pixels, unstated
};

// Image descriptor, 9 bytes after kGifImage; the local colour table, when
// the flags have one, then the image data follow.
struct GifImageHead {
    static constexpr size_t kBytes = 9;
    static constexpr size_t kLeftAt = 0;  // 16-bit
    static constexpr size_t kTopAt = 2;
    static constexpr size_t kWidthAt = 4;
    static constexpr size_t kHeightAt = 6;
    static constexpr size_t kFlagsAt = 8;
    // Flags besides the table's: rows in four passes (0, 8, 16, ...; 4, 12,
    // ...; 2, 6, ...; the odd rows).
    static constexpr uint8_t kInterlaced = 0x40;

    uint16_t left = 0;
    uint16_t top = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t flags = 0;  // 0: no local table, rows in order
};

// Graphic control extension, 8 bytes from kGifExtension to its block end:
// how long the next image shows and what becomes of it.
struct GifControl {
    static constexpr size_t kBytes = 8;
    static constexpr size_t kLabelAt = 1;
    static constexpr size_t kSizeAt = 2;  // 4, the one sub-block's count
    static constexpr size_t kFlagsAt = 3;
    static constexpr size_t kDelayAt = 4;  // 16-bit, hundredths of a second
    static constexpr size_t kTransparentAt = 6;
    static constexpr size_t kEndAt = 7;
    // Disposal in bits 2 to 4: 1 leaves the image for the next to draw over.
    static constexpr uint8_t kKeepImage = 1 << 2;
    static constexpr uint8_t kHasTransparent = 0x01;

    uint8_t flags = 0;
    uint16_t delay = 0;
    uint8_t transparent = 0;  // the index not drawn, with kHasTransparent
};

// Application extension "NETSCAPE2.0", 19 bytes from kGifExtension to its
// block end: how often the animation plays again, 0 for ever.
struct GifLoop {
    static constexpr size_t kBytes = 19;
    static constexpr size_t kLabelAt = 1;
    static constexpr size_t kNameSizeAt = 2;  // 11
    static constexpr size_t kNameAt = 3;
    static constexpr char kName[] = "NETSCAPE2.0";
    static constexpr size_t kNameBytes = sizeof kName - 1;
    static constexpr size_t kSizeAt = 14;   // 3
    static constexpr size_t kIdAt = 15;     // 1: the loop count follows
    static constexpr size_t kCountAt = 16;  // 16-bit
    static constexpr size_t kEndAt = 18;

    uint16_t count = 0;
};

// ---- Records to and from bytes ----

inline void put_gif_screen(uint8_t* p, const GifScreen& s) {
    base::put_le16(p + GifScreen::kWidthAt, s.width);
    base::put_le16(p + GifScreen::kHeightAt, s.height);
    p[GifScreen::kFlagsAt] = s.flags;
    p[GifScreen::kBackgroundAt] = s.background;
    p[GifScreen::kAspectAt] = s.aspect;
}
inline GifScreen get_gif_screen(const uint8_t* p) {
    GifScreen s;
    s.width = base::get_le16(p + GifScreen::kWidthAt);
    s.height = base::get_le16(p + GifScreen::kHeightAt);
    s.flags = p[GifScreen::kFlagsAt];
    s.background = p[GifScreen::kBackgroundAt];
    s.aspect = p[GifScreen::kAspectAt];
    return s;
}

inline void put_gif_image_head(uint8_t* p, const GifImageHead& h) {
    base::put_le16(p + GifImageHead::kLeftAt, h.left);
    base::put_le16(p + GifImageHead::kTopAt, h.top);
    base::put_le16(p + GifImageHead::kWidthAt, h.width);
    base::put_le16(p + GifImageHead::kHeightAt, h.height);
    p[GifImageHead::kFlagsAt] = h.flags;
}
inline GifImageHead get_gif_image_head(const uint8_t* p) {
    GifImageHead h;
    h.left = base::get_le16(p + GifImageHead::kLeftAt);
    h.top = base::get_le16(p + GifImageHead::kTopAt);
    h.width = base::get_le16(p + GifImageHead::kWidthAt);
    h.height = base::get_le16(p + GifImageHead::kHeightAt);
    h.flags = p[GifImageHead::kFlagsAt];
    return h;
}

inline void put_gif_control(uint8_t* p, const GifControl& c) {
    p[0] = kGifExtension;
    p[GifControl::kLabelAt] = kGifControlLabel;
    p[GifControl::kSizeAt] = 4;
    p[GifControl::kFlagsAt] = c.flags;
    base::put_le16(p + GifControl::kDelayAt, c.delay);
    p[GifControl::kTransparentAt] = c.transparent;
    p[GifControl::kEndAt] = kGifBlockEnd;
}

inline void put_gif_loop(uint8_t* p, const GifLoop& l) {
    p[0] = kGifExtension;
    p[GifLoop::kLabelAt] = kGifApplicationLabel;
    p[GifLoop::kNameSizeAt] = static_cast<uint8_t>(GifLoop::kNameBytes);
    for (size_t i = 0; i < GifLoop::kNameBytes; ++i)
        p[GifLoop::kNameAt + i] = static_cast<uint8_t>(GifLoop::kName[i]);
    p[GifLoop::kSizeAt] = 3;
    p[GifLoop::kIdAt] = 1;
    base::put_le16(p + GifLoop::kCountAt, l.count);
    p[GifLoop::kEndAt] = kGifBlockEnd;
}

// ---- The same, appended to a file that is still growing ----

// Room for `n` more bytes at the end of `out`; where they start.
inline uint8_t* gif_grow(std::vector<uint8_t>& out, size_t n) {
    out.resize(out.size() + n);
    return out.data() + out.size() - n;
}
// `version` is kGif87a or kGif89a.
inline void append_gif_signature(std::vector<uint8_t>& out, const char (&version)[kGifSignatureBytes + 1]) {
    out.insert(out.end(), version, version + kGifSignatureBytes);
}
inline void append_gif_screen(std::vector<uint8_t>& out, const GifScreen& s) {
    put_gif_screen(gif_grow(out, GifScreen::kBytes), s);
}
// kGifImage and the descriptor.
inline void append_gif_image_head(std::vector<uint8_t>& out, const GifImageHead& h) {
    out.push_back(kGifImage);
    put_gif_image_head(gif_grow(out, GifImageHead::kBytes), h);
}
inline void append_gif_control(std::vector<uint8_t>& out, const GifControl& c) {
    put_gif_control(gif_grow(out, GifControl::kBytes), c);
}
inline void append_gif_loop(std::vector<uint8_t>& out, const GifLoop& l) {
    put_gif_loop(gif_grow(out, GifLoop::kBytes), l);
}

}  // namespace gif
