// The least a program must do to render the frames of a morph between two
// 320x200 TGA pictures with a mesh matrix: per frame, the crossings of the
// in-between matrix, two resampling passes per picture (across, then down
// through a transposed copy), the dissolve, and each frame written under a
// temporary name and renamed into place. No dots, no progress, no checks
// beyond what the work needs: the peer a render run is measured against.
//   minimal_morph MATRIX.MTX FIRST.TGA SECOND.TGA FRAMES
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int W = 320, H = 200, kBytes = W * H * 3;

std::vector<uint8_t> ReadPicture(const char* name) {
    std::vector<uint8_t> p(kBytes);
    std::FILE* f = std::fopen(name, "rb");
    uint8_t head[18];
    if (!f || std::fread(head, 1, 18, f) != 18 || std::fseek(f, head[0], SEEK_CUR) != 0 ||
        std::fread(p.data(), 1, kBytes, f) != static_cast<size_t>(kBytes)) {
        std::fprintf(stderr, "minimal_morph: cannot read %s\n", name);
        std::exit(1);
    }
    std::fclose(f);
    if (!(head[17] & 0x20))
        for (int y = 0; y < H / 2; ++y)
            std::swap_ranges(p.begin() + y * W * 3, p.begin() + (y + 1) * W * 3,
                             p.begin() + (H - 1 - y) * W * 3);
    return p;
}

struct Grid {
    int cols = 2, rows = 2;
    std::vector<int> x, y;  // [picture][col][row], picture 0 and 1
    int X(int m, int c, int r) const { return x[(m * 32 + c) * 32 + r]; }
    int Y(int m, int c, int r) const { return y[(m * 32 + c) * 32 + r]; }
};

Grid ReadMatrix(const char* name) {
    Grid g;
    g.x.assign(2 * 32 * 32, 0);
    g.y.assign(2 * 32 * 32, 0);
    std::FILE* f = std::fopen(name, "r");
    int start, end, total;
    if (!f || std::fscanf(f, "%d %d %d %d %d", &start, &end, &total, &g.cols, &g.rows) != 5 || g.cols < 2 ||
        g.cols > 32 || g.rows < 2 || g.rows > 32) {
        std::fprintf(stderr, "minimal_morph: cannot read %s\n", name);
        std::exit(1);
    }
    // Every matrix file holds 32 rows of 32 points per picture, used or not.
    for (int m = 0; m < 2; ++m)
        for (int r = 0; r < 32; ++r)
            for (int c = 0; c < 32; ++c) {
                int px, py;
                if (std::fscanf(f, "%d %d", &px, &py) != 2) std::exit(1);
                g.x[(m * 32 + c) * 32 + r] = px - 320 * m;
                g.y[(m * 32 + c) * 32 + r] = py;
            }
    std::fclose(f);
    return g;
}

// Crossings of a polyline through (along[k], across[k]) with positions 0..n-1.
void Cross(const int* along, const int* across, int count, int n, uint16_t* out, int stride) {
    for (int k = 0; k + 1 < count; ++k) {
        const int a1 = along[k], a2 = std::max(along[k + 1], a1 + 1), b1 = across[k], b2 = across[k + 1];
        for (int a = std::max(a1, 0); a <= std::min(a2, n - 1); ++a)
            out[a * stride] = static_cast<uint16_t>(b1 + (a - a1) * (b2 - b1) / (a2 - a1));
    }
}

// Column crossings of every scanline ([y][c]) and row crossings of every
// pixel column ([x][r]) of the points (px, py).
void Tables(const Grid& g, const std::vector<int>& px, const std::vector<int>& py, uint16_t* cols,
            uint16_t* rows) {
    int along[32], across[32];
    for (int c = 0; c < g.cols; ++c) {
        for (int r = 0; r < g.rows; ++r) along[r] = py[c * 32 + r], across[r] = px[c * 32 + r];
        Cross(along, across, g.rows, H, cols + c, g.cols);
    }
    for (int r = 0; r < g.rows; ++r) {
        for (int c = 0; c < g.cols; ++c) along[c] = px[c * 32 + r], across[c] = py[c * 32 + r];
        Cross(along, across, g.cols, W, rows + r, g.rows);
    }
}

// One line of n pixels, `from` bytes apart in `in` and `to` bytes apart in
// out, moved kCopy bytes at a time (4 where the byte after a pixel is
// written later anyway).
template <int from, int to, int kCopy>
void Resample(const uint8_t* in, uint8_t* out, int n, const uint16_t* s, const uint16_t* t, int k) {
    for (int j = 0; j + 1 < k; ++j) {
        const int ls = s[j + 1] - s[j], lt = t[j + 1] - t[j];
        if (lt <= 0) continue;
        const uint32_t step = static_cast<uint32_t>((static_cast<uint64_t>(std::max(ls, 0)) << 16) / lt);
        uint32_t at = 0;
        for (int q = t[j]; q < t[j + 1]; ++q, at += step) {
            std::memcpy(out + q * to, in + (s[j] + (at >> 16)) * from, kCopy);
        }
    }
    const uint8_t* p = in + s[k - 1] * from;
    for (int q = t[k - 1]; q < n; ++q) std::memcpy(out + q * to, p, kCopy);
}

