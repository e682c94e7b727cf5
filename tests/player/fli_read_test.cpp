// The FLI reader and decoder. Files built here by hand and the editor's own
// MORPH.FLI are decoded frame by frame and compared with ffmpeg's decode of
// the same files; the two chunk types ffmpeg does not know are compared with
// pictures worked out by hand. Damaged files give their reports and never
// make the decoder read or write outside its buffers; the checker gives its
// one line and status.
#include "player/core/fli_read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "boxes.h"
#include "core/tga.h"
#include "fli/fli_format.h"
#include "mode13h.h"
#include "pc/clock.h"
#include "pc/display.h"
#include "player/core/pc_services.h"
#include "player/core/player_hooks.h"
#include "player/core/screen.h"
#include "support/files.h"
#include "support/guarded_screen.h"
#include "support/scratch_dir.h"

using namespace base;
using namespace fli;
using namespace core;
using namespace player;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// ---- Files by hand ----

void put16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
    put16(b, static_cast<uint16_t>(v));
    put16(b, static_cast<uint16_t>(v >> 16));
}
void append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

Bytes Chunk(uint16_t type, const Bytes& data) {
    Bytes b;
    put32(b, static_cast<uint32_t>(6 + data.size()));
    put16(b, type);
    append(b, data);
    return b;
}

// A frame of these chunks; `size` replaces the true size when given.
Bytes Frame(const std::vector<Bytes>& chunks, std::optional<uint32_t> size = std::nullopt) {
    Bytes body;
    for (const Bytes& c : chunks) append(body, c);
    Bytes b;
    put32(b, size.value_or(static_cast<uint32_t>(16 + body.size())));
    put16(b, kFliFrameMagic);
    put16(b, static_cast<uint16_t>(chunks.size()));
    b.resize(16, 0);
    append(b, body);
    return b;
}

// The header counts every frame but the last, the ring frame.
Bytes FliFile(const std::vector<Bytes>& frames, uint16_t speed = 5) {
    Bytes body;
    for (const Bytes& f : frames) append(body, f);
    Bytes b;
    put32(b, static_cast<uint32_t>(128 + body.size()));
    put16(b, kFliMagic);
    put16(b, static_cast<uint16_t>(frames.size() - 1));
    put16(b, 320);
    put16(b, 200);
    put16(b, 8);
    put16(b, 3);
    put16(b, speed);
    b.resize(128, 0);
    append(b, body);
    return b;
}

// Colour packets: entries skipped, then the triples (256 of them are
// written with the count byte 0).
struct ColourPacket {
    uint8_t skip;
    Bytes triples;
};
Bytes Colour(const std::vector<ColourPacket>& packets) {
    Bytes d;
    put16(d, static_cast<uint16_t>(packets.size()));
    for (const ColourPacket& p : packets) {
        d.push_back(p.skip);
        d.push_back(static_cast<uint8_t>(p.triples.size() / 3));
        append(d, p.triples);
    }
    return Chunk(kFliColour, d);
}

Bytes Triples(int count, int seed) {
    Bytes t;
    for (int i = 0; i < 3 * count; ++i) t.push_back(static_cast<uint8_t>((i * 11 + seed * 7 + i / 3) % 64));
    return t;
}
const Bytes kPalette = Colour({{0, Triples(256, 1)}});

Bytes Copy(const Bytes& picture) { return Chunk(kFliCopy, picture); }

// Run-length coding line by line: runs of three or more repeat, the rest
// is copied, no packet longer than 127.
Bytes ByteRun(const Bytes& picture) {
    Bytes d;
    for (int y = 0; y < 200; ++y) {
        const uint8_t* line = &picture[y * 320];
        Bytes packets;
        int count = 0;
        auto run_at = [&](int x) {
            int r = 1;
            while (x + r < 320 && r < 127 && line[x + r] == line[x]) ++r;
            return r;
        };
        for (int x = 0; x < 320; ++count) {
            if (run_at(x) >= 3) {
                const int r = run_at(x);
                packets.push_back(static_cast<uint8_t>(r));
                packets.push_back(line[x]);
                x += r;
            } else {
                int n = 0;
                while (x + n < 320 && n < 127 && run_at(x + n) < 3) ++n;
                packets.push_back(static_cast<uint8_t>(-n));
                packets.insert(packets.end(), line + x, line + x + n);
                x += n;
            }
        }
        EXPECT_LE(count, 255);
        d.push_back(static_cast<uint8_t>(count));
        append(d, packets);
    }
    return Chunk(kFliByteRun, d);
}

