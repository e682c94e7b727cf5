// The editor's graphics library on the platform's indexed display: everything
// is drawn straight into page 0 and clipped to the screen.
#include "editor/graph.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "editor/editor_state.h"
#include "editor/font8x8.h"
#include "editor/hershey.h"
#include "pc/display.h"

namespace editor {

namespace {

constexpr int kWidth = 640, kHeight = 350, kPages = 2;

// Fill patterns, one byte a row, bit 7 leftmost; anchored to the screen so
// that neighbouring bars line up.
constexpr uint8_t kSlash[8] = {0x07, 0x0E, 0x1C, 0x38, 0x70, 0xE0, 0xC1, 0x83};    // thick ///
constexpr uint8_t kLtSlash[8] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};  // thin ///

// Stroked fonts: the capital line of a Hershey glyph is at -12 and the
// lowest descender at +16. One font unit at size 1 is kUnitX by kUnitY
// pixels, which makes capitals about 13 pixels tall and keeps "Morphing
// frame: " inside 160 pixels.
constexpr int kCapTop = -12, kDescent = 16;
constexpr double kUnitX = 0.52, kUnitY = 0.6;

struct StrokeFont {
    bool tried = false;
    bool usable = false;
    HersheyFont font;
};

struct Graph {
    int result = grOk;
    std::string error;
    int colour = 15;
    int fill_pattern = SOLID_FILL;
    int fill_colour = 15;
    int font = DEFAULT_FONT;
    int size = 1;
    int cp_x = 0, cp_y = 0;
    std::string font_dir = "/usr/share/hershey-fonts";
    StrokeFont triplex, sans;
};

Graph& G() {
    static Graph g;
    return g;
}

// The library as before initgraph: default colours and styles, the fonts
// from their usual place and not yet read.
void ResetGraph() { G() = Graph{}; }

[[maybe_unused]] const bool graph_registered = RegisterStateReset(StateGroup::Graphics, ResetGraph);

// The page being drawn on and its size; null when no display is open.
struct Surface {
    uint8_t* pixels = nullptr;
    int width = 0, height = 0;
};

Surface Screen() {
    Surface s;
    if (!pc::display_is_open()) return s;
    s.pixels = pc::page(0);
    s.width = pc::screen_width();
    s.height = pc::screen_height();
    if (s.width <= 0 || s.height <= 0) s.pixels = nullptr;
    return s;
}

inline void Plot(const Surface& s, int x, int y, int colour) {
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) return;
    s.pixels[static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(x)] =
        static_cast<uint8_t>(colour & 15);
}

// Bresenham's line, computed per step from the start so that only the
// on-screen steps are visited: y (or x) of step i is the start plus
// round(i * dminor / dmajor), halves rounded away from the start.
void DrawLine(const Surface& s, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int colour) {
    if (!s.pixels) return;
    const int64_t dx = std::llabs(x2 - x1), dy = std::llabs(y2 - y1);
    const int64_t sx = x2 < x1 ? -1 : 1, sy = y2 < y1 ? -1 : 1;
    const bool x_major = dx >= dy;
    const int64_t major0 = x_major ? x1 : y1, minor0 = x_major ? y1 : x1;
    const int64_t smajor = x_major ? sx : sy, sminor = x_major ? sy : sx;
    const int64_t dmajor = x_major ? dx : dy, dminor = x_major ? dy : dx;
    const int64_t limit = x_major ? s.width : s.height;
    // Steps i whose major coordinate major0 + smajor * i lies in 0..limit-1.
    int64_t lo, hi;
    if (smajor > 0) {
        lo = -major0;
        hi = limit - 1 - major0;
    } else {
        lo = major0 - (limit - 1);
        hi = major0;
    }
    lo = std::max<int64_t>(lo, 0);
    hi = std::min<int64_t>(hi, dmajor);
    for (int64_t i = lo; i <= hi; ++i) {
        const int64_t minor =
            dmajor == 0 ? minor0 : minor0 + sminor * ((2 * i * dminor + dmajor) / (2 * dmajor));
        const int64_t major = major0 + smajor * i;
        const int64_t x = x_major ? major : minor, y = x_major ? minor : major;
        if (x >= 0 && y >= 0 && x < s.width && y < s.height)
            Plot(s, static_cast<int>(x), static_cast<int>(y), colour);
    }
}

