#include "player/core/gif_load.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "gif/gif_format.h"
#include "pc/display.h"
#include "player/core/machine.h"
#include "player/core/pc_services.h"
#include "player/core/player_hooks.h"
#include "player/core/player_state.h"
#include "player/core/reports.h"

using namespace base;
using namespace gif;

namespace player {

ByteReader gif_reader;
LinePlacement gif_lines;
GifProblem gif_problem;
LoadPoll gif_poll = nullptr;

// ---- The byte reader ----

int reader_open(const char* name, ByteReader& reader) {
    reader = ByteReader{};
    auto* buffer = static_cast<uint8_t*>(player_hooks().heap_allocate(kReaderBuffer));
    if (buffer == nullptr) {
        file_open_error = ENOMEM;  // what the open lacked
        return 0;
    }
    const uint16_t handle = file_open(name, kOpenRead);
    if (handle == 0) {
        std::free(buffer);
        return 0;
    }
    reader.handle = handle;
    reader.buffer = reader.next = buffer;
    return 1;
}

int reader_getc(ByteReader& reader) {
    if (reader.left == 0) {
        if (reader.handle == 0 || reader.buffer == nullptr) return -1;
        const int32_t got = file_read(reader.handle, reader.buffer, kReaderBuffer);
        if (got <= 0) return -1;
        reader.left = static_cast<uint16_t>(got);
        reader.next = reader.buffer;
    }
    --reader.left;
    return *reader.next++;
}

int reader_read(ByteReader& reader, void* to, int n) {
    auto* out = static_cast<uint8_t*>(to);
    int got = 0;
    while (got < n) {
        if (reader.left == 0) {
            // Refilled through reader_getc, so the end of the file is found in one place.
            const int c = reader_getc(reader);
            if (c < 0) break;
            out[got++] = static_cast<uint8_t>(c);
            continue;
        }
        const int piece = std::min<int>(n - got, reader.left);
        std::memcpy(out + got, reader.next, static_cast<size_t>(piece));
        reader.next += piece;
        reader.left = static_cast<uint16_t>(reader.left - piece);
        got += piece;
    }
    return got;
}

void reader_close(ByteReader& reader) {
    file_close_if(reader.handle);
    free_if(reader.buffer);
    reader = ByteReader{};
}

// ---- Colours ----

void blend_palette(uint8_t* cmap, int n) {
    // One colour has no pair to blend, and more than 16 leave too little
    // room for blends worth having.
    if (cmap == nullptr || n < 2 || n > 16) return;
    const int m = n == 2 ? 128 : 256 / (n * (n - 1) / 2);
    int next = n;
    for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b)
            for (int k = 1; k < m && next < 256; ++k, ++next)
                for (int c = 0; c < 3; ++c)
                    cmap[next * 3 + c] =
                        static_cast<uint8_t>((k * cmap[b * 3 + c] + (m - k) * cmap[a * 3 + c] + m / 2) / m);
}

// ---- Placing lines ----

int gif_put_line(const uint8_t* line, int length) {
    LinePlacement& at = gif_lines;
    int row = at.lines_done;
    if (at.interlaced) {
        // Rows 0, 8, 16, ... first, then 4, 12, ..., then 2, 6, ..., then
        // the odd rows; once the last pass is full every further line is
        // dropped.
        static constexpr int kStart[4] = {0, 4, 2, 1};
        static constexpr int kStep[4] = {8, 8, 4, 2};
        row = at.pass < 4 ? at.pass_line : at.image_height;
        if (at.pass < 4) {
            at.pass_line = static_cast<uint16_t>(at.pass_line + kStep[at.pass]);
            while (at.pass < 4 && at.pass_line >= at.image_height) {
                ++at.pass;
                at.pass_line = at.pass < 4 ? static_cast<uint16_t>(kStart[at.pass]) : at.image_height;
            }
        }
    }
    at.lines_done = static_cast<uint16_t>(at.lines_done + 1);

    Screen* target = at.target;
    if (target == nullptr || target->pixels == nullptr || line == nullptr || length <= 0) return 0;
    row -= (at.image_height - target->height) / 2;
    if (row < 0 || row >= target->height) return 0;
    const int bpr = target->bpr;
    int skip = 0;
    if (length > bpr) {
        skip = (length - bpr) / 2;
        length = bpr;
    }
    std::memcpy(target->pixels + row * bpr, line + skip, static_cast<size_t>(length));
    return 0;
}