// The lines from the first to the last that differ: skips over what stays,
// runs of four or more repeated, the rest copied.
Bytes LineDelta(const Bytes& from, const Bytes& to) {
    int first = 0, last = 199;
    auto same = [&](int y) { return std::equal(&from[y * 320], &from[y * 320 + 320], &to[y * 320]); };
    while (first < 200 && same(first)) ++first;
    while (last >= first && same(last)) --last;
    Bytes d;
    put16(d, static_cast<uint16_t>(first < 200 ? first : 0));
    put16(d, static_cast<uint16_t>(first < 200 ? last - first + 1 : 0));
    for (int y = first; y <= last; ++y) {
        const uint8_t* a = &from[y * 320];
        const uint8_t* b = &to[y * 320];
        Bytes packets;
        int count = 0;
        for (int x = 0;; ++count) {
            int next = x;
            while (next < 320 && a[next] == b[next]) ++next;
            if (next == 320) break;
            while (next - x > 255) {
                packets.insert(packets.end(), {255, 0});
                x += 255;
                ++count;
            }
            packets.push_back(static_cast<uint8_t>(next - x));
            int r = 1;
            while (next + r < 320 && r < 127 && b[next + r] == b[next]) ++r;
            if (r >= 4) {
                packets.push_back(static_cast<uint8_t>(-r));
                packets.push_back(b[next]);
            } else {
                r = 0;
                while (next + r < 320 && r < 127 && a[next + r] != b[next + r]) ++r;
                packets.push_back(static_cast<uint8_t>(r));
                packets.insert(packets.end(), b + next, b + next + r);
            }
            x = next + r;
        }
        EXPECT_LE(count, 255);
        d.push_back(static_cast<uint8_t>(count));
        append(d, packets);
    }
    return Chunk(kFliLineDelta, d);
}

// A line delta written out: lines skipped, then each line's packet bytes.
Bytes RawLineDelta(uint16_t skip, const std::vector<Bytes>& lines) {
    Bytes d;
    put16(d, skip);
    put16(d, static_cast<uint16_t>(lines.size()));
    for (const Bytes& l : lines) append(d, l);
    return Chunk(kFliLineDelta, d);
}

// Pictures with flat stretches, gradients and noise, so that every kind of
// packet occurs.
Bytes Picture(int seed) {
    std::mt19937 random(static_cast<unsigned>(seed));
    Bytes p(kFliPixels);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const int band = (y / 10 + seed) % 3;
            p[y * 320 + x] = static_cast<uint8_t>(band == 0   ? (x / 16 + y / 20) * 13 + seed
                                                  : band == 1 ? x + y * 3
                                                              : random() % 256);
        }
    return p;
}

// A picture with a rectangle of another one in it.
Bytes Patched(const Bytes& base, const Bytes& other, int x0, int y0, int w, int h) {
    Bytes p = base;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) p[y * 320 + x] = other[y * 320 + x];
    return p;
}

// ---- Decoding and comparing ----

// ffmpeg widens a 6-bit colour this way (measured: 1 -> 4, 16 -> 65, 63 -> 255).
uint8_t Eight(uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

Bytes Rgb(const Bytes& pixels, const Cmap& cmap) {
    Bytes rgb(3 * pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i)
        for (int c = 0; c < 3; ++c) rgb[3 * i + c] = Eight(cmap[3 * pixels[i] + c]);
    return rgb;
}

struct CommandResult {
    int status = -1;
    Bytes out;
};

CommandResult RunCommand(const std::string& command) {
    CommandResult r;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return r;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) r.out.insert(r.out.end(), chunk, chunk + n);
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// ffmpeg's pictures of the file, one rgb24 frame each, none repeated or
// dropped for the frame rate.
std::vector<Bytes> FfmpegFrames(const fs::path& file) {
    const CommandResult r = RunCommand("ffmpeg -v error -i '" + file.string() +
                                       "' -fps_mode passthrough -f rawvideo -pix_fmt rgb24 -");
    EXPECT_EQ(r.status, 0) << "ffmpeg failed on " << file;
    EXPECT_EQ(r.out.size() % (3 * kFliPixels), 0u);
    std::vector<Bytes> frames;
    for (size_t at = 0; at + 3 * kFliPixels <= r.out.size(); at += 3 * kFliPixels)
        frames.emplace_back(r.out.begin() + at, r.out.begin() + at + 3 * kFliPixels);
    return frames;
}

// A screen of its own, pixels and colours, as the checker decodes into.
struct BufferScreen {
    Bytes pixels = Bytes(kFliPixels, 0);
    Cmap cmap{};
    Screen screen;
    BufferScreen() {
        screen.pixels = pixels.data();
        screen.cmap = cmap.data();
    }
    BufferScreen(const BufferScreen&) = delete;
    BufferScreen& operator=(const BufferScreen&) = delete;
    // Copied in, so the screen keeps pointing at the same buffer.
    void set(const Bytes& picture) { std::copy(picture.begin(), picture.end(), pixels.begin()); }
};

// Our pictures of every frame and the ring frame, through their colour map.
std::vector<Bytes> OurFrames(const fs::path& file, std::string& printed) {
    std::vector<Bytes> frames;
    PlayHeader header;
    const std::string name = file.string();
    const uint16_t handle = fli_open(name.c_str(), header);
    EXPECT_NE(handle, 0);
    if (handle == 0) return frames;
    BufferScreen s;
    const uint32_t before = fli_frames_read;
    ::testing::internal::CaptureStdout();
    for (int i = 0; i <= header.frames; ++i) {
        EXPECT_EQ(fli_read_frame(name.c_str(), handle, s.screen, 0), 1) << "frame " << i + 1;
        frames.push_back(Rgb(s.pixels, s.cmap));
    }
    printed = ::testing::internal::GetCapturedStdout();
    file_close(handle);
    EXPECT_EQ(fli_frames_read - before, header.frames + 1u);
    return frames;
}

void ExpectSameAsFfmpeg(const fs::path& file, const std::string& printed_expected = "") {
    std::string printed;
    const std::vector<Bytes> ours = OurFrames(file, printed);
    const std::vector<Bytes> theirs = FfmpegFrames(file);
    EXPECT_EQ(printed, printed_expected);
    ASSERT_FALSE(ours.empty());
    ASSERT_GE(theirs.size(), ours.size());
    for (size_t f = 0; f < ours.size(); ++f) {
        size_t differ = 0;
        for (size_t i = 0; i < ours[f].size(); ++i) differ += ours[f][i] != theirs[f][i];
        EXPECT_EQ(differ, 0u) << "frame " << f + 1 << " of " << file.filename();
    }
}

using player_test::boxes;
using player_test::record_box;

class FliTest : public support::ScratchDirTest {
  protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        boxes.clear();
    }
    void TearDown() override {
        file_close_all();
        ScratchDirTest::TearDown();
    }
    const PlayerHooksInstalled hooks{player_test::recording_hooks()};
};

