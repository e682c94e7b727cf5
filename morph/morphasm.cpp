#include "morph/morphasm.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editor/zentx.h"
#include "morph/divide.h"
#include "morph/runview.h"
#include "pc/dosfs.h"

int FrameFailures = 0;

namespace {

constexpr int kRowBytes = 960;  // 320 pixels
// A table holds at most 200 column crossings and 320 row crossings for each
// of 32 columns and rows.
constexpr size_t kMaxTableValues = (200 + 320) * 32;

// Reads up to `count` 16-bit values from the start of a table into `values`
// and returns how many the file held (0 when it cannot be opened).
size_t ReadTable(const char* name, size_t count, uint16_t* values) {
    pc::FilePtr f = pc::dos_fopen(name, "rb");
    if (!f) return 0;
    std::setvbuf(f.get(), nullptr, _IONBF, 0);  // read in one piece: no stream buffer
    const size_t got = std::fread(values, 2, count, f.get());
    if constexpr (std::endian::native == std::endian::big) {
        // The files are little-endian.
        for (size_t i = 0; i < got; ++i)
            values[i] = static_cast<uint16_t>((values[i] >> 8) | (values[i] << 8));
    }
    return got;
}

// Moves one pixel. Four bytes for three where the byte after the pixel is
// written later anyway: one load and one store.
template <int kBytes>
inline void CopyPixel(uint8_t* to, const uint8_t* from) {
    std::memcpy(to, from, kBytes);
}

// The line resampler, for crossings that both run from pixel 0 without
// going back and stay on the line (as the editor keeps them): segment j
// maps source pixels s[j]..s[j+1] onto output pixels t[j]..t[j+1], and the
// output after t[k-1] repeats source pixel s[k-1]. Output pixel i of a
// segment is source pixel floor(i * Ls / Lt) of it, as the error loop finds
// it; a fixed-point step of Ls / Lt, rounded up, finds the same pixel with
// an addition per pixel, since the excess after i steps, at most
// i * Ls / 2^40, cannot reach the next whole number while i * Ls * Lt < 2^40
// (lines of up to 1024 pixels). The n pixels of a line lie kFrom bytes
// apart in `in` and kTo bytes apart in `out`, and are moved kCopy bytes at
// a time. Returns false, with part of the line written, for other crossings.
template <int kFrom, int kTo, int kCopy>
bool ResampleRising(const uint8_t* in, uint8_t* out, int n, const uint16_t* s, const uint16_t* t, int k) {
    if (k < 2 || n > 1024 || s[0] != 0 || t[0] != 0 || s[k - 1] >= n || t[k - 1] >= n) return false;
    for (int j = 0; j + 1 < k; ++j) {
        const int ls = s[j + 1] - s[j], lt = t[j + 1] - t[j];
        if (ls < 0 || lt < 0) return false;
        const uint8_t* from = in + s[j] * kFrom;
        uint8_t* to = out + t[j] * kTo;
        uint8_t* const end = to + lt * kTo;  // a target segment of length 0 gives no pixel
        const uint64_t step = ls * morph_divide::Reciprocal(lt);
        for (uint64_t at = 0; to != end; to += kTo, at += step) {
            CopyPixel<kCopy>(to, from + static_cast<uint32_t>(at >> morph_divide::kShift) * kFrom);
        }
    }
    const uint8_t* final_pixel = in + s[k - 1] * kFrom;
    for (int q = t[k - 1]; q < n; ++q) CopyPixel<kCopy>(out + q * kTo, final_pixel);
    return true;
}

// The line resampler for any crossings: the error loop on the segment
// lengths |s[j+1] - s[j]| and |t[j+1] - t[j]|, which disagree with n when
// the crossings fold or do not run from the first pixel to the last. The
// source is then held on the last pixel, output stops at the end of the
// line, and output that the segments did not reach repeats the last source
// pixel. A target segment of length 0 produces no pixel while the source
// moves on.
template <int kFrom, int kTo, int kCopy>
void ResampleAny(const uint8_t* in, uint8_t* out, int n, const uint16_t* s, const uint16_t* t, int k) {
    const int last = n - 1;
    int p = 0, q = 0;
    for (int j = 0; j + 1 < k && q < n; ++j) {
        const int ls = std::abs(int{s[j + 1]} - int{s[j]});
        const int lt = std::abs(int{t[j + 1]} - int{t[j]});
        const int count = std::min(lt, n - q);
        int source = p, e = 0;
        for (int i = 0; i < count; ++i) {
            CopyPixel<kCopy>(out + (q + i) * kTo, in + std::min(source, last) * kFrom);
            e += ls;
            source += e / lt;
            e %= lt;
        }
        p += ls;
        q += count;
    }
    const uint8_t* final_pixel = in + std::min(p, last) * kFrom;
    for (; q < n; ++q) CopyPixel<kCopy>(out + q * kTo, final_pixel);
}

// A line of n pixels from `in` to `out`, so that the source crossings
// s[0..k-1] move to the target crossings t[0..k-1].
template <int kFrom, int kTo, int kCopy>
void Resample(const uint8_t* in, uint8_t* out, int n, const uint16_t* s, const uint16_t* t, int k) {
    if (n <= 0) return;
    if (!ResampleRising<kFrom, kTo, kCopy>(in, out, n, s, t, k))
        ResampleAny<kFrom, kTo, kCopy>(in, out, n, s, t, k);
}

constexpr int kLineBytes = 600;  // a transposed line: 200 pixels

// Pictures and tables of a frame in host memory, kept from frame to frame so
// that a run does not take and give back fresh pages for every frame. Each
// picture has one byte to spare at its end for the four-byte move of its
// last pixel.
struct Scratch {
    std::vector<uint8_t> first, second, transposed;
    std::vector<uint16_t> source, target;
    Scratch()
        : first(kFrameBytes + 1),
          second(kFrameBytes + 1),
          transposed(kFrameBytes + 1),
          source(kMaxTableValues),
          target(kMaxTableValues) {}
};
Scratch& Buffers() {
    static Scratch scratch;
    return scratch;
}

// Warps `picture` with source tables `a`, horizontal target `b` and vertical
// target `c`. A table that is missing or short ends the warp: before the
// horizontal pass the picture stays as it is, before the vertical pass it
// is left warped across only. The horizontal pass writes its scanlines as
// the columns of the transposed picture, 320 lines of 200 pixels, and the
// vertical pass resamples those lines into the columns of the picture: each
// pass reads its lines in order and spreads its output over the lines of
// the other layout.
void WarpPicture(std::vector<uint8_t>& picture, const char* a, const char* b, const char* c, int max_x,
                 int max_y) {
    Scratch& scratch = Buffers();
    const size_t columns = 200u * max_x, rows = 320u * max_y;
    const uint16_t* s = scratch.source.data();
    const uint16_t* t = scratch.target.data();
    const size_t got = ReadTable(a, columns + rows, scratch.source.data());
    if (got < columns || ReadTable(b, columns, scratch.target.data()) < columns) return;
    uint8_t* const transposed = scratch.transposed.data();
    // The fourth byte of each move lands on the next pixel of the output
    // line, which is written later, except on the last line: its next pixel
    // starts the first line, already written.
    for (int y = 0; y < kFrameHeight; ++y) {
        auto resample = y + 1 < kFrameHeight ? Resample<3, kLineBytes, 4> : Resample<3, kLineBytes, 3>;
        resample(&picture[y * kRowBytes], transposed + y * 3, kFrameWidth, s + y * max_x, t + y * max_x,
                 max_x);
        View->pixels_done(kFrameWidth);
    }
    if (got < columns + rows || ReadTable(c, rows, scratch.target.data()) < rows) {
        // Warped across only: the transposed picture back as it is.
        for (int x = 0; x < kFrameWidth; ++x) {
            for (int y = 0; y < kFrameHeight; ++y) {
                CopyPixel<3>(&picture[y * kRowBytes + x * 3], transposed + x * kLineBytes + y * 3);
            }
        }
        return;
    }
    s += columns;  // the row crossings follow the column crossings
    for (int x = 0; x < kFrameWidth; ++x) {
        auto resample = x + 1 < kFrameWidth ? Resample<3, kRowBytes, 4> : Resample<3, kRowBytes, 3>;
        resample(transposed + x * kLineBytes, &picture[x * 3], kFrameHeight, s + x * max_y, t + x * max_y,
                 max_y);
        View->pixels_done(kFrameHeight);
    }
}

// The frame as a frame file. A file that cannot be created or fully written
// is deleted and reported.
void WriteFrameFile(const char* fname, const uint8_t* frame) {
    pc::FilePtr f = pc::dos_fopen(fname, "wb");
    bool ok = static_cast<bool>(f);
    if (ok) {
        std::setvbuf(f.get(), nullptr, _IONBF, 0);  // two writes: no stream buffer
        const std::array<uint8_t, 18> header = FrameHeader();
        ok = std::fwrite(header.data(), 1, header.size(), f.get()) == header.size() &&
             std::fwrite(frame, 1, kFrameBytes, f.get()) == kFrameBytes;
        ok = pc::dos_fclose_checked(f) && ok;
        if (!ok) pc::dos_delete(fname);
    }
    if (!ok && FrameFailures++ == 0) {
        const std::string text = std::string("Unable to write ") + fname;
        View->failure(text.c_str());
    }
}

inline uint8_t Mix(uint8_t a, uint8_t b, uint16_t wa, uint16_t wb) {
    return static_cast<uint8_t>(static_cast<uint16_t>(a * wa + b * wb) >> 8);
}

// A block of the dissolve. Its two pictures never overlap: told so, and with
// a fixed length, the compiler uses vector instructions.
constexpr size_t kDissolveBlock = 64;
inline void DissolveBlock(uint8_t* __restrict a, const uint8_t* __restrict b, uint16_t wa, uint16_t wb) {
    for (size_t i = 0; i < kDissolveBlock; ++i) a[i] = Mix(a[i], b[i], wa, wb);
}

}  // namespace