// ---- LZW ----

namespace {

constexpr int kMaxCodeWidth = 12;
constexpr int kTableSize = 1 << kMaxCodeWidth;  // 4096 codes
constexpr int kBlockBytes = 257;
constexpr uint16_t kMasks[kMaxCodeWidth + 1] = {0x0000, 0x0001, 0x0003, 0x0007, 0x000F, 0x001F, 0x003F,
                                                0x007F, 0x00FF, 0x01FF, 0x03FF, 0x07FF, 0x0FFF};

struct LzwState {
    int code_size = 0;   // initial size from the file
    int code_width = 0;  // bits of the current code
    int clear_code = 0;
    int end_code = 0;
    int first_free = 0;
    int next_free = 0;
    int slot_limit = 0;
    uint8_t bit_byte = 0;  // the byte the next bits come from
    int bits_left = 0;     // its unread bits
    uint8_t block[kBlockBytes] = {};
    int block_left = 0;                   // unread bytes of the current sub-block
    const uint8_t* block_next = nullptr;  // set with every new sub-block
    bool data_ended = false;              // a sub-block of size 0 was met
    int blocks_read = 0;                  // sub-blocks since the decode began
};
LzwState lzw;

// The input is looked at every so many sub-blocks: often enough that a key
// or a close of the window acts at once even in a file of many megabytes,
// seldom enough that a picture of ordinary size is never held up by it.
constexpr int kPollBlocks = 1024;

// The window's events taken in, a close of it acted on, and then whoever
// shows the picture asked whether to go on.
bool keep_loading() {
    pc::pump();
    leave_if_window_closed();
    return gif_poll == nullptr || gif_poll() != 0;
}

// The next byte of the current sub-block, starting a new one when it is
// used up: the byte, -1 at the end of the file, -2 at a sub-block of size 0,
// or kLzwStopped when the load was told to stop.
int next_data_byte() {
    if (lzw.block_left == 0) {
        if (lzw.data_ended) return -2;
        if (++lzw.blocks_read % kPollBlocks == 0 && !keep_loading()) return kLzwStopped;
        const int count = reader_getc(gif_reader);
        if (count < 0) return -1;
        if (count == 0) {
            lzw.data_ended = true;
            return -2;
        }
        if (reader_read(gif_reader, lzw.block, count) != count) return -1;
        lzw.block_left = count;
        lzw.block_next = lzw.block;
    }
    --lzw.block_left;
    return *lzw.block_next++;
}

// Back to the widths and table size of the start, as after a clear code.
void lzw_reset_table() {
    lzw.code_width = lzw.code_size + 1;
    lzw.slot_limit = 1 << lzw.code_width;
    lzw.next_free = lzw.first_free;
}

}  // namespace

int lzw_next_code() {
    if (lzw.bits_left == 0) {
        const int b = next_data_byte();
        if (b == -2) return lzw.end_code;
        if (b < 0) return b;
        lzw.bit_byte = static_cast<uint8_t>(b);
        lzw.bits_left = 8;
    }
    int code = lzw.bit_byte >> (8 - lzw.bits_left);
    while (lzw.code_width > lzw.bits_left) {
        const int b = next_data_byte();
        if (b == -2) return lzw.end_code;
        if (b < 0) return b;
        lzw.bit_byte = static_cast<uint8_t>(b);
        code |= b << lzw.bits_left;
        lzw.bits_left += 8;
    }
    lzw.bits_left -= lzw.code_width;
    return code & kMasks[lzw.code_width];
}

namespace {

// The decoder's tables, given back on every way out, a close of the window
// in the middle of a load included.
struct FreeBlock {
    void operator()(void* block) const { std::free(block); }
};
template <typename T>
using Table = std::unique_ptr<T[], FreeBlock>;
template <typename T>
Table<T> take_table(size_t count) {
    return Table<T>(static_cast<T*>(player_hooks().heap_allocate(count * sizeof(T))));
}

// Whether every line the picture has has been placed: what the data still
// holds after that can never reach the target.
bool picture_complete() {
    return gif_lines.image_height > 0 && gif_lines.lines_done >= gif_lines.image_height;
}

}  // namespace

