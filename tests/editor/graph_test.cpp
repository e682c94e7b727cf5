// The graphics library on the headless display: fills, lines, clipping,
// palette, the bitmap font and the stroked fonts with their fallback.
#include "editor/graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor/font8x8.h"
#include "editor/hershey.h"
#include "pc/display.h"
#include "pc/headless.h"

using namespace editor;

namespace {

namespace fs = std::filesystem;

// Size of the headless VGAMED display. A page is W*H bytes, one colour byte per pixel, indexed
// y*W+x.
constexpr int W = 640, H = 350;
// Directory searched for the stroked .jhf fonts. Tests that point it elsewhere rely on TearDown to
// restore it.
const char* const kFontDir = "/usr/share/hershey-fonts";

struct Box {
    int left, top, right, bottom;  // inclusive; left > right when nothing is set
};

// Every fixture test starts on a freshly opened VGA/VGAMED headless display. SetUp stops the test
// with graph_error's text if opening fails.
class Graph : public ::testing::Test {
  protected:
    void SetUp() override {
        pc::headless::enable();
        set_stroke_font_dir(kFontDir);
        int driver = VGA, mode = VGAMED;
        initgraph(&driver, &mode, "");
        ASSERT_EQ(graphresult(), grOk) << graph_error();
    }
    void TearDown() override {
        closegraph();
        // StrokedFontFallsBackToTheBitmapFont redirects the font directory to a temporary one.
        // Resetting it here keeps later tests in the same process loading the installed fonts.
        set_stroke_font_dir(kFontDir);
        pc::headless::disable();
    }

    // Reads page 0 without bounds checks, so callers keep 0 <= x < W and 0 <= y < H.
    static uint8_t At(int x, int y) { return pc::page(0)[y * W + x]; }
    static std::vector<uint8_t> Page(int n) { return {pc::page(n), pc::page(n) + W * H}; }
    // Writes colour 0 straight into page 0, bypassing the graphics library, so only the call under
    // test draws.
    static void Clear() { std::fill(pc::page(0), pc::page(0) + W * H, uint8_t{0}); }