void Warp(std::vector<uint8_t>& pic, std::vector<uint8_t>& tmp, const Grid& g, const uint16_t* src_cols,
          const uint16_t* src_rows, const uint16_t* dst_cols, const uint16_t* dst_rows) {
    for (int y = 0; y < H; ++y)  // across, into the transposed picture
        (y + 1 < H ? Resample<3, H * 3, 4> : Resample<3, H * 3, 3>)(&pic[y * W * 3], &tmp[y * 3], W,
                                                                    src_cols + y * g.cols,
                                                                    dst_cols + y * g.cols, g.cols);
    for (int x = 0; x < W; ++x)  // down, back into the picture
        (x + 1 < W ? Resample<3, W * 3, 4> : Resample<3, W * 3, 3>)(&tmp[x * H * 3], &pic[x * 3], H,
                                                                    src_rows + x * g.rows,
                                                                    dst_rows + x * g.rows, g.rows);
}

// In blocks of a fixed length, so that the compiler uses vector instructions.
void DissolveBlock(uint8_t* __restrict a, const uint8_t* __restrict b, uint16_t wa, uint16_t wb) {
    for (int i = 0; i < 64; ++i)
        a[i] = static_cast<uint8_t>(static_cast<uint16_t>(a[i] * wa + b[i] * wb) >> 8);
}

void Dissolve(uint8_t* a, const uint8_t* b, int w) {
    const uint16_t wa = static_cast<uint16_t>(256 - w), wb = static_cast<uint16_t>(w);
    static_assert(kBytes % 64 == 0);
    for (int i = 0; i < kBytes; i += 64) DissolveBlock(a + i, b + i, wa, wb);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: minimal_morph MATRIX.MTX FIRST.TGA SECOND.TGA FRAMES\n");
        return 2;
    }
    const Grid g = ReadMatrix(argv[1]);
    const std::vector<uint8_t> first = ReadPicture(argv[2]), second = ReadPicture(argv[3]);
    const int frames = std::atoi(argv[4]);
    // A byte to spare after each picture for the four-byte move of its last pixel.
    std::vector<uint8_t> a(kBytes + 1), b(kBytes + 1), tmp(kBytes + 1);
    const size_t nc = static_cast<size_t>(H) * g.cols, nr = static_cast<size_t>(W) * g.rows;
    std::vector<uint16_t> cols[2], rows[2], mid_cols[2], mid_rows[2];
    for (int m = 0; m < 2; ++m) {
        cols[m].resize(nc), rows[m].resize(nr), mid_cols[m].resize(nc), mid_rows[m].resize(nr);
        std::vector<int> px(32 * 32), py(32 * 32);
        for (int c = 0; c < g.cols; ++c)
            for (int r = 0; r < g.rows; ++r) px[c * 32 + r] = g.X(m, c, r), py[c * 32 + r] = g.Y(m, c, r);
        Tables(g, px, py, cols[m].data(), rows[m].data());
    }
    const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, W & 255, W >> 8, H, 0, 24, 0x20};
    std::vector<int> px(32 * 32), py(32 * 32);
    for (int f = 1; f <= frames; ++f) {
        const int w = f * 256 / (frames + 1);
        for (int m = 0; m < 2; ++m) {
            // Across: in-between x at the picture's own y; down: own x, in-between y.
            for (int c = 0; c < g.cols; ++c)
                for (int r = 0; r < g.rows; ++r) {
                    px[c * 32 + r] = (g.X(0, c, r) * (256 - w) + g.X(1, c, r) * w) / 256;
                    py[c * 32 + r] = g.Y(m, c, r);
                }
            std::vector<uint16_t> scratch(nr);
            Tables(g, px, py, mid_cols[m].data(), scratch.data());
            for (int c = 0; c < g.cols; ++c)
                for (int r = 0; r < g.rows; ++r) {
                    px[c * 32 + r] = g.X(m, c, r);
                    py[c * 32 + r] = (g.Y(0, c, r) * (256 - w) + g.Y(1, c, r) * w) / 256;
                }
            std::vector<uint16_t> scratch_cols(nc);
            Tables(g, px, py, scratch_cols.data(), mid_rows[m].data());
        }
        std::memcpy(a.data(), first.data(), kBytes);
        std::memcpy(b.data(), second.data(), kBytes);
        Warp(a, tmp, g, cols[0].data(), rows[0].data(), mid_cols[0].data(), mid_rows[0].data());
        Warp(b, tmp, g, cols[1].data(), rows[1].data(), mid_cols[1].data(), mid_rows[1].data());
        Dissolve(a.data(), b.data(), w);
        char name[32], temp[40];
        std::snprintf(name, sizeof name, "MORPH%03d.TGA", f);
        std::snprintf(temp, sizeof temp, "%s.tmp", name);
        std::FILE* out = std::fopen(temp, "wb");
        if (!out || std::fwrite(header, 1, 18, out) != 18 ||
            std::fwrite(a.data(), 1, kBytes, out) != static_cast<size_t>(kBytes) || std::fclose(out) != 0 ||
            std::rename(temp, name) != 0) {
            std::fprintf(stderr, "minimal_morph: cannot write %s\n", name);
            return 1;
        }
    }
    return 0;
}
