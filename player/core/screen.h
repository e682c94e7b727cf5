// The player's screens and raster primitives: byte-per-pixel buffers of
// 320 x 200, the display's 6-bit colour registers, the vertical retrace and
// the 70 Hz clock. The display is page 0 of the platform layer's 320 x 200
// screen; its DAC stands in for the VGA's.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace player {

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;
constexpr int kScreenBytes = kScreenWidth * kScreenHeight;  // 64000
constexpr int kCmapBytes = 768;                             // 256 colours of red, green, blue

struct Screen {
    uint16_t unused[2] = {0, 0};  // no operation reads them
    int16_t width = kScreenWidth;
    int16_t height = kScreenHeight;
    int16_t bpr = kScreenWidth;
    uint8_t* pixels = nullptr;  // bpr * height bytes, top row first
    uint8_t* cmap = nullptr;    // kCmapBytes of 6-bit values
};

using Cmap = std::array<uint8_t, kCmapBytes>;

// The display: its pixels are the layer's page 0 while the 320 x 200 screen
// is open (null before), its colours `vga_cmap`, the colours it is meant to
// show.
extern Screen vga_screen;
extern Cmap vga_cmap;
// The off-screen copy: start-up sets its pixels; `work_cmap` is also the
// work area of the fade-out.
extern Screen work_screen;
extern Cmap work_cmap;

// The interface's own colours, in 6-bit units: display colours 0..14 and
// 248..255. The display starts with them, and the interface puts them back.
inline constexpr std::array<uint8_t, 15 * 3> interface_colours_low = {
    0, 0,  0,  0, 0, 32, 0, 0, 63, 32, 0, 32, 63, 0,  32, 63, 0,  0,  63, 32, 0,  32, 32,
    0, 32, 63, 0, 0, 63, 0, 0, 32, 32, 0, 32, 63, 63, 63, 63, 42, 42, 42, 21, 21, 21,
};
inline constexpr std::array<uint8_t, 8 * 3> interface_colours_high = {
    0, 0, 32, 32, 0, 0, 0, 32, 0, 32, 0, 63, 32, 32, 32, 0, 0, 0, 63, 63, 63, 63, 0, 0,
};
constexpr int kInterfaceHighFirst = 248;

// The palette the display starts with.
Cmap startup_palette();
// `vga_cmap` back to the start-up palette, `work_cmap` to black and both
// screens without pixels: the state before start-up (the tests run the
// program more than once in one process).
void reset_screens();
// Opens the 320 x 200 display with one page, draws no pointer of the layer
// (the player draws its own cursor) and points `vga_screen` at page 0.
// 1 on success, 0 with the reason in `why` when no display can be had.
[[nodiscard]] int open_player_display(std::string& why);
void close_player_display();
// The window's caption names the file on show: "player - NAME.FLI" for the
// name as given (its directories left out), "player" for null.
void show_caption(const char* name);

// ---- Drawing into a buffer whose rows are 320 bytes apart ----
// The rectangle operations draw nothing for a rectangle that does not lie
// wholly inside 320 x 200 (or is empty), so that sizes from files or the
// pointer never reach outside the buffer.
void fill_rect(uint8_t* buffer, int x, int y, int w, int h, int colour);
void hline(uint8_t* buffer, int x, int y, int w, int colour);
void vline(uint8_t* buffer, int x, int y, int h, int colour);
void plot(uint8_t* buffer, int x, int y, int colour);                    // dropped outside the screen
void xor_rect(uint8_t* buffer, int x, int y, int w, int h, int colour);  // clipped
// Outline on `vga_screen`: rows y0 and y1 - 1 from x0 over x1 - x0 pixels,
// columns x0 and x1 - 1 from y0 + 1 over y1 - y0 - 2 pixels (none when that
// is below 1).
void box(int colour, int x0, int y0, int x1, int y1);

// ---- Clipping against a destination of 320 x 200 ----
// 1 with the rectangle cut to the screen (the source corner moved with its
// cut edges), 0 when nothing of it is left.
[[nodiscard]] int clip_blit(int& w, int& h, int& sx, int& sy, int& dx, int& dy);
[[nodiscard]] int clip_rect(int& x, int& y, int& w, int& h);

// ---- Copying rectangles ----
void blit(int w, int h, int sx, int sy, const uint8_t* source, int source_bpr, int dx, int dy,
          uint8_t* destination, int destination_bpr);
// The source is a bitmap of one bit a pixel, most significant bit first, sx
// counted in bits: set bits store `colour`, clear bits leave the destination.
void blit_bits(int w, int h, int sx, int sy, const uint8_t* source, int source_bpr, int dx, int dy,
               uint8_t* destination, int destination_bpr, int colour);
// As blit_bits, clear bits storing `background`.
void blit_bits_opaque(int w, int h, int sx, int sy, const uint8_t* source, int source_bpr, int dx, int dy,
                      uint8_t* destination, int destination_bpr, int colour, int background);

// ---- Whole screens and memory ----
void screen_copy(const Screen& source, Screen& destination);  // pixels and colours
void screen_clear(Screen& screen);
void clear_bytes(void* pointer, uint32_t count);  // count / 2 words: an odd last byte stays
void fill_words(uint16_t value, void* pointer, int count);
void copy_bytes(const void* source, void* destination, int n);
void copy_even(const void* source, void* destination, int n);  // n / 2 words
void copy_words(const void* source, void* destination, int n);
// The same address: a flat address is already as normal as it gets.
void* normalise(void* pointer);
// (a * b) / c with a 32-bit product, unsigned, 16-bit result; 0 when c is 0
// (the division would fault).
uint16_t muldiv(uint16_t a, uint16_t b, uint16_t c);

// ---- Colours and the display ----
// The DAC index counts on from `first` and wraps after 255, as the VGA's does.
void set_palette(int first, int count, const uint8_t* triples);
void wait_retrace();      // until a vertical retrace is on (at once during one)
void wait_retrace_end();  // until no vertical retrace is on
void show_vga_cmap();
void flash_colour0(const uint8_t* triple);
int closest_colour(const uint8_t* triple, const uint8_t* palette, int n);
int colour_distance(const uint8_t* a, const uint8_t* b);

// ---- The 70 Hz clock ----
// Ticks at 1193182 / 16962 a second from the platform layer's monotonic
// clock, which stands in for the sped-up timer and its interrupt handler.
uint32_t ticks();
// Waits until the tick count has advanced by n; sleeps, reads no input.
void wait_ticks(int n);
// Waits while a vertical retrace is on, then until the next one begins.
void wait_vblank();

}  // namespace player