    // Bounding box of the pixels that are not `background`.
    static Box Extent(uint8_t background = 0) {
        // Starts inverted (left W, right -1). A page with no foreground pixel therefore comes back
        // with left > right.
        Box b{W, H, -1, -1};
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (At(x, y) != background) {
                    b.left = std::min(b.left, x);
                    b.top = std::min(b.top, y);
                    b.right = std::max(b.right, x);
                    b.bottom = std::max(b.bottom, y);
                }
        return b;
    }
    static int Count(uint8_t colour) {
        int n = 0;
        for (int i = 0; i < W * H; ++i) n += pc::page(0)[i] == colour;
        return n;
    }
};

TEST_F(Graph, OpensTheDisplayWithSixteenIdentityColours) {
    EXPECT_EQ(pc::screen_width(), W);
    EXPECT_EQ(pc::screen_height(), H);
    EXPECT_GE(pc::page_count(), 2);
    palettetype pal{};
    getpalette(&pal);
    ASSERT_EQ(pal.size, 16);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(pal.colors[i], i);
}

// After a failed open, graphresult and graph_error report it, and drawing calls must return
// without touching a page.
TEST(GraphOpen, ReportsWhyTheDisplayCannotBeOpened) {
    pc::headless::Options o;
    o.display_fails = true;
    o.display_error = "no screen here";
    pc::headless::enable(o);
    int driver = VGA, mode = VGAMED;
    initgraph(&driver, &mode, "");
    EXPECT_EQ(graphresult(), grNotDetected);
    EXPECT_EQ(graph_error(), "no screen here");
    bar(0, 0, 10, 10);  // nothing to draw on: must simply do nothing
    outtextxy(0, 0, "x");
    closegraph();
    pc::headless::disable();
}

TEST_F(Graph, SetRgbPaletteKeepsTheLowSixBits) {
    struct Case {
        int colour, r, g, b;
        std::array<uint8_t, 3> dac;
    };
    // Only the low six bits reach the DAC. For example 128+17 gives 17, 255 gives 63, 100 (64+36)
    // gives 36, -1 gives 63 and 256 gives 0.
    const Case cases[] = {
        {15, 63, 63, 0, {63, 63, 0}},
        {1, 64 + 5, 128 + 17, 255, {5, 17, 63}},
        {7, 28, 28, 28, {28, 28, 28}},
        {0, -1, 256, 100, {63, 0, 36}},
    };
    for (const Case& c : cases) {
        setrgbpalette(c.colour, c.r, c.g, c.b);
        EXPECT_EQ(pc::get_dac(c.colour), c.dac) << "colour " << c.colour;
    }
}

TEST_F(Graph, SolidBarFillsExactlyTheInclusiveRectangle) {
    struct Case {
        Box bar, expect;
    };
    const Case cases[] = {
        {{10, 20, 30, 25}, {10, 20, 30, 25}},
        {{5, 5, 5, 5}, {5, 5, 5, 5}},
        {{600, 340, 700, 400}, {600, 340, 639, 349}},  // cut at the screen's edge
        {{-50, -50, 3, 2}, {0, 0, 3, 2}},
    };
    for (const Case& c : cases) {
        Clear();
        setfillstyle(SOLID_FILL, 8);
        bar(c.bar.left, c.bar.top, c.bar.right, c.bar.bottom);
        const Box e = Extent();
        EXPECT_EQ(e.left, c.expect.left);
        EXPECT_EQ(e.top, c.expect.top);
        EXPECT_EQ(e.right, c.expect.right);
        EXPECT_EQ(e.bottom, c.expect.bottom);
        // The fill must cover the whole clipped rectangle, not just reach its corners. The edge
        // case gives 40 columns by 10 rows, 400 pixels.
        const int area = (c.expect.right - c.expect.left + 1) * (c.expect.bottom - c.expect.top + 1);
        EXPECT_EQ(Count(8), area) << "the rectangle is filled completely";
    }
}

TEST_F(Graph, SlashFillIsThickLinesRisingToTheRightOnColourZero) {
    // The page is first set to 9, so the checks prove the bar writes colour 0 over its unset
    // pattern cells instead of leaving them.
    std::fill(pc::page(0), pc::page(0) + W * H, uint8_t{9});
    setfillstyle(SLASH_FILL, 15);
    bar(0, 200, 639, 349);
    int set = 0;
    for (int y = 200; y <= 349; ++y)
        for (int x = 0; x < W; ++x) {
            const uint8_t p = At(x, y);
            ASSERT_TRUE(p == 15 || p == 0) << x << "," << y;
            set += p == 15;
            // Rising to the right: the line goes on up and to the right.
            if (p == 15 && y > 200 && x < W - 1) {
                EXPECT_EQ(At(x + 1, y - 1), 15) << x << "," << y;
            }
        }
    // 640 columns times 150 rows times 3/8 is 36000 set pixels.
    EXPECT_EQ(set, W * 150 * 3 / 8) << "three pixels in eight are set: thick lines";
    EXPECT_EQ(At(0, 199), 9) << "nothing outside the bar";

    // Two neighbouring bars make the same picture as one bar over both.
    const std::vector<uint8_t> whole = Page(0);
    // The bar is cleared and redrawn as two halves meeting at x 300/301. An identical page shows
    // the pattern is tied to screen coordinates, not to each bar's left edge.
    setfillstyle(SOLID_FILL, 0);
    bar(0, 200, 639, 349);
    setfillstyle(SLASH_FILL, 15);
    bar(0, 200, 300, 349);
    bar(301, 200, 639, 349);
    EXPECT_EQ(Page(0), whole);
}

TEST_F(Graph, LineDrawsBothEndsAndOnePixelPerStep) {
    struct Case {
        int x1, y1, x2, y2;
    };
    const Case cases[] = {
        {10, 10, 60, 10},    // horizontal
        {30, 100, 30, 40},   // vertical, upwards
        {0, 0, 99, 99},      // diagonal
        {200, 50, 210, 80},  // steep
        {300, 60, 250, 75},  // shallow, leftwards
        {7, 7, 7, 7},        // a dot
    };
    setcolor(14);
    for (const Case& c : cases) {
        Clear();
        line(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(At(c.x1, c.y1), 14);
        EXPECT_EQ(At(c.x2, c.y2), 14);
        const int dx = std::abs(c.x2 - c.x1), dy = std::abs(c.y2 - c.y1);
        // For example the steep case has dx 10 and dy 30, so exactly 31 pixels.
        EXPECT_EQ(Count(14), std::max(dx, dy) + 1) << "one pixel per step of the longer side";
        const Box e = Extent();
        EXPECT_EQ(e.left, std::min(c.x1, c.x2));
        EXPECT_EQ(e.right, std::max(c.x1, c.x2));
        EXPECT_EQ(e.top, std::min(c.y1, c.y2));
        EXPECT_EQ(e.bottom, std::max(c.y1, c.y2));
        // Each pixel lies within half a pixel of the ideal line.
        for (int y = e.top; y <= e.bottom; ++y)
            for (int x = e.left; x <= e.right; ++x) {
                if (At(x, y) != 14) continue;
                // The cross product equals the perpendicular distance from (x,y) to the ideal line
                // times the line's length. Dividing the bound by max(dx,dy) therefore limits the
                // offset along the minor axis to half a pixel. The dot case gives 0.
                const double cross =
                    std::abs(double(c.x2 - c.x1) * (y - c.y1) - double(c.y2 - c.y1) * (x - c.x1));
                EXPECT_LE(cross, 0.5 * std::max(dx, dy) + 1e-9) << x << "," << y;
            }
    }
}

TEST_F(Graph, PartlyHiddenLinesKeepTheirVisiblePixels) {
    setcolor(15);
    // Both ends lie off screen, yet all 640 pixels of row 50 must be drawn.
    line(-100, 50, 700, 50);
    for (int x = 0; x < W; ++x) EXPECT_EQ(At(x, 50), 15);
    Clear();
    line(-20, -20, 20, 20);  // the part from (0,0) to (20,20) is the diagonal
    // Only the 21 visible pixels (0,0) to (20,20) may appear.
    EXPECT_EQ(Count(15), 21);
    for (int i = 0; i <= 20; ++i) EXPECT_EQ(At(i, i), 15);
}

TEST_F(Graph, NothingIsWrittenOutsideTheScreen) {
    // Page 1 follows page 0 in memory: a stray write past page 0 lands there.
    const std::vector<uint8_t> before = Page(1);
    setcolor(15);
    // INT_MIN and INT_MAX exercise overflow in clipping arithmetic. W and H are the first
    // coordinates just past the screen.
    const int huge[] = {INT_MIN, -1000000000, -1, W, H, 1000000000, INT_MAX};
    for (int a : huge)
        for (int b : huge) {
            line(a, b, b, a);
            line(a, 0, b, H - 1);
            putpixel(a, b, 15);
            outtextxy(a, b, "Xy");
            setfillstyle(SLASH_FILL, 15);
            bar(a, b, b, a);
        }
    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 2);
    outtextxy(630, 345, "Clipped text");
    outtextxy(-30, -10, "Clipped text");
    EXPECT_EQ(Page(1), before);
    Clear();
    // Only rows 0..H-1 exist, so the clipped diagonal is the H pixels (i,i).
    line(INT_MIN, INT_MIN, INT_MAX, INT_MAX);  // the diagonal through the origin
    for (int i = 0; i < H; ++i) EXPECT_EQ(At(i, i), 15) << i;
    EXPECT_EQ(Count(15), H);
    Clear();
    // Near the screen the ideal y is about 174.5. Each column must get exactly one pixel, in row
    // 174 or 175.
    line(INT_MIN, 0, INT_MAX, 349);  // crosses the screen half way down, nearly flat
    for (int x = 0; x < W; ++x) EXPECT_EQ((At(x, 174) == 15) + (At(x, 175) == 15), 1) << x;
    EXPECT_EQ(Count(15), W);
}

TEST_F(Graph, BitmapTextAdvancesEightAndDrawsOnlyGlyphPixels) {
    std::fill(pc::page(0), pc::page(0) + W * H, uint8_t{3});
    setcolor(15);
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    // Eleven characters at 8 pixels each give 88.
    EXPECT_EQ(textwidth("Load Matrix"), 88);
    EXPECT_EQ(textheight("Load Matrix"), 8);
    outtextxy(18, 225, "AbA");
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 8; ++col) {
            // font8x8_row returns one byte per glyph row, with bit 7 as the leftmost column.
            const bool a = font8x8_row('A', row) & (0x80 >> col);
            const bool b = font8x8_row('b', row) & (0x80 >> col);
            EXPECT_EQ(At(18 + col, 225 + row), a ? 15 : 3);
            EXPECT_EQ(At(26 + col, 225 + row), b ? 15 : 3);
            EXPECT_EQ(At(34 + col, 225 + row), a ? 15 : 3);
        }
    // The background 3 must survive everywhere except the glyphs' set bits.
    for (int i = 0; i < W * H; ++i) ASSERT_TRUE(pc::page(0)[i] == 3 || pc::page(0)[i] == 15);

