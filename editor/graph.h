// The editor's graphics library: the classic DOS C graphics calls it uses,
// drawn on page 0 of the 640x350 sixteen-colour display.
#pragma once
#include <cstdint>
#include <string>

namespace editor {

enum { VGA = 9, VGAMED = 1 };
enum { DEFAULT_FONT = 0, TRIPLEX_FONT = 1, SANS_SERIF_FONT = 3 };
enum { HORIZ_DIR = 0 };
enum { SOLID_FILL = 1, LTSLASH_FILL = 2, SLASH_FILL = 4 };
enum { grOk = 0, grNotDetected = -2 };

struct palettetype {
    unsigned char size;
    signed char colors[16];
};

// Opens the display (640x350, 16 colours, two pages). graphresult() tells
// whether it worked; graph_error() says why not.
void initgraph(int* driver, int* mode, const char* path);
void closegraph();
int graphresult();
const std::string& graph_error();

void getpalette(palettetype* pal);
void setrgbpalette(int colour, int r, int g, int b);  // low 6 bits of each count
void setcolor(int colour);
int getcolor();
void setfillstyle(int pattern, int colour);
void bar(int left, int top, int right, int bottom);  // inclusive, no outline
void line(int x1, int y1, int x2, int y2);           // both ends drawn
void putpixel(int x, int y, int colour);
void settextstyle(int font, int direction, int size);
void outtextxy(int x, int y, const char* text);  // top left corner at (x, y)
void moveto(int x, int y);
int getx();
int gety();
int textwidth(const char* text);
int textheight(const char* text);
// Where the stroked fonts are read from (Debian's hershey-fonts-data);
// tests point it elsewhere to check the fallback to the bitmap font.
void set_stroke_font_dir(const std::string& dir);

}  // namespace editor