int lzw_decode(int width) {
    // A line is at least one pixel, so that a line buffer can always be
    // filled and handed on.
    const int line_width = std::max(width, 1);
    const Table<uint8_t> line = take_table<uint8_t>(static_cast<size_t>(line_width) + 1);
    const Table<uint8_t> stack = take_table<uint8_t>(kTableSize);
    const Table<uint8_t> suffix = take_table<uint8_t>(kTableSize);
    const Table<uint16_t> prefix = take_table<uint16_t>(kTableSize);
    if (!line || !stack || !suffix || !prefix) return kLzwNoTables;
    // A damaged file can name codes whose slots were never filled: they
    // read as the empty entry, never as leftovers of the heap.
    std::memset(suffix.get(), 0, kTableSize);
    std::memset(prefix.get(), 0, kTableSize * sizeof(uint16_t));

    lzw = LzwState{};
    const int size = reader_getc(gif_reader);
    if (size < 0) return kLzwFileEnded;
    if (size < 2 || size > 9) return kLzwBadCodeSize;
    lzw.code_size = size;
    lzw.clear_code = 1 << size;
    lzw.end_code = lzw.clear_code + 1;
    lzw.first_free = lzw.clear_code + 2;
    lzw_reset_table();

    int previous = 0, first_char = 0, filled = 0;
    const auto output = [&](int pixel) {
        line[filled++] = static_cast<uint8_t>(pixel);
        if (filled >= line_width) {
            gif_put_line(line.get(), filled);
            filled = 0;
        }
    };
    for (;;) {
        int code = lzw_next_code();
        if (code < 0) return code;
        if (code == lzw.end_code) break;
        if (code == lzw.clear_code) {
            lzw_reset_table();
            do code = lzw_next_code();
            while (code == lzw.clear_code);
            if (code < 0) return code;
            if (code == lzw.end_code) break;
            if (code >= lzw.next_free) code = 0;
            previous = first_char = code;
            output(code);
            continue;
        }
        if (picture_complete()) {
            // Data that goes on after the last line is only read through
            // to its end: the strings it would expand to are never built,
            // but the table still grows as it would, so that the codes
            // keep their widths and the end is found where it lies.
            if (lzw.next_free < lzw.slot_limit) ++lzw.next_free;
            if (lzw.next_free >= lzw.slot_limit && lzw.code_width < kMaxCodeWidth) {
                lzw.slot_limit <<= 1;
                ++lzw.code_width;
            }
            continue;
        }
        // The stack holds the longest string a sound file can make (4092
        // bytes) with room to spare; a longer chain can only be a damaged
        // file's loop of prefixes, and its string is cut there.
        int depth = 0;
        int walk = code;
        if (walk >= lzw.next_free) {
            stack[depth++] = static_cast<uint8_t>(first_char);
            walk = previous;
        }
        while (walk >= lzw.first_free && depth < kTableSize - 1) {
            stack[depth++] = suffix[walk];
            walk = prefix[walk];
        }
        stack[depth++] = static_cast<uint8_t>(walk);
        if (lzw.next_free < lzw.slot_limit) {
            suffix[lzw.next_free] = static_cast<uint8_t>(walk);
            prefix[lzw.next_free] = static_cast<uint16_t>(previous);
            ++lzw.next_free;
            first_char = walk & 0xFF;
            previous = code;
        }
        if (lzw.next_free >= lzw.slot_limit && lzw.code_width < kMaxCodeWidth) {
            lzw.slot_limit <<= 1;
            ++lzw.code_width;
        }
        while (depth > 0) output(stack[--depth]);
    }
    if (filled > 0 && !picture_complete()) gif_put_line(line.get(), filled);
    return 0;
}

// ---- The loader ----

