#include "encode/flimake.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "editor/zentx.h"
#include "encode/outfile.h"
#include "morph/runview.h"
#include "pc/dosfs.h"
#include "fli/fli_format.h"

namespace {

constexpr const char* kFliName = "MORPH.FLI";
constexpr int kGiveUpAt = 64000;  // output length that ends an encoding before a line
constexpr int kLine = kFliWidth;
constexpr uint32_t kColourChunkBytes = 778;

// Look-ahead in the frame buffer, across line ends; past the last pixel of
// the frame there is nothing to match.
inline bool Same(const uint8_t* f, int a, int b) { return b < kFliPixels && f[a] == f[b]; }

struct FliWriter {
    uint8_t* seg[3] = {nullptr, nullptr, nullptr};  // current frame, output, previous frame
    pc::FilePtr file;
    std::string temp;
    uint16_t frames = 0;
    Palette pal{};
    RemapTable remap{};
};
FliWriter Fli;

void Abandon() {
    if (Fli.file) {
        Fli.file.reset();
        pc::dos_delete(Fli.temp);
    }
}

int Fail(const std::string& text) {
    Abandon();
    ReportFailure(text);
    return 1;
}

bool Write(const uint8_t* p, size_t n) { return std::fwrite(p, 1, n, Fli.file.get()) == n; }

// One frame: its header, an optional chunk before the picture chunk (the
// colour chunk of the first frame) and the picture chunk.
bool WriteFrame(const uint8_t* pre, uint32_t pre_bytes, uint16_t chunks, uint16_t type, const uint8_t* data,
                uint32_t data_bytes) {
    uint8_t head[FliFrame::kBytes + FliChunk::kBytes];
    FliFrame frame;
    frame.size = FliFrame::kBytes + pre_bytes + FliChunk::kBytes + data_bytes;
    frame.chunks = chunks;
    put_fli_frame(head, frame);
    put_fli_chunk(head + FliFrame::kBytes,
                  FliChunk{static_cast<uint32_t>(FliChunk::kBytes + data_bytes), type});
    return Write(head, FliFrame::kBytes) && (pre_bytes == 0 || Write(pre, pre_bytes)) &&
           Write(head + FliFrame::kBytes, FliChunk::kBytes) && Write(data, data_bytes);
}

bool ReadInto(const char* picture) { return ReadPicture(picture, Fli.remap, Fli.seg[0], Fli.seg[1]); }

}  // namespace

int ByteRunEncode(const uint8_t* frame, uint8_t* out) {
    int pos = 0;
    for (int y = 0; y < kFliHeight; ++y) {
        if (pos >= kGiveUpAt) return kNoFit;
        const int line = y * kLine;
        const int count_at = pos++;
        int packets = 0;
        for (int x = 0; x < kLine; ++packets) {
            const int i = line + x;
            int n = 1;
            if (Same(frame, i, i + 1)) {
                while (n < 127 && x + n < kLine && frame[i + n] == frame[i]) ++n;
                out[pos++] = static_cast<uint8_t>(n);
                out[pos++] = frame[i];
            } else {
                // The literal takes the pixel at which a run of three begins
                // and stops there.
                for (n = 0;;) {
                    const int q = i + n++;
                    if (Same(frame, q, q + 1) && Same(frame, q, q + 2)) break;
                    if (n == 127 || x + n == kLine) break;
                }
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
            while (x < kLine && frame[line + x] == prev[line + x]) {
                ++x;
                if (++skip == 255) {
                    // A skip byte holds 254 at most here: pass 254 and write the 255th pixel.
                    out[pos++] = 254;
                    out[pos++] = 1;
                    out[pos++] = frame[line + x - 1];
                    ++packets;
                    skip = 0;
                }
            }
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
                    if (Same(frame, q, q + 1) && Same(frame, q, q + 2) && Same(frame, q, q + 3)) break;
                    if (frame[q] == prev[q]) break;  // the unchanged pixel is included
                    if (n == 127 || x + n == kLine) break;
                }
                out[pos++] = static_cast<uint8_t>(n);
                std::memcpy(out + pos, frame + i, n);
                pos += n;
            }
            x += n;
            ++packets;
        }
        out[count_at] = static_cast<uint8_t>(packets);
    }
    return pos;
}

bool ReadPicture(const char* name, const RemapTable& table, uint8_t* indices, uint8_t* scratch) {
    pc::FilePtr f = pc::dos_fopen(name, "rb");
    if (!f) return false;
    uint8_t head[18];
    if (std::fread(head, 1, sizeof head, f.get()) != sizeof head) return false;
    if (head[0] > 0 && std::fseek(f.get(), head[0], SEEK_CUR) != 0) return false;
    constexpr int kStripPixels = static_cast<int>(kStripBytes / 3);
    for (int at = 0; at < kFliPixels; at += kStripPixels) {
        if (std::fread(scratch, 1, kStripBytes, f.get()) != kStripBytes) return false;
        RemapPixels(table, scratch, kStripPixels, indices + at);
    }
    const uint8_t descriptor = head[17];
    if (!(descriptor & 0x20)) {  // stored bottom row first
        for (int y = 0; y < kFliHeight / 2; ++y)
            std::swap_ranges(indices + y * kLine, indices + (y + 1) * kLine,
                             indices + (kFliHeight - 1 - y) * kLine);
    }
    if (descriptor & 0x10) {  // rows stored right to left
        for (int y = 0; y < kFliHeight; ++y) std::reverse(indices + y * kLine, indices + (y + 1) * kLine);
    }
    return true;
}

std::string TempFrameName(int frame) {
    char name[24];
    std::snprintf(name, sizeof name, "MORPH%03d.TFM", frame);
    return name;
}

