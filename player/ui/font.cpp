#include "player/ui/font.h"

#include "player/core/screen.h"

namespace {

// A glyph as a picture: rows separated by '/', '#' a set pixel, '.' a clear
// one, five columns a row; rows not given are blank.
struct Picture {
    int code;
    const char* rows;
};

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
    int up, down, left, right;
};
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

constexpr void set_pixel(Strip& s, int code, int column, int row) {
    const int bit = code * kGlyphSize + column;
    s[row * kFontStripBytes + bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
}

constexpr bool pixel(const Strip& s, int code, int column, int row) {
    const int bit = code * kGlyphSize + column;
    return (s[row * kFontStripBytes + bit / 8] & (0x80 >> (bit % 8))) != 0;
}

constexpr void copy_glyph(Strip& s, int from, int to) {
    for (int row = 0; row < kGlyphSize; ++row)
        for (int column = 0; column < kGlyphSize; ++column)
            if (pixel(s, from, column, row)) set_pixel(s, to, column, row);
}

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

constexpr void draw_lines(Strip& s, int code, const Arms& a) {
    const auto line = [&](bool vertical, int lane, int from, int to) {
        for (int i = from; i <= to; ++i) {
            if (vertical)
                set_pixel(s, code, lane, i);
            else
                set_pixel(s, code, i, lane);
        }
    };
    const auto arm = [&](int weight, bool vertical, int from, int to) {
        if (weight == 1) line(vertical, 2, from, to);
        if (weight == 2) {
            line(vertical, 1, from, to);
            line(vertical, 3, from, to);
        }
    };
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
    for (int i : {0, 1}) {
        if (a.up == 2) clear(2, i);
        if (a.down == 2) clear(2, 4 - i);
        if (a.left == 2) clear(i, 2);
        if (a.right == 2) clear(4 - i, 2);
    }
}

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

constexpr std::array<uint16_t, 257> make_offsets() {
    std::array<uint16_t, 257> o{};
    for (int c = 0; c <= 256; ++c) o[c] = static_cast<uint16_t>(kGlyphSize * c);
    return o;
}

constexpr std::array<uint16_t, 257> kCharacterOffsets = make_offsets();

}  // namespace

const std::array<uint8_t, kGlyphSize* kFontStripBytes> system_font = make_strip();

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

void draw_text(char* text, int c, int r, TextBlit b, int f, int g) {
    if (!text || !b) return;
    for (char* p = text; *p; ++p)
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
    for (const char* p = text; *p; ++p, c += kGlyphSize) {
        const int k = static_cast<unsigned char>(*p);
        b(kGlyphSize, kGlyphSize, kGlyphSize * k, 0, system_font.data(), kFontStripBytes, c, r + 1,
          vga_screen.pixels, kScreenWidth, f, g);
    }
}
