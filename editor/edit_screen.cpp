// Picture loading and the grey display of the two pictures, the hidden
// backup page and the line primitives that draw and erase matrix lines.
#include "editor/edit_screen.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/picture.h"
#include "core/tga.h"
#include "editor/store.h"
#include "pc/display.h"

using namespace base;
using namespace core;

namespace editor {

namespace {

constexpr int kScreenW = 640;
constexpr int kPictureRows = kPictureHeight;
constexpr int kRowBytes = static_cast<int>(kPictureRowBytes);

uint8_t* Page(int n) { return pc::page(n); }

}  // namespace

Result LoadPicture(const char* name, int slot, photo::Fit fit) {
    Picture picture;
    Result read = ReadPictureFile(name, picture, fit);
    if (read) StoreWrite(SlotOffset(slot), picture.data(), static_cast<uint32_t>(kPictureBytes));
    return read;
}

int SCREENLOAD(const char* name, int xoffset, photo::Fit fit, std::string* reason) {
    const int slot = xoffset == 0 ? 3 : 4;
    if (const Result loaded = LoadPicture(name, slot, fit); !loaded) {
        if (reason) *reason = loaded.reason();
        return 1;
    }
    SHOWPIC(slot, xoffset != 0);
    return 0;
}

void SHOWPIC(int slot, int right_half) {
    uint8_t* page0 = Page(0);
    if (!page0) return;
    std::array<uint8_t, kRowBytes> row{};
    const int x0 = right_half ? kPictureWidth : 0;
    for (int r = 0; r < kPictureRows; ++r) {
        StoreRead(SlotOffset(slot) + static_cast<uint32_t>(r) * kRowBytes, row.data(), kRowBytes);
        uint8_t* out = page0 + r * kScreenW + x0;
        for (int p = 0; p < kPictureWidth; ++p)
            out[p] = static_cast<uint8_t>(GreyLevel(row[p * 3], row[p * 3 + 1], row[p * 3 + 2]));
    }
}

void XCFIRST() {
    if (Page(0) && Page(1)) std::memcpy(Page(1), Page(0), kScreenW * kPictureRows);
}

void XCOPY() {
    if (Page(0) && Page(1)) std::memcpy(Page(0), Page(1), kScreenW * kPictureRows);
}

namespace {

// The one line walk behind SLINE and XLINE: ordered along the longer axis, so
// either order of the end points covers the same pixels; the far end is not drawn.
template <typename Plot>
void WalkLine(int x1, int y1, int x2, int y2, Plot plot) {
    const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    if (dx > dy) {
        if (x1 >= x2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        const int step = y1 <= y2 ? 1 : -1;
        int x = x1, y = y1, error = 0;
        do {
            plot(x, y);
            ++x;
            error += dy;
            if (error >= dx) {
                y += step;
                error -= dx;
            }
        } while (x != x2);
    } else if (dy > 0) {
        if (y1 >= y2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        const int step = x1 <= x2 ? 1 : -1;
        int x = x1, y = y1, error = 0;
        do {
            plot(x, y);
            ++y;
            error += dx;
            if (error >= dy) {
                x += step;
                error -= dy;
            }
        } while (y != y2);
    }
}

// Lines are drawn only inside the picture area: a loaded file is checked, but
// the primitives never write anywhere else whatever they are given.
bool InPictureArea(int x, int y) { return x >= 0 && x < kScreenW && y >= 0 && y < kPictureRows; }

}  // namespace

void SLINE(int x1, int y1, int x2, int y2) {
    uint8_t* p0 = Page(0);
    if (!p0) return;
    WalkLine(x1, y1, x2, y2, [&](int x, int y) {
        if (InPictureArea(x, y)) p0[y * kScreenW + x] = 15;
    });
}

void XLINE(int x1, int y1, int x2, int y2) {
    uint8_t* p0 = Page(0);
    const uint8_t* p1 = Page(1);
    if (!p0 || !p1) return;
    WalkLine(x1, y1, x2, y2, [&](int x, int y) {
        if (InPictureArea(x, y)) p0[y * kScreenW + x] = p1[y * kScreenW + x];
    });
}

}  // namespace editor
