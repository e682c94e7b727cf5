// Draws the two programs' icons at each size given: make_icons FOLDER SIZE...
// writes FOLDER/SIZE/zentx.png (two overlapping pictures, a grid of control
// points over the front one) and FOLDER/SIZE/zentix-player.png (a film frame
// with a play triangle). Each pixel is the mean of 8x8 samples of one drawing made
// in the unit square, so every size is the same picture, smooth at its edges.
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Straight, not premultiplied, colour with each channel in 0..1; alpha 0 means nothing is drawn
// there, whatever the other channels hold.
struct Colour {
    float r, g, b, a;
};

constexpr Colour kNone{0, 0, 0, 0};

Colour Rgb(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f}; }

// Paints top over bottom (straight alpha).
Colour Over(Colour top, Colour bottom) {
    // Porter-Duff over: the result's alpha first, then each channel weighted by how much of each
    // layer shows. Example: black at alpha 0.35 over opaque white gives a = 1 and red (0 * 0.35 +
    // 1 * 0.65) / 1 = 0.65.
    const float a = top.a + bottom.a * (1 - top.a);
    if (a <= 0) return kNone;
    auto mix = [&](float t, float b) { return (t * top.a + b * bottom.a * (1 - top.a)) / a; };
    return {mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), a};
}

// A rectangle with rounded corners of radius r.
bool InRoundedBox(float x, float y, float x0, float y0, float x1, float y1, float r) {
    // Rejects points outside the box, then clamps the point into the box shrunk by r. Inside that
    // core the distance is zero, and in a corner it is measured to the corner circle's centre,
    // which rounds the corners. r must not exceed half the box's width or height.
    if (x < x0 || x > x1 || y < y0 || y > y1) return false;
    const float cx = std::clamp(x, x0 + r, x1 - r);
    const float cy = std::clamp(y, y0 + r, y1 - r);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

// Projects the point onto the line through a and b and clamps the fraction t to 0..1, so points
// beyond an end measure to that end.
float DistanceToSegment(float x, float y, float ax, float ay, float bx, float by) {
    const float dx = bx - ax, dy = by - ay;
    const float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    const float px = ax + t * dx - x, py = ay + t * dy - y;
    return std::sqrt(px * px + py * py);
}

// Each side value is the cross product of an edge with the point. The point is inside when all
// three share a sign, so either winding works, and points on an edge count as inside.
bool InTriangle(float x, float y, float ax, float ay, float bx, float by, float cx, float cy) {
    auto side = [&](float px, float py, float qx, float qy) {
        return (qx - px) * (y - py) - (qy - py) * (x - px);
    };
    const float s1 = side(ax, ay, bx, by), s2 = side(bx, by, cx, cy), s3 = side(cx, cy, ax, ay);
    return (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
}

// A picture in a frame: a sky over hills, with a sun, inside a light border.
Colour Picture(float x, float y, float x0, float y0, float x1, float y1, Colour sky, Colour hill,
               Colour sun) {
    const float border = 0.035f;
    if (!InRoundedBox(x, y, x0, y0, x1, y1, 0.04f)) return kNone;
    if (!InRoundedBox(x, y, x0 + border, y0 + border, x1 - border, y1 - border, 0.015f))
        return Rgb(248, 248, 240);
    const float u = (x - x0) / (x1 - x0), v = (y - y0) / (y1 - y0);
    // y grows downward, so rows below the wavy line are hill; the line swings 0.12 either side of
    // v = 0.62.
    if (v > 0.62f + 0.12f * std::sin(u * 5.5f + 0.6f)) return hill;
    const float su = u - 0.72f, sv = v - 0.3f;
    if (su * su + sv * sv < 0.012f) return sun;
    return sky;
}

// The editor: a picture behind, another in front, and over the front one a
// gently bent 3 by 3 matrix of control points joined by its lines.
Colour Editor(float x, float y) {
    Colour c =
        Picture(x, y, 0.05f, 0.08f, 0.68f, 0.58f, Rgb(95, 150, 220), Rgb(60, 130, 70), Rgb(255, 215, 80));
    // A box the size of the front picture, 0.03 further right and down, darkens what is behind it
    // by 35%.
    const float shadow = InRoundedBox(x, y, 0.34f, 0.41f, 0.97f, 0.93f, 0.04f) ? 0.35f : 0.0f;
    c = Over({0, 0, 0, shadow}, c);
    // Where the front picture returns kNone, Over keeps the back picture and the shadow as they
    // are.
    c = Over(
        Picture(x, y, 0.31f, 0.38f, 0.94f, 0.90f, Rgb(240, 150, 90), Rgb(150, 70, 120), Rgb(255, 245, 200)),
        c);
    // Row-major 3 by 3 grid at x 0.38, 0.625, 0.87 and y 0.45, 0.64, 0.83. Only the middle point
    // moves, by 0.05 right and up, to (0.675, 0.59).
    std::array<std::array<float, 2>, 9> point{};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const float bend = (row == 1 && column == 1) ? 0.05f : 0.0f;
            point[row * 3 + column] = {0.38f + column * 0.245f + bend, 0.45f + row * 0.19f - bend};
        }
    }
    // Nearest distance to any of the 12 segments, because each point joins its right and its lower
    // neighbour.
    float line = 1e9f;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const auto& p = point[row * 3 + column];
            if (column < 2) {
                const auto& q = point[row * 3 + column + 1];
                line = std::min(line, DistanceToSegment(x, y, p[0], p[1], q[0], q[1]));
            }
            if (row < 2) {
                const auto& q = point[(row + 1) * 3 + column];
                line = std::min(line, DistanceToSegment(x, y, p[0], p[1], q[0], q[1]));
            }
        }
    }
    if (line < 0.014f) c = Over(Rgb(255, 255, 255), c);
    // A dark disc of radius 0.05 with a red one of 0.034 on top leaves a dark ring 0.016 wide
    // around each point.
    for (const auto& p : point) {
        const float d = std::hypot(x - p[0], y - p[1]);
        if (d < 0.05f) c = Over(Rgb(30, 30, 30), c);
        if (d < 0.034f) c = Over(Rgb(250, 60, 50), c);
    }
    return c;
}