// Lines far outside the screen are first cut (Liang-Barsky) to a box a little
// larger than the screen, so that the per-step arithmetic cannot overflow.
void ClippedLine(const Surface& s, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int colour) {
    constexpr int64_t kSafe = 1 << 20;
    auto far = [](int64_t v) { return v < -kSafe || v > kSafe; };
    if (!far(x1) && !far(y1) && !far(x2) && !far(y2)) {
        DrawLine(s, x1, y1, x2, y2, colour);
        return;
    }
    const double xmin = -16, ymin = -16, xmax = s.width + 16.0, ymax = s.height + 16.0;
    const double fx1 = static_cast<double>(x1), fy1 = static_cast<double>(y1);
    const double ddx = static_cast<double>(x2) - fx1, ddy = static_cast<double>(y2) - fy1;
    double t0 = 0, t1 = 1;
    const double p[4] = {-ddx, ddx, -ddy, ddy};
    const double q[4] = {fx1 - xmin, xmax - fx1, fy1 - ymin, ymax - fy1};
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0) {
            if (q[k] < 0) return;
            continue;
        }
        const double t = q[k] / p[k];
        if (p[k] < 0) {
            if (t > t1) return;
            t0 = std::max(t0, t);
        } else {
            if (t < t0) return;
            t1 = std::min(t1, t);
        }
    }
    DrawLine(s, std::llround(fx1 + t0 * ddx), std::llround(fy1 + t0 * ddy), std::llround(fx1 + t1 * ddx),
             std::llround(fy1 + t1 * ddy), colour);
}

const HersheyFont* StrokedFont(int font) {
    Graph& g = G();
    StrokeFont* slot = nullptr;
    const char* file = nullptr;
    // Triplex is a serif face drawn with three strokes; sans-serif the single-stroke Futura.
    if (font == TRIPLEX_FONT) {
        slot = &g.triplex;
        file = "rowmant.jhf";
    } else if (font == SANS_SERIF_FONT) {
        slot = &g.sans;
        file = "futural.jhf";
    } else {
        return nullptr;
    }
    if (!slot->tried) {
        slot->tried = true;
        slot->usable = load_hershey(g.font_dir + "/" + file, slot->font);
    }
    return slot->usable ? &slot->font : nullptr;
}

const HersheyGlyph* Glyph(const HersheyFont& font, unsigned char c) {
    if (c < 32 || c > 126) c = ' ';
    const size_t i = static_cast<size_t>(c - 32);
    return i < font.glyphs.size() ? &font.glyphs[i] : nullptr;
}

// Width of a text in font units.
int StrokedUnits(const HersheyFont& font, const char* text) {
    int units = 0;
    for (const char* p = text; *p; ++p) {
        if (const HersheyGlyph* glyph = Glyph(font, static_cast<unsigned char>(*p)))
            units += glyph->right - glyph->left;
    }
    return units;
}

void StrokedText(const Surface& s, const HersheyFont& font, int64_t x, int64_t y, int size, const char* text,
                 int colour) {
    const double ux = kUnitX * size, uy = kUnitY * size;
    int pen = 0;  // in font units, so that rounding does not add up along the line
    for (const char* p = text; *p; ++p) {
        const HersheyGlyph* glyph = Glyph(font, static_cast<unsigned char>(*p));
        if (!glyph) continue;
        for (const auto& path : glyph->paths) {
            auto px = [&](const HersheyPoint& q) { return x + std::llround((pen + q.x - glyph->left) * ux); };
            auto py = [&](const HersheyPoint& q) { return y + std::llround((q.y - kCapTop) * uy); };
            // From size 2 on the pen is two pixels wide, or the strokes look hairline thin.
            for (int thick = 0; thick < (size > 1 ? 2 : 1); ++thick) {
                if (path.size() == 1)
                    ClippedLine(s, px(path[0]) + thick, py(path[0]), px(path[0]) + thick, py(path[0]),
                                colour);
                for (size_t k = 1; k < path.size(); ++k)
                    ClippedLine(s, px(path[k - 1]) + thick, py(path[k - 1]), px(path[k]) + thick, py(path[k]),
                                colour);
            }
        }
        pen += glyph->right - glyph->left;
    }
}

void BitmapText(const Surface& s, int x, int y, int size, const char* text, int colour) {
    if (y >= s.height || y <= -8 * size) return;
    for (const char* p = text; *p; ++p, x += 8 * size) {
        if (x >= s.width) break;
        if (x + 8 * size <= 0) continue;
        for (int row = 0; row < 8; ++row) {
            const uint8_t bits = font8x8_row(static_cast<unsigned char>(*p), row);
            for (int col = 0; col < 8; ++col) {
                if (!(bits & (0x80 >> col))) continue;
                for (int dy = 0; dy < size; ++dy)
                    for (int dx = 0; dx < size; ++dx)
                        Plot(s, x + col * size + dx, y + row * size + dy, colour);
            }
        }
    }
}

}  // namespace