// ---- Against ffmpeg ----

struct FileCase {
    const char* what;
    std::vector<Bytes> frames;
    std::string printed;  // on standard output while decoding
};

TEST_F(FliTest, DecodesLikeFfmpeg) {
    const Bytes a = Picture(1), b = Picture(2);
    const Bytes ab = Patched(a, b, 40, 30, 200, 120);
    const Bytes bottom = Patched(a, Bytes(kFliPixels, 7), 5, 199, 3, 1);
    // The largest frame that fits: a colour chunk padded to bring the
    // frame to 65059 bytes.
    Bytes padded = kPalette;
    padded.resize(65059 - 16 - 64006, 0);
    put_le32(padded.data(), static_cast<uint32_t>(padded.size()));
    const Bytes largest = Frame({padded, Copy(a)});
    ASSERT_EQ(largest.size(), 65059u);

    const std::vector<FileCase> cases = {
        {"copy, then a frame without chunks", {Frame({kPalette, Copy(a)}), Frame({})}, ""},
        {"byte runs", {Frame({kPalette, ByteRun(a)}), Frame({ByteRun(b)}), Frame({ByteRun(a)})}, ""},
        {"line deltas",
         {Frame({kPalette, ByteRun(a)}), Frame({LineDelta(a, ab)}), Frame({LineDelta(ab, b)}),
          Frame({LineDelta(b, a)})},
         ""},
        {"a line delta of the bottom line only, a run of 7s",
         {Frame({kPalette, Copy(a)}), Frame({RawLineDelta(199, {{1, 5, 0xFD, 7}})}),
          Frame({LineDelta(bottom, a)})},
         ""},
        {"line deltas with unchanged lines",
         {Frame({kPalette, Copy(a)}), Frame({RawLineDelta(3, {{0}, {1, 10, 2, 1, 2}, {0}})}),
          Frame({Copy(a)})},
         ""},
        {"black", {Frame({kPalette, Copy(a)}), Frame({Chunk(kFliBlack, {})}), Frame({Copy(b)})}, ""},
        {"colour packets, skipped, and wrapping past 255",
         {Frame({kPalette, Copy(a)}), Frame({Colour({{3, Triples(2, 5)}, {10, Triples(1, 6)}})}),
          Frame({Colour({{250, Triples(10, 7)}})}), Frame({kPalette})},
         ""},
        {"an unknown type 4 between two known ones",
         {Frame({kPalette, Copy(a)}),
          Frame({LineDelta(a, ab), Chunk(4, {0, 0}), Colour({{0, Triples(16, 9)}})}),
          Frame({LineDelta(ab, a), kPalette})},
         "unknown chunk type 4\n"},
        {"the largest frame that fits", {largest, Frame({ByteRun(b)})}, ""},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.what);
        support::WriteFile("CASE.FLI", FliFile(c.frames));
        ExpectSameAsFfmpeg(dir() / "CASE.FLI", c.printed);
    }
}

