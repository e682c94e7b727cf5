/*
 * Turns a run's pictures into one FLI animation that is written to a temporary file and renamed to
 * kFliName only once it is complete. ConvertFlic lays three segments of a run block into a
 * FliWriter: current indices, encoded output and previous indices. ConvertFrames then feeds each
 * picture from ForEachAnimationPicture to FLICINIT or to the delta writers. FLICINIT fixes the
 * palette and remap table and writes the header and a first frame carrying the colour chunk. Each
 * later picture becomes a line-delta or copy frame against the previous one, then FLICDONE adds a
 * closing frame and patches the header. Any failure closes and deletes the temporary file, and
 * FlicInMemory keeps the same indices in memory instead.
 */
#include "encode/flimake.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "core/names.h"
#include "core/outfile.h"
#include "core/tga.h"
#include "fli/fli_format.h"
#include "pc/dosfs.h"

using namespace base;
using namespace fli;
using namespace core;

namespace encode {

namespace {

// The check runs only before each line, so an encoding can pass this length by up to one line's
// packets before it is given up.
constexpr int kGiveUpAt = 64000;  // output length that ends an encoding before a line
constexpr int kLine = kFliWidth;
// Traced in FLICINIT: the chunk head fills bytes 0 to 5, the packet count bytes 6 and 7, skip and
// count bytes 8 and 9, then 768 palette bytes, giving 6 + 2 + 2 + 768 = 778.
constexpr uint32_t kColourChunkBytes = 778;

// Look-ahead in the frame buffer, across line ends; past the last pixel of
// the frame there is nothing to match.
inline bool Same(const uint8_t* f, int a, int b) { return b < kFliPixels && f[a] == f[b]; }

// Does nothing when no file is open, so a second call after a failure is harmless. Resetting the
// file makes later FLICDELTA and FLICDONE calls fail with "Not begun".
void Abandon(FliWriter& fli) {
    if (fli.file) {
        fli.file.reset();
        pc::dos_delete(fli.temp);
    }
}

// Every failure goes through Abandon first, so no half-written temporary file is left behind.
Result Fail(FliWriter& fli, Failure kind, const std::string& text, const std::string& reason) {
    Abandon(fli);
    return Result::Fail(kind, text, Access::Write, kFliName, reason);
}

// The reason of the system call that just failed.
std::string LastReason() { return pc::dos_error_text(errno != 0 ? errno : EIO); }

// The failure kind defaults to WriteFailed; FLICDELTA passes Refused for a wrong-sized picture.
Result CannotWrite(FliWriter& fli, const std::string& reason, Failure kind = Failure::WriteFailed) {
    return Fail(fli, kind, std::string("Can't write ") + kFliName, reason);
}
// Takes its reason from errno, falling back to EIO when errno is 0. This is why callers clear
// errno before writing.
Result CannotWrite(FliWriter& fli) { return CannotWrite(fli, LastReason()); }

// True only when all n bytes went out.
bool Write(FliWriter& fli, const uint8_t* p, size_t n) { return std::fwrite(p, 1, n, fli.file.get()) == n; }

// One frame: its header, an optional chunk before the picture chunk (the
// colour chunk of the first frame) and the picture chunk.
bool WriteFrame(FliWriter& fli, const uint8_t* pre, uint32_t pre_bytes, uint16_t chunks, uint16_t type,
                const uint8_t* data, uint32_t data_bytes) {
    // Holds the frame head followed by the picture chunk head. They are written apart so that the
    // optional pre chunk lands between them in the file.
    uint8_t head[FliFrame::kBytes + FliChunk::kBytes];
    FliFrame frame;
    // Counts the frame head, the pre chunk, the picture chunk head and its data; a first frame
    // with a 30000-byte byte run is FliFrame::kBytes + 778 + FliChunk::kBytes + 30000.
    frame.size = FliFrame::kBytes + pre_bytes + FliChunk::kBytes + data_bytes;
    frame.chunks = chunks;
    put_fli_frame(head, frame);
    put_fli_chunk(head + FliFrame::kBytes,
                  FliChunk{static_cast<uint32_t>(FliChunk::kBytes + data_bytes), type});
    // Short-circuits at the first failed write.
    return Write(fli, head, FliFrame::kBytes) && (pre_bytes == 0 || Write(fli, pre, pre_bytes)) &&
           Write(fli, head + FliFrame::kBytes, FliChunk::kBytes) && Write(fli, data, data_bytes);
}

}  // namespace

// Writes one packet-count byte per line, then packets: a positive count with one pixel repeated,
// or a negative count followed by that many literal pixels. No packet crosses a line end.
int ByteRunEncode(const uint8_t* frame, uint8_t* out) {
    int pos = 0;
    for (int y = 0; y < kFliHeight; ++y) {
        if (pos >= kGiveUpAt) return kNoFit;
        const int line = y * kLine;
        // The count byte is reserved here and filled once the line's packets are known.
        const int count_at = pos++;
        int packets = 0;
        for (int x = 0; x < kLine; ++packets) {
            const int i = line + x;
            int n = 1;
            // A pair is enough to start a run. At a line's last pixel, a match with the next
            // line's first pixel gives a run packet of count 1.
            if (Same(frame, i, i + 1)) {
                while (n < 127 && x + n < kLine && frame[i + n] == frame[i]) ++n;
                // Capped at 127 so the count stays positive as a signed byte.
                out[pos++] = static_cast<uint8_t>(n);
                out[pos++] = frame[i];
            } else {
                // The literal takes the pixel at which a run of three begins
                // and stops there.
                for (n = 0;;) {
                    // n is bumped first, so pixel q always joins the literal.
                    const int q = i + n++;
                    // Example: A B C C C D gives the literal A B C, then a run of 2 C, then D.
                    if (Same(frame, q, q + 1) && Same(frame, q, q + 2)) break;
                    // Also stops at 127 pixels or at the line end.
                    if (n == 127 || x + n == kLine) break;
                }
                // Negative as a two's-complement byte: a literal of 3 stores 253.
                out[pos++] = static_cast<uint8_t>(-n);
                std::memcpy(out + pos, frame + i, n);
                pos += n;
            }
            x += n;
        }
        out[count_at] = static_cast<uint8_t>(packets);
    }
    return pos;
}

// Every line is coded, so the skipped-lines count is 0. The signs are the reverse of
// ByteRunEncode: here a positive count means literal pixels and a negative count means a run. Each
// packet starts with a skip byte of unchanged pixels.
int LineDeltaEncode(const uint8_t* frame, const uint8_t* prev, uint8_t* out) {
    put_le16(out, 0);               // lines skipped
    put_le16(out + 2, kFliHeight);  // lines changed: every line is coded
    int pos = 4;
    for (int y = 0; y < kFliHeight; ++y) {
        if (pos >= kGiveUpAt) return kNoFit;
        const int line = y * kLine;
        const int count_at = pos++;
        int packets = 0;
        int x = 0;
        for (;;) {
            int skip = 0;
            // Gathers unchanged pixels into the next packet's skip byte.
            while (x < kLine && frame[line + x] == prev[line + x]) {
                ++x;
                // Example: 300 unchanged pixels give a packet that skips 254 and writes the 255th
                // as a 1-pixel literal, then a skip of 45 for the next packet.
                if (++skip == 255) {
                    // A skip byte holds 254 at most here: pass 254 and write the 255th pixel.
                    out[pos++] = 254;
                    out[pos++] = 1;
                    out[pos++] = frame[line + x - 1];
                    ++packets;
                    skip = 0;
                }
            }
            // Unchanged pixels at the end of a line need no packet.
            if (x == kLine) break;
            const int i = line + x;
            int n = 1;
            out[pos++] = static_cast<uint8_t>(skip);
            if (Same(frame, i, i + 1)) {
                while (n < 126 && x + n < kLine && frame[i + n] == frame[i]) ++n;
                out[pos++] = static_cast<uint8_t>(-n);
                out[pos++] = frame[i];
            } else {
                for (n = 0;;) {
                    const int q = i + n++;
                    // A literal stops at the pixel where a run of four begins; that pixel is
                    // included and the run continues in the next packet.
                    if (Same(frame, q, q + 1) && Same(frame, q, q + 2) && Same(frame, q, q + 3)) break;
                    if (frame[q] == prev[q]) break;  // the unchanged pixel is included
                    if (n == 127 || x + n == kLine) break;
                }
                out[pos++] = static_cast<uint8_t>(n);
                std::memcpy(out + pos, frame + i, n);
                pos += n;
            }
            x += n;
            // The 254-skip packets above are counted here as well.
            ++packets;
        }
        out[count_at] = static_cast<uint8_t>(packets);
    }
    return pos;
}

// Each strip of kStripBytes BGR bytes yields kStripBytes / 3 indices, so the output offset is the
// byte offset divided by 3.
void RemapPicture(const RemapTable& table, const Picture& picture, uint8_t* indices) {
    for (size_t at = 0; at < kPictureBytes; at += kStripBytes)
        RemapPixels(table, picture.data() + at, kStripBytes / 3, indices + at / 3);
}

// MAKEREMAP builds the table from the palette that PICKPAL has just filled, so the order of the
// two calls matters.
void FlicPalette(Histogram& hist, Palette& pal, RemapTable& remap) {
    PICKPAL(hist, pal);
    MAKEREMAP(pal, remap);
}

// The three segment pointers point into block.data(). They stay valid only while the block keeps
// that storage.
void FLISEGMENTS(FliWriter& fli, RunBlock& block) {
    if (block.size() < kRunBlockBytes) block.resize(kRunBlockBytes);
    for (int i = 0; i < 3; ++i) fli.seg[i] = block.data() + i * kSegmentBytes;
}

Result FLICINIT(FliWriter& fli, Histogram& hist, const Picture& first) {
    // Drops any unfinished file left from an earlier run before starting a new one.
    Abandon(fli);
    // The run's histogram is consumed here; palette and remap table stay fixed to FLICDONE.
    FlicPalette(hist, fli.pal, fli.remap);
    const std::string cannot_create = std::string("Can't create ") + kFliName;
    // seg[0] is null until FLISEGMENTS has run.
    if (!fli.seg[0] || first.size() != kPictureBytes)
        return Result::Fail(Failure::Refused, cannot_create, Access::Write, kFliName, "No first picture");

    TempFile temp;
    if (const Result made = CreateTempFile(kFliName, fli.scratch, temp); !made)
        return Fail(fli, made.kind(), cannot_create, made.reason());
    fli.temp = std::move(temp.path);
    fli.file = std::move(temp.file);
    fli.frames = 0;

    uint8_t header[FliHeader::kBytes];
    FliHeader h;
    h.size = 0;  // both patched by FLICDONE
    h.frames = 1;
    h.flags = 3;
    h.speed = 3;
    put_fli_header(header, h);
    if (!Write(fli, header, sizeof header)) return CannotWrite(fli);

    uint8_t colour[kColourChunkBytes];
    put_fli_chunk(colour, FliChunk{kColourChunkBytes, kFliColour});
    put_le16(colour + 6, 1);  // one packet:
    colour[8] = 0;            // skip 0,
    colour[9] = 0;            // all 256 colours
    // Each 8-bit palette value is shifted right by 2: 255 becomes 63 and 128 becomes 32.
    for (int i = 0; i < 768; ++i) colour[10 + i] = static_cast<uint8_t>(fli.pal[i] >> 2);

    // The indices go to seg[0] and the encoding to seg[1], leaving seg[0] intact for the copy
    // fallback.
    RemapPicture(fli.remap, first, fli.seg[0]);
    const int len = ByteRunEncode(fli.seg[0], fli.seg[1]);
    // The player's frame buffer must hold the whole frame; a byte run just
    // under the give-up length would not fit beside the colour chunk.
    const bool fits =
        len != kNoFit &&
        FliFrame::kBytes + kColourChunkBytes + FliChunk::kBytes + static_cast<uint32_t>(len) < kFliFrameLimit;
    // Two chunks: the colour chunk, then either the byte run or a raw copy of all kFliPixels
    // indices.
    const bool ok = fits ? WriteFrame(fli, colour, kColourChunkBytes, 2, kFliByteRun, fli.seg[1], len)
                         : WriteFrame(fli, colour, kColourChunkBytes, 2, kFliCopy, fli.seg[0], kFliPixels);
    if (!ok) return CannotWrite(fli);
    fli.frames = 1;
    // seg[2] becomes the previous frame that the next line delta compares against.
    std::memcpy(fli.seg[2], fli.seg[0], kFliPixels);
    return Result::Ok();
}

Result FLICDELTA(FliWriter& fli, const Picture& picture) {
    if (!fli.file) return CannotWrite(fli, "Not begun");
    if (picture.size() != kPictureBytes) return CannotWrite(fli, "Not a whole picture", Failure::Refused);
    // Clearing errno keeps a stale error from being reported as the reason for a write failure.
    errno = 0;
    RemapPicture(fli.remap, picture, fli.seg[0]);
    return FlicDeltaOfCurrent(fli);
}

// Encodes seg[0] against seg[2] into seg[1]. When the delta would not fit, the whole frame is
// written as a copy chunk instead.
Result FlicDeltaOfCurrent(FliWriter& fli) {
    const int len = LineDeltaEncode(fli.seg[0], fli.seg[2], fli.seg[1]);
    const bool ok = len == kNoFit ? WriteFrame(fli, nullptr, 0, 1, kFliCopy, fli.seg[0], kFliPixels)
                                  : WriteFrame(fli, nullptr, 0, 1, kFliLineDelta, fli.seg[1], len);
    if (!ok) return CannotWrite(fli);
    ++fli.frames;
    // The current frame becomes the reference for the next delta.
    std::memcpy(fli.seg[2], fli.seg[0], kFliPixels);
    return Result::Ok();
}

// The closing frame is a bare frame head with only its own size and no chunk data.
Result FLICDONE(FliWriter& fli) {
    if (!fli.file) return CannotWrite(fli, "Not begun");
    errno = 0;
    uint8_t closing[FliFrame::kBytes];
    FliFrame frame;
    frame.size = FliFrame::kBytes;
    put_fli_frame(closing, frame);
    if (!Write(fli, closing, sizeof closing)) return CannotWrite(fli);

    // The file length, including the closing frame, becomes the header's size field.
    const long length = std::ftell(fli.file.get());
    if (length < 0 || std::fseek(fli.file.get(), 0, SEEK_SET) != 0) return CannotWrite(fli);
    uint8_t header[FliHeader::kBytes];
    FliHeader h;
    h.size = static_cast<uint32_t>(length);
    // Example: the first frame, 10 deltas and the ring frame make frames = 12, and the header
    // records 11.
    h.frames = static_cast<uint16_t>(fli.frames - 1);  // the ring frame is not counted
    h.flags = 3;
    h.speed = 3;
    put_fli_header(header, h);
    if (!Write(fli, header, sizeof header)) return CannotWrite(fli);
    // On a failed close, the file is dropped and the temporary file deleted here directly, with
    // the reason read before anything else can change errno.
    if (!pc::dos_fclose_checked(fli.file)) {
        const std::string reason = LastReason();
        fli.file.reset();
        pc::dos_delete(fli.temp);
        return Result::Fail(Failure::WriteFailed, std::string("Can't write ") + kFliName, Access::Write,
                            kFliName, reason);
    }
    // A commit failure keeps CommitFile's kind and reason under this file's message.
    const Result put = CommitFile(fli.temp, kFliName);
    if (!put)
        return Result::Fail(put.kind(), std::string("Can't write ") + kFliName, Access::Write, kFliName,
                            put.reason());
    return Result::Ok();
}

// Frame files that are already missing are skipped.
void DeleteTempFrames(const std::string& scratch, int first, int last) {
    for (int b = first; b <= last; ++b) {
        const std::string name = scratch + FrameName(b, OutputFormat::Fli);
        if (pc::dos_exists(name)) pc::dos_delete(name);
    }
}

// Without a picture, each of the kPicturePixels cells is looked up in the table directly. A
// picture of the wrong size gives false.
bool RemapAnimationPicture(const RemapTable& table, const AnimationPicture& picture, uint8_t* indices) {
    if (picture.picture == nullptr) {
        for (size_t i = 0; i < kPicturePixels; ++i) indices[i] = table[picture.cells[i]];
        return true;
    }
    if (picture.picture->size() != kPictureBytes) return false;
    RemapPicture(table, *picture.picture, indices);
    return true;
}

// Order: sources.first, then frames start to end, then sources.second if present. Each frame is
// taken from memory through HeldTempFrame when possible, otherwise read as a TGA from the scratch
// directory. The first failing take stops the walk and its result is returned. The frame buffer is
// reused on every read.
Result ForEachAnimationPicture(const FlicSources& sources, const ConvertProgress& progress,
                               const std::function<Result(const AnimationPicture&)>& take) {
    if (Result r = take(AnimationPicture{&sources.first}); !r) return r;
    Picture frame;
    std::vector<uint16_t> cells(kPicturePixels);
    for (int b = sources.start; b <= sources.end; ++b) {
        if (progress) progress(b);
        const std::string name = FrameName(b, OutputFormat::Fli);
        if (sources.frames != nullptr && HeldTempFrame(*sources.frames, name, cells.data())) {
            if (Result r = take(AnimationPicture{nullptr, cells.data()}); !r) return r;
            continue;
        }
        // Named as the user knows the frame, without the run's directory.
        if (const Result read = ReadTga(sources.scratch + name, frame); !read)
            return Result::Fail(read.kind(), "Can't read " + name, Access::Read, name, read.reason());
        if (Result r = take(AnimationPicture{&frame}); !r) return r;
    }
    if (sources.second != nullptr) return take(AnimationPicture{sources.second});
    return Result::Ok();
}

namespace {

Result ConvertFrames(FliWriter& fli, Histogram& hist, const FlicSources& sources,
                     const ConvertProgress& progress) {
    // Progress gets -1 before any frame number.
    if (progress) progress(-1);
    bool begun = false;
    const Result pictures = ForEachAnimationPicture(sources, progress, [&](const AnimationPicture& picture) {
        if (!begun) {
            begun = true;
            // The first picture always comes from sources.first, so picture.picture is set here.
            return FLICINIT(fli, hist, *picture.picture);
        }
        if (picture.picture != nullptr) return FLICDELTA(fli, *picture.picture);
        if (!fli.file) return CannotWrite(fli, "Not begun");
        errno = 0;
        // Only cell pictures reach this line, and for them RemapAnimationPicture always returns
        // true.
        RemapAnimationPicture(fli.remap, picture, fli.seg[0]);
        return FlicDeltaOfCurrent(fli);
    });
    if (!pictures) {
        Abandon(fli);  // a frame that could not be read leaves the file unfinished
        return pictures;
    }
    // Ends on a delta back to the first picture.
    if (Result r = FLICDELTA(fli, sources.first); !r) return r;  // the ring frame
    return FLICDONE(fli);
}

}  // namespace

Result ConvertFlic(RunBlock& block, Histogram& hist, const FlicSources& sources,
                   const ConvertProgress& progress) {
    FliWriter fli;
    fli.scratch = sources.scratch;
    FLISEGMENTS(fli, block);
    Result result = ConvertFrames(fli, hist, sources, progress);
    // Temporary frame files are removed whether or not the conversion succeeded, but only when the
    // frames were not held in memory.
    if (sources.frames == nullptr) DeleteTempFrames(sources.scratch, sources.start, sources.end);
    return result;
}

// Uses its own remap table and writes no ring frame. On failure, out keeps the pictures gathered
// before it.
Result FlicInMemory(Histogram& hist, const FlicSources& sources, FlicPictures& out) {
    RemapTable remap{};
    FlicPalette(hist, out.pal, remap);
    out.pictures.clear();
    return ForEachAnimationPicture(sources, nullptr, [&](const AnimationPicture& picture) {
        std::vector<uint8_t> indices(kPicturePixels);
        if (!RemapAnimationPicture(remap, picture, indices.data()))
            return Result::Fail(Failure::Refused, "Not a whole picture", Access::Read, kFliName,
                                "Not a whole picture");
        out.pictures.push_back(std::move(indices));
        return Result::Ok();
    });
}

}  // namespace encode