void FLISEGMENTS(RunBlock& block) {
    if (block.size() < kRunBlockBytes) block.resize(kRunBlockBytes);
    for (int i = 0; i < 3; ++i) Fli.seg[i] = block.data() + i * kSegmentBytes;
}

int FLICINIT(const char* picture) {
    Abandon();
    // The run's histogram is consumed here; palette and remap table stay fixed to FLICDONE.
    PICKPAL(Hist, Fli.pal);
    MAKEREMAP(Fli.pal, Fli.remap);
    if (!Fli.seg[0]) {
        ReportFailure(std::string("Can't create ") + kFliName);
        return 1;
    }

    Fli.temp = TempNameFor(kFliName);
    Fli.file = pc::dos_fopen(Fli.temp, "wb");
    if (!Fli.file) return Fail(std::string("Can't create ") + kFliName);
    Fli.frames = 0;

    uint8_t header[FliHeader::kBytes];
    FliHeader h;
    h.size = 0;  // both patched by FLICDONE
    h.frames = 1;
    h.flags = 3;
    h.speed = 3;
    put_fli_header(header, h);
    if (!Write(header, sizeof header)) return Fail(std::string("Can't write ") + kFliName);

    uint8_t colour[kColourChunkBytes];
    put_fli_chunk(colour, FliChunk{kColourChunkBytes, kFliColour});
    put_le16(colour + 6, 1);  // one packet:
    colour[8] = 0;            // skip 0,
    colour[9] = 0;            // all 256 colours
    for (int i = 0; i < 768; ++i) colour[10 + i] = static_cast<uint8_t>(Fli.pal[i] >> 2);

    if (!ReadInto(picture)) return Fail(std::string("Can't read ") + picture);
    const int len = ByteRunEncode(Fli.seg[0], Fli.seg[1]);
    // The player's frame buffer must hold the whole frame; a byte run just
    // under the give-up length would not fit beside the colour chunk.
    const bool fits =
        len != kNoFit &&
        FliFrame::kBytes + kColourChunkBytes + FliChunk::kBytes + static_cast<uint32_t>(len) < kFliFrameLimit;
    const bool ok = fits ? WriteFrame(colour, kColourChunkBytes, 2, kFliByteRun, Fli.seg[1], len)
                         : WriteFrame(colour, kColourChunkBytes, 2, kFliCopy, Fli.seg[0], kFliPixels);
    if (!ok) return Fail(std::string("Can't write ") + kFliName);
    Fli.frames = 1;
    std::memcpy(Fli.seg[2], Fli.seg[0], kFliPixels);
    return 0;
}

int FLICDELTA(const char* picture) {
    if (!Fli.file) return 1;
    if (!ReadInto(picture)) return Fail(std::string("Can't read ") + picture);
    const int len = LineDeltaEncode(Fli.seg[0], Fli.seg[2], Fli.seg[1]);
    const bool ok = len == kNoFit ? WriteFrame(nullptr, 0, 1, kFliCopy, Fli.seg[0], kFliPixels)
                                  : WriteFrame(nullptr, 0, 1, kFliLineDelta, Fli.seg[1], len);
    if (!ok) return Fail(std::string("Can't write ") + kFliName);
    ++Fli.frames;
    std::memcpy(Fli.seg[2], Fli.seg[0], kFliPixels);
    return 0;
}

int FLICDONE() {
    if (!Fli.file) return 1;
    const std::string failed = std::string("Can't write ") + kFliName;
    uint8_t closing[FliFrame::kBytes];
    FliFrame frame;
    frame.size = FliFrame::kBytes;
    put_fli_frame(closing, frame);
    if (!Write(closing, sizeof closing)) return Fail(failed);

    const long length = std::ftell(Fli.file.get());
    if (length < 0 || std::fseek(Fli.file.get(), 0, SEEK_SET) != 0) return Fail(failed);
    uint8_t header[FliHeader::kBytes];
    FliHeader h;
    h.size = static_cast<uint32_t>(length);
    h.frames = static_cast<uint16_t>(Fli.frames - 1);  // the ring frame is not counted
    h.flags = 3;
    h.speed = 3;
    put_fli_header(header, h);
    if (!Write(header, sizeof header)) return Fail(failed);
    if (!pc::dos_fclose_checked(Fli.file) || !pc::dos_rename(Fli.temp, kFliName)) {
        Fli.file.reset();
        pc::dos_delete(Fli.temp);
        ReportFailure(failed);
        return 1;
    }
    return 0;
}

void DeleteTempFrames(int first, int last) {
    for (int b = first; b <= last; ++b) {
        const std::string name = TempFrameName(b);
        if (pc::dos_exists(name)) pc::dos_delete(name);
    }
}

int ConvertFlic(RunBlock& block) {
    FLISEGMENTS(block);
    if (View) View->status("Re-mapping colors. Please wait.", -1, 502);
    int failed = FLICINIT(loadfilename1);
    for (int b = Start_Frame; b <= End_Frame && !failed; ++b) {
        if (View) View->status("Converting frame: ", b, 502);
        const std::string name = TempFrameName(b);
        if (View) View->clear_band(502);
        failed = FLICDELTA(name.c_str());
    }
    if (!failed && Mode == 1) failed = FLICDELTA(loadfilename2);
    if (!failed) failed = FLICDELTA(loadfilename1);  // the ring frame
    if (!failed) failed = FLICDONE();
    DeleteTempFrames(Start_Frame, End_Frame);
    for (uint8_t*& s : Fli.seg) s = nullptr;  // the block goes back to the frame loop
    return failed;
}
