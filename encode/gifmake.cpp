/*
 * Builds GIF87a files in memory from 320 x 200 palette-index pictures: head, palette, image head,
 * LZW data and trailer. LzwEncoder looks up (prefix, pixel) pairs in an open-addressed hash table.
 * It packs codes low bit first into sub-blocks of at most 255 bytes and widens them from 9 to 12
 * bits. When the code space is used up, it sends a clear code and starts again. WriteGif chooses
 * the palette from the histogram, remaps the frame and writes the file.
 */
#include "encode/gifmake.h"

#include <array>
#include <string>

#include "core/outfile.h"
#include "encode/encode.h"
#include "gif/gif_format.h"

using namespace base;
using namespace gif;
using namespace core;

namespace encode {

namespace {

constexpr int kTableSlots = 5003;  // prime, so the probing reaches half the slots
constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
constexpr int kFirstCode = 258;
constexpr int kCodeLimit = 4096;

struct LzwEncoder {
    std::vector<uint8_t>& out;
    int width = 9;
    int limit = 512;
    // Codes start at 258 because 256 and 257 are the clear and end codes. This is also why 0 in
    // code can mark an empty slot.
    int next = kFirstCode;
    int prefix = -1;  // none yet
    std::array<uint16_t, kTableSlots> code{};
    std::array<uint16_t, kTableSlots> code_prefix{};
    std::array<uint8_t, kTableSlots> pixel{};
    // Bits waiting to be written, low bit first; bits holds how many there are.
    uint32_t acc = 0;
    int bits = 0;
    std::array<uint8_t, 255> block{};
    int count = 0;

    explicit LzwEncoder(std::vector<uint8_t>& o) : out(o) {}

