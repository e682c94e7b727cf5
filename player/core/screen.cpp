/*
 * Holds the display and off-screen screens with their 768-byte colour maps, and builds the
 * start-up palette. Opens and closes the platform display, whose page 0 becomes
 * `vga_screen.pixels`. Also provides byte-per-pixel drawing, clipping, copying, palette loading,
 * retrace waits and tick waits. Every drawing routine returns at once on a null buffer, so drawing
 * before the display opens, or after it fails, does nothing. The fixed-size rectangle routines
 * reject a rectangle that is not wholly on screen, while `xor_rect` and the blits clip it to 320 x
 * 200 first.
 */
#include "player/core/screen.h"

#include <algorithm>
#include <cstring>

#include "pc/clock.h"
#include "pc/display.h"
#include "player/core/player_state.h"

namespace player {

// The screens point into these two arrays, whose addresses never change; `reset_screens` only has
// to set the pointers again after replacing the screens.
Cmap vga_cmap = startup_palette();
Cmap work_cmap{};
Screen vga_screen{.pixels = nullptr, .cmap = vga_cmap.data()};
Screen work_screen{.pixels = nullptr, .cmap = work_cmap.data()};

namespace {

void set_entry(Cmap& c, int i, int r, int g, int b) {
    c[i * 3] = static_cast<uint8_t>(r);
    c[i * 3 + 1] = static_cast<uint8_t>(g);
    c[i * 3 + 2] = static_cast<uint8_t>(b);
}

// Whether a w x h rectangle at (x, y) lies wholly inside the screen.
bool inside(int x, int y, int w, int h) {
    // Writing the test as `x <= width - w` rather than `x + w <= width` keeps a huge `w` from
    // overflowing. For example, x=300 and w=20 passes, but w=21 fails.
    return w > 0 && h > 0 && x >= 0 && y >= 0 && x <= kScreenWidth - w && y <= kScreenHeight - h;
}

uint8_t* at(uint8_t* buffer, int x, int y, int bpr) {
    // The row offset is computed in pointer width, so `y * bpr` is not held in an `int`.
    return buffer + static_cast<std::ptrdiff_t>(y) * bpr + x;
}
const uint8_t* at(const uint8_t* buffer, int x, int y, int bpr) {
    return buffer + static_cast<std::ptrdiff_t>(y) * bpr + x;
}

// One axis of clip_blit: the destination range [d, d + n) cut to [0, limit).
bool clip_axis(int& n, int& s, int& d, int limit) {
    // A range starting at or past the limit is empty. The end is cut first, then the start. For
    // example, n=50 and d=-20 with limit 320 gives n=30, s=20 and d=0, and the source moves by the
    // pixels cut off.
    if (d >= limit) return false;
    if (d + n > limit) n = limit - d;
    if (d < 0) {
        n += d;
        if (n <= 0) return false;
        s -= d;
        d = 0;
    }
    return true;
}

// The bit rows of blit_bits and blit_bits_opaque; a negative background
// leaves the destination under clear bits.
void expand_bits(int w, int h, int sx, int sy, const uint8_t* source, int source_bpr, int dx, int dy,
                 uint8_t* destination, int destination_bpr, int colour, int background) {
    // Clipping uses the 320 x 200 limits; `sx` may move right, so the first bit can fall mid-byte.
    if (!source || !destination || !clip_blit(w, h, sx, sy, dx, dy)) return;
    for (int row = 0; row < h; ++row) {
        // `sx / 8` picks the byte and `sx % 8` the bit, most significant first. For example, sx=11
        // gives byte 1 and mask 0x10.
        const uint8_t* src = at(source, sx / 8, sy + row, source_bpr);
        uint8_t* dst = at(destination, dx, dy + row, destination_bpr);
        uint8_t bit = static_cast<uint8_t>(0x80 >> (sx % 8));
        for (int i = 0; i < w; ++i) {
            if (*src & bit)
                dst[i] = static_cast<uint8_t>(colour);
            else if (background >= 0)
                dst[i] = static_cast<uint8_t>(background);
            bit >>= 1;
            // When the mask shifts out past bit 0, the walk moves on to the next source byte.
            if (bit == 0) {
                bit = 0x80;
                ++src;
            }
        }
    }
}

}  // namespace

// Layout: colours 0..14 come from the interface, and 15 stays black from the zero fill. Colours
// 16..30 are greys from 4 to 60, and 31 is white. Colours 32..247 form a 6x6x6 cube with levels 3,
// 15, ..., 63, and 248..255 come from the interface. For example, entry 32+36*5 = 212 is (63, 3,
// 3).
Cmap startup_palette() {
    Cmap c{};  // colour 15 black
    std::copy(interface_colours_low.begin(), interface_colours_low.end(), c.begin());
    for (int k = 0; k < 15; ++k) set_entry(c, 16 + k, 4 * k + 4, 4 * k + 4, 4 * k + 4);
    set_entry(c, 31, 63, 63, 63);
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                set_entry(c, 32 + 36 * r + 6 * g + b, 3 + 12 * r, 3 + 12 * g, 3 + 12 * b);
    std::copy(interface_colours_high.begin(), interface_colours_high.end(),
              c.begin() + kInterfaceHighFirst * 3);
    return c;
}

namespace {
// The reset is registered for its group during static initialisation; the flag itself is never
// read.
[[maybe_unused]] const bool screens_registered = register_state_reset(StateGroup::Screens, reset_screens);
}  // namespace

void reset_screens() {
    vga_cmap = startup_palette();
    work_cmap.fill(0);
    // Each screen is replaced by its default, which has a null cmap, so the cmap pointer is set
    // again just after.
    vga_screen = Screen{};
    vga_screen.cmap = vga_cmap.data();
    work_screen = Screen{};
    work_screen.cmap = work_cmap.data();
}

int open_player_display(std::string& why) {
    if (!pc::display_open(kScreenWidth, kScreenHeight, 1, "player", why)) {
        // A null pixel pointer makes every drawing routine return early while there is no display.
        vga_screen.pixels = nullptr;
        return 0;
    }
    pc::set_pointer_drawing(pc::PointerDrawing::None);
    vga_screen.pixels = pc::page(0);
    vga_screen.cmap = vga_cmap.data();
    return 1;
}

void show_caption(const char* name) {
    pc::set_window_caption(name == nullptr ? pc::window_caption_for("player", {})
                                           : pc::window_caption_for("player", {name}));
}

void close_player_display() {
    pc::display_close();
    vga_screen.pixels = nullptr;
}

// ---- Drawing ----

void fill_rect(uint8_t* buffer, int x, int y, int w, int h, int colour) {
    // `colour & 0xFF` is what `memset` stores.
    if (!buffer || !inside(x, y, w, h)) return;
    for (int row = 0; row < h; ++row) std::memset(at(buffer, x, y + row, kScreenWidth), colour & 0xFF, w);
}

void hline(uint8_t* buffer, int x, int y, int w, int colour) { fill_rect(buffer, x, y, w, 1, colour); }

void vline(uint8_t* buffer, int x, int y, int h, int colour) { fill_rect(buffer, x, y, 1, h, colour); }

void plot(uint8_t* buffer, int x, int y, int colour) {
    if (!buffer || x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) return;
    *at(buffer, x, y, kScreenWidth) = static_cast<uint8_t>(colour);
}

void xor_rect(uint8_t* buffer, int x, int y, int w, int h, int colour) {
    if (!buffer || !clip_rect(x, y, w, h)) return;
    for (int row = 0; row < h; ++row) {
        uint8_t* p = at(buffer, x, y + row, kScreenWidth);
        for (int i = 0; i < w; ++i) p[i] ^= static_cast<uint8_t>(colour);
    }
}

// For example, (10,20)-(30,25) draws rows 20 and 24 over columns 10..29, and columns 10 and 29
// over rows 21..23. When y1 - y0 is 2, the side height is 0 and `fill_rect` draws no sides.
void box(int colour, int x0, int y0, int x1, int y1) {
    uint8_t* p = vga_screen.pixels;
    hline(p, x0, y0, x1 - x0, colour);
    hline(p, x0, y1 - 1, x1 - x0, colour);
    vline(p, x0, y0 + 1, y1 - y0 - 2, colour);
    vline(p, x1 - 1, y0 + 1, y1 - y0 - 2, colour);
}

// ---- Clipping ----

int clip_blit(int& w, int& h, int& sx, int& sy, int& dx, int& dy) {
    // Empty sizes are rejected before either axis is cut, so `clip_axis` never sees n <= 0 at its
    // start.
    if (w <= 0 || h <= 0) return 0;
    if (!clip_axis(w, sx, dx, kScreenWidth)) return 0;
    if (!clip_axis(h, sy, dy, kScreenHeight)) return 0;
    return 1;
}

int clip_rect(int& x, int& y, int& w, int& h) {
    // The source corner is a dummy; only the cut destination rectangle is kept.
    int sx = 0, sy = 0;
    return clip_blit(w, h, sx, sy, x, y);
}

// ---- Copying ----

void blit(int w, int h, int sx, int sy, const uint8_t* source, int source_bpr, int dx, int dy,
          uint8_t* destination, int destination_bpr) {
    if (!source || !destination || !clip_blit(w, h, sx, sy, dx, dy)) return;
    // `memmove` allows the source and destination rows to overlap within one buffer.
    for (int row = 0; row < h; ++row)
        std::memmove(at(destination, dx, dy + row, destination_bpr), at(source, sx, sy + row, source_bpr), w);
}

void blit_bits(int w, int h, int sx, int sy, const uint8_t* source, int source_bpr, int dx, int dy,
               uint8_t* destination, int destination_bpr, int colour) {
    // A background of -1 leaves the destination under clear bits unchanged.
    expand_bits(w, h, sx, sy, source, source_bpr, dx, dy, destination, destination_bpr, colour & 0xFF, -1);
}

void blit_bits_opaque(int w, int h, int sx, int sy, const uint8_t* source, int source_bpr, int dx, int dy,
                      uint8_t* destination, int destination_bpr, int colour, int background) {
    // Masking makes any background a stored colour; -1 here becomes 255.
    expand_bits(w, h, sx, sy, source, source_bpr, dx, dy, destination, destination_bpr, colour & 0xFF,
                background & 0xFF);
}

// ---- Whole screens and memory ----

void screen_copy(const Screen& source, Screen& destination) {
    // A fixed 320 x 200 image and a full colour map are copied, each only when both of its
    // pointers are set.
    if (source.pixels && destination.pixels) copy_bytes(source.pixels, destination.pixels, kScreenBytes);
    if (source.cmap && destination.cmap) copy_bytes(source.cmap, destination.cmap, kCmapBytes);
}

void screen_clear(Screen& screen) {
    // The product is taken in 32 bits from the screen's own `bpr` and height, and nothing is
    // cleared when either is not positive.
    if (screen.pixels && screen.bpr > 0 && screen.height > 0)
        clear_bytes(screen.pixels, static_cast<uint32_t>(screen.bpr) * static_cast<uint32_t>(screen.height));
}

void clear_bytes(void* pointer, uint32_t count) {
    // Rounding down to whole words leaves an odd last byte: a count of 7 clears 6 bytes.
    if (pointer) std::memset(pointer, 0, count / 2 * 2);
}

void fill_words(uint16_t value, void* pointer, int count) {
    auto* p = static_cast<uint8_t*>(pointer);
    // Copying through `memcpy` needs no 2-byte alignment and stores the value in host byte order.
    for (int i = 0; i < count; ++i) std::memcpy(p + 2 * i, &value, 2);
}

void copy_bytes(const void* source, void* destination, int n) {
    if (n > 0) std::memmove(destination, source, static_cast<size_t>(n));
}

void copy_even(const void* source, void* destination, int n) {
    // Only whole words are copied: n=5 copies 4 bytes and n=1 copies none.
    if (n > 1) std::memmove(destination, source, static_cast<size_t>(n / 2) * 2);
}

void copy_words(const void* source, void* destination, int n) {
    // `n` counts words, so 2n bytes are copied.
    if (n > 0) std::memmove(destination, source, static_cast<size_t>(n) * 2);
}

void* normalise(void* pointer) { return pointer; }

uint16_t muldiv(uint16_t a, uint16_t b, uint16_t c) {
    if (c == 0) return 0;
    // The 32-bit product keeps 300*400 = 120000 exact before dividing by 600 gives 200. A quotient
    // above 65535 keeps only its low 16 bits.
    return static_cast<uint16_t>(static_cast<uint32_t>(a) * b / c);
}

// ---- Colours and the display ----

void set_palette(int first, int count, const uint8_t* triples) {
    if (!triples) return;
    // The DAC index wraps: first=250 with count=10 loads entries 250..255 and then 0..3.
    for (int i = 0; i < count; ++i)
        pc::set_dac((first + i) & 0xFF, triples[i * 3], triples[i * 3 + 1], triples[i * 3 + 2]);
}

void wait_retrace() {
    if (!pc::in_retrace()) pc::wait_retrace();
}

void wait_retrace_end() { pc::wait_retrace_end(); }

void show_vga_cmap() {
    // Waiting for the current retrace to end and then for the next to begin puts the 256-entry
    // load at the start of a retrace.
    wait_retrace_end();
    wait_retrace();
    set_palette(0, 256, vga_cmap.data());
}

void flash_colour0(const uint8_t* triple) {
    // After four ticks, entry 0 is restored from `vga_cmap`, not from whatever the DAC held
    // before.
    set_palette(0, 1, triple);
    wait_ticks(4);
    set_palette(0, 1, vga_cmap.data());
}

int closest_colour(const uint8_t* triple, const uint8_t* palette, int n) {
    // With 6-bit values the largest distance is 3*63*63 = 11907, below the starting 32000, so some
    // entry always wins when n > 0. Ties keep the lower index, and n <= 0 returns 0.
    int best = 32000, answer = 0;
    for (int i = 0; i < n; ++i) {
        int d = 0;
        for (int k = 0; k < 3; ++k) {
            // The difference wraps to 8 bits and is read as signed. For values 0..63 this equals
            // the plain difference, for example 10 - 50 = -40.
            const int diff = static_cast<int8_t>(static_cast<uint8_t>(palette[i * 3 + k] - triple[k]));
            d += diff * diff;
        }
        if (d < best) {
            best = d;
            answer = i;
        }
    }
    return answer;
}

int colour_distance(const uint8_t* a, const uint8_t* b) {
    int d = 0;
    // Unlike `closest_colour`, the difference here is plain `int` arithmetic, with no 8-bit wrap.
    for (int k = 0; k < 3; ++k) d += (a[k] - b[k]) * (a[k] - b[k]);
    return d;
}

// ---- The clock ----

uint32_t ticks() { return pc::ticks(); }

void wait_ticks(int n) {
    if (n <= 0) return;
    // `ticks() - start` is unsigned, so the wait still ends correctly when the counter wraps.
    const uint32_t start = ticks();
    // The moment the count reaches start + n, on the clock the count is taken from.
    const double due_us = (static_cast<double>(start) + n) * 1e6 / pc::kTickHz;
    while (ticks() - start < static_cast<uint32_t>(n)) {
        const double left_ms = (due_us - static_cast<double>(pc::now_us())) / 1000.0;
        // The sleep lasts until the due moment, but at least 1 ms, so a tick counted late is
        // waited for without spinning.
        pc::delay_ms(std::max(1, static_cast<int>(left_ms)));
    }
}

void wait_vblank() {
    // Finishing the current retrace first means a call made during one waits for the next, not for
    // the one already on.
    wait_retrace_end();
    pc::wait_retrace();
}

}  // namespace player