namespace {

// The signature and the screen descriptor, read as one.
constexpr int kScreenDescriptor = kGifSignatureBytes + GifScreen::kBytes;
constexpr int kImageDescriptor = GifImageHead::kBytes;
constexpr int kErrorText = 80;
// A message box shows a line to its 50th character.
constexpr int kBoxLine = 50;

enum class Failure { Truncated, Plain };
// Whether the extensions met on the way to the image are shown in boxes.
enum class Boxes { Shown, Quiet };

std::string shown_name(const char* name) { return name ? name : ""; }

// gif_reader opened on the file, or false with the reason recorded.
bool open_reader(const char* name) {
    if (reader_open(name, gif_reader)) return true;
    gif_problem = {.fault = GifFault::CantOpen, .name = shown_name(name), .error = file_open_error};
    return false;
}

// 3n bytes of 8-bit colours into `cmap` as 6-bit DAC values; 0 when the
// file has fewer. What a short table brought is turned to 6 bits too: the
// display goes back to these colours after the failure.
int read_colour_table(uint8_t* cmap, int n) {
    const int got = reader_read(gif_reader, cmap, 3 * n);
    for (int i = 0; i < got; ++i) cmap[i] = static_cast<uint8_t>(cmap[i] >> 2);
    return got == 3 * n ? 1 : 0;
}

// "Error loading file NAME" in 80 bytes, kept to what a box line shows: a
// name too long for it keeps its end, where the file's own name is, behind
// "...".
void error_text(const char* name, char (&text)[kErrorText]) {
    static constexpr char kLead[] = "Error loading file ";
    static constexpr int kLeadLength = sizeof kLead - 1;
    static constexpr int kRoom = std::min(kBoxLine, kErrorText - 1) - kLeadLength;
    if (name == nullptr) name = "";
    const size_t length = std::strlen(name);
    if (length <= static_cast<size_t>(kRoom)) {
        std::snprintf(text, sizeof text, "%s%s", kLead, name);
    } else {
        std::snprintf(text, sizeof text, "%s...%s", kLead, name + length - (kRoom - 3));
    }
}

// Every failure after the file was opened ends here: the display's colours
// back to what vga_cmap holds, the interface's colours chosen for them,
// and the report.
int fail(const char* name, Failure how) {
    if (how == Failure::Truncated) {
        gif_problem = {.fault = GifFault::Truncated, .name = shown_name(name)};
        report_truncated(name);
    }
    reader_close(gif_reader);
    set_palette(0, 256, vga_cmap.data());
    set_palette(0, 1, vga_cmap.data());
    if (player_hooks().choose_interface_colours != nullptr) player_hooks().choose_interface_colours();
    char text[kErrorText];
    error_text(name, text);
    report_line(text);
    return 0;
}

// Reads the screen descriptor, the global colour table into `cmap` and the
// blocks before the first image, then its descriptor into `image`; `n` is
// the number of colours of the global table. False when the file ends
// first, or its trailer comes before any image.
bool read_to_image(uint8_t* cmap, Boxes boxes, uint8_t (&image)[kImageDescriptor], int& n) {
    uint8_t screen[kScreenDescriptor];
    if (reader_read(gif_reader, screen, kScreenDescriptor) != kScreenDescriptor) return false;
    const GifScreen head = get_gif_screen(screen + GifScreen::kAt);
    n = gif_table_entries(head.flags);
    if ((head.flags & kGifTablePresent) && !read_colour_table(cmap, n)) return false;
    const auto say = [boxes](const char* format, int value) {
        if (boxes == Boxes::Quiet) return;
        char text[32];
        std::snprintf(text, sizeof text, format, value);
        report_line(text);
    };
    for (;;) {
        const int c = reader_getc(gif_reader);
        if (c < 0 || c == kGifTrailer) return false;
        if (c == kGifImage) break;
        if (c != kGifExtension) continue;  // not a block: skipped byte by byte
        const int label = reader_getc(gif_reader);
        if (label < 0) return false;
        say("got extension %d", label);
        for (;;) {
            const int size = reader_getc(gif_reader);
            if (size < 0) return false;
            say("chunk size %d", size);
            if (size == 0) break;
            for (int i = 0; i < size; ++i)
                if (reader_getc(gif_reader) < 0) return false;
        }
    }
    return reader_read(gif_reader, image, kImageDescriptor) == kImageDescriptor;
}

// Closes gif_reader however the load ends, a close of the window in one of
// its boxes included.
struct ReaderClosed {
    ReaderClosed() = default;
    ReaderClosed(const ReaderClosed&) = delete;
    ReaderClosed& operator=(const ReaderClosed&) = delete;
    ~ReaderClosed() { reader_close(gif_reader); }
};

}  // namespace

