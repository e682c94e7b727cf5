// The system font: 256 glyphs of 6 x 6 pixels side by side in one strip of
// 6 rows of 192 bytes, most significant bit leftmost; glyph c takes bit
// columns 6c .. 6c + 5 of every row. Glyphs keep to columns 0..4 and, but
// for a few descenders and dots, rows 0..4 of their cell, so that text set
// at a pitch of 6 has a blank column and row between characters.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace player {

constexpr int kGlyphSize = 6;
constexpr int kFontStripBytes = 192;  // 256 glyphs x 6 bits / 8
extern const std::array<uint8_t, kGlyphSize * kFontStripBytes> system_font;

// The header that describes the strip, in the field order of the published
// bitmap-font header of the GEM desktop's fonts; text drawing reads only
// the strip.
struct FontHeader {
    int16_t font_id;
    int16_t point_size;
    char name[32];
    uint16_t first_ade, last_ade;
    uint16_t top, ascent, half, descent, bottom;
    uint16_t max_char_width, max_cell_width;
    uint16_t left_offset, right_offset;
    uint16_t thicken, underline_size;
    uint16_t lighten_mask, skew_mask;
    uint16_t flags;
    const uint8_t* horizontal_offsets;  // none
    const uint16_t* character_offsets;  // 257 entries: 6c
    const uint8_t* form;                // the strip
    uint16_t form_width;                // bytes a row
    uint16_t form_height;               // rows
    const FontHeader* next;
};
extern const FontHeader system_font_header;

// The procedure that expands a glyph's bits into the display: set bits in
// the first colour; clear bits in the second (`blit_bits_opaque`) or left
// as they are (`blit_bits_transparent`).
using TextBlit = void (*)(int w, int h, int sx, int sy, const uint8_t* source, int source_bpr, int dx, int dy,
                          uint8_t* destination, int destination_bpr, int colour, int background);
// `blit_bits` in the form of a TextBlit: `background` is not used.
void blit_bits_transparent(int w, int h, int sx, int sy, const uint8_t* source, int source_bpr, int dx,
                           int dy, uint8_t* destination, int destination_bpr, int colour, int background);

// Turns the text's a..z into capitals in place (only the bytes that change
// are written), then draws each character's cell with `b` at (c, r + 1) of
// the display, c advancing by 6. Nothing is drawn outside the screen.
void draw_text(char* text, int c, int r, TextBlit b, int f, int g);

// A text of the interface's own that draw_text turns to capitals in place,
// with the spelling it started with, which a reset puts back.
template <std::size_t N>
struct DrawnText {
    constexpr explicit DrawnText(const char (&first)[N]) : first_spelling(first) {
        for (std::size_t i = 0; i < N; ++i) text[i] = first[i];
    }
    void reset() {
        for (std::size_t i = 0; i < N; ++i) text[i] = first_spelling[i];
    }
    char text[N]{};
    const char* first_spelling;
};

// The font follows the PC's code page 437. A text of the host (UTF-8) as
// the font's codes, one a character: a character the font has no glyph
// for, and each byte that is not UTF-8, becomes '?'. Plain ASCII stays as
// it is.
std::string font_codes_of(std::string_view host_text);

}  // namespace player