    // A sub-block is flushed as soon as it holds 255 bytes, the most its length byte allows.
    void put_byte(uint8_t b) {
        block[count++] = b;
        if (count == 255) flush_block();
    }
    void flush_block() {
        out.push_back(static_cast<uint8_t>(count));
        out.insert(out.end(), block.begin(), block.begin() + count);
        count = 0;
    }
    // Example: code 256 at width 9 into an empty accumulator writes byte 0x00 and leaves acc = 1,
    // bits = 1.
    void emit(int c) {
        acc |= static_cast<uint32_t>(c) << bits;
        bits += width;
        while (bits >= 8) {
            put_byte(static_cast<uint8_t>(acc));
            acc >>= 8;
            bits -= 8;
        }
    }
    // Only code is cleared: a 0 there marks an empty slot, so code_prefix and pixel need no reset.
    void restart() {
        width = 9;
        limit = 512;
        next = kFirstCode;
        code.fill(0);
    }
    void feed(int c) {
        // The first pixel only becomes the prefix.
        if (prefix < 0) {
            prefix = c;
            return;
        }
        // c << 5 is at most 8160 and prefix below 4096, so h stays below 8192 and one subtraction
        // brings it into range. For example, c = 200 and prefix = 300 give 6188, then 1185.
        int h = (c << 5) ^ prefix;
        if (h >= kTableSlots) h -= kTableSlots;
        // Quadratic probing h, h+1, h+4, h+9, ...; the offsets repeat after
        // kTableSlots probes, so a full probe cycle means no free slot.
        int free_slot = -1;
        for (int d = 1, probes = 0; probes < kTableSlots; d += 2, ++probes) {
            if (code[h] == 0) {
                free_slot = h;
                break;
            }
            // The pair is already in the table, so the string grows and nothing is emitted.
            if (code_prefix[h] == prefix && pixel[h] == c) {
                prefix = code[h];
                return;
            }
            h = (h + d) % kTableSlots;
        }
        emit(prefix);
        int given = kCodeLimit;
        // Once all 4096 codes are used, given stays at kCodeLimit and no entry is added.
        if (next < kCodeLimit) {
            given = next++;
            // Without a free slot the code is still given out (the decoder
            // counts it) but never matched.
            if (free_slot >= 0) {
                code[free_slot] = static_cast<uint16_t>(given);
                code_prefix[free_slot] = static_cast<uint16_t>(prefix);
                pixel[free_slot] = static_cast<uint8_t>(c);
            }
        }
        // Example: when code 512 is handed out, the width grows to 10 and the limit to 1024. With
        // 4096 reached at width 12, a clear code resets the table.
        if (given == limit) {
            if (width < 12) {
                ++width;
                limit <<= 1;
            } else {
                emit(kClearCode);
                restart();
            }
        }
        prefix = c;
    }
    void finish() {
        if (prefix >= 0) emit(prefix);
        // The decoder enters one more string for that last code; when that
        // fills its table to the width limit it reads the end code one bit
        // wider, so write it that wide.
        if (next == limit && width < 12) ++width;
        emit(kEndCode);
        // Writes the last partial byte.
        if (bits > 0) put_byte(static_cast<uint8_t>(acc));
        acc = 0;
        bits = 0;
        if (count > 0) flush_block();
    }
};

}  // namespace

void AppendGifImageData(std::vector<uint8_t>& out, const uint8_t* indices, size_t count) {
    // A minimum code size of 8 makes 256 the clear code and starts codes at 9 bits.
    out.push_back(8);  // minimum code size
    LzwEncoder lzw(out);
    lzw.emit(kClearCode);
    for (size_t i = 0; i < count; ++i) lzw.feed(indices[i]);
    lzw.finish();
    // The empty sub-block that ends the image data.
    out.push_back(0x00);
}

void AppendGifHead(std::vector<uint8_t>& out, GifVersion version, const Palette& pal) {
    append_gif_signature(out, version == GifVersion::Gif87a ? kGif87a : kGif89a);
    // The palette is the histogram's choice, most used colours first.
    append_gif_screen(
        out, {.width = kPictureWidth,
              .height = kPictureHeight,
              .flags = kGifTablePresent | GifScreen::kEightBitColour | GifScreen::kSorted | kGifTableOf256});
    // Each of the 256 entries is three bytes, written straight after the screen descriptor.
    out.insert(out.end(), pal.begin(), pal.end());
}

std::vector<uint8_t> EncodeGif(const Palette& pal, const uint8_t* indices) {
    std::vector<uint8_t> out;
    // Only a capacity hint; the vector grows if the data is larger.
    out.reserve(80000);
    AppendGifHead(out, GifVersion::Gif87a, pal);
    append_gif_image_head(out, {.width = kPictureWidth, .height = kPictureHeight});
    AppendGifImageData(out, indices, kPicturePixels);
    out.push_back(kGifTrailer);
    return out;
}

Result WriteGif(const char* fname, const uint8_t* bgr, Histogram& hist, const std::string& scratch) {
    Palette pal;
    RemapTable table;
    PICKPAL(hist, pal);
    MAKEREMAP(pal, table);
    std::vector<uint8_t> indices(kPicturePixels);
    // Every one of kPicturePixels BGR pixels is mapped to an index.
    RemapPixels(table, bgr, kPicturePixels, indices.data());
    const std::vector<uint8_t> file = EncodeGif(pal, indices.data());
    if (const Result written = WriteWholeFile(fname, file.data(), file.size(), scratch); !written)
        return Result::Fail(written.kind(), std::string("Can't write ") + fname, Access::Write, fname,
                            written.reason());
    return Result::Ok();
}

Result DOGIF(const char* fname, const Picture& frame, Histogram& hist, const std::string& scratch) {
    // Checked before WriteGif, so the histogram is left unconsumed when the size is wrong.
    if (frame.size() != kPictureBytes)
        return Result::Fail(Failure::Refused, std::string("Can't write ") + fname, Access::Write, fname,
                            "Not a whole picture");
    return WriteGif(fname, frame.data(), hist, scratch);
}

}  // namespace encode
