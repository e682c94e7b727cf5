// The display: pages of colour indices and a 6-bit DAC, shown through the
// back end with the chosen pointer drawn over page 0.
#include "pc/display.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "internal/backend.h"
#include "internal/devices.h"
#include "pc/ascii_case.h"
#include "pc/clock.h"

namespace pc {
namespace detail {
namespace {

// What was last shown, so that a frame goes out only when something changed.
struct Presented {
    // Starting true, so the first call to present_if_due after a reset sends a frame without
    // comparing anything; redraw_window sets it again and screen_made restores it by resetting the
    // whole struct.
    bool forced = true;
    // Back-end time of the last frame sent; frames that are not forced go out at least 1000000 /
    // 70 = 14285 microseconds apart.
    uint64_t at_us = 0;
    // Copy of page 0 as last sent, width * height bytes; screen_made sizes it to match the screen
    // because present_if_due compares exactly that many bytes.
    std::vector<uint8_t> page;
    std::array<uint8_t, 768> dac{};
    // The pointer state is kept so that moving or hiding the pointer alone counts as a change
    // worth a frame.
    bool pointer_drawn = false;
    int pointer_x = -1, pointer_y = -1;
};

struct DisplayDevice {
    bool open = false;
    int width = 0, height = 0, pages = 0;
    // Pages lie back to back, so page n begins at n * width * height; only page 0 is ever composed
    // for the window.
    std::vector<uint8_t> memory;  // pages * width * height
    // 256 triples of 6-bit values, each 0 to 63, because set_dac keeps only the low six bits.
    std::array<uint8_t, 768> dac{};
    std::string title;
    // A non-empty caption is shown instead of the title; shown_caption makes that choice.
    std::string caption;
    std::string last_screenshot;
    // Counts screen_made calls since the last reset_display_device.
    int opens = 0;
    PointerDrawing pointer = PointerDrawing::MouseDriver;
    Presented presented;
};

// A function-local static: one device for the whole program, built on first use.
DisplayDevice& display() {
    static DisplayDevice d;
    return d;
}

// An arrow with a black rim, its hot spot at the top left corner: X black, O white, '.' clear.
constexpr int kPointerW = 11, kPointerH = 16;
constexpr const char* kPointerShape[kPointerH] = {
    "X..........", "XX.........", "XOX........", "XOOX.......", "XOOOX......", "XOOOOX.....",
    "XOOOOOX....", "XOOOOOOX...", "XOOOOOOOX..", "XOOOOOOOOX.", "XOOOOOXXXXX", "XOOXOOX....",
    "XOX.XOOX...", "XX..XOOX...", "X....XOOX..", ".....XXX...",
};

// The arrow is drawn only while a screen is open, the drawing mode is MouseDriver and the mouse
// layer says its pointer is shown.
bool pointer_drawn() {
    return display().open && display().pointer == PointerDrawing::MouseDriver && mouse_pointer_shown();
}

// Maps every byte of page 0 through the DAC, widened to 8 bits, into RGB triples, then lays the
// arrow over it. A closed screen gives an all-black image at the last size, which is empty before
// any open.
std::vector<uint8_t> compose_rgb() {
    const DisplayDevice& d = display();
    std::vector<uint8_t> rgb(static_cast<size_t>(d.width) * d.height * 3, 0);
    if (!d.open) return rgb;
    std::array<uint8_t, 768> c8{};
    // The conversion is done once for each of the 768 entries rather than once per pixel.
    for (int i = 0; i < 768; ++i) c8[i] = dac_to_8bit(d.dac[i]);
    const uint8_t* p = d.memory.data();
    for (size_t i = 0, n = static_cast<size_t>(d.width) * d.height; i < n; ++i) {
        std::memcpy(&rgb[i * 3], &c8[p[i] * 3], 3);
    }
    if (!pointer_drawn()) return rgb;
    const int px = mouse_reported_x(), py = mouse_reported_y();
    for (int r = 0; r < kPointerH; ++r) {
        for (int c = 0; c < kPointerW; ++c) {
            const char k = kPointerShape[r][c];
            const int x = px + c, y = py + r;
            // Clipping example: on a 320 x 200 screen with the pointer at (315, 195), columns 5 to
            // 10 and rows 5 to 15 of the shape fall outside and are skipped.
            if (k == '.' || x < 0 || y < 0 || x >= d.width || y >= d.height) continue;
            const uint8_t v = k == 'O' ? 255 : 0;
            std::memset(&rgb[(static_cast<size_t>(y) * d.width + x) * 3], v, 3);
        }
    }
    return rgb;
}

const std::string& shown_caption() {
    const DisplayDevice& d = display();
    return d.caption.empty() ? d.title : d.caption;
}

// Anything under the name takes it: a link pointing nowhere too.
bool name_taken(const std::string& name) {
    struct stat st;
    return lstat(name.c_str(), &st) == 0;
}

// An empty string when the host cannot report the directory; callers read that as the current
// directory.
std::string working_directory() {
    std::error_code ec;
    std::string dir = std::filesystem::current_path(ec).string();
    return ec ? std::string() : dir;
}

// Where screenshots go: taken before main runs, so it is the directory the
// program was started in, not wherever a file selector has gone since.
// Empty when the host could not say: then the current directory.
std::string screenshot_directory = working_directory();

std::string in_screenshot_directory(const std::string& name) {
    return screenshot_directory.empty() ? name
                                        : (std::filesystem::path(screenshot_directory) / name).string();
}

}  // namespace

void present_if_due() {
    DisplayDevice& d = display();
    const Backend& b = backend();
    if (!d.open || !b.present) return;
    Presented& shown = d.presented;
    const uint64_t now = b.now_us();
    constexpr uint64_t kFrameUs = 1000000 / kRetraceHz;
    // Example: last frame at 100000, now 110000, so 10000 < 14285; no frame goes out, and the poll
    // is told to come back at 114285.
    if (!shown.forced && now - shown.at_us < kFrameUs) {
        // Too soon after the last frame: a waiting poll comes back when the
        // next may go out, in case this one had something new.
        clock_read(shown.at_us + kFrameUs);
        return;
    }
    const size_t n = static_cast<size_t>(d.width) * d.height;
    const bool pointer = pointer_drawn();
    const int px = mouse_reported_x(), py = mouse_reported_y();
    // The pointer position is compared only while the pointer is drawn, so mouse moves under a
    // hidden pointer send nothing.
    const bool changed = shown.forced || std::memcmp(shown.page.data(), d.memory.data(), n) != 0 ||
                         shown.dac != d.dac || pointer != shown.pointer_drawn ||
                         (pointer && (px != shown.pointer_x || py != shown.pointer_y));
    // An unchanged screen leaves at_us alone, so the next change may go out at once if a full
    // frame time has already passed.
    if (!changed) return;
    std::memcpy(shown.page.data(), d.memory.data(), n);
    shown.dac = d.dac;
    shown.pointer_drawn = pointer;
    shown.pointer_x = px;
    shown.pointer_y = py;
    shown.forced = false;
    shown.at_us = now;
    b.present(compose_rgb().data(), d.width, d.height);
}

void redraw_window() { display().presented.forced = true; }

// A screen of width x height with its pages, its DAC black, in the window just made or resized.
void screen_made(int width, int height, int pages);

// Saves the composed window, pointer included, as a new numbered PNG in the screenshot directory
// and remembers its name.
void take_screenshot() {
    DisplayDevice& d = display();
    const std::string where = screenshot_directory.empty() ? "the current directory" : screenshot_directory;
    // The window's key gets no answer on the screen: the user learns of a
    // failure on standard error, never not at all.
    if (!d.open) {
        std::fprintf(stderr, "Screenshot not saved: no screen\n");
        return;
    }
    const std::vector<uint8_t> rgb = compose_rgb();
    // A name made by someone else between the look and the making is
    // passed over for the next.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string name = screenshot_name(
            d.title, [](const std::string& n) { return name_taken(in_screenshot_directory(n)); });
        // An empty name means 001 to 999 are all taken; the loop ends and the message below
        // reports it.
        if (name.empty()) break;
        const std::string path = in_screenshot_directory(name);
        std::string why;
        switch (save_new_png(path, d.width, d.height, rgb, &why)) {
            case NewFile::Written:
                d.last_screenshot = name;
                return;
            case NewFile::Taken:
                continue;
            case NewFile::Failed:
                std::fprintf(stderr, "Screenshot not saved: %s: %s\n", path.c_str(), why.c_str());
                return;
        }
    }
    std::fprintf(stderr, "Screenshot not saved: numbers 001 to 999 are all taken in %s\n", where.c_str());
}