// ffmpeg passes over types 1 and 10 (it says it does not recognise them),
// so their pictures are worked out here.
TEST_F(FliTest, WordRunsAndByteDeltas) {
    struct Case {
        const char* what;
        Bytes chunk;
        std::vector<std::pair<int, std::vector<uint8_t>>> changed;  // position, bytes from there
    };
    auto words = [](std::vector<uint16_t> values) {
        Bytes b;
        for (uint16_t v : values) put16(b, v);
        return b;
    };
    Bytes high_bits = Chunk(kFliByteDelta, {8, 0, 1, 0, 0, 2, 9, 4});
    put_le32(high_bits.data(), 0x30000 + 14u);  // only the low 16 bits count
    Bytes fill(64000, 0x21);
    const std::vector<Case> cases = {
        {"word runs and copies",
         Chunk(kFliWordRun, words({2, 3, 0x0201, 0xFFFE, 0x0403, 0x0605})),
         {{0, {1, 2, 1, 2, 1, 2, 3, 4, 5, 6}}}},
        {"no word packets", Chunk(kFliWordRun, words({0})), {}},
        {"a word run over the whole picture", Chunk(kFliWordRun, words({1, 32000, 0x2121})), {{0, fill}}},
        {"byte copies and runs from a start",
         Chunk(kFliByteDelta, Bytes{100, 0, 2, 0, 2, 3, 9, 8, 7, 1, 0xFC, 5}),
         {{102, {9, 8, 7}}, {106, {5, 5, 5, 5}}}},
        {"byte delta up to the last pixel",
         Chunk(kFliByteDelta, Bytes{0xFE, 0xF9, 1, 0, 1, 0xFF, 4}),
         {{63999, {4}}}},
        {"no byte packets", Chunk(kFliByteDelta, Bytes{5, 0, 0, 0}), {}},
        {"a chunk size above 16 bits", high_bits, {{8, {9, 4}}}},
    };
    const Bytes before = Picture(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BufferScreen s;
        s.set(before);
        Bytes expected = before;
        for (const auto& [at, bytes] : c.changed)
            std::copy(bytes.begin(), bytes.end(), expected.begin() + at);
        const Bytes frame = Frame({c.chunk});
        EXPECT_EQ(fli_decode_frame(s.screen, frame.data(), static_cast<uint32_t>(frame.size()), 0), 1);
        EXPECT_EQ(s.pixels, expected);
    }
}

// The editor's own animation, every frame and the ring frame.
TEST_F(FliTest, EditorsMorphDecodesLikeFfmpeg) {
    for (const char* f : {"FIRST.TGA", "SECOND.TGA", "FACES.MTX"})
        fs::copy_file(fs::path(SAMPLES_DIR) / f, f);
    const std::string render = std::string("'") + ZENTX_PROGRAM +
                               "' --render --quiet --matrix FACES.MTX --format fli FIRST.TGA SECOND.TGA";
    ASSERT_EQ(RunCommand(render).status, 0);
    PlayHeader header;
    const uint16_t handle = fli_open("MORPH.FLI", header);
    ASSERT_NE(handle, 0);
    file_close(handle);
    EXPECT_GT(header.frames, 2);
    ExpectSameAsFfmpeg(dir() / "MORPH.FLI");
}

// The same morph rendered as TGA frames: each pixel of each decoded frame
// is a palette colour nearest (by the sum of channel distances) to the
// rendered pixel as the palette is chosen, on the high nibble of each
// channel. The animation is the first picture, the rendered frames, and
// the second picture.
TEST_F(FliTest, EditorsMorphFramesAreTheRenderedFramesThroughThePalette) {
    for (const char* f : {"FIRST.TGA", "SECOND.TGA", "FACES.MTX"})
        fs::copy_file(fs::path(SAMPLES_DIR) / f, f);
    for (const char* format : {"fli", "tga"}) {
        const std::string render = std::string("'") + ZENTX_PROGRAM +
                                   "' --render --quiet --total 6 --matrix FACES.MTX --format " + format +
                                   " FIRST.TGA SECOND.TGA";
        ASSERT_EQ(RunCommand(render).status, 0) << format;
    }
    PlayHeader header;
    const uint16_t handle = fli_open("MORPH.FLI", header);
    ASSERT_NE(handle, 0);
    ASSERT_EQ(header.frames, 8);
    BufferScreen s;
    for (int k = 1; k <= header.frames; ++k) {
        ASSERT_EQ(fli_read_frame("MORPH.FLI", handle, s.screen, 0), 1) << k;
        char name[32];  // room for any int the format could print
        std::snprintf(name, sizeof name, "MORPH%03d.TGA", k - 1);
        const std::string source = k == 1 ? "FIRST.TGA" : k == header.frames ? "SECOND.TGA" : name;
        Bytes rendered;
        ASSERT_TRUE(ReadTga(source, rendered).ok()) << source;
        size_t far = 0;
        for (int i = 0; i < kFliPixels; ++i) {
            // Blue, green, red in the picture; red, green, blue in the map.
            const int cell[3] = {rendered[i * 3 + 2] & 0xF0, rendered[i * 3 + 1] & 0xF0,
                                 rendered[i * 3] & 0xF0};
            auto distance = [&](int entry) {
                int d = 0;
                for (int c = 0; c < 3; ++c) d += std::abs(cell[c] - s.cmap[entry * 3 + c] * 4);
                return d;
            };
            int best = distance(0);
            for (int e = 1; e < 256; ++e) best = std::min(best, distance(e));
            far += distance(s.pixels[i]) != best;
        }
        EXPECT_EQ(far, 0u) << "frame " << k << " against " << source;
    }
    file_close(handle);
}

