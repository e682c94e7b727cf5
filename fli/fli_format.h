// The FLI animation layout, shared by the editor's writer and the player's
// reader. Every number in the file is little-endian; the records are read and
// written field by field through the byte helpers of base/bytes.h, so the
// layout does not depend on how the compiler packs a struct.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/bytes.h"
#include "base/picture_size.h"

namespace fli {

// ---- Picture ----
constexpr int kFliWidth = base::kPictureWidth;
constexpr int kFliHeight = base::kPictureHeight;
constexpr int kFliPixels = base::kPicturePixels;

constexpr uint16_t kFliMagic = 0xAF11;       // FliHeader.magic
constexpr uint16_t kFliFrameMagic = 0xF1FA;  // FliFrame.magic
// A frame, header included, must be shorter than this: the player holds one
// frame at a time in a buffer of this size.
constexpr uint32_t kFliFrameLimit = 65060;

// Chunk types.
enum FliChunkType : uint16_t {
    kFliWordRun = 1,     // whole picture as runs of 16-bit words
    kFliByteDelta = 10,  // changes along the picture as one 64000-byte line
    kFliColour = 11,     // changes to the colour map, 6-bit values
    kFliLineDelta = 12,  // changes line by line
    kFliBlack = 13,      // every pixel becomes 0
    kFliByteRun = 15,    // whole picture, run-length coded line by line
    kFliCopy = 16,       // whole picture, uncompressed
};

// File header, 128 bytes at offset 0.
struct FliHeader {
    static constexpr size_t kBytes = 128;
    // Field offsets.
    static constexpr size_t kSizeAt = 0;    // 32-bit
    static constexpr size_t kMagicAt = 4;   // 16-bit
    static constexpr size_t kFramesAt = 6;  // 16-bit
    static constexpr size_t kWidthAt = 8;   // 16-bit
    static constexpr size_t kHeightAt = 10;
    static constexpr size_t kDepthAt = 12;
    static constexpr size_t kFlagsAt = 14;
    static constexpr size_t kSpeedAt = 16;
    static constexpr size_t kReservedAt = 18;  // 110 zero bytes
    static constexpr size_t kReservedBytes = 110;

    uint32_t size = 0;  // whole file
    uint16_t magic = kFliMagic;
    uint16_t frames = 0;  // not counting the ring frame
    uint16_t width = kFliWidth;
    uint16_t height = kFliHeight;
    uint16_t depth = 8;
    uint16_t flags = 0;
    uint16_t speed = 0;  // ticks of the 70 Hz clock between frames
};

// Frame header, 16 bytes; `chunks` chunks follow.
struct FliFrame {
    static constexpr size_t kBytes = 16;
    static constexpr size_t kSizeAt = 0;    // 32-bit, header included
    static constexpr size_t kMagicAt = 4;   // 16-bit
    static constexpr size_t kChunksAt = 6;  // 16-bit
    static constexpr size_t kReservedAt = 8;
    static constexpr size_t kReservedBytes = 8;

    uint32_t size = 0;
    uint16_t magic = kFliFrameMagic;
    uint16_t chunks = 0;
};

// Chunk head, 6 bytes; the data follows. The next chunk starts `size` bytes
// after this one.
struct FliChunk {
    static constexpr size_t kBytes = 6;
    static constexpr size_t kSizeAt = 0;  // 32-bit, head included
    static constexpr size_t kTypeAt = 4;  // 16-bit

    uint32_t size = 0;
    uint16_t type = 0;
};

// ---- Records to and from bytes ----
inline void put_fli_header(uint8_t* p, const FliHeader& h) {
    for (size_t i = 0; i < FliHeader::kBytes; ++i) p[i] = 0;
    base::put_le32(p + FliHeader::kSizeAt, h.size);
    base::put_le16(p + FliHeader::kMagicAt, h.magic);
    base::put_le16(p + FliHeader::kFramesAt, h.frames);
    base::put_le16(p + FliHeader::kWidthAt, h.width);
    base::put_le16(p + FliHeader::kHeightAt, h.height);
    base::put_le16(p + FliHeader::kDepthAt, h.depth);
    base::put_le16(p + FliHeader::kFlagsAt, h.flags);
    base::put_le16(p + FliHeader::kSpeedAt, h.speed);
}
inline FliHeader get_fli_header(const uint8_t* p) {
    FliHeader h;
    h.size = base::get_le32(p + FliHeader::kSizeAt);
    h.magic = base::get_le16(p + FliHeader::kMagicAt);
    h.frames = base::get_le16(p + FliHeader::kFramesAt);
    h.width = base::get_le16(p + FliHeader::kWidthAt);
    h.height = base::get_le16(p + FliHeader::kHeightAt);
    h.depth = base::get_le16(p + FliHeader::kDepthAt);
    h.flags = base::get_le16(p + FliHeader::kFlagsAt);
    h.speed = base::get_le16(p + FliHeader::kSpeedAt);
    return h;
}

inline void put_fli_frame(uint8_t* p, const FliFrame& f) {
    base::put_le32(p + FliFrame::kSizeAt, f.size);
    base::put_le16(p + FliFrame::kMagicAt, f.magic);
    base::put_le16(p + FliFrame::kChunksAt, f.chunks);
    for (size_t i = 0; i < FliFrame::kReservedBytes; ++i) p[FliFrame::kReservedAt + i] = 0;
}
inline FliFrame get_fli_frame(const uint8_t* p) {
    FliFrame f;
    f.size = base::get_le32(p + FliFrame::kSizeAt);
    f.magic = base::get_le16(p + FliFrame::kMagicAt);
    f.chunks = base::get_le16(p + FliFrame::kChunksAt);
    return f;
}

inline void put_fli_chunk(uint8_t* p, const FliChunk& c) {
    base::put_le32(p + FliChunk::kSizeAt, c.size);
    base::put_le16(p + FliChunk::kTypeAt, c.type);
}
inline FliChunk get_fli_chunk(const uint8_t* p) {
    FliChunk c;
    c.size = base::get_le32(p + FliChunk::kSizeAt);
    c.type = base::get_le16(p + FliChunk::kTypeAt);
    return c;
}

}  // namespace fli
