#include "player/core/fli_read.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fli/fli_format.h"
#include "player/core/machine.h"
#include "player/core/pc_services.h"
#include "player/core/player_hooks.h"
#include "player/core/player_state.h"
#include "player/core/reports.h"

using namespace base;
using namespace fli;

namespace player {

uint32_t fli_frames_read = 0;

namespace {

// The box through the same hook as the file layer's reports; it turns its
// texts to capitals in place, so it is given copies.
void show_lines(std::vector<std::string> lines) {
    const ReportBox box = player_hooks().report_box;
    if (box == nullptr || lines.empty()) return;
    std::vector<char*> list;
    for (std::string& line : lines) list.push_back(line.data());
    list.push_back(nullptr);
    box(list.data());
}

// Records the failure and shows its box; the reader's result for it.
int fail(FliProblem problem) {
    fli_problem = std::move(problem);
    show_lines(fli_problem_box(fli_problem));
    return 0;
}

// Where each frame read from an open file began, by handle. Playback seeks
// back to the second frame for every pass, so a frame's number is found
// from where it starts rather than counted.
std::array<std::vector<int32_t>, kFileHandles> frame_starts;

std::vector<int32_t>* starts_of(uint16_t handle) {
    if (handle < kFirstHandle || handle >= kFirstHandle + kFileHandles) return nullptr;
    return &frame_starts[handle - kFirstHandle];
}

// The 1-based number of the frame that starts at `at`, 0 when the file was
// read out of order and it cannot be told. Frames are met in order, so the
// starts stay sorted.
int frame_number_at(uint16_t handle, int32_t at) {
    std::vector<int32_t>* starts = starts_of(handle);
    if (starts == nullptr || at < 0) return 0;
    if (starts->empty() || at > starts->back()) {
        starts->push_back(at);
        return static_cast<int>(starts->size());
    }
    const auto found = std::lower_bound(starts->begin(), starts->end(), at);
    return found != starts->end() && *found == at ? static_cast<int>(found - starts->begin()) + 1 : 0;
}

std::string size_text(const FliProblem& problem) {
    return std::to_string(problem.width) + "x" + std::to_string(problem.height) + " frames:";
}

constexpr const char* kOnlyPlayable = "only 320x200 animations can be played";
constexpr const char* kNotFli = "Isn't a FLI file, sorry";
constexpr const char* kBadFrameMagic = "Bad magic! Not a FLI frame.";

struct FreeIf {
    void operator()(uint8_t* pointer) const { free_if(pointer); }
};
using FrameBuffer = std::unique_ptr<uint8_t, FreeIf>;

// What is left of a chunk's data. Every read says whether the chunk still
// had the bytes, so no decoder can read past its chunk.
struct ChunkData {
    const uint8_t* at;
    uint32_t left;
};

[[nodiscard]] bool get8(ChunkData& d, uint8_t& value) {
    if (d.left < 1) return false;
    value = *d.at++;
    --d.left;
    return true;
}

[[nodiscard]] bool get16(ChunkData& d, uint16_t& value) {
    if (d.left < 2) return false;
    value = get_le16(d.at);
    d.at += 2;
    d.left -= 2;
    return true;
}

[[nodiscard]] bool take(ChunkData& d, uint32_t count, const uint8_t*& bytes) {
    if (d.left < count) return false;
    bytes = d.at;
    d.at += count;
    d.left -= count;
    return true;
}

// The pixels a frame may write: the 320 x 200 picture, or less when the
// screen's own buffer is smaller.
struct Pixels {
    uint8_t* pixels;
    uint32_t size;
};

Pixels picture_of(const Screen& screen) {
    if (screen.pixels == nullptr || screen.bpr <= 0 || screen.height <= 0) return {nullptr, 0};
    const uint32_t bytes = static_cast<uint32_t>(screen.bpr) * static_cast<uint32_t>(screen.height);
    return {screen.pixels, std::min<uint32_t>(bytes, kFliPixels)};
}

// Whether `count` bytes from `pos` lie inside the picture. Every packet
// asks, an empty one too, so a skip can never leave the picture unnoticed.
[[nodiscard]] bool fits(const Pixels& picture, uint32_t pos, uint32_t count) {
    return pos <= picture.size && count <= picture.size - pos;
}

// Which sign of a packet's size repeats one byte: the delta types repeat on
// a negative size, the byte run on a positive one.
enum class Repeats { WhenNegative, WhenPositive };

// A packet of the delta and run types, `size` signed: `size` bytes copied,
// or one byte stored -`size` times (the other way round for WhenPositive).
[[nodiscard]] bool byte_packet(const Pixels& picture, ChunkData& d, uint32_t& pos, int8_t size,
                               Repeats sign) {
    const bool repeat = sign == Repeats::WhenPositive ? size >= 0 : size < 0;
    const uint32_t count = static_cast<uint32_t>(size < 0 ? -size : size);
    if (!fits(picture, pos, count)) return false;
    if (repeat) {
        uint8_t value;
        if (!get8(d, value)) return false;
        if (count > 0) std::memset(picture.pixels + pos, value, count);
    } else {
        const uint8_t* bytes;
        if (!take(d, count, bytes)) return false;
        if (count > 0) std::memcpy(picture.pixels + pos, bytes, count);
    }
    pos += count;
    return true;
}

// Type 1: runs and copies of 16-bit words over the whole picture.
[[nodiscard]] bool word_run(const Pixels& picture, ChunkData d) {
    uint16_t packets;
    if (!get16(d, packets)) return false;
    uint32_t pos = 0;
    for (uint32_t i = 0; i < packets; ++i) {
        uint16_t raw;
        if (!get16(d, raw)) return false;
        const int16_t n = static_cast<int16_t>(raw);
        const uint32_t words = static_cast<uint32_t>(n < 0 ? -n : n);
        if (!fits(picture, pos, 2 * words)) return false;
        uint8_t* out = picture.pixels + pos;
        if (n >= 0) {
            const uint8_t* word;
            if (!take(d, 2, word)) return false;
            for (uint32_t k = 0; k < words; ++k) {
                out[2 * k] = word[0];
                out[2 * k + 1] = word[1];
            }
        } else {
            const uint8_t* bytes;
            if (!take(d, 2 * words, bytes)) return false;
            std::memcpy(out, bytes, 2 * words);
        }
        pos += 2 * words;
    }
    return true;
}

// Type 10: skips and packets along the picture as one line.
[[nodiscard]] bool byte_delta(const Pixels& picture, ChunkData d) {
    uint16_t start, packets;
    if (!get16(d, start) || !get16(d, packets)) return false;
    uint32_t pos = start;
    for (uint32_t i = 0; i < packets; ++i) {
        uint8_t skip, size;
        if (!get8(d, skip) || !get8(d, size)) return false;
        pos += skip;
        if (!byte_packet(picture, d, pos, static_cast<int8_t>(size), Repeats::WhenNegative)) return false;
    }
    return true;
}

// Type 11. The colour index is a byte: a packet that runs past colour 255
// goes on at colour 0, as the DAC's own index does, so the colour map keeps
// what the display shows and is never written outside its 256 entries.
// Values keep their low 6 bits, all the DAC takes.
[[nodiscard]] bool colour(Screen& screen, ChunkData d, int show) {
    uint16_t packets;
    if (!get16(d, packets)) return false;
    uint8_t index = 0;
    for (uint32_t i = 0; i < packets; ++i) {
        uint8_t skip, count_byte;
        if (!get8(d, skip) || !get8(d, count_byte)) return false;
        const uint32_t count = count_byte == 0 ? 256 : count_byte;
        const uint8_t* triples;
        if (!take(d, 3 * count, triples)) return false;
        index = static_cast<uint8_t>(index + skip);
        if (screen.cmap != nullptr) {
            for (uint32_t k = 0; k < count; ++k) {
                uint8_t* entry = screen.cmap + 3 * static_cast<uint8_t>(index + k);
                for (int c = 0; c < 3; ++c) entry[c] = triples[3 * k + c] & 63;
            }
        }
        if (show) set_palette(index, static_cast<int>(count), triples);
        index = static_cast<uint8_t>(index + count);
    }
    return true;
}

// Type 12: changed lines below skipped ones. A packet may run on into the
// next line, never out of the picture.
[[nodiscard]] bool line_delta(const Pixels& picture, ChunkData d) {
    uint16_t skip_lines, lines;
    if (!get16(d, skip_lines) || !get16(d, lines)) return false;
    for (uint32_t line = skip_lines; line < uint32_t{skip_lines} + lines; ++line) {
        uint32_t pos = line * kFliWidth;
        if (pos >= picture.size) return false;
        uint8_t packets;
        if (!get8(d, packets)) return false;
        for (uint32_t i = 0; i < packets; ++i) {
            uint8_t skip, size;
            if (!get8(d, skip) || !get8(d, size)) return false;
            pos += skip;
            if (!byte_packet(picture, d, pos, static_cast<int8_t>(size), Repeats::WhenNegative)) return false;
        }
    }
    return true;
}

// Type 15: every line of the screen run-length coded.
[[nodiscard]] bool byte_run(const Pixels& picture, int height, ChunkData d) {
    for (uint32_t line = 0; line < static_cast<uint32_t>(std::max(height, 0)); ++line) {
        uint32_t pos = line * kFliWidth;
        if (pos >= picture.size) return false;
        uint8_t packets;
        if (!get8(d, packets)) return false;
        for (uint32_t i = 0; i < packets; ++i) {
            uint8_t size;
            if (!get8(d, size)) return false;
            if (!byte_packet(picture, d, pos, static_cast<int8_t>(size), Repeats::WhenPositive)) return false;
        }
    }
    return true;
}

// Type 13.
void black(const Pixels& picture) {
    if (picture.size > 0) std::memset(picture.pixels, 0, picture.size);
}

// Type 16: the whole picture as it stands.
[[nodiscard]] bool copy(const Pixels& picture, ChunkData d) {
    const uint8_t* bytes;
    if (!take(d, kFliPixels, bytes) || !fits(picture, 0, kFliPixels)) return false;
    std::memcpy(picture.pixels, bytes, kFliPixels);
    return true;
}

}  // namespace

FliProblem fli_problem;

std::vector<std::string> fli_problem_box(const FliProblem& problem) {
    const char* name = problem.name.c_str();
    const auto two = [](const ReportLines& lines) {
        return std::vector<std::string>{lines.first, lines.second};
    };
    switch (problem.fault) {
        case FliFault::None:
        case FliFault::NoMemory:
            return {};
        case FliFault::CantOpen:
            return two(cant_find_lines(name));
        case FliFault::Truncated:
            return two(truncated_lines(name));
        case FliFault::NotFli:
            return {problem.name, kNotFli};
        case FliFault::WrongSize:
            // The line would be too long for the box in one.
            return {problem.name, size_text(problem), kOnlyPlayable};
        case FliFault::BadFrameMagic:
            return {kBadFrameMagic};
        case FliFault::Mangled:
            return two(mangled_lines(name));
    }
    return {};
}

std::string fli_problem_line(const FliProblem& problem) {
    std::string what;
    switch (problem.fault) {
        case FliFault::None:
            return {};
        case FliFault::CantOpen:
            return "Cannot open " + problem.name + ": " + file_error_text(problem.error);
        case FliFault::Truncated:
            what = "File truncated!";
            break;
        case FliFault::NotFli:
            what = kNotFli;
            break;
        case FliFault::WrongSize:
            what = size_text(problem) + " " + kOnlyPlayable;
            break;
        case FliFault::BadFrameMagic:
            what = kBadFrameMagic;
            break;
        case FliFault::Mangled:
            what = "File mangled";  // the box's "File mangled:" leads on to the name
            break;
        case FliFault::NoMemory:
            what = kOutOfMemory;
            break;
    }
    const std::string frame = problem.frame > 0 ? "frame " + std::to_string(problem.frame) + ": " : "";
    return problem.name + ": " + frame + what;
}

uint16_t fli_open(const char* name, PlayHeader& header) {
    const char* shown = name ? name : "";
    const uint16_t handle = file_open(name, kOpenRead);
    if (handle == 0) return fail({.fault = FliFault::CantOpen, .name = shown, .error = file_open_error});
    if (std::vector<int32_t>* starts = starts_of(handle)) starts->clear();
    const auto refuse = [&](FliProblem problem) {
        file_close(handle);
        return static_cast<uint16_t>(fail(std::move(problem)));
    };
    uint8_t bytes[FliHeader::kBytes];
    if (file_read(handle, bytes, sizeof bytes) < static_cast<int32_t>(sizeof bytes))
        return refuse({.fault = FliFault::Truncated, .name = shown});
    const FliHeader fields = get_fli_header(bytes);
    if (fields.magic != kFliMagic) return refuse({.fault = FliFault::NotFli, .name = shown});
    // The decoders lay every frame out as 320 x 200: frames of another size
    // would be shown as garbage.
    if (fields.width != kFliWidth || fields.height != kFliHeight)
        return refuse(
            {.fault = FliFault::WrongSize, .name = shown, .width = fields.width, .height = fields.height});
    header.frames = fields.frames;
    header.speed = static_cast<int16_t>(fields.speed);
    return handle;
}

int fli_read_frame(const char* name, uint16_t handle, Screen& screen, int show) {
    const std::string shown = name ? name : "";
    const int number = frame_number_at(handle, file_seek(handle, 0, kSeekCurrent));
    const auto failed = [&](FliFault fault) {
        return fail({.fault = fault, .name = shown, .frame = number});
    };
    const FrameBuffer buffer(static_cast<uint8_t*>(alloc_or_report(static_cast<uint16_t>(kFliFrameLimit))));
    if (!buffer) {
        // Its box has been shown.
        fli_problem = {.fault = FliFault::NoMemory, .name = shown, .frame = number};
        return 0;
    }
    uint8_t* frame = buffer.get();
    if (file_read(handle, frame, FliFrame::kBytes) < static_cast<int32_t>(FliFrame::kBytes))
        return failed(FliFault::Truncated);
    const FliFrame head = get_fli_frame(frame);
    if (head.magic != kFliFrameMagic) return failed(FliFault::BadFrameMagic);
    // Below the header's own length the size would ask for a negative read;
    // at the limit or above (a top bit set among them) it would not fit.
    if (head.size < FliFrame::kBytes || head.size >= kFliFrameLimit) return failed(FliFault::Mangled);
    const int32_t rest = static_cast<int32_t>(head.size - FliFrame::kBytes);
    if (file_read(handle, frame + FliFrame::kBytes, rest) < rest) return failed(FliFault::Truncated);
    if (!fli_decode_frame(screen, frame, head.size, show)) return failed(FliFault::Mangled);
    ++fli_frames_read;
    return 1;
}

int fli_decode_frame(Screen& screen, const uint8_t* frame, uint32_t length, int show) {
    if (show) wait_retrace();
    if (frame == nullptr || length < FliFrame::kBytes) return 0;
    const FliFrame head = get_fli_frame(frame);
    // The chunks must lie inside the frame as its header gives it and inside
    // the bytes handed in.
    const uint32_t end = std::min(length, head.size);
    if (end < FliFrame::kBytes) return 0;
    const Pixels picture = picture_of(screen);
    uint32_t at = FliFrame::kBytes;
    for (uint32_t i = 0; i < head.chunks; ++i) {
        if (end - at < FliChunk::kBytes) return 0;
        const FliChunk chunk = get_fli_chunk(frame + at);
        const uint32_t size = chunk.size & 0xFFFF;  // the format uses the low 16 bits only
        if (size < FliChunk::kBytes || size > end - at) return 0;
        const ChunkData data{frame + at + FliChunk::kBytes, size - static_cast<uint32_t>(FliChunk::kBytes)};
        bool whole = true;
        switch (chunk.type) {
            case kFliWordRun:
                whole = word_run(picture, data);
                break;
            case kFliByteDelta:
                whole = byte_delta(picture, data);
                break;
            case kFliColour:
                whole = colour(screen, data, show);
                break;
            case kFliLineDelta:
                whole = line_delta(picture, data);
                break;
            case kFliBlack:
                black(picture);
                break;
            case kFliByteRun:
                whole = byte_run(picture, screen.height, data);
                break;
            case kFliCopy:
                whole = copy(picture, data);
                break;
            default:
                std::printf("unknown chunk type %d\n", chunk.type);
                break;
        }
        if (!whole) return 0;
        at += size;
    }
    return 1;
}

namespace {
[[maybe_unused]] const bool fli_reader_registered =
    register_state_reset(StateGroup::FliReader, reset_fli_reader_state);
}  // namespace

void reset_fli_reader_state() {
    fli_problem = {};
    fli_frames_read = 0;
    for (std::vector<int32_t>& starts : frame_starts) starts.clear();
}

}  // namespace player