    // Size 2 doubles every pixel and the advance.
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 2);
    // Two characters at 16 pixels each give 32.
    EXPECT_EQ(textwidth("AB"), 32);
    setcolor(1);
    outtextxy(100, 100, "A");
    // At size 2 each font pixel becomes a 2x2 block, so screen pixel (x,y) takes font row y/2 and
    // column x/2.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(At(100 + x, 100 + y) == 1, bool(font8x8_row('A', y / 2) & (0x80 >> (x / 2))));
}

TEST(Font8x8, EveryPrintableCharacterButSpaceHasPixels) {
    for (int c = 33; c <= 126; ++c) {
        int bits = 0;
        for (int r = 0; r < 8; ++r) bits |= font8x8_row(static_cast<unsigned char>(c), r);
        EXPECT_NE(bits, 0) << char(c);
    }
    // Space, code 200 and code 7 must all draw nothing.
    for (int r = 0; r < 8; ++r) EXPECT_EQ(font8x8_row(' ', r) | font8x8_row(200, r) | font8x8_row(7, r), 0);
}

// The panel's stroked texts keep inside the areas cleared or framed for them.
TEST_F(Graph, StrokedTextsStayInsideTheirAreas) {
    struct Case {
        int font, size, x, y;
        const char* text;
        Box box;
    };
    const Case cases[] = {
        {TRIPLEX_FONT, 1, 202, 255, "Morphing frame: ", {202, 255, 361, 285}},
        {TRIPLEX_FONT, 1, 362, 255, "255", {362, 255, 402, 285}},
        {TRIPLEX_FONT, 2, 200, 203, "ZENTIX Version 0.3!", {200, 200, 639, 229}},
        {SANS_SERIF_FONT, 1, 205, 228, "Messages:", {205, 228, 300, 251}},
    };
    for (const Case& c : cases) {
        Clear();
        setcolor(15);
        settextstyle(c.font, HORIZ_DIR, c.size);
        // Stroked, not the bitmap fallback.
        EXPECT_NE(textwidth(c.text), 8 * c.size * static_cast<int>(std::string(c.text).size())) << c.text;
        outtextxy(c.x, c.y, c.text);
        const Box e = Extent();
        ASSERT_LE(e.left, e.right) << c.text << ": nothing drawn";
        EXPECT_GE(e.left, c.box.left) << c.text;
        EXPECT_GE(e.top, c.box.top) << c.text;
        EXPECT_LE(e.right, c.box.right) << c.text;
        EXPECT_LE(e.bottom, c.box.bottom) << c.text;
        EXPECT_LE(e.top, c.y + 1) << c.text << ": the capitals start at y";
        // The bitmap font is 8*size pixels tall, so at least 12*size rules the fallback out.
        EXPECT_GE(e.bottom - e.top + 1, 12 * c.size) << c.text << ": taller than the bitmap font";
        // The page starts all 0, so any pixel outside colours 15 and 0 would be a stray colour.
        EXPECT_EQ(Count(15) + Count(0), W * H) << "only the current colour is drawn";
    }
}

