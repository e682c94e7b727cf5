// Helpers for the encoder tests: pictures made to order, the palette and
// indices the writers should derive from them, and small decoders of GIF
// and FLI files written independently of the encoders.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/picture.h"
#include "encode/gifmake.h"
#include "encode/histogram.h"
#include "support/files.h"

namespace enc_test {

using support::ReadFile;
using support::WriteFile;

// A 320 x 200 frame of blue, green, red triples, top row first.
using Frame = core::Picture;

inline Frame SolidFrame(uint8_t r, uint8_t g, uint8_t b) {
    Frame f(base::kPictureBytes);
    for (size_t i = 0; i < base::kPictureBytes; i += 3) {
        f[i] = b;
        f[i + 1] = g;
        f[i + 2] = r;
    }
    return f;
}

inline void SetPixel(Frame& f, int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    const size_t at = (static_cast<size_t>(y) * base::kPictureWidth + x) * 3;
    f[at] = b;
    f[at + 1] = g;
    f[at + 2] = r;
}

// The colour of value v (0..255): 256 distinct histogram cells, so that
// palette indices keep every equality and difference between pixels.
inline void PutValue(Frame& f, int i, int v) {
    f[i * 3] = 0x80;
    f[i * 3 + 1] = static_cast<uint8_t>((v >> 4) << 4);
    f[i * 3 + 2] = static_cast<uint8_t>((v & 15) << 4);
}

// `noise` random pixels of 256 colours, the rest one colour.
inline Frame NoiseFrame(uint32_t seed, int noise) {
    std::mt19937 rng(seed);
    Frame f(base::kPictureBytes);
    for (int i = 0; i < base::kPicturePixels; ++i)
        PutValue(f, i, i < noise ? static_cast<int>(rng() & 255) : 0);
    return f;
}

// The palette and indices both writers derive from a histogram of `frames`.
struct Remapped {
    encode::Palette pal{};
    encode::RemapTable table{};
};
inline Remapped PaletteFor(const std::vector<const Frame*>& frames) {
    encode::Histogram h{};
    for (const Frame* f : frames) encode::AddPixels(h, f->data(), base::kPicturePixels);
    Remapped r;
    encode::PICKPAL(h, r.pal);
    encode::MAKEREMAP(r.pal, r.table);
    return r;
}
inline std::vector<uint8_t> Indices(const Remapped& r, const Frame& f) {
    std::vector<uint8_t> out(base::kPicturePixels);
    encode::RemapPixels(r.table, f.data(), base::kPicturePixels, out.data());
    return out;
}

// A run's pictures: a gradient, and the gradient with a square whose place
// depends on k.
inline Frame Gradient(int shift) {
    Frame f(base::kPictureBytes);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            SetPixel(f, x, y, 0x40, static_cast<uint8_t>((y + shift) & 0xF0),
                     static_cast<uint8_t>((x / 2 + shift) & 0xF0));
    return f;
}
inline Frame RunFrame(int k) {
    Frame f = Gradient(0);
    for (int y = 40; y < 90; ++y)
        for (int x = 7 * k; x < 7 * k + 60; ++x) SetPixel(f, x, y, 0xE0, 0x20, static_cast<uint8_t>(k * 9));
    return f;
}

// ---- GIF reading, the standard decoder rules ----
struct GifImage {
    bool ok = false;
    std::string error;
    std::vector<uint8_t> header;   // the 13-byte screen descriptor
    std::vector<uint8_t> palette;  // 768 bytes
    std::vector<uint8_t> indices;
    std::vector<int> codes;  // every code read, clear and end codes included
    std::vector<int> widths;
    std::vector<int> block_sizes;
    size_t data_end = 0;  // offset of the 00 terminator
};

// Reads the sub-blocks from `at` (the first block's length byte) and
// decodes their codes into g.indices, up to `max_pixels`.
inline bool DecodeImageData(const std::vector<uint8_t>& f, size_t at, size_t max_pixels, GifImage& g) {
    std::vector<uint8_t> data;
    while (true) {
        if (at >= f.size()) {
            g.error = "no terminator";
            return false;
        }
        const int n = f[at];
        if (n == 0) break;
        if (at + 1 + n > f.size()) {
            g.error = "short block";
            return false;
        }
        g.block_sizes.push_back(n);
        data.insert(data.end(), f.begin() + at + 1, f.begin() + at + 1 + n);
        at += 1 + n;
    }
    g.data_end = at;
    size_t bitpos = 0;
    int width = 9;
    auto read = [&](int w, int& code) {
        if (bitpos + w > data.size() * 8) return false;
        code = 0;
        for (int i = 0; i < w; ++i, ++bitpos) code |= ((data[bitpos / 8] >> (bitpos % 8)) & 1) << i;
        return true;
    };
    // String table as prefix code and last pixel; `first` is each string's first pixel.
    std::vector<int> prefix(4096, -1), first(4096, 0), last(4096, 0);
    for (int i = 0; i < 256; ++i) first[i] = last[i] = i;
    int entries = 258;
    auto reset = [&] {
        entries = 258;
        width = 9;
    };
    auto string_of = [&](int code, std::vector<uint8_t>& s) {
        s.clear();
        for (int c = code; c >= 0; c = prefix[c]) s.push_back(static_cast<uint8_t>(last[c]));
        std::reverse(s.begin(), s.end());
    };
    int prev = -1;
    std::vector<uint8_t> s;
    while (true) {
        int code;
        if (!read(width, code)) {
            g.error = "data ended before the end code";
            return false;
        }
        g.codes.push_back(code);
        g.widths.push_back(width);
        if (code == 256) {
            reset();
            prev = -1;
            continue;
        }
        if (code == 257) break;
        if (code < entries && (code < 256 || code >= 258)) {
            string_of(code, s);
        } else if (code == entries && prev >= 0) {
            string_of(prev, s);
            s.push_back(static_cast<uint8_t>(first[prev]));
        } else {
            g.error = "bad code " + std::to_string(code);
            return false;
        }
        if (prev >= 0 && entries < 4096) {
            prefix[entries] = prev;
            first[entries] = first[prev];
            last[entries] = s[0];
            ++entries;
        }
        if (entries == (1 << width) && width < 12) ++width;
        g.indices.insert(g.indices.end(), s.begin(), s.end());
        if (g.indices.size() > max_pixels) {
            g.error = "too many pixels";
            return false;
        }
        prev = code;
    }
    // Only zero padding may follow the end code.
    if ((data.size() * 8 - bitpos) >= 8) {
        g.error = "bytes after the end code";
        return false;
    }
    return true;
}

inline GifImage DecodeGif(const std::vector<uint8_t>& f) {
    GifImage g;
    if (f.size() < 13 + 768 + 11) {
        g.error = "short";
        return g;
    }
    g.header.assign(f.begin(), f.begin() + 13);
    g.palette.assign(f.begin() + 13, f.begin() + 13 + 768);
    g.ok = DecodeImageData(f, 13 + 768 + 11, base::kPicturePixels, g);
    return g;
}

// ---- The palette choice and the remap table as plain passes: the twins
// that the sorted searches are proved against and timed beside ----
// 256 passes over the cells, blue outermost, red innermost, the later cell
// winning a tie; the chosen cell is zeroed.
inline void PlainPICKPAL(encode::Histogram& hist, encode::Palette& pal) {
    for (int i = 0; i < 256; ++i) {
        uint32_t best = 0;
        int cell = 0;
        for (int b = 0; b < 16; ++b)
            for (int g = 0; g < 16; ++g)
                for (int r = 0; r < 16; ++r) {
                    const int k = (r << 8) | (g << 4) | b;
                    if (hist[k] >= best) {
                        best = hist[k];
                        cell = k;
                    }
                }
        pal[i * 3 + 0] = static_cast<uint8_t>((cell >> 8) << 4);
        pal[i * 3 + 1] = static_cast<uint8_t>(((cell >> 4) & 15) << 4);
        pal[i * 3 + 2] = static_cast<uint8_t>((cell & 15) << 4);
        hist[cell] = 0;
    }
}

// Every cell against every entry; the highest index wins among equals.
inline void PlainMAKEREMAP(const encode::Palette& pal, encode::RemapTable& table) {
    for (int k = 0; k < encode::kHistCells; ++k) {
        const int red = (k >> 8) << 4, green = ((k >> 4) & 15) << 4, blue = (k & 15) << 4;
        int best = 0, nearest = 1 << 30;
        for (int p = 0; p < 256; ++p) {
            const int d = std::abs(red - pal[p * 3]) + std::abs(green - pal[p * 3 + 1]) +
                          std::abs(blue - pal[p * 3 + 2]);
            if (d <= nearest) {
                nearest = d;
                best = p;
            }
        }
        table[k] = static_cast<uint8_t>(best);
    }
}

// ---- Animated GIF reading: the blocks in any order, each image drawn over
// the screen the frame before left, its transparent pixels not drawn ----
struct GifFrameSeen {
    int disposal = -1, delay = -1;  // from the frame's graphic control extension; -1 without one
    bool transparent = false;
    int transparent_index = -1;  // when `transparent`: the index that leaves the pixel before
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<uint8_t> indices;  // the image's own pixels
    std::vector<uint8_t> screen;   // 64000 indices: the picture shown with this frame
};
struct AnimatedGifSeen {
    bool ok = false;
    std::string error;
    std::vector<uint8_t> header;   // signature and screen descriptor, 13 bytes
    std::vector<uint8_t> palette;  // the global table
    int loops = -1;                // the NETSCAPE2.0 loop count; -1 without one
    std::vector<GifFrameSeen> frames;
};

inline AnimatedGifSeen DecodeAnimatedGif(const std::vector<uint8_t>& f) {
    AnimatedGifSeen a;
    auto fail = [&](const std::string& why) {
        a.error = why;
        return a;
    };
    auto u16 = [&](size_t at) { return f[at] | (f[at + 1] << 8); };
    // The sub-blocks from `at` joined; `at` is left after their terminator.
    auto blocks = [&](size_t& at, std::vector<uint8_t>& data) {
        for (;;) {
            if (at >= f.size()) return false;
            const size_t n = f[at++];
            if (n == 0) return true;
            if (at + n > f.size()) return false;
            data.insert(data.end(), f.begin() + at, f.begin() + at + n);
            at += n;
        }
    };
    if (f.size() < 13) return fail("short");
    a.header.assign(f.begin(), f.begin() + 13);
    if (u16(6) != base::kPictureWidth || u16(8) != base::kPictureHeight) return fail("screen not 320 by 200");
    size_t at = 13;
    if (f[10] & 0x80) {
        const size_t table = 3u << ((f[10] & 7) + 1);
        if (at + table > f.size()) return fail("short colour table");
        a.palette.assign(f.begin() + at, f.begin() + at + table);
        at += table;
    }
    std::vector<uint8_t> screen(base::kPicturePixels, 0);
    GifFrameSeen next;
    for (;;) {
        if (at >= f.size()) return fail("no trailer");
        const uint8_t kind = f[at++];
        if (kind == 0x3B) break;
        if (kind == 0x21) {
            if (at >= f.size()) return fail("short extension");
            const uint8_t label = f[at++];
            std::vector<uint8_t> data;
            const size_t first_block = at;
            if (!blocks(at, data)) return fail("short extension");
            if (label == 0xF9) {
                if (f[first_block] != 4 || data.size() != 4) return fail("graphic control not 4 bytes");
                next.disposal = (data[0] >> 2) & 7;
                next.transparent = data[0] & 1;
                next.transparent_index = next.transparent ? data[3] : -1;
                next.delay = data[1] | (data[2] << 8);
            } else if (label == 0xFF && data.size() >= 14 &&
                       std::string(data.begin(), data.begin() + 11) == "NETSCAPE2.0" && data[11] == 1) {
                a.loops = data[12] | (data[13] << 8);
            }
            continue;
        }
        if (kind != 0x2C) return fail("unknown block " + std::to_string(kind));
        if (at + 10 > f.size()) return fail("short image descriptor");
        next.left = u16(at);
        next.top = u16(at + 2);
        next.width = u16(at + 4);
        next.height = u16(at + 6);
        if (f[at + 8] != 0) return fail("a local table or interlacing");
        if (f[at + 9] != 8) return fail("minimum code size not 8");
        if (next.width < 1 || next.height < 1 || next.left + next.width > base::kPictureWidth ||
            next.top + next.height > base::kPictureHeight)
            return fail("image outside the screen");
        GifImage g;
        const size_t pixels = static_cast<size_t>(next.width) * next.height;
        if (!DecodeImageData(f, at + 10, pixels, g)) return fail("image data: " + g.error);
        if (g.indices.size() != pixels) return fail("image data: too few pixels");
        at = g.data_end + 1;
        next.indices = g.indices;
        for (int y = 0; y < next.height; ++y)
            for (int x = 0; x < next.width; ++x) {
                const uint8_t index = g.indices[static_cast<size_t>(y) * next.width + x];
                if (index != next.transparent_index)
                    screen[(next.top + y) * base::kPictureWidth + next.left + x] = index;
            }
        next.screen = screen;
        a.frames.push_back(next);
        next = GifFrameSeen{};
    }
    if (at != f.size()) return fail("bytes after the trailer");
    a.ok = true;
    return a;
}

// The last string code leaves the decoder's table at a width limit (here
// 1024) and the end code, at the old width, would end on a byte boundary.
inline bool EndsAtWidthLimitOnByteBoundary(const GifImage& g) {
    size_t last_clear = 0;
    for (size_t i = 0; i < g.codes.size(); ++i)
        if (g.codes[i] == 256) last_clear = i;
    // Codes since the last clear, without the end code; the encoder has
    // given out one fewer, so its next code is 257 + strings.
    const size_t strings = g.codes.size() - 2 - last_clear;
    int bits = 0;
    for (size_t i = 0; i + 1 < g.widths.size(); ++i) bits += g.widths[i];
    return 257 + strings == 1024 && (bits + 10) % 8 == 0;
}

// The first count of noise pixels in [from, to) whose frame (NoiseFrame(seed,
// count)) gives a GIF for which `pick` holds; -1 when none does.
inline int FindNoise(uint32_t seed, int from, int to, const std::function<bool(const GifImage&)>& pick) {
    for (int noise = from; noise < to; ++noise) {
        const Frame f = NoiseFrame(seed, noise);
        const Remapped r = PaletteFor({&f});
        const GifImage g = DecodeGif(encode::EncodeGif(r.pal, Indices(r, f).data()));
        if (!g.ok || g.indices != Indices(r, f)) {
            ADD_FAILURE() << "noise " << noise << " does not decode: " << g.error;
            return -1;
        }
        if (pick(g)) return noise;
    }
    return -1;
}
inline bool FillsLastSubBlock(const GifImage& g) { return g.block_sizes.back() == 255; }

// ---- FLI reading ----
struct FliChunkSeen {
    uint16_t type;
    uint32_t size;
};
struct FliFrameSeen {
    uint32_t size = 0;
    uint16_t chunks = 0;
    std::vector<FliChunkSeen> chunk;
    std::vector<uint8_t> pixels;   // picture after the frame
    std::vector<uint8_t> palette;  // 6-bit colour map after the frame
};
struct FliFile {
    bool ok = false;
    std::string error;
    uint32_t size = 0;
    uint16_t magic = 0, frames = 0, width = 0, height = 0, depth = 0, flags = 0, speed = 0;
    std::vector<FliFrameSeen> frame;
};

FliFile DecodeFli(const std::vector<uint8_t>& f);

}  // namespace enc_test