int display_opens() { return display().opens; }

// Forgets only the per-run settings; the screen, its memory and its DAC stay as they are.
void reset_display_device() {
    screenshot_directory = working_directory();
    display().last_screenshot.clear();
    display().caption.clear();
    display().opens = 0;
    display().pointer = PointerDrawing::MouseDriver;
}

}  // namespace detail

using detail::display;

// Any open screen is closed first, even if the new size then turns out to be bad. The title is
// stored before the window opens so that the window gets the right caption.
bool display_open(int width, int height, int pages, const char* title, std::string& why) {
    auto& d = display();
    if (d.open) display_close();
    if (width <= 0 || height <= 0 || pages <= 0) {
        why = "bad screen size";
        return false;
    }
    d.title = title ? title : "";
    if (!detail::backend().open_window(detail::shown_caption(), width, height, why)) return false;
    detail::screen_made(width, height, pages);
    return true;
}

// Falls back to display_open when no screen is open or the back end cannot resize. Otherwise the
// window stays and only its size changes, and the title is stored only after the resize succeeds.
bool display_switch(int width, int height, int pages, const char* title, std::string& why) {
    auto& d = display();
    const auto resize = detail::backend().resize_screen;
    if (!d.open || resize == nullptr) return display_open(width, height, pages, title, why);
    if (width <= 0 || height <= 0 || pages <= 0) {
        why = "bad screen size";
        return false;
    }
    if (!resize(width, height, why)) return false;
    d.title = title ? title : "";
    detail::screen_made(width, height, pages);
    return true;
}