// Shown, a frame goes to the display after a retrace and its colours to
// the DAC; the picture and colour map are those of a frame decoded into a buffer.
TEST_F(FliTest, ShownFrameReachesDisplayAndDac) {
    player_test::StartInMode13h();
    const Bytes a = Picture(4);
    const Bytes frame = Frame({Colour({{0, Triples(256, 3)}, {0, Triples(5, 8)}}), ByteRun(a)});
    BufferScreen buffer;
    ASSERT_EQ(fli_decode_frame(buffer.screen, frame.data(), static_cast<uint32_t>(frame.size()), 0), 1);
    ASSERT_EQ(fli_decode_frame(vga_screen, frame.data(), static_cast<uint32_t>(frame.size()), 1), 1);
    EXPECT_EQ(Bytes(vga_screen.pixels, vga_screen.pixels + kFliPixels), a);
    EXPECT_EQ(buffer.pixels, a);
    for (int i = 0; i < 256; ++i) {
        const std::array<uint8_t, 3> dac = pc::get_dac(i);
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(dac[c], buffer.cmap[3 * i + c]) << "colour " << i;
            EXPECT_EQ(vga_screen.cmap[3 * i + c], buffer.cmap[3 * i + c]) << "colour " << i;
        }
    }
    EXPECT_EQ(buffer.cmap[0], Triples(5, 8)[0]);
    // Even a frame without chunks waits for the retrace when shown.
    const Bytes nothing = Frame({});
    wait_retrace_end();
    ASSERT_FALSE(pc::in_retrace());
    EXPECT_EQ(fli_decode_frame(vga_screen, nothing.data(), static_cast<uint32_t>(nothing.size()), 1), 1);
    EXPECT_TRUE(pc::in_retrace());
    pc::headless::disable();
}

// ---- Damaged files ----

constexpr const char* kName = "X.FLI";

struct DamagedFile {
    const char* what;
    Bytes file;
    int fails_at;  // the frame that fails, 0 when the file does not open
    std::vector<std::string> report;
};

Bytes Cut(Bytes b, size_t size) {
    b.resize(size);
    return b;
}

TEST_F(FliTest, DamagedFilesAreReported) {
    const Bytes first = Frame({kPalette, Copy(Picture(5))});
    const Bytes good = FliFile({first, Frame({ByteRun(Picture(6))}), Frame({})});
    Bytes wrong_magic = good;
    wrong_magic[4] = 0x12;
    Bytes wrong_frame_magic = good;
    wrong_frame_magic[128 + first.size() + 5] = 0xF0;
    auto sized = [&](uint32_t size) { return FliFile({first, Frame({}, size), Frame({})}); };
    Bytes big = good;
    put_le16(big.data() + 8, 640);
    put_le16(big.data() + 10, 480);
    Bytes narrow = good;
    put_le16(narrow.data() + 8, 319);
    const std::vector<DamagedFile> cases = {
        {"the header alone", Cut(good, 128), 1, {kName, "File truncated!"}},
        {"a short header", Cut(good, 100), 0, {kName, "File truncated!"}},
        {"an empty file", {}, 0, {kName, "File truncated!"}},
        {"a wrong header magic", wrong_magic, 0, {kName, "Isn't a FLI file, sorry"}},
        // Frames of another size would be decoded into the wrong lines.
        {"a 640x480 header", big, 0, {kName, "640x480 frames:", "only 320x200 animations can be played"}},
        {"a 319x200 header", narrow, 0, {kName, "319x200 frames:", "only 320x200 animations can be played"}},
        {"a wrong frame magic", wrong_frame_magic, 2, {"Bad magic! Not a FLI frame."}},
        {"a frame size below its header", sized(15), 2, {"File mangled:", kName}},
        {"a frame size of 0", sized(0), 2, {"File mangled:", kName}},
        {"a frame size of 65060", sized(65060), 2, {"File mangled:", kName}},
        {"a frame size with its top bit set", sized(0x80000010), 2, {"File mangled:", kName}},
        {"a frame size of 65059 beyond the end", sized(65059), 2, {kName, "File truncated!"}},
        {"a short frame header", Cut(good, 128 + first.size() + 10), 2, {kName, "File truncated!"}},
        {"a truncated last frame", Cut(good, good.size() - 1), 3, {kName, "File truncated!"}},
        {"a truncated first frame", Cut(good, 128 + 800), 1, {kName, "File truncated!"}},
    };
    for (const DamagedFile& c : cases) {
        SCOPED_TRACE(c.what);
        support::WriteFile(kName, c.file);
        boxes.clear();
        PlayHeader header;
        const uint16_t handle = fli_open(kName, header);
        BufferScreen s;
        int frame = 0;
        if (handle != 0) {
            const uint32_t before = fli_frames_read;
            for (frame = 1; frame <= header.frames + 1; ++frame)
                if (!fli_read_frame(kName, handle, s.screen, 0)) break;
            EXPECT_EQ(fli_frames_read - before, static_cast<uint32_t>(frame - 1));
            file_close(handle);
        }
        EXPECT_EQ(frame, c.fails_at);
        EXPECT_EQ(boxes, std::vector<std::vector<std::string>>{c.report});
        // The record the box was made from names the same frame.
        EXPECT_EQ(fli_problem.name, kName);
        EXPECT_EQ(fli_problem.frame, c.fails_at);
        EXPECT_EQ(fli_problem_box(fli_problem), c.report);
    }
    boxes.clear();
    PlayHeader header;
    EXPECT_EQ(fli_open("NONE.FLI", header), 0);
    EXPECT_EQ(boxes, (std::vector<std::vector<std::string>>{{"Sorry Motivex can't find:", "NONE.FLI"}}));
    EXPECT_EQ(fli_problem_line(fli_problem), "Cannot open NONE.FLI: No such file or directory");
}