TEST_F(Graph, StrokedSizeTwoIsTwiceSizeOne) {
    const char* text = "Morph";
    for (int font : {TRIPLEX_FONT, SANS_SERIF_FONT}) {
        settextstyle(font, HORIZ_DIR, 1);
        const int w1 = textwidth(text), h1 = textheight(text);
        settextstyle(font, HORIZ_DIR, 2);
        // A tolerance of 1 allows for rounding when scaling the strokes.
        EXPECT_NEAR(textwidth(text), 2 * w1, 1);
        EXPECT_NEAR(textheight(text), 2 * h1, 1);
    }
}

// Without usable stroked font files the texts come out in the bitmap font at
// the same size.
TEST_F(Graph, StrokedFontFallsBackToTheBitmapFont) {
    const fs::path dir = fs::path(::testing::TempDir()) / "graph_fonts";
    struct Case {
        const char* name;
        std::string content;  // empty: no file at all
    };
    const Case cases[] = {
        {"missing", ""},
        {"truncated", "12345  1JZ\n12345  9MWRFRT RRYQ"},
        {"garbage", std::string(300, '\xff')},
        {"too few glyphs", "12345  1JZ\n12345  6NVRFQM RSFQM\n"},
    };
    // The reference picture is drawn in the bitmap font at size 2 before the font directory
    // changes. Each broken-font case must reproduce it pixel for pixel.
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 2);
    setcolor(15);
    outtextxy(202, 255, "Go 12");
    const std::vector<uint8_t> bitmap = Page(0);
    for (const Case& c : cases) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        // An empty content writes no files. Otherwise both .jhf names get the same damaged text.
        if (!c.content.empty())
            for (const char* f : {"rowmant.jhf", "futural.jhf"})
                std::ofstream(dir / f, std::ios::binary) << c.content;
        set_stroke_font_dir(dir.string());
        Clear();
        for (int font : {TRIPLEX_FONT, SANS_SERIF_FONT}) {
            settextstyle(font, HORIZ_DIR, 2);
            // Five characters at 16 pixels each give 80, the bitmap width at size 2.
            EXPECT_EQ(textwidth("Go 12"), 80) << c.name;
            outtextxy(202, 255, "Go 12");
            // Both fonts draw at the same spot, so the page must match the reference after each
            // one.
            EXPECT_EQ(Page(0), bitmap) << c.name;
        }
    }
    fs::remove_all(dir);
}

