/*
 * Builds the 6 x 6 system font strip from tables, describes it with a font header, draws text with
 * it, and turns UTF-8 host text into its codes. make_strip fills the strip in steps that must keep
 * their order: the drawn pictures, then lower-case and accented letters copied from the capitals,
 * then line-drawing glyphs built from arm weights. draw_text upper-cases its text in place and
 * blits each character's cell from bit column 6 times its code. font_codes_of decodes UTF-8 one
 * character at a time and maps each one through a sorted code-page table. It uses the finished
 * strip to refuse codes whose cell is blank.
 */
#include "player/ui/font.h"

#include <algorithm>
#include <iterator>

#include "pc/ascii_case.h"
#include "player/core/screen.h"

namespace player {

namespace {

// A glyph as a picture: rows separated by '/', '#' a set pixel, '.' a clear
// one, five columns a row; rows not given are blank.
struct Picture {
    // The cell the picture is drawn into, used directly as the glyph index, so it must lie in
    // 0..255.
    int code;
    // Five characters a row, and at most six rows; a sixth row sets pixels in the cell's last row,
    // as the descenders of ',' and '?' do.
    const char* rows;
};

// Drawn first by make_strip, because the lower-case and accented-letter copies read their pixels
// from the capitals here; a capital left out would leave its copies blank too.
constexpr Picture kPictures[] = {
    // Signs of the first 32 codes, as a PC shows them on the screen.
    {1, ".###./#.#.#/#####/##.##/.###."},
    {2, ".###./##.##/#####/#.#.#/.###."},
    {3, ".#.#./#####/#####/.###./..#.."},
    {4, "..#../.###./#####/.###./..#.."},
    {5, "..#../.###./#####/..#../.###."},
    {6, "..#../.###./#####/#.#.#/..#.."},
    {7, "...../.###./.###./.###./....."},
    {8, "#####/#...#/#...#/#...#/#####"},
    {9, "...../.###./.#.#./.###./....."},
    {10, "#####/#...#/#.#.#/#...#/#####"},
    {11, "..###/...##/.##.#/#..#./.##.."},
    {12, ".###./#...#/.###./..#../.###."},
    {13, "..##./..#.#/..#../###../###.."},
    {14, ".####/.#..#/.#..#/##.##/##.##"},
    {15, "#.#.#/.###./##.##/.###./#.#.#"},
    {16, "#..../###../#####/###../#...."},
    {17, "....#/..###/#####/..###/....#"},
    {18, "..#../.###./..#../.###./..#.."},
    {19, ".#.#./.#.#./.#.#./...../.#.#."},
    {20, ".####/##.#./.##.#/..#.#/..#.#"},
    {21, ".###./.#.../.###./...#./.###."},
    {22, "...../...../...../#####/#####"},
    {23, "..#../.###./..#../.###./..#../#####"},
    {24, "..#../.###./#.#.#/..#../..#.."},
    {25, "..#../..#../#.#.#/.###./..#.."},
    {26, "..#../...#./#####/...#./..#.."},
    {27, "..#../.#.../#####/.#.../..#.."},
    {28, "...../#..../#..../#####/....."},
    {29, "...../.#.#./#####/.#.#./....."},
    {30, "...../..#../.###./#####/....."},
    {31, "...../#####/.###./..#../....."},
    // Punctuation and digits.
    {'!', "..#../..#../..#../...../..#.."},
    {'"', ".#.#./.#.#./...../...../....."},
    {'#', ".#.#./#####/.#.#./#####/.#.#."},
    {'$', ".####/#.#../.###./..#.#/####."},
    {'%', "##..#/##.#./..#../.#.##/#..##"},
    {'&', ".##../#..#./.##.#/#..#./.##.#"},
    {'\'', "..#../..#../...../...../....."},
    {'(', "...#./..#../..#../..#../...#."},
    {')', ".#.../..#../..#../..#../.#..."},
    {'*', "#.#.#/.###./#####/.###./#.#.#"},
    {'+', "...../..#../.###./..#../....."},
    {',', "...../...../...../..#../..#../.#..."},
    {'-', "...../...../.###./...../....."},
    {'.', "...../...../...../...../..#.."},
    {'/', "....#/...#./..#../.#.../#...."},
    {'0', ".###./#..##/#.#.#/##..#/.###."},
    {'1', "..#../.##../..#../..#../.###."},
    {'2', ".###./#...#/..##./.#.../#####"},
    {'3', "####./....#/.###./....#/####."},
    {'4', "#..#./#..#./#####/...#./...#."},
    {'5', "#####/#..../####./....#/####."},
    {'6', ".###./#..../####./#...#/.###."},
    {'7', "#####/...#./..#../.#.../.#..."},
    {'8', ".###./#...#/.###./#...#/.###."},
    {'9', ".###./#...#/.####/....#/.###."},
    {':', "...../..#../...../..#../....."},
    {';', "...../..#../...../..#../.#..."},
    {'<', "...#./..#../.#.../..#../...#."},
    {'=', "...../#####/...../#####/....."},
    {'>', ".#.../..#../...#./..#../.#..."},
    {'?', ".###./#...#/..##./..#../...../..#.."},
    {'@', ".###./#.###/#.#.#/#.##./.##.#"},
    // Capitals.
    {'A', ".###./#...#/#####/#...#/#...#"},
    {'B', "####./#...#/####./#...#/####."},
    {'C', ".####/#..../#..../#..../.####"},
    {'D', "####./#...#/#...#/#...#/####."},
    {'E', "#####/#..../####./#..../#####"},
    {'F', "#####/#..../####./#..../#...."},
    {'G', ".####/#..../#.###/#...#/.###."},
    {'H', "#...#/#...#/#####/#...#/#...#"},
    {'I', ".###./..#../..#../..#../.###."},
    {'J', "..###/...#./...#./#..#./.##.."},
    {'K', "#...#/#..#./###../#..#./#...#"},
    {'L', "#..../#..../#..../#..../#####"},
    {'M', "#...#/##.##/#.#.#/#...#/#...#"},
    {'N', "#...#/##..#/#.#.#/#..##/#...#"},
    {'O', ".###./#...#/#...#/#...#/.###."},
    {'P', "####./#...#/####./#..../#...."},
    {'Q', ".###./#...#/#.#.#/#..#./.##.#"},
    {'R', "####./#...#/####./#..#./#...#"},
    {'S', ".####/#..../.###./....#/####."},
    {'T', "#####/..#../..#../..#../..#.."},
    {'U', "#...#/#...#/#...#/#...#/.###."},
    {'V', "#...#/#...#/#...#/.#.#./..#.."},
    {'W', "#...#/#...#/#.#.#/##.##/#...#"},
    {'X', "#...#/.#.#./..#../.#.#./#...#"},
    {'Y', "#...#/.#.#./..#../..#../..#.."},
    {'Z', "#####/...#./..#../.#.../#####"},
    {'[', ".###./.#.../.#.../.#.../.###."},
    {'\\', "#..../.#.../..#../...#./....#"},
    {']', ".###./...#./...#./...#./.###."},
    {'^', "..#../.#.#./#...#/...../....."},
    {'_', "...../...../...../...../#####"},
    {'`', ".#.../..#../...../...../....."},
    {'{', "..##./..#../.##../..#../..##."},
    {'|', "..#../..#../..#../..#../..#.."},
    {'}', ".##../..#../..##./..#../.##.."},
    {'~', "...../.#..#/#.##./...../....."},
    {127, "..#../.#.#./#...#/#...#/#####"},
    // Signs of the upper half that are not a plain letter.
    {145, ".####/#.#../####./#.#../#.###"},
    {146, ".####/#.#../####./#.#../#.###"},
    {155, "..#../.####/#.#../.####/..#.."},
    {156, "..##./.#.../###../.#.../#####"},
    {166, ".###./#..#./.####/...../#####"},
    {167, ".##../#..#./.##../...../####."},
    {168, "..#../...../..#../.#.../#...#/.###."},
    {169, "...../#####/#..../...../....."},
    {170, "...../#####/....#/...../....."},
    {171, "#..../#..#./..#../.#.##/#..##"},
    {172, "#..../#..#./..#../.#.#./#..##"},
    {173, "..#../...../..#../..#../..#.."},
    {174, "...../.#..#/#..#./.#..#/....."},
    {175, "...../#..#./.#..#/#..#./....."},
    {176, "#...#/..#../#...#/..#../#...#"},
    {177, "#.#.#/.#.#./#.#.#/.#.#./#.#.#"},
    {178, "##.##/.###./##.##/.###./##.##"},
    {219, "#####/#####/#####/#####/#####"},
    {220, "...../...../...../#####/#####"},
    {221, "##.../##.../##.../##.../##..."},
    {222, "...##/...##/...##/...##/...##"},
    {223, "#####/#####/...../...../....."},
    {224, "...../.##.#/#..#./#..#./.##.#"},
    {225, ".##../#..#./###../#..#./#.##."},
    {226, "#####/#..../#..../#..../#...."},
    {227, "...../#####/.#.#./.#.#./.#.#."},
    {228, "#####/.#.../..#../.#.../#####"},
    {229, "...../.####/#..#./#..#./.##.."},
    {230, "...../#..#./#..#./###../#...."},
    {231, "...../.####/#.#../..#../..##."},
    {232, "..#../.###./#.#.#/.###./..#.."},
    {233, ".###./#...#/#####/#...#/.###."},
    {234, ".###./#...#/#...#/.#.#./##.##"},
    {235, "..##./.#.../.###./#...#/.###."},
    {236, "...../.#.#./#.#.#/.#.#./....."},
    {237, "....#/.###./#.#.#/.###./#...."},
    {238, "..###/.#.../.###./.#.../..###"},
    {239, ".###./#...#/#...#/#...#/#...#"},
    {240, "#####/...../#####/...../#####"},
    {241, "..#../.###./..#../...../.###."},
    {242, ".#.../..#../.#.../...../.###."},
    {243, "..#../.#.../..#../...../.###."},
    {244, "...##/..#../..#../..#../..#.."},
    {245, "..#../..#../..#../..#../##..."},
    {246, "..#../...../#####/...../..#.."},
    {247, ".#..#/#.##./...../.#..#/#.##."},
    {248, ".##../#..#./.##../...../....."},
    {249, "...../...../.##../.##../....."},
    {250, "...../...../..#../...../....."},
    {251, "..###/..#../..#../#.#../.#..."},
    {252, "###../#.#../#.#../...../....."},
    {253, "##.../..#../.#.../###../....."},
    {254, "...../.###./.###./.###./....."},
};

// Accented letters and the like of the upper half drawn as their plain
// capital (codes 128..165; a space keeps the code to the pictures above).
constexpr char kPlainLetter[] = "CUEAAAACEEEIIIAAE  OOOUUYOU  YPFAIOUNN";

// Line drawing of codes 179..218: the arms from the centre (column 2, row 2)
// up, down, left and right, each 0 (none), 1 (single) or 2 (double).
struct Arms {
    // draw_lines draws only weights 1 and 2; 0 and any other value draw nothing for that arm.
    int up, down, left, right;
};
// Entry i is drawn into code kFirstLineCode + i, so the 40 entries fill codes 179..218 in order;
// inserting or removing one shifts every later code.
constexpr Arms kLineArms[] = {
    {1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 2, 0}, {2, 2, 1, 0}, {0, 2, 1, 0}, {0, 1, 2, 0}, {2, 2, 2, 0},
    {2, 2, 0, 0}, {0, 2, 2, 0}, {2, 0, 2, 0}, {2, 0, 1, 0}, {1, 0, 2, 0}, {0, 1, 1, 0}, {1, 0, 0, 1},
    {1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}, {1, 1, 0, 2}, {2, 2, 0, 1},
    {2, 0, 0, 2}, {0, 2, 0, 2}, {2, 0, 2, 2}, {0, 2, 2, 2}, {2, 2, 0, 2}, {0, 0, 2, 2}, {2, 2, 2, 2},
    {1, 0, 2, 2}, {2, 0, 1, 1}, {0, 1, 2, 2}, {0, 2, 1, 1}, {2, 0, 0, 1}, {1, 0, 0, 2}, {0, 1, 0, 2},
    {0, 2, 0, 1}, {2, 2, 1, 1}, {1, 1, 2, 2}, {1, 0, 1, 0}, {0, 1, 0, 1},
};
constexpr int kFirstLineCode = 179;

using Strip = std::array<uint8_t, kGlyphSize * kFontStripBytes>;

// Glyph `code` starts at bit code * 6 of each row, and bits run from the most significant
// downwards; for code 65, column 2, the bit is 392, which is byte 49 of the row with mask 0x80.
constexpr void set_pixel(Strip& s, int code, int column, int row) {
    const int bit = code * kGlyphSize + column;
    s[row * kFontStripBytes + bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
}

// Reads the same bit that set_pixel would set, with the same layout.
constexpr bool pixel(const Strip& s, int code, int column, int row) {
    const int bit = code * kGlyphSize + column;
    return (s[row * kFontStripBytes + bit / 8] & (0x80 >> (bit % 8))) != 0;
}

// ORs the pixels of `from` into `to`, so pixels already in `to` stay; every target make_strip
// passes is still blank, which makes the result an exact copy.
constexpr void copy_glyph(Strip& s, int from, int to) {
    for (int row = 0; row < kGlyphSize; ++row)
        for (int column = 0; column < kGlyphSize; ++column)
            if (pixel(s, from, column, row)) set_pixel(s, to, column, row);
}

// Walks the picture text once: '/' moves to the next row at column 0, '#' sets a pixel, and any
// other character only advances the column.
constexpr void draw_picture(Strip& s, const Picture& p) {
    int row = 0, column = 0;
    for (const char* c = p.rows; *c; ++c) {
        if (*c == '/') {
            ++row;
            column = 0;
            continue;
        }
        if (*c == '#') set_pixel(s, p.code, column, row);
        ++column;
    }
}

// The line drawing glyphs. A single arm is a line through the centre
// (column or row 2); a double arm is two walls a pixel either side of it.
// Where an arm meets lines across it, it stops at the centre when they are
// single, at their near wall when a double line passes straight across, and
// at their far wall when a double line only turns there; the middle of a
// double arm is kept open near the edge, so that double lines join as pipes.
constexpr int arm_reach(int left_or_up, int right_or_down) {
    if (left_or_up == 2 && right_or_down == 2) return 1;  // to the near wall
    if (left_or_up == 2 || right_or_down == 2) return 3;  // to the far wall
    return 2;                                             // to the centre
}

// Each arm's length depends on the weights of the arms across it, through arm_reach; for example,
// code 179 ({1,1,0,0}) gets a single line in column 2 over rows 0..2 and 2..4.
constexpr void draw_lines(Strip& s, int code, const Arms& a) {
    // Sets pixels from..to inclusive, down column `lane` when vertical and along row `lane`
    // otherwise.
    const auto line = [&](bool vertical, int lane, int from, int to) {
        for (int i = from; i <= to; ++i) {
            if (vertical)
                set_pixel(s, code, lane, i);
            else
                set_pixel(s, code, i, lane);
        }
    };
    // Weight 1 is one line in lane 2; weight 2 is the two walls in lanes 1 and 3.
    const auto arm = [&](int weight, bool vertical, int from, int to) {
        if (weight == 1) line(vertical, 2, from, to);
        if (weight == 2) {
            line(vertical, 1, from, to);
            line(vertical, 3, from, to);
        }
    };
    // For code 202 ({2,0,2,2}), arm_reach(2,2) is 1, so the walls of the up arm stop at row 1;
    // arm_reach(2,0) is 3, so the left arm runs over columns 0..3 and the right arm over 1..4,
    // filling rows 1 and 3 across the cell.
    const int across_vertical = arm_reach(a.left, a.right);
    const int across_horizontal = arm_reach(a.up, a.down);
    arm(a.up, true, 0, across_vertical);
    arm(a.down, true, 4 - across_vertical, 4);
    arm(a.left, false, 0, across_horizontal);
    arm(a.right, false, 4 - across_horizontal, 4);
    const auto clear = [&](int column, int row) {
        const int bit = code * kGlyphSize + column;
        s[row * kFontStripBytes + bit / 8] &= static_cast<uint8_t>(~(0x80 >> (bit % 8)));
    };
    // Runs after every arm is drawn, because a later arm could set these pixels again; in code 202
    // it clears (2,0) and (2,1), which opens row 1 at column 2 so the up pipe joins the horizontal
    // one.
    for (int i : {0, 1}) {
        if (a.up == 2) clear(2, i);
        if (a.down == 2) clear(2, 4 - i);
        if (a.left == 2) clear(i, 2);
        if (a.right == 2) clear(4 - i, 2);
    }
}

// Both copy steps read capitals drawn by the first loop, so the loops must keep this order; codes
// that no step covers, such as 0 and 255, stay blank.
constexpr Strip make_strip() {
    Strip s{};
    for (const Picture& p : kPictures) draw_picture(s, p);
    for (int c = 'a'; c <= 'z'; ++c) copy_glyph(s, c - 'a' + 'A', c);
    for (int i = 0; kPlainLetter[i]; ++i)
        if (kPlainLetter[i] != ' ') copy_glyph(s, kPlainLetter[i], 128 + i);
    int code = kFirstLineCode;
    for (const Arms& a : kLineArms) draw_lines(s, code++, a);
    return s;
}

// Entry c is glyph c's first bit column, 6c; the extra entry 256 is 1536, the strip's whole width
// in bits (192 x 8), which closes the last glyph's span.
constexpr std::array<uint16_t, 257> make_offsets() {
    std::array<uint16_t, 257> o{};
    for (int c = 0; c <= 256; ++c) o[c] = static_cast<uint16_t>(kGlyphSize * c);
    return o;
}

constexpr std::array<uint16_t, 257> kCharacterOffsets = make_offsets();

}  // namespace

// The one array that draw_text, glyph_drawn and the header's form all read.
const std::array<uint8_t, kGlyphSize* kFontStripBytes> system_font = make_strip();

// first_ade..last_ade spans all 256 codes of the strip, and form_width by form_height matches its
// 192 bytes by 6 rows.
const FontHeader system_font_header = {
    .font_id = 1,
    .point_size = 6,
    .name = "6x6 system font",
    .first_ade = 0,
    .last_ade = 255,
    .top = 4,
    .ascent = 4,
    .half = 2,
    .descent = 1,
    .bottom = 1,
    .max_char_width = kGlyphSize,
    .max_cell_width = kGlyphSize,
    .left_offset = 0,
    .right_offset = 0,
    .thicken = 1,
    .underline_size = 1,
    .lighten_mask = 0x5555,
    .skew_mask = 0x5555,
    .flags = 0,
    .horizontal_offsets = nullptr,
    .character_offsets = kCharacterOffsets.data(),
    .form = system_font.data(),
    .form_width = kFontStripBytes,
    .form_height = kGlyphSize,
    .next = nullptr,
};

void blit_bits_transparent(int w, int h, int sx, int sy, const uint8_t* source, int source_bpr, int dx,
                           int dy, uint8_t* destination, int destination_bpr, int colour, int) {
    blit_bits(w, h, sx, sy, source, source_bpr, dx, dy, destination, destination_bpr, colour);
}

// f and g go unchanged to the blit as its colour and background.
void draw_text(char* text, int c, int r, TextBlit b, int f, int g) {
    if (!text || !b) return;
    // The caller's buffer is rewritten before drawing, so `text` must be writable, and it keeps
    // its capitals after the call.
    pc::ascii_upper_in_place(text);
    for (const char* p = text; *p; ++p, c += kGlyphSize) {
        // The unsigned cast keeps codes 128..255 positive where char is signed, so each maps to
        // its own column 6k in the strip.
        const int k = static_cast<unsigned char>(*p);
        // For "AB" at c = 10, 'A' comes from strip column 390 to screen column 10 and 'B' from 396
        // to 16, both on row r + 1.
        b(kGlyphSize, kGlyphSize, kGlyphSize * k, 0, system_font.data(), kFontStripBytes, c, r + 1,
          vga_screen.pixels, kScreenWidth, f, g);
    }
}

namespace {

// The characters of code page 437 outside plain ASCII, by Unicode value:
// the signs of codes 1..31 and 127, and the upper half.
struct CodePoint {
    char32_t unicode;
    uint8_t code;
};
// lower_bound in code_of needs this table in ascending Unicode order with each value once, so a
// new entry must go in its sorted place.
constexpr CodePoint kCodePage[] = {
    {0x00A0, 255}, {0x00A1, 173}, {0x00A2, 155}, {0x00A3, 156}, {0x00A5, 157}, {0x00A7, 21},  {0x00AA, 166},
    {0x00AB, 174}, {0x00AC, 170}, {0x00B0, 248}, {0x00B1, 241}, {0x00B2, 253}, {0x00B5, 230}, {0x00B6, 20},
    {0x00B7, 250}, {0x00BA, 167}, {0x00BB, 175}, {0x00BC, 172}, {0x00BD, 171}, {0x00BF, 168}, {0x00C4, 142},
    {0x00C5, 143}, {0x00C6, 146}, {0x00C7, 128}, {0x00C9, 144}, {0x00D1, 165}, {0x00D6, 153}, {0x00DC, 154},
    {0x00DF, 225}, {0x00E0, 133}, {0x00E1, 160}, {0x00E2, 131}, {0x00E4, 132}, {0x00E5, 134}, {0x00E6, 145},
    {0x00E7, 135}, {0x00E8, 138}, {0x00E9, 130}, {0x00EA, 136}, {0x00EB, 137}, {0x00EC, 141}, {0x00ED, 161},
    {0x00EE, 140}, {0x00EF, 139}, {0x00F1, 164}, {0x00F2, 149}, {0x00F3, 162}, {0x00F4, 147}, {0x00F6, 148},
    {0x00F7, 246}, {0x00F9, 151}, {0x00FA, 163}, {0x00FB, 150}, {0x00FC, 129}, {0x00FF, 152}, {0x0192, 159},
    {0x0393, 226}, {0x0398, 233}, {0x03A3, 228}, {0x03A6, 232}, {0x03A9, 234}, {0x03B1, 224}, {0x03B4, 235},
    {0x03B5, 238}, {0x03C0, 227}, {0x03C3, 229}, {0x03C4, 231}, {0x03C6, 237}, {0x2022, 7},   {0x203C, 19},
    {0x207F, 252}, {0x20A7, 158}, {0x2190, 27},  {0x2191, 24},  {0x2192, 26},  {0x2193, 25},  {0x2194, 29},
    {0x2195, 18},  {0x21A8, 23},  {0x2219, 249}, {0x221A, 251}, {0x221E, 236}, {0x221F, 28},  {0x2229, 239},
    {0x2248, 247}, {0x2261, 240}, {0x2264, 243}, {0x2265, 242}, {0x2302, 127}, {0x2310, 169}, {0x2320, 244},
    {0x2321, 245}, {0x2500, 196}, {0x2502, 179}, {0x250C, 218}, {0x2510, 191}, {0x2514, 192}, {0x2518, 217},
    {0x251C, 195}, {0x2524, 180}, {0x252C, 194}, {0x2534, 193}, {0x253C, 197}, {0x2550, 205}, {0x2551, 186},
    {0x2552, 213}, {0x2553, 214}, {0x2554, 201}, {0x2555, 184}, {0x2556, 183}, {0x2557, 187}, {0x2558, 212},
    {0x2559, 211}, {0x255A, 200}, {0x255B, 190}, {0x255C, 189}, {0x255D, 188}, {0x255E, 198}, {0x255F, 199},
    {0x2560, 204}, {0x2561, 181}, {0x2562, 182}, {0x2563, 185}, {0x2564, 209}, {0x2565, 210}, {0x2566, 203},
    {0x2567, 207}, {0x2568, 208}, {0x2569, 202}, {0x256A, 216}, {0x256B, 215}, {0x256C, 206}, {0x2580, 223},
    {0x2584, 220}, {0x2588, 219}, {0x258C, 221}, {0x2590, 222}, {0x2591, 176}, {0x2592, 177}, {0x2593, 178},
    {0x25A0, 254}, {0x25AC, 22},  {0x25B2, 30},  {0x25BA, 16},  {0x25BC, 31},  {0x25C4, 17},  {0x25CB, 9},
    {0x25D8, 8},   {0x25D9, 10},  {0x263A, 1},   {0x263B, 2},   {0x263C, 15},  {0x2640, 12},  {0x2642, 11},
    {0x2660, 6},   {0x2663, 5},   {0x2665, 3},   {0x2666, 4},   {0x266A, 13},  {0x266B, 14},
};

// Whether the strip draws anything for a code: some codes of the upper half
// are left blank, and a blank cell would hide the character.
bool glyph_drawn(int code) {
    // Cell 255 has no pixels, yet the no-break space is accepted without a scan, so it shows as a
    // blank rather than '?'.
    if (code == 0xFF) return true;  // the no-break space
    // Scans all 36 pixels of the cell and stops at the first set one.
    for (int row = 0; row < kGlyphSize; ++row)
        for (int column = 0; column < kGlyphSize; ++column) {
            const int bit = code * kGlyphSize + column;
            if (system_font[row * kFontStripBytes + bit / 8] & (0x80 >> (bit % 8))) return true;
        }
    return false;
}

// Printable ASCII (0x20..0x7E) maps to itself, and anything else is looked up in the table. A
// value missing from the table, or one whose cell is blank, gives '?', so '\n' becomes '?'. U+00E9
// finds code 130, whose cell make_strip copied from 'E', so 130 is returned.
char code_of(char32_t c) {
    if (c >= 0x20 && c < 0x7F) return static_cast<char>(c);
    const CodePoint* end = std::end(kCodePage);
    const CodePoint* p = std::lower_bound(std::begin(kCodePage), end, c,
                                          [](const CodePoint& e, char32_t u) { return e.unicode < u; });
    if (p == end || p->unicode != c || !glyph_drawn(p->code)) return '?';
    // Codes above 127 may come back as a negative char; draw_text casts each byte back to unsigned
    // char, so only the byte matters.
    return static_cast<char>(p->code);
}

// Continuation bytes have the form 10xxxxxx, that is 0x80..0xBF.
bool continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The character at `i` and its length in bytes, 0 when the bytes there are
// no well-formed UTF-8 (an overlong form, a surrogate, beyond U+10FFFF).
int decode(std::string_view s, size_t i, char32_t& c) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char lead = b(0);
    int n = 0;
    if (lead < 0x80) {
        c = lead;
        return 1;
    }
    // Leads 0xC0 and 0xC1 are left out because any two-byte form they start is overlong. Leads
    // from 0xF5 up would start values past U+10FFFF, and a bare continuation byte also fails here.
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        c = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text fails before any of its missing bytes is read.
    if (i + static_cast<size_t>(n) > s.size()) return 0;
    // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC, and the
    // function returns 3.
    for (int k = 1; k < n; ++k) {
        if (!continuation(b(static_cast<size_t>(k)))) return 0;
        c = (c << 6) | (b(static_cast<size_t>(k)) & 0x3F);
    }
    // least[n] is the smallest value that needs n bytes, so E0 80 80, which decodes to 0, falls
    // below 0x800 and is rejected as overlong.
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return n;
}

}  // namespace

std::string font_codes_of(std::string_view host_text) {
    std::string codes;
    for (size_t i = 0; i < host_text.size();) {
        char32_t c = 0;
        const int n = decode(host_text, i, c);
        codes += n > 0 ? code_of(c) : '?';
        i += n > 0 ? static_cast<size_t>(n) : 1;
    }
    return codes;
}

}  // namespace player