void ResampleLine(const uint8_t* in, uint8_t* out, int n, const uint16_t* s, const uint16_t* t, int k) {
    Resample<3, 3, 3>(in, out, n, s, t, k);
    View->pixels_done(n);
}

void Dissolve(uint8_t* a, const uint8_t* b, size_t count, int w) {
    // a * (256 - w) + b * w is at most 255 * 256: 16 bits hold it.
    const uint16_t wa = static_cast<uint16_t>(256 - w), wb = static_cast<uint16_t>(w);
    size_t i = 0;
    for (; i + kDissolveBlock <= count; i += kDissolveBlock) DissolveBlock(a + i, b + i, wa, wb);
    for (; i < count; ++i) a[i] = Mix(a[i], b[i], wa, wb);
}

std::array<uint8_t, 18> FrameHeader() {
    std::array<uint8_t, 18> h{};
    h[2] = 2;  // uncompressed true colour
    h[12] = 320 & 0xFF;
    h[13] = 320 >> 8;
    h[14] = 200;
    h[16] = 24;
    h[17] = 0x20;  // top row first
    return h;
}

void MORPHASM(const char* fname, int Max_X, int Max_Y, int w, RunBlock& MemHandle, int OutFormat, int Mode) {
    static_cast<void>(MemHandle);  // the encoders' block: the renderer has buffers of its own
    Scratch& scratch = Buffers();
    std::vector<uint8_t>& first = scratch.first;
    std::vector<uint8_t>& second = scratch.second;
    // The working copies of the source pictures in slots 3 and 4 are made
    // straight into host memory; slot 0 gets the finished frame.
    StoreRead(SlotOffset(3), first.data(), kFrameBytes);

    // Counts outside 2..32 match no table this program writes: no warp then.
    const bool warp = Max_X >= 2 && Max_X <= 32 && Max_Y >= 2 && Max_Y <= 32;
    if (warp) WarpPicture(first, "MTX1.DAT", "MTX3.DAT", "MTX4.DAT", Max_X, Max_Y);
    if (Mode == 1) {
        StoreRead(SlotOffset(4), second.data(), kFrameBytes);
        if (warp) WarpPicture(second, "MTX2.DAT", "MTX5.DAT", "MTX6.DAT", Max_X, Max_Y);
        Dissolve(first.data(), second.data(), kFrameBytes, w);
    }
    StoreWrite(SlotOffset(0), first.data(), kFrameBytes);
    if (OutFormat == 2 || OutFormat == 3) ADDHIST();
    if (OutFormat == 1 || OutFormat == 3) WriteFrameFile(fname, first.data());
    if (OutFormat == 2 && DOGIF(fname) != 0) ++FrameFailures;  // already reported
    View->show_frame();
}