void initgraph(int* driver, int* mode, const char* path) {
    Graph& g = G();
    const std::string dir = g.font_dir;
    g = Graph{};
    // A given path names where the stroked fonts are; the editor gives none.
    g.font_dir = path && *path ? std::string(path) : dir;
    std::string why;
    if (pc::display_open(kWidth, kHeight, kPages, "ZENTX", why)) {
        g.result = grOk;
        if (driver) *driver = VGA;
        if (mode) *mode = VGAMED;
    } else {
        g.result = grNotDetected;
        g.error = why.empty() ? std::string("no display") : why;
        if (driver) *driver = grNotDetected;
    }
}

void closegraph() {
    if (pc::display_is_open()) pc::display_close();
}

int graphresult() { return G().result; }

const std::string& graph_error() { return G().error; }

void getpalette(palettetype* pal) {
    if (!pal) return;
    pal->size = 16;
    for (int i = 0; i < 16; ++i) pal->colors[i] = static_cast<signed char>(i);
}

void setrgbpalette(int colour, int r, int g, int b) {
    if (colour < 0 || colour > 255 || !pc::display_is_open()) return;
    pc::set_dac(colour, r & 63, g & 63, b & 63);
}

void setcolor(int colour) { G().colour = colour & 15; }

int getcolor() { return G().colour; }

void setfillstyle(int pattern, int colour) {
    G().fill_pattern = pattern;
    G().fill_colour = colour & 15;
}

void bar(int left, int top, int right, int bottom) {
    const Surface s = Screen();
    if (!s.pixels) return;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, s.width - 1);
    bottom = std::min(bottom, s.height - 1);
    const Graph& g = G();
    const uint8_t* pattern = g.fill_pattern == SLASH_FILL     ? kSlash
                             : g.fill_pattern == LTSLASH_FILL ? kLtSlash
                                                              : nullptr;
    for (int y = top; y <= bottom; ++y) {
        uint8_t* row = s.pixels + static_cast<size_t>(y) * static_cast<size_t>(s.width);
        for (int x = left; x <= right; ++x) {
            int colour = g.fill_colour;
            if (g.fill_pattern == 0) colour = 0;  // the empty fill: background only
            if (pattern && !(pattern[y & 7] & (0x80 >> (x & 7)))) colour = 0;
            row[x] = static_cast<uint8_t>(colour);
        }
    }
}

void line(int x1, int y1, int x2, int y2) { ClippedLine(Screen(), x1, y1, x2, y2, G().colour); }

void putpixel(int x, int y, int colour) {
    const Surface s = Screen();
    if (s.pixels) Plot(s, x, y, colour);
}

void settextstyle(int font, int direction, int size) {
    (void)direction;  // only horizontal text is drawn
    Graph& g = G();
    g.font = font == TRIPLEX_FONT || font == SANS_SERIF_FONT ? font : DEFAULT_FONT;
    g.size = std::clamp(size, 1, 10);
}

void outtextxy(int x, int y, const char* text) {
    const Surface s = Screen();
    if (!s.pixels || !text) return;
    const Graph& g = G();
    if (const HersheyFont* font = StrokedFont(g.font))
        StrokedText(s, *font, x, y, g.size, text, g.colour);
    else
        BitmapText(s, x, y, g.size, text, g.colour);
}

void moveto(int x, int y) {
    G().cp_x = x;
    G().cp_y = y;
}

int getx() { return G().cp_x; }

int gety() { return G().cp_y; }

int textwidth(const char* text) {
    if (!text) return 0;
    const Graph& g = G();
    if (const HersheyFont* font = StrokedFont(g.font))
        return static_cast<int>(std::lround(StrokedUnits(*font, text) * kUnitX * g.size));
    return static_cast<int>(std::char_traits<char>::length(text)) * 8 * g.size;
}

int textheight(const char* text) {
    (void)text;
    const Graph& g = G();
    if (StrokedFont(g.font)) return static_cast<int>(std::lround((kDescent - kCapTop) * kUnitY * g.size));
    return 8 * g.size;
}

void set_stroke_font_dir(const std::string& dir) {
    Graph& g = G();
    g.font_dir = dir;
    g.triplex = StrokeFont{};
    g.sans = StrokeFont{};
}

}  // namespace editor
