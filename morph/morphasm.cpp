#include "morph/morphasm.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/names.h"
#include "core/tga.h"
#include "divide.h"
#include "encode/encode.h"
#include "morph/warptables.h"

using namespace base;
using namespace core;
using namespace encode;

namespace morph {

namespace {

constexpr int kFrameWidth = kPictureWidth;
constexpr int kFrameHeight = kPictureHeight;
constexpr size_t kFrameBytes = kPictureBytes;
constexpr int kRowBytes = static_cast<int>(kPictureRowBytes);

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
        const uint64_t step = ls * divide::Reciprocal(lt);
        uint64_t at = 0;
        // The pixels go two at a time, the odd one first, still in the
        // order of the line.
        if (lt & 1) {
            CopyPixel<kCopy>(to, from);
            to += kTo;
            at = step;
        }
        for (; to != end; to += 2 * kTo, at += 2 * step) {
            CopyPixel<kCopy>(to, from + static_cast<uint32_t>(at >> divide::kShift) * kFrom);
            CopyPixel<kCopy>(to + kTo, from + static_cast<uint32_t>((at + step) >> divide::kShift) * kFrom);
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

// The transposed picture keeps a pixel in four bytes, the last unused: the
// vertical pass then finds a source pixel at four times its number, which
// the load does itself, with no multiplication by three a pixel.
constexpr int kTransposedPixel = 4;
constexpr int kLineBytes = kFrameHeight * kTransposedPixel;  // a transposed line: 200 pixels

// Warps the picture `in` into `out` with source tables `a`, horizontal
// target `b` and vertical target `c`, each kPictureBytes. A table that is
// missing or short ends the warp: before the horizontal pass `out` is `in`
// as it is, before the vertical pass it is `in` warped across only. The
// horizontal pass writes its scanlines as the columns of the transposed
// picture, 320 lines of 200 pixels, and the vertical pass resamples those
// lines into the columns of `out`: each pass reads its lines in order and
// spreads its output over the lines of the other layout. Reading `in` where
// it is kept saves copying it for every frame.
void WarpPicture(Renderer& scratch, const uint8_t* in, uint8_t* out, const std::vector<uint16_t>& a,
                 const std::vector<uint16_t>& b, const std::vector<uint16_t>& c, int max_x, int max_y,
                 RunView& view) {
    const size_t columns = 200u * max_x, rows = 320u * max_y;
    const uint16_t* s = a.data();
    const uint16_t* t = b.data();
    const size_t got = a.size();
    if (got < columns || b.size() < columns) {
        std::memcpy(out, in, kFrameBytes);
        return;
    }
    uint8_t* const transposed = scratch.transposed.data();
    // The fourth byte of each move lands in the unused byte of the
    // transposed pixel. Read four bytes at a time, a line of `in` ends
    // within the next one, but the last line has none after it.
    for (int y = 0; y < kFrameHeight; ++y) {
        auto resample = y + 1 < kFrameHeight ? Resample<3, kLineBytes, 4> : Resample<3, kLineBytes, 3>;
        resample(in + y * kRowBytes, transposed + y * kTransposedPixel, kFrameWidth, s + y * max_x,
                 t + y * max_x, max_x);
        view.pixels_done(kFrameWidth);
    }
    if (got < columns + rows || c.size() < rows) {
        // Warped across only: the transposed picture back as it is.
        for (int x = 0; x < kFrameWidth; ++x) {
            for (int y = 0; y < kFrameHeight; ++y) {
                CopyPixel<3>(out + y * kRowBytes + x * 3, transposed + x * kLineBytes + y * kTransposedPixel);
            }
        }
        return;
    }
    s += columns;  // the row crossings follow the column crossings
    t = c.data();
    // The fourth byte of each move lands on the next pixel of the output
    // line, which is written later, except on the last line: its next pixel
    // starts the first line, already written.
    for (int x = 0; x < kFrameWidth; ++x) {
        auto resample = x + 1 < kFrameWidth ? Resample<kTransposedPixel, kRowBytes, 4>
                                            : Resample<kTransposedPixel, kRowBytes, 3>;
        resample(transposed + x * kLineBytes, out + x * 3, kFrameHeight, s + x * max_y, t + x * max_y, max_y);
        view.pixels_done(kFrameHeight);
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

Renderer::Renderer()
    : second(kFrameBytes + 1), transposed(size_t{kFrameWidth} * kLineBytes), frame(kFrameBytes) {}

void ResampleLine(const uint8_t* in, uint8_t* out, int n, const uint16_t* s, const uint16_t* t, int k,
                  RunView& view) {
    Resample<3, 3, 3>(in, out, n, s, t, k);
    view.pixels_done(n);
}

void Dissolve(uint8_t* a, const uint8_t* b, size_t count, int w) {
    // a * (256 - w) + b * w is at most 255 * 256: 16 bits hold it.
    const uint16_t wa = static_cast<uint16_t>(256 - w), wb = static_cast<uint16_t>(w);
    size_t i = 0;
    for (; i + kDissolveBlock <= count; i += kDissolveBlock) DissolveBlock(a + i, b + i, wa, wb);
    for (; i < count; ++i) a[i] = Mix(a[i], b[i], wa, wb);
}

void MORPHASM(Renderer& r, const RenderJob& job, const WarpTables& tables, const char* fname, int w,
              Histogram& hist, RunView& view, FailureTally& failures) {
    // Counts outside 2..32 match no table this program writes: no warp then.
    const int max_x = job.max_x, max_y = job.max_y;
    const bool warp = max_x >= 2 && max_x <= kMaxLines && max_y >= 2 && max_y <= kMaxLines;
    // Each picture is warped from where the job keeps it, the first into the
    // frame, and the second dissolved into it there.
    uint8_t* const frame = r.frame.data();
    if (warp)
        WarpPicture(r, job.first.data(), frame, tables.mtx[1], tables.mtx[3], tables.mtx[4], max_x, max_y,
                    view);
    else
        std::memcpy(frame, job.first.data(), kFrameBytes);
    if (job.mode == MorphMode::Morph) {
        const uint8_t* second = job.second.data();
        if (warp) {
            WarpPicture(r, second, r.second.data(), tables.mtx[2], tables.mtx[5], tables.mtx[6], max_x, max_y,
                        view);
            second = r.second.data();
        }
        Dissolve(frame, second, kFrameBytes, w);
    }
    if (job.format != OutputFormat::Tga) ADDHIST(hist, r.frame);
    if (job.format == OutputFormat::Tga) failures.note(WriteTga(fname, r.frame, job.scratch), view);
    if (IsAnimation(job.format)) {
        // A temporary frame the user never asked for: what fails is the animation.
        const Result written =
            job.frames != nullptr
                ? PutTempFrame(*job.frames, fname, r.frame)
                : Result::Fail(Failure::CannotCreate, std::string("Unable to write ") + fname, Access::Write,
                               fname, "Nowhere to keep it");
        if (!written)
            failures.note(Result::Fail(written.kind(), std::string("Unable to write ") + fname, Access::Write,
                                       AnimationName(job.format), written.reason()),
                          view);
    }
    if (job.format == OutputFormat::Gif) failures.tell(DOGIF(fname, r.frame, hist, job.scratch), view);
    view.frame_written(r.frame);
}

}  // namespace morph
