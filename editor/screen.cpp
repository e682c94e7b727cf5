// Picture loading and the grey display of the two pictures, the hidden
// backup page and the line primitives that draw and erase matrix lines.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "editor/zentx.h"
#include "pc/display.h"
#include "pc/dosfs.h"

namespace {

constexpr int kScreenW = 640;
constexpr int kPictureRows = 200;
constexpr int kRowBytes = 960;

uint8_t* Page(int n) { return pc::page(n); }

// Reads and checks the header; on success the file stands after the ID field.
bool ReadTgaHeader(std::FILE* f, uint8_t& descriptor) {
    uint8_t h[18];
    if (std::fread(h, 1, 18, f) != 18) return false;
    const int width = h[12] | (h[13] << 8), height = h[14] | (h[15] << 8);
    if (h[1] != 0 || h[2] != 2 || width != 320 || height != 200 || h[16] != 24) return false;
    descriptor = h[17];
    return std::fseek(f, h[0], SEEK_CUR) == 0;
}

}  // namespace

int LoadPicture(const char* name, int slot) {
    pc::FilePtr f = pc::dos_fopen(name, "rb");
    if (!f) return 1;
    uint8_t descriptor = 0;
    if (!ReadTgaHeader(f.get(), descriptor)) return 1;
    // The buffer keeps what it held when the file ends early, as the loader always did.
    std::vector<uint8_t> buffer(8000, 0);
    uint32_t dest = SlotOffset(slot);
    for (int piece = 0; piece < 24; ++piece) {
        std::fread(buffer.data(), 1, buffer.size(), f.get());
        if (std::ferror(f.get())) return 1;
        StoreWrite(dest, buffer.data(), 8000);
        dest += 8000;
    }
    f.reset();
    // Rows stored bottom row first are turned the right way up, 5 rows a side at a time.
    if (!(descriptor & 0x20)) {
        std::vector<uint8_t> top(4800), bottom(4800), row(kRowBytes);
        for (int pass = 0; pass < 20; ++pass) {
            const uint32_t top_at = SlotOffset(slot) + pass * 4800u;
            const uint32_t bottom_at = SlotOffset(slot) + (195 - pass * 5) * static_cast<uint32_t>(kRowBytes);
            StoreRead(top_at, top.data(), 4800);
            StoreRead(bottom_at, bottom.data(), 4800);
            for (int r = 0; r < 5; ++r) {
                std::memcpy(row.data(), &top[r * kRowBytes], kRowBytes);
                std::memcpy(&top[r * kRowBytes], &bottom[(4 - r) * kRowBytes], kRowBytes);
                std::memcpy(&bottom[(4 - r) * kRowBytes], row.data(), kRowBytes);
            }
            StoreWrite(top_at, top.data(), 4800);
            StoreWrite(bottom_at, bottom.data(), 4800);
        }
    }
    // Rows stored right to left are mirrored, 10 rows at a time.
    if (descriptor & 0x10) {
        std::vector<uint8_t> rows(9600);
        for (int pass = 0; pass < 20; ++pass) {
            const uint32_t at = SlotOffset(slot) + pass * 9600u;
            StoreRead(at, rows.data(), 9600);
            for (int r = 0; r < 10; ++r) {
                uint8_t* p = &rows[r * kRowBytes];
                for (int i = 0, j = 319; i < j; ++i, --j)
                    std::swap_ranges(p + i * 3, p + i * 3 + 3, p + j * 3);
            }
            StoreWrite(at, rows.data(), 9600);
        }
    }
    return 0;
}

int SCREENLOAD(const char* name, int xoffset) {
    const int slot = xoffset == 0 ? 3 : 4;
    if (LoadPicture(name, slot) != 0) return 1;
    SHOWPIC(slot, xoffset != 0);
    return 0;
}

void SHOWPIC(int slot, int right_half) {
    uint8_t* page0 = Page(0);
    if (!page0) return;
    std::array<uint8_t, kRowBytes> row{};
    const int x0 = right_half ? 320 : 0;
    for (int r = 0; r < kPictureRows; ++r) {
        StoreRead(SlotOffset(slot) + static_cast<uint32_t>(r) * kRowBytes, row.data(), kRowBytes);
        uint8_t* out = page0 + r * kScreenW + x0;
        for (int p = 0; p < 320; ++p)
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