// Frames whose chunks run past their chunk, their frame or the picture.
// Each is refused as mangled, read from a file and decoded straight from a
// buffer of exactly its size into a picture of exactly 64000 bytes.
TEST_F(FliTest, MangledFramesAreRefused) {
    auto raw = [](uint16_t type, std::vector<uint8_t> bytes) { return Chunk(type, bytes); };
    Bytes empty_lines(199, 0);  // 199 lines without packets
    Bytes last_line_over = empty_lines;
    last_line_over.insert(last_line_over.end(), {3, 127, 1, 127, 2, 127, 3});
    Bytes short_copy(1000, 1);
    Bytes long_chunk = Chunk(kFliColour, {0, 0});
    put_le32(long_chunk.data(), 100);
    Bytes tiny_chunk = Chunk(kFliBlack, {});
    put_le32(tiny_chunk.data(), 4);
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"word run past the picture", Frame({raw(1, {2, 0, 0x00, 0x7D, 1, 2, 1, 0, 3, 4})})},
        {"word copy past the picture", Frame({raw(1, {2, 0, 0xFF, 0x7C, 1, 2, 0xFE, 0xFF, 1, 2, 3, 4})})},
        {"word packets past the chunk", Frame({raw(1, {2, 0, 1, 0, 1, 2})})},
        {"byte delta copy past the picture", Frame({raw(10, {0xFF, 0xF9, 1, 0, 0, 2, 1, 2})})},
        {"byte delta run past the picture", Frame({raw(10, {0xF6, 0xF9, 1, 0, 5, 0xF6, 1})})},
        {"byte delta skip past the picture", Frame({raw(10, {0x9C, 0xF9, 1, 0, 255, 0})})},
        {"byte delta packets past the chunk", Frame({raw(10, {0, 0, 2, 0, 0, 3, 1, 2})})},
        {"colour triples past the chunk", Frame({raw(11, {1, 0, 0, 5, 1, 2, 3, 4, 5, 6})})},
        {"colour packets past the chunk", Frame({raw(11, {2, 0, 0, 1, 1, 2, 3})})},
        {"line delta line below the picture", Frame({raw(12, {200, 0, 1, 0, 0})})},
        {"line delta lines running below the picture", Frame({raw(12, {198, 0, 3, 0, 0, 0, 0})})},
        {"line delta copy past the picture", Frame({RawLineDelta(199, {Bytes{1, 250, 100}})})},
        {"line delta run past the picture", Frame({RawLineDelta(199, {Bytes{1, 250, 0x9C, 3}})})},
        {"line delta skip past the picture", Frame({RawLineDelta(199, {Bytes{2, 255, 0, 255, 0}})})},
        {"line delta packets past the chunk", Frame({RawLineDelta(10, {Bytes{3, 1, 1, 9}})})},
        {"byte run past the picture", Frame({Chunk(kFliByteRun, last_line_over)})},
        {"byte run lines past the chunk", Frame({Chunk(kFliByteRun, empty_lines)})},
        {"copy shorter than the picture", Frame({Chunk(kFliCopy, short_copy)})},
        {"a chunk longer than its frame", Frame({long_chunk})},
        {"a chunk size below 6, after black", Frame({Chunk(kFliBlack, {}), tiny_chunk})},
        {"more chunks than the frame holds", Frame({Chunk(kFliBlack, {}), Chunk(kFliBlack, {})}, 22)},
        {"a frame size below its own chunks", Frame({Copy(Bytes(kFliPixels, 1))}, 1000)},
    };
    for (const auto& [what, frame] : cases) {
        SCOPED_TRACE(what);
        // From a buffer of exactly the frame's size.
        Bytes exact = frame;
        BufferScreen s;
        s.set(Picture(7));
        EXPECT_EQ(fli_decode_frame(s.screen, exact.data(), static_cast<uint32_t>(exact.size()), 0), 0);
        // From a file: reported as mangled. The sizes given by the frame
        // header itself are read as it says.
        if (get_le32(frame.data()) != frame.size()) continue;
        support::WriteFile(kName, FliFile({Frame({kPalette, Copy(Picture(8))}), frame}));
        boxes.clear();
        PlayHeader header;
        const uint16_t handle = fli_open(kName, header);
        ASSERT_NE(handle, 0);
        EXPECT_EQ(fli_read_frame(kName, handle, s.screen, 0), 1);
        EXPECT_EQ(fli_read_frame(kName, handle, s.screen, 0), 0);
        file_close(handle);
        EXPECT_EQ(boxes, (std::vector<std::vector<std::string>>{{"File mangled:", kName}}));
    }
    // What came before the bad chunk stays applied.
    BufferScreen s;
    s.set(Picture(9));
    const Bytes frame = Frame({Chunk(kFliBlack, {}), tiny_chunk});
    EXPECT_EQ(fli_decode_frame(s.screen, frame.data(), static_cast<uint32_t>(frame.size()), 0), 0);
    EXPECT_EQ(s.pixels, Bytes(kFliPixels, 0));
    // A screen without pixels takes colours but no picture.
    Screen none;
    Cmap cmap{};
    none.cmap = cmap.data();
    const Bytes colours = Frame({kPalette, Chunk(kFliByteDelta, {0, 0, 1, 0, 0, 0})});
    const Bytes picture = Frame({Copy(Picture(9))});
    EXPECT_EQ(fli_decode_frame(none, colours.data(), static_cast<uint32_t>(colours.size()), 0), 1);
    EXPECT_EQ(cmap[5], Triples(256, 1)[5]);
    EXPECT_EQ(fli_decode_frame(none, picture.data(), static_cast<uint32_t>(picture.size()), 0), 0);
}