TEST_F(Graph, CurrentPositionIsKept) {
    moveto(206, 252);
    EXPECT_EQ(getx(), 206);
    EXPECT_EQ(gety(), 252);
    outtextxy(10, 10, "x");
    EXPECT_EQ(getx(), 206) << "outtextxy leaves the current position alone";
}

// ---- The .jhf reader ----

// A font of 95 glyphs: space, then the same two-stroke glyph for the rest.
std::string SyntheticFont(const std::string& glyph) {
    // The first record is the blank space glyph, then 94 copies of the given one, giving 95 glyphs
    // for codes 32 to 126.
    std::string text = "12345  1JZ\n";
    for (int i = 0; i < 94; ++i) text += glyph + "\n";
    return text;
}

TEST(Hershey, ReadsBearingsStrokesAndWrappedRecords) {
    HersheyFont font;
    // "I": bearings -4..4, a stroke from (0,-12) to (0,9), pen up, a dot at (1,9).
    ASSERT_TRUE(parse_hershey(SyntheticFont("12345  5NVRFR[ RS["), font));
    ASSERT_EQ(font.glyphs.size(), 95u);
    // Glyphs are indexed by character code minus 32.
    const HersheyGlyph& g = font.glyphs['I' - 32];
    EXPECT_EQ(g.left, -4);
    EXPECT_EQ(g.right, 4);
    ASSERT_EQ(g.paths.size(), 2u);
    ASSERT_EQ(g.paths[0].size(), 2u);
    EXPECT_EQ(g.paths[0][0].x, 0);
    EXPECT_EQ(g.paths[0][0].y, -12);
    EXPECT_EQ(g.paths[0][1].y, 9);
    ASSERT_EQ(g.paths[1].size(), 1u);
    EXPECT_EQ(g.paths[1][0].x, 1);
    EXPECT_TRUE(font.glyphs[0].paths.empty());

    HersheyFont wrapped;
    // The same record broken by "\n" and by "\r\n" must parse to the same paths, so line breaks
    // inside a record are skipped.
    ASSERT_TRUE(parse_hershey(SyntheticFont("12345  5NVRF\nR[ R\r\nS["), wrapped));
    const HersheyGlyph& w = wrapped.glyphs['I' - 32];
    ASSERT_EQ(w.paths.size(), 2u);
    EXPECT_EQ(w.paths[0][1].y, 9);
    EXPECT_EQ(w.paths[1][0].x, 1);
}

TEST(Hershey, RefusesDamagedText) {
    const std::string cases[] = {
        SyntheticFont("12345  9NVRFR[ RS["),    // count larger than the record
        SyntheticFont("12345  xNVRFR["),        // count not a number
        SyntheticFont("12345  3NV\x01\x02R["),  // control characters as coordinates
        SyntheticFont("12345   NV"),            // no count
        "",
        std::string(5000, 'R'),
    };
    for (const std::string& text : cases) {
        HersheyFont font;
        EXPECT_FALSE(parse_hershey(text, font)) << text.substr(0, 40);
        // A refused text must leave no partial glyph list behind.
        EXPECT_TRUE(font.glyphs.empty());
    }
}

TEST(Hershey, LoadsTheInstalledFonts) {
    for (const char* name : {"rowmant.jhf", "futural.jhf"}) {
        HersheyFont font;
        ASSERT_TRUE(load_hershey(std::string(kFontDir) + "/" + name, font)) << name;
        const HersheyGlyph& m = font.glyphs['M' - 32];
        EXPECT_FALSE(m.paths.empty());
        int top = 99, bottom = -99;
        for (const auto& path : m.paths)
            for (const HersheyPoint& p : path) {
                top = std::min(top, p.y);
                bottom = std::max(bottom, p.y);
            }
        // In both installed fonts the capital M spans y -12 to 9.
        EXPECT_EQ(top, -12) << name;
        EXPECT_EQ(bottom, 9) << name;
    }
    HersheyFont none;
    // A missing file is reported as failure, not as an empty font.
    EXPECT_FALSE(load_hershey("/nonexistent/rowmant.jhf", none));
}

}  // namespace
