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

// Reads `count` 16-bit values at byte `offset` of a table. False when the
// file cannot be opened or holds fewer values: a short table is taken as a
// missing one, so that a picture is either warped by whole tables or not at all.
bool ReadTable(const char* name, long offset, size_t count, std::vector<uint16_t>& values) {
    pc::FilePtr f = pc::dos_fopen(name, "rb");
    if (!f) return false;
    if (std::fseek(f.get(), offset, SEEK_SET) != 0) return false;
    values.resize(count);
    if (std::fread(values.data(), 2, count, f.get()) != count) return false;
    if constexpr (std::endian::native == std::endian::big) {
        for (uint16_t& v : values)
            v = static_cast<uint16_t>((v >> 8) | (v << 8));  // the files are little-endian
    }
    return true;
}

// One output pixel further: the source moves on by qd, and by one more when
// the error reaches lt. Without a branch: the carry is irregular.
inline void Step(int& p, int& e, int qd, int rm, int lt) {
    e += rm;
    const int carry = (lt - 1 - e) >> 31;  // -1 when e >= lt, else 0
    p += qd - carry;
    e -= lt & carry;
}

// The line resampler: calls emit(q, p) for every output pixel q = 0..n-1,
// left to right, with its source pixel p. Segment j maps the source
// crossings s[j]..s[j+1] onto the target crossings t[j]..t[j+1].
// Crossings that fold or do not run from the first pixel to the last make
// the segment lengths disagree with n: the source is then held on the last
// pixel, output stops at the end of the line, and output that the segments
// did not reach repeats the last source pixel.
template <typename Emit>
inline void Resample(int n, const uint16_t* s, const uint16_t* t, int k, Emit emit) {
    const int last = n - 1;
    int p = 0, q = 0;
    for (int j = 0; j + 1 < k && q < n; ++j) {
        const int ls = std::abs(int{s[j + 1]} - int{s[j]});
        const int lt = std::abs(int{t[j + 1]} - int{t[j]});
        if (lt == 0) {  // two target crossings on one pixel: no output, the source moves on
            p += ls;
            continue;
        }
        const int end = std::min(q + lt, n);
        if (p + std::max(ls, 1) <= n && n <= 1024) {
            // The segment's source pixels all lie on the line. Output pixel i
            // of the segment is source pixel floor(i * ls / lt) of it, which
            // is where the error loop takes it; each is found on its own, so
            // the pixels need not wait for one another.
            const uint64_t m = morph_divide::Reciprocal(static_cast<uint32_t>(lt));
            uint32_t num = 0;
            for (; q < end; ++q, num += static_cast<uint32_t>(ls)) {
                emit(q, p + static_cast<int>(morph_divide::DivideBy(num, m)));
            }
            p += ls;
        } else {
            // The error loop, holding the source on the last pixel: each
            // output pixel moves the source on by ls / lt pixels, and by one
            // more whenever the remainders add up to lt.
            const int qd = ls / lt, rm = ls % lt;
            int e = 0;
            for (; q < end; ++q) {
                emit(q, std::min(p, last));
                Step(p, e, qd, rm, lt);
            }
        }
    }
    const int final_pixel = std::min(p, last);
    for (; q < n; ++q) emit(q, final_pixel);
}

inline void CopyPixel(uint8_t* to, const uint8_t* from) { std::memcpy(to, from, 3); }
// Moves four bytes for three: the extra byte lands on the next pixel of the
// row, which is written after it. Both pictures have one byte to spare at
// their end for the last pixel.
inline void CopyPixelAcross(uint8_t* to, const uint8_t* from) { std::memcpy(to, from, 4); }

// Pictures of a frame in host memory, kept from frame to frame so that a
// run does not take and give back fresh pages for every frame.
struct Scratch {
    std::vector<uint8_t> first, second, across;
    Scratch() : first(kFrameBytes + 1), second(kFrameBytes + 1), across(kFrameBytes + 1) {}
};
Scratch& Buffers() {
    static Scratch scratch;
    return scratch;
}

// Warps store slot `slot` with source tables `a`, horizontal target `b` and
// vertical target `c`; the warped picture is left in the slot and in
// `picture`. The vertical pass resamples pixel columns in place of the
// transposed lines: every pixel comes from the same source pixel.
void WarpPicture(int slot, const char* a, const char* b, const char* c, int max_x, int max_y,
                 std::vector<uint8_t>& picture) {
    StoreRead(SlotOffset(slot), picture.data(), kFrameBytes);
    std::vector<uint16_t> s, t;
    if (!ReadTable(a, 0, 200u * max_x, s) || !ReadTable(b, 0, 200u * max_x, t)) return;
    Scratch& scratch = Buffers();
    std::vector<uint8_t>& across = scratch.across;
    for (int y = 0; y < kFrameHeight; ++y) {
        const uint8_t* from = &picture[y * kRowBytes];
        uint8_t* to = &across[y * kRowBytes];
        Resample(kFrameWidth, &s[y * max_x], &t[y * max_x], max_x,
                 [=](int q, int p) { CopyPixelAcross(to + 3 * q, from + 3 * p); });
        View->pixels_done(kFrameWidth);
    }
    if (!ReadTable(a, 400L * max_x, 320u * max_y, s) || !ReadTable(c, 0, 320u * max_y, t)) {
        std::memcpy(picture.data(), across.data(), kFrameBytes);  // warped across only
    } else {
        for (int x = 0; x < kFrameWidth; ++x) {
            const uint8_t* from = &across[x * 3];
            uint8_t* to = &picture[x * 3];
            Resample(kFrameHeight, &s[x * max_y], &t[x * max_y], max_y,
                     [=](int q, int p) { CopyPixel(to + q * kRowBytes, from + p * kRowBytes); });
            View->pixels_done(kFrameHeight);
        }
    }
    StoreWrite(SlotOffset(slot), picture.data(), kFrameBytes);
}