// Bytes of a frame with every chunk type changed at random: the decoder
// reads only the frame (the sanitizers watch its exact buffer) and writes
// only the picture and colour map (guard bytes around both stay).
TEST_F(FliTest, RandomDamageStaysInsideBuffers) {
    const Bytes a = Picture(10), b = Patched(Picture(10), Picture(11), 0, 150, 320, 50);
    const Bytes sound =
        Frame({Colour({{2, Triples(3, 1)}, {0, Triples(4, 2)}}), Chunk(1, {1, 0, 3, 0, 1, 2}),
               Chunk(10, {5, 0, 1, 0, 2, 0xFE, 7}), LineDelta(a, b), Chunk(kFliBlack, {}), ByteRun(b)});
    std::mt19937 random(12345);
    constexpr size_t kGuard = 64;
    int refused = 0;
    for (int trial = 0; trial < 400; ++trial) {
        Bytes frame = sound;
        for (int k = 0; k < 1 + trial % 4; ++k)
            frame[random() % frame.size()] = static_cast<uint8_t>(random());
        support::GuardedBuffer pixels(kFliPixels, support::GuardedBuffer::kGuardByte, kGuard);
        support::GuardedBuffer cmap(kCmapBytes, support::GuardedBuffer::kGuardByte, kGuard);
        Screen screen;
        screen.pixels = pixels.data();
        screen.cmap = cmap.data();
        testing::internal::CaptureStdout();  // unknown types are named
        refused += fli_decode_frame(screen, frame.data(), static_cast<uint32_t>(frame.size()), 0) == 0;
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(pixels.GuardsIntact());
        EXPECT_TRUE(cmap.GuardsIntact());
    }
    EXPECT_GT(refused, 0);  // the damage did reach the checks
}

// ---- The checker ----