namespace detail {

// Zeroes every page and the DAC, so the new screen is black. It then marks the screen open and
// presents at once; because forced is true again, that black frame always goes out.
void screen_made(int width, int height, int pages) {
    auto& d = display();
    d.width = width;
    d.height = height;
    d.pages = pages;
    d.memory.assign(static_cast<size_t>(width) * height * pages, 0);
    d.dac.fill(0);
    d.presented = {};
    d.presented.page.assign(static_cast<size_t>(width) * height, 0);
    detail::mouse_screen_opened(width, height);
    d.open = true;
    ++d.opens;
    present_if_due();
}

}  // namespace detail

// The memory is kept, but page() then returns null and compose_rgb gives black.
void display_close() {
    auto& d = display();
    if (!d.open) return;
    detail::backend().close_window();
    d.open = false;
}

bool display_is_open() { return display().open; }
int screen_width() { return display().width; }
int screen_height() { return display().height; }
int page_count() { return display().pages; }

// Null when the screen is closed or n is out of range. screen_made reassigns the memory, which may
// move it, so the pointer should not be kept across a screen change.
uint8_t* page(int n) {
    auto& d = display();
    if (!d.open || n < 0 || n >= d.pages) return nullptr;
    return d.memory.data() + static_cast<size_t>(n) * d.width * d.height;
}

// An index outside 0 to 255 is ignored; each component keeps its low six bits, so 64 becomes 0 and
// 65 becomes 1.
void set_dac(int index, int r, int g, int b) {
    if (index < 0 || index > 255) return;
    auto& dac = display().dac;
    dac[index * 3] = static_cast<uint8_t>(r & 63);
    dac[index * 3 + 1] = static_cast<uint8_t>(g & 63);
    dac[index * 3 + 2] = static_cast<uint8_t>(b & 63);
}

// triples must hold count * 3 bytes; entries past index 255 are dropped by set_dac.
void set_dac_block(int first, int count, const uint8_t* triples) {
    for (int i = 0; i < count; ++i)
        set_dac(first + i, triples[i * 3], triples[i * 3 + 1], triples[i * 3 + 2]);
}

std::array<uint8_t, 3> get_dac(int index) {
    if (index < 0 || index > 255) return {0, 0, 0};
    const auto& dac = display().dac;
    return {dac[index * 3], dac[index * 3 + 1], dac[index * 3 + 2]};
}

void set_pointer_drawing(PointerDrawing drawing) { display().pointer = drawing; }
PointerDrawing pointer_drawing() { return display().pointer; }

std::vector<uint8_t> shown_rgb() { return detail::compose_rgb(); }

// False when no screen is open; the image is the same one the window shows, pointer included.
bool save_png(const std::string& path) {
    const auto& d = display();
    if (!d.open) return false;
    return save_png(path, d.width, d.height, shown_rgb());
}

std::string last_screenshot() { return display().last_screenshot; }

// The caption is stored even while the screen is closed, and the next window opened shows it.
void set_window_caption(std::string_view caption) {
    auto& d = display();
    d.caption = caption;
    if (d.open) detail::backend().set_caption(detail::shown_caption());
}

std::string window_caption() { return detail::shown_caption(); }

// Each file keeps only the part after its last '\\', '/' or ':'. For example, "prog" with
// "dir/a.pcx" and "C:b.pcx" gives "prog - a.pcx b.pcx".
std::string window_caption_for(std::string_view program, std::initializer_list<std::string_view> files) {
    std::string caption(program);
    const char* between = " - ";
    for (std::string_view file : files) {
        const size_t dir = file.find_last_of("\\/:");
        caption += between;
        caption += dir == std::string_view::npos ? file : file.substr(dir + 1);
        between = " ";
    }
    return caption;
}

// The title is lower-cased for a..z only, so "Title" gives "title001.png", then "title002.png" and
// so on up to 999; an empty title uses "screen". The result is empty when every number is taken.
std::string screenshot_name(std::string_view title, const std::function<bool(const std::string&)>& taken) {
    std::string base = title.empty() ? std::string("screen") : std::string(title);
    for (char& c : base) c = ascii_lower(c);
    for (int i = 1; i < 1000; ++i) {
        char number[8];
        std::snprintf(number, sizeof number, "%03d", i);
        std::string name = base + number + ".png";
        if (!taken(name)) return name;
    }
    return {};
}

}  // namespace pc