// The player: a strip of film, holes along its edges, a frame in it and a
// play triangle over the frame.
Colour Player(float x, float y) {
    if (!InRoundedBox(x, y, 0.04f, 0.12f, 0.96f, 0.88f, 0.06f)) return kNone;
    const bool in_edge = y < 0.25f || y > 0.75f;
    if (in_edge) {
        const float hole_y = y < 0.25f ? 0.185f : 0.815f;
        // Holes repeat every 0.115 from the strip's left edge, each 0.055 wide and 0.07 tall, and
        // stop short of the rounded ends. They return kNone, so whatever lies behind the icon
        // shows through.
        const float phase = std::fmod(x - 0.04f, 0.115f);
        if (std::fabs(y - hole_y) < 0.035f && phase > 0.035f && phase < 0.09f && x > 0.07f && x < 0.93f)
            return kNone;
        return Rgb(35, 35, 40);
    }
    Colour c = InRoundedBox(x, y, 0.1f, 0.28f, 0.9f, 0.72f, 0.02f) ? Rgb(70, 120, 200) : Rgb(35, 35, 40);
    if (InTriangle(x, y, 0.4f, 0.33f, 0.4f, 0.67f, 0.68f, 0.5f)) c = Rgb(250, 250, 250);
    return c;
}

// Takes any callable from unit-square x, y to Colour and returns size * size RGBA bytes, top row
// first, the layout WritePng reads.
template <typename Drawing>
std::vector<uint8_t> Render(int size, Drawing draw) {
    constexpr int kSamples = 8;
    std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            // Premultiplied sums, so that edges against nothing stay clean.
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    // Sample centres of an 8 by 8 grid inside the pixel, scaled into the unit
                    // square. For size 16, pixel 0's first sample is at 0.0625 / 16 = 0.0039.
                    const Colour c =
                        draw((px + (sx + 0.5f) / kSamples) / size, (py + (sy + 0.5f) / kSamples) / size);
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                }
            }
            uint8_t* out = &rgba[(static_cast<size_t>(py) * size + px) * 4];
            auto byte = [](float v) {
                return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
            };
            // Dividing the premultiplied sums by the summed alpha gives the straight colour of the
            // covered part. Example: 32 opaque white samples and 32 empty ones give red 32 / 32 =
            // 1 and alpha 32 / 64 = 0.5, stored as 128. Fully empty pixels become transparent
            // black.
            out[0] = a > 0 ? byte(r / a) : 0;
            out[1] = a > 0 ? byte(g / a) : 0;
            out[2] = a > 0 ? byte(b / a) : 0;
            out[3] = byte(a / (kSamples * kSamples));
        }
    }
    return rgba;
}

// Reports the message, then jumps back to the setjmp in WritePng, because a libpng error handler
// must not return.
void OnPngError(png_structp png, png_const_charp message) {
    std::fprintf(stderr, "make_icons: %s\n", message);
    png_longjmp(png, 1);
}

bool WritePng(const std::filesystem::path& path, int size, const std::vector<uint8_t>& rgba) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info;
    // setjmp gives 0 when first set and non-zero after OnPngError jumps back, which sends control
    // to the else branch with ok false.
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_compression_level(png, 9);
        png_write_info(png, info);
        for (int y = 0; y < size; ++y) png_write_row(png, &rgba[static_cast<size_t>(y) * size * 4]);
        png_write_end(png, info);
    } else {
        ok = false;
    }
    png_destroy_write_struct(&png, &info);
    // The file is closed even after a libpng failure, and a failing close also counts as a
    // failure.
    return std::fclose(f) == 0 && ok;
}

}  // namespace

// Exits 2 for bad arguments and 1 for a failed folder or file. Sizes are handled in order and the
// first failure stops the run, leaving earlier sizes written.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: make_icons FOLDER SIZE...\n", stderr);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    for (int i = 2; i < argc; ++i) {
        // atoi gives 0 for text that is not a number, so the range check rejects it; a leading
        // number such as 64px passes as 64.
        const int size = std::atoi(argv[i]);
        if (size < 1 || size > 1024) {
            std::fprintf(stderr, "make_icons: %s is not a size\n", argv[i]);
            return 2;
        }
        const std::filesystem::path place = folder / std::to_string(size);
        std::error_code error;
        std::filesystem::create_directories(place, error);
        if (error) {
            std::fprintf(stderr, "make_icons: %s: %s\n", place.c_str(), error.message().c_str());
            return 1;
        }
        // Short-circuits: when the editor icon fails, the player icon for that size is not
        // written.
        if (!WritePng(place / "zentx.png", size, Render(size, Editor)) ||
            !WritePng(place / "zentix-player.png", size, Render(size, Player)))
            return 1;
    }
    return 0;
}