// The checker's line for a sound file and for the first problem of a
// damaged one; while it runs no box is shown, and the box comes back after.
TEST_F(FliTest, CheckerGivesOneLine) {
    const Bytes first = Frame({kPalette, Copy(Picture(12))});
    Bytes tiny = Chunk(kFliBlack, {});
    put_le32(tiny.data(), 4);
    const Bytes ring_cut = FliFile({first, Frame({}), Frame({Chunk(kFliBlack, {})})});
    Bytes wrong_magic = ring_cut;
    wrong_magic[5] = 0;
    Bytes big = ring_cut;
    put_le16(big.data() + 8, 640);
    put_le16(big.data() + 10, 480);
    Bytes wrong_frame_magic = ring_cut;
    wrong_frame_magic[128 + first.size() + 4] = 0;
    struct Case {
        const char* what;
        Bytes file;
        std::string line;
        int status;
    };
    const std::vector<Case> cases = {
        {"sound, a negative speed",
         FliFile({first, Frame({ByteRun(Picture(13))}), Frame({ByteRun(Picture(12))})}, 0xFFFE),
         "X.FLI: 2 frames, 320x200, speed -2: ok\n", 0},
        {"a mangled second frame", FliFile({first, Frame({tiny}), Frame({})}),
         "X.FLI: frame 2: File mangled\n", 1},
        {"a truncated ring frame", Cut(ring_cut, ring_cut.size() - 2), "X.FLI: frame 3: File truncated!\n",
         1},
        {"a wrong header magic", wrong_magic, "X.FLI: Isn't a FLI file, sorry\n", 1},
        {"a 640x480 header", big, "X.FLI: 640x480 frames: only 320x200 animations can be played\n", 1},
        {"a wrong frame magic", wrong_frame_magic, "X.FLI: frame 2: Bad magic! Not a FLI frame.\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        support::WriteFile(kName, c.file);
        boxes.clear();
        testing::internal::CaptureStdout();
        EXPECT_EQ(fli_check(kName), c.status);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(player_hooks().report_box, record_box);
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(fli_check("NONE.FLI"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Cannot open NONE.FLI: No such file or directory\n");
}

// The built program checks without a window system, before any display
// would be opened (which would print its own two lines and fail).
TEST_F(FliTest, PlayerChecksWithoutDisplay) {
    support::WriteFile("GOOD.FLI", FliFile({Frame({kPalette, Copy(Picture(14))}), Frame({})}));
    support::WriteFile("BAD.FLI", FliFile({Frame({kPalette, Copy(Picture(14))}), Frame({}, 65060)}));
    auto run = [](const std::string& args) {
        const CommandResult r = RunCommand(std::string("env -u DISPLAY -u WAYLAND_DISPLAY '") +
                                           PLAYER_PROGRAM + "' " + args + " 2>&1");
        return std::make_pair(r.status, std::string(r.out.begin(), r.out.end()));
    };
    EXPECT_EQ(run("--check GOOD.FLI"),
              std::make_pair(0, std::string("GOOD.FLI: 1 frames, 320x200, speed 5: ok\n")));
    EXPECT_EQ(run("--check BAD.FLI"), std::make_pair(1, std::string("BAD.FLI: frame 2: File mangled\n")));
    EXPECT_EQ(run("--check NONE.FLI"),
              std::make_pair(1, std::string("Cannot open NONE.FLI: No such file or directory\n")));
    EXPECT_EQ(run("--check"),
              std::make_pair(2, std::string("player: --check takes the name of one FLI file (player --help "
                                            "shows the usage)\n")));
}

// A name that cannot be opened is checked with the reason it cannot, never
// waited on. An unreadable file is unreadable only to a user other than
// root: run as root, the checks are made as the user nobody, so that the
// permission is really refused; the sound file beside them shows that user
// can read what is readable. That user runs a copy of the player in the
// scratch directory (opened to all), named from there, since the build's
// own may lie in a folder only its owner can enter.
TEST_F(FliTest, CheckSaysWhyANameCannotBeOpened) {
    support::WriteFile("GOOD.FLI", FliFile({Frame({kPalette, Copy(Picture(14))}), Frame({})}));
    support::WriteFile("UNREAD.FLI", FliFile({Frame({kPalette, Copy(Picture(14))}), Frame({})}));
    fs::create_directory("DIR.FLI");
    ASSERT_EQ(mkfifo("PIPE.FLI", 0644), 0);
    fs::permissions("UNREAD.FLI", fs::perms::none);
    fs::permissions(dir(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    std::string as_user;
    std::string program = PLAYER_PROGRAM;
    if (geteuid() == 0) {
        if (std::system("command -v setpriv >/dev/null 2>&1") != 0)
            GTEST_SKIP()
                << "setpriv (Debian package util-linux) is needed to check as another user than root";
        as_user = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
        fs::copy_file(PLAYER_PROGRAM, "player");
        program = "./player";
        if (std::system((as_user + program + " --help >/dev/null 2>&1").c_str()) != 0)
            GTEST_SKIP() << "the user nobody cannot run a copy of the player in " << dir()
                         << " (its file system mounted noexec, say)";
    }
    struct Case {
        const char* name;
        std::string line;
        int status;
    };
    const Case cases[] = {
        {"GOOD.FLI", "GOOD.FLI: 1 frames, 320x200, speed 5: ok\n", 0},
        {"DIR.FLI", "Cannot open DIR.FLI: Is a directory\n", 1},
        {"PIPE.FLI", "Cannot open PIPE.FLI: Not a regular file\n", 1},
        {"UNREAD.FLI", "Cannot open UNREAD.FLI: Permission denied\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A check that waited on the FIFO would be ended, not waited for.
        const CommandResult r = RunCommand("timeout 20 " + as_user + "env -u DISPLAY -u WAYLAND_DISPLAY '" +
                                           program + "' --check " + c.name + " 2>&1");
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(std::string(r.out.begin(), r.out.end()), c.line);
    }
}

}  // namespace
