// The system font drawn at known places, against pictures drawn by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "player/ui/font.h"
#include "ui_fixture.h"

using namespace player;

namespace ui_test {
namespace {

// Two drawing colours kept apart from kBack and from the interface colours 1 to 5, so a painted
// pixel shows which of the two it took.
constexpr int kF = 7, kG = 9;

// One call of draw_text with the pixels it should leave; each character of the text takes six
// columns of the picture.
struct TextCase {
    const char* name;
    std::string text;
    int x, y;
    TextBlit blit;
    std::vector<std::string> picture;  // from (x, y + 1): '#' in kF, 'g' in kG
};

class Font : public Ui {};

TEST_F(Font, GlyphsAreDrawnOneRowBelowTheGivenRowAtAPitchOfSix) {
    const TextCase cases[] = {
        {"capital, digit, question mark",
         "A1?",
         10,
         20,
         blit_bits_transparent,
         {
             ".###....#....###..",
             "#...#..##...#...#.",
             "#####...#.....##..",
             "#...#...#.....#...",
             "#...#..###........",
             "..............#...",
         }},
        {"lower case shows as capitals",
         "ok",
         300,
         0,
         blit_bits_transparent,
         {
             ".###..#...#.",
             "#...#.#..#..",
             "#...#.###...",
             "#...#.#..#..",
             ".###..#...#.",
             "............",
         }},
        {"clear bits painted in the second colour",
         "-",
         0,
         193,
         blit_bits_opaque,
         {
             "gggggg",
             "gggggg",
             "g###gg",
             "gggggg",
             "gggggg",
             "gggggg",
         }},
        {"upper half: line, block and an accented capital",
         "\xC4\xDB\x80",
         40,
         100,
         blit_bits_transparent,
         {
             "......#####..####.",
             "......#####.#.....",
             "#####.#####.#.....",
             "......#####.#.....",
             "......#####..####.",
             "..................",
         }},
        {"double lines join as pipes",
         "\xC9\xCE\xB5",
         60,
         60,
         blit_bits_transparent,
         {
             ".......#.#....#...",
             ".####.##.##.###...",
             ".#............#...",
             ".#.##.##.##.###...",
             ".#.#...#.#....#...",
             "..................",
         }},
    };
    // Each case starts from a screen of kBack, so changed_pixels counts only what this case drew.
    for (const TextCase& c : cases) {
        std::fill_n(vga_screen.pixels, kScreenBytes, kBack);
        // draw_text writes its capitals back into the text, so the literal is copied into a
        // writable buffer ending in a null.
        std::vector<char> text(c.text.begin(), c.text.end());
        text.push_back('\0');
        draw_text(text.data(), c.x, c.y, c.blit, kF, kG);
        expect_picture(c.x, c.y + 1, c.picture, {{'#', kF}, {'g', kG}}, c.name);
        // Counts the picture's non-background cells; when changed_pixels matches it, nothing was
        // painted beyond them. For "-" drawn opaque, all 36 cells count.
        int set = 0;
        for (const std::string& row : c.picture)
            for (char p : row) set += p != '.';
        EXPECT_EQ(changed_pixels(), set) << c.name << ": pixels drawn outside the cells";
    }
}

TEST_F(Font, TheTextIsTurnedToCapitalsInPlace) {
    char text[] = "Gif Load... 1a";
    draw_text(text, 0, 0, blit_bits_transparent, kF, 0);
    EXPECT_STREQ(text, "GIF LOAD... 1A");
}

TEST_F(Font, TextAtTheEdgesDrawsOnlyItsPartOnTheScreen) {
    char wide[] = "WWWW";
    draw_text(wide, 316, 197, blit_bits_transparent, kF, 0);  // rows 198 and 199 of the first W show
    expect_picture(316, 198, {"#...", "#..."}, {{'#', kF}}, "right bottom corner");
    // Only column 0 of the first W lands on the screen, in rows 198 and 199, so exactly 2 pixels
    // change; the later W's start at x 322 and beyond, off the screen.
    EXPECT_EQ(changed_pixels(), 2);
    std::fill_n(vga_screen.pixels, kScreenBytes, kBack);
    char tall[] = "H";
    draw_text(tall, -3, -3, blit_bits_opaque, kF, kG);  // columns 3..5 of rows 2..5 of the glyph
    expect_picture(0, 0, {"##g", "g#g", "g#g", "ggg"}, {{'#', kF}, {'g', kG}}, "left top corner");
    // 3 columns by 4 rows, all painted because the opaque blit also fills clear bits with kG.
    EXPECT_EQ(changed_pixels(), 12);
}

TEST_F(Font, EveryGlyphKeepsItsLastColumnBlankAndMostKeepTheirLastRow) {
    // Glyphs lie side by side in one strip, 6 bits apart, with the most significant bit first in
    // each byte. For code 65, column 2: bit 392, which is byte 49 under mask 0x80.
    const auto set = [](int code, int column, int row) {
        const int bit = 6 * code + column;
        return (system_font[row * kFontStripBytes + bit / 8] & (0x80 >> (bit % 8))) != 0;
    };
    int using_row_5 = 0, blank = 0;
    for (int code = 0; code < 256; ++code) {
        bool any = false;
        for (int row = 0; row < 6; ++row) {
            EXPECT_FALSE(set(code, 5, row)) << "glyph " << code << " row " << row;
            for (int column = 0; column < 5; ++column) any = any || set(code, column, row);
        }
        bool low = false;
        for (int column = 0; column < 5; ++column) low = low || set(code, column, 5);
        using_row_5 += low;
        blank += !any;
    }
    // Row 5 sits below the usual glyph body, and at most 8 of the 256 glyphs reach into it.
    EXPECT_LE(using_row_5, 8);
    EXPECT_TRUE(set('?', 2, 5)) << "the question mark's dot";
    // Only the null, the space and the last code are blank.
    EXPECT_EQ(blank, 3);
}

// A form_width of 192 matches the strip's 256 × 6 = 1536 bits counted in bytes, and form_height
// matches the six rows.
TEST_F(Font, TheHeaderDescribesTheStrip) {
    const FontHeader& h = system_font_header;
    EXPECT_STREQ(h.name, "6x6 system font");
    EXPECT_EQ(h.first_ade, 0);
    EXPECT_EQ(h.last_ade, 255);
    EXPECT_EQ(h.max_cell_width, 6);
    EXPECT_EQ(h.form_width, 192);
    EXPECT_EQ(h.form_height, 6);
    EXPECT_EQ(h.horizontal_offsets, nullptr);
    EXPECT_EQ(h.form, system_font.data());
    // Index 256 is checked as well: its 1536 marks the end of the last glyph, so each glyph c
    // spans offsets c to c + 1.
    for (int c : {0, 1, 65, 255, 256}) EXPECT_EQ(h.character_offsets[c], 6 * c) << c;
}

}  // namespace
}  // namespace ui_test