std::string gif_problem_line(const GifProblem& problem) {
    switch (problem.fault) {
        case GifFault::None:
            return {};
        case GifFault::CantOpen:
            return "Cannot open " + problem.name + ": " + file_error_text(problem.error);
        case GifFault::Truncated:
            return problem.name + ": File truncated!";
        case GifFault::WrongSize:
            return problem.name + ": " + std::to_string(problem.width) + "x" +
                   std::to_string(problem.height) + " picture: only 320x200 pictures can be shown";
        case GifFault::NoMemory:
            return problem.name + ": " + kOutOfMemory;
    }
    return {};
}

int gif_can_open(const char* name) {
    if (!open_reader(name)) return 0;
    reader_close(gif_reader);
    return 1;
}

int gif_can_show(const char* name) {
    const GifProblem kept = gif_problem;
    if (!open_reader(name)) {
        gif_problem = kept;
        return 0;
    }
    ReaderClosed closed;
    Cmap colours{};
    uint8_t image[kImageDescriptor];
    int n = 0;
    if (!read_to_image(colours.data(), Boxes::Quiet, image, n)) return 0;
    const GifImageHead head = get_gif_image_head(image);
    return head.width == kScreenWidth && head.height == kScreenHeight ? 1 : 0;
}

int gif_load(const char* name, Screen& target) {
    gif_lines = LinePlacement{};
    gif_lines.target = &target;
    if (!open_reader(name)) return 0;
    ReaderClosed closed;
    // Every screen of the player has its colours; one without takes the display's.
    uint8_t* cmap = target.cmap != nullptr ? target.cmap : vga_cmap.data();

    uint8_t image[kImageDescriptor];
    int n = 0;
    if (!read_to_image(cmap, Boxes::Shown, image, n)) return fail(name, Failure::Truncated);
    const GifImageHead head = get_gif_image_head(image);
    const int width = head.width, height = head.height;
    if (width != kScreenWidth || height != kScreenHeight) {
        gif_problem = {.fault = GifFault::WrongSize,
                       .name = shown_name(name),
                       .width = static_cast<uint16_t>(width),
                       .height = static_cast<uint16_t>(height)};
        return fail(name, Failure::Plain);
    }
    if (head.flags & kGifTablePresent) {
        n = gif_table_entries(head.flags);
        if (!read_colour_table(cmap, n)) return fail(name, Failure::Truncated);
    }
    gif_lines.image_height = static_cast<uint16_t>(height);
    gif_lines.interlaced = (head.flags & GifImageHead::kInterlaced) ? 1 : 0;

    // The colours go in before any pixel, so the old picture shows in the
    // new colours while the new one builds up over it. The interface's
    // colours are chosen against the colours on show, so after them; the
    // picture's go in again after the choice, so that it shows every one of
    // its own colours, whatever the choice took.
    wait_retrace();
    blend_palette(cmap, n);
    set_palette(0, 256, cmap);
    if (player_hooks().choose_interface_colours != nullptr) {
        player_hooks().choose_interface_colours();
        set_palette(0, 256, cmap);
    }
    if (cmap != vga_cmap.data()) std::memcpy(vga_cmap.data(), cmap, kCmapBytes);

    const int result = lzw_decode(width);
    // Stopped by whoever shows the picture: nothing went wrong, and what
    // was decoded stays on show.
    if (result == kLzwStopped) return 0;
    if (result == kLzwNoTables) {
        gif_problem = {.fault = GifFault::NoMemory, .name = shown_name(name)};
        report_line(kOutOfMemory);
        return fail(name, Failure::Plain);
    }
    if (result < 0) return fail(name, Failure::Truncated);
    return 1;
}

namespace {
[[maybe_unused]] const bool gif_loader_registered =
    register_state_reset(StateGroup::GifReader, reset_gif_loader_state);
}  // namespace

void reset_gif_loader_state() {
    reader_close(gif_reader);
    gif_lines = LinePlacement{};
    gif_problem = {};
    gif_poll = nullptr;
    lzw = LzwState{};
}

}  // namespace player