// Slot 0 as a frame file, through the working area. A file that cannot be
// created or fully written is deleted and reported.
void WriteFrameFile(const char* fname, uint8_t* work) {
    pc::FilePtr f = pc::dos_fopen(fname, "wb");
    bool ok = static_cast<bool>(f);
    if (ok) {
        const std::array<uint8_t, 18> header = FrameHeader();
        ok = std::fwrite(header.data(), 1, header.size(), f.get()) == header.size();
        for (uint32_t done = 0; ok && done < kFrameBytes; done += 64000) {
            StoreRead(SlotOffset(0) + done, work, 64000);
            ok = std::fwrite(work, 1, 64000, f.get()) == 64000;
        }
        ok = pc::dos_fclose_checked(f) && ok;
        if (!ok) pc::dos_delete(fname);
    }
    if (!ok && FrameFailures++ == 0) {
        const std::string text = std::string("Unable to write ") + fname;
        View->failure(text.c_str());
    }
}

}  // namespace

void ResampleLine(const uint8_t* in, uint8_t* out, int n, const uint16_t* s, const uint16_t* t, int k) {
    Resample(n, s, t, k, [=](int q, int p) { CopyPixel(out + 3 * q, in + 3 * p); });
    View->pixels_done(n);
}

void Dissolve(uint8_t* a, const uint8_t* b, size_t count, int w) {
    // a * (256 - w) + b * w is at most 255 * 256: 16 bits hold it. Blocks of
    // 32 bytes through local copies let the compiler use vector instructions.
    const uint16_t wa = static_cast<uint16_t>(256 - w), wb = static_cast<uint16_t>(w);
    auto mix = [=](uint8_t x, uint8_t y) {
        return static_cast<uint8_t>(static_cast<uint16_t>(x * wa + y * wb) >> 8);
    };
    constexpr size_t kBlock = 32;
    size_t i = 0;
    for (; i + kBlock <= count; i += kBlock) {
        uint8_t x[kBlock], y[kBlock];
        std::memcpy(x, a + i, kBlock);
        std::memcpy(y, b + i, kBlock);
        for (size_t j = 0; j < kBlock; ++j) x[j] = mix(x[j], y[j]);
        std::memcpy(a + i, x, kBlock);
    }
    for (; i < count; ++i) a[i] = mix(a[i], b[i]);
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
    if (MemHandle.size() < kRunBlockBytes)
        MemHandle.resize(kRunBlockBytes);  // the working area is its first 64 KB
    pc::XmsMove copy;
    copy.length = 2 * kSlotBytes;
    copy.src_handle = XmsHandle;
    copy.src_offset = SlotOffset(3);
    copy.dst_handle = XmsHandle;
    copy.dst_offset = SlotOffset(0);
    XMSMOVE(copy);

    // Counts outside 2..32 match no table this program writes: no warp then.
    const bool warp = Max_X >= 2 && Max_X <= 32 && Max_Y >= 2 && Max_Y <= 32;
    Scratch& scratch = Buffers();
    std::vector<uint8_t>& first = scratch.first;
    std::vector<uint8_t>& second = scratch.second;
    // Each warp leaves its picture both in its slot and in host memory.
    if (warp) {
        WarpPicture(0, "MTX1.DAT", "MTX3.DAT", "MTX4.DAT", Max_X, Max_Y, first);
    } else {
        StoreRead(SlotOffset(0), first.data(), kFrameBytes);
    }
    if (Mode == 1) {
        if (warp) {
            WarpPicture(1, "MTX2.DAT", "MTX5.DAT", "MTX6.DAT", Max_X, Max_Y, second);
        } else {
            StoreRead(SlotOffset(1), second.data(), kFrameBytes);
        }
        Dissolve(first.data(), second.data(), kFrameBytes, w);
        StoreWrite(SlotOffset(0), first.data(), kFrameBytes);
    }
    if (OutFormat == 2 || OutFormat == 3) ADDHIST();
    if (OutFormat == 1 || OutFormat == 3) WriteFrameFile(fname, MemHandle.data());
    if (OutFormat == 2 && DOGIF(fname) != 0) ++FrameFailures;  // already reported
    View->show_frame();
}
