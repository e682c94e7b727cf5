// Draws the two sample pictures for the editor, FIRST.TGA and SECOND.TGA:
// two shaded faces whose eyes, nose and mouth sit in clearly different
// places, so that a morph between them shows the features travel. Also writes
// FEATURES.txt with the pixel positions of those features.
//
// Usage: make_samples <output directory>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "base/picture_size.h"
#include "base/tga_format.h"

using namespace base;

namespace {

constexpr int kWidth = kPictureWidth;
constexpr int kHeight = kPictureHeight;

// Colour with channels nominally in 0..1. Lighting can push them past 1, and render clamps only
// when it stores bytes.
struct Rgb {
    float r = 0, g = 0, b = 0;
};

Rgb operator*(Rgb c, float k) { return {c.r * k, c.g * k, c.b * k}; }
Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb mix(Rgb a, Rgb b, float t) { return a * (1 - t) + b * t; }

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
// An unnormalised Gaussian: 1 at the centre and about 0.61 at distance s.
float gauss(float dx, float dy, float s) { return std::exp(-(dx * dx + dy * dy) / (2 * s * s)); }

// One face. Lengths in pixels; (0, 0) is the centre of the top-left pixel.
struct Face {
    Rgb bg_top, bg_bottom, glow;
    Rgb skin, hair, shirt, iris, lip, cheek;
    float cx, cy, rx, ry;  // face: an egg, narrower towards the chin by `taper`
    float taper;
    float hair_pad;     // how far the hair stands out around the top of the head
    float hair_bottom;  // lowest row of the hair at the sides
    float fringe;       // row of the hairline at the face's centre line
    float eye_y, eye_dx, eye_rx, eye_ry;
    float brow_gap, brow_arch;
    float nose_y;  // nose tip
    // mouth_open is the height of the gap between the lips; 0 draws closed lips with a dark line
    // between them.
    float mouth_y, mouth_half, smile, mouth_open, lip_thick;
    float neck_half;
};

const Face kFirst = {
    .bg_top = {0.10f, 0.16f, 0.42f},
    .bg_bottom = {0.22f, 0.62f, 0.66f},
    .glow = {0.55f, 0.75f, 0.95f},
    .skin = {0.98f, 0.78f, 0.62f},
    .hair = {0.36f, 0.20f, 0.10f},
    .shirt = {0.80f, 0.16f, 0.14f},
    .iris = {0.20f, 0.45f, 0.85f},
    .lip = {0.66f, 0.10f, 0.16f},
    .cheek = {1.00f, 0.50f, 0.50f},
    .cx = 160,
    .cy = 98,
    .rx = 78,
    .ry = 68,
    .taper = 0.08f,
    .hair_pad = 9,
    .hair_bottom = 100,
    .fringe = 52,
    .eye_y = 80,
    .eye_dx = 36,
    .eye_rx = 13,
    .eye_ry = 8,
    .brow_gap = 14,
    .brow_arch = 4,
    .nose_y = 114,
    .mouth_y = 140,
    .mouth_half = 12,
    .smile = 2,
    .mouth_open = 0,
    .lip_thick = 4,
    .neck_half = 26,
};

const Face kSecond = {
    .bg_top = {0.45f, 0.12f, 0.40f},
    .bg_bottom = {0.98f, 0.62f, 0.22f},
    .glow = {1.00f, 0.85f, 0.55f},
    .skin = {0.74f, 0.52f, 0.34f},
    .hair = {0.06f, 0.06f, 0.10f},
    .shirt = {0.10f, 0.50f, 0.45f},
    .iris = {0.30f, 0.55f, 0.20f},
    .lip = {0.62f, 0.22f, 0.22f},
    .cheek = {0.85f, 0.35f, 0.30f},
    .cx = 160,
    .cy = 98,
    .rx = 50,
    .ry = 86,
    .taper = 0.22f,
    .hair_pad = 10,
    .hair_bottom = 172,
    .fringe = 36,
    .eye_y = 104,
    .eye_dx = 21,
    .eye_rx = 10,
    .eye_ry = 6.5f,
    .brow_gap = 11,
    .brow_arch = 3,
    .nose_y = 132,
    .mouth_y = 156,
    .mouth_half = 25,
    .smile = 8,
    .mouth_open = 8,
    .lip_thick = 3,
    .neck_half = 18,
};

// Half-width of the face at row y (0 outside the face's rows).
float face_half_width(const Face& f, float y) {
    // v runs from -1 at the top of the head to 1 at the chin, and below the centre the ellipse
    // narrows by taper * v. Example, kSecond halfway down to the chin: 50 * (1 - 0.22 * 0.5) *
    // sqrt(0.75) ≈ 38.5.
    float v = (y - f.cy) / f.ry;
    if (std::abs(v) >= 1) return 0;
    return f.rx * (1 - f.taper * std::max(v, 0.0f)) * std::sqrt(1 - v * v);
}

// Diffuse and highlight for a surface normal, lit from the upper left.
float lighting(float nx, float ny, float nz, float shine) {
    const float lx = -0.40f, ly = -0.40f, lz = 0.82f;
    float d = std::max(0.0f, nx * lx + ny * ly + nz * lz);
    // Highlight: the reflected light against the view straight on.
    float rz = 2 * d * nz - lz;
    float highlight = std::pow(std::max(0.0f, rz), 24.0f) * shine;
    // The 0.30 ambient keeps turned-away parts from going black. Fully lit parts reach 1.10 plus
    // the highlight, and render clamps them later.
    return 0.30f + 0.80f * d + highlight;
}

// Row of the mouth's middle line at column x (the smile raises the corners).
float mouth_line(const Face& f, float x) {
    float t = (x - f.cx) / f.mouth_half;
    // A parabola through mouth_y at the middle, with the corners smile pixels higher; kSecond's
    // corners sit at 156 - 8 = 148.
    return f.mouth_y - f.smile * t * t;
}

Rgb background(const Face& f, float x, float y) {
    Rgb c = mix(f.bg_top, f.bg_bottom, y / (kHeight - 1));
    // A halo of width 95 around the face centre, squeezed vertically by 1.2, that pulls colour at
    // most 35% toward glow.
    float glow = gauss(x - f.cx, (y - f.cy) * 1.2f, 95);
    return mix(c, f.glow, 0.35f * glow);
}

Rgb shade(Rgb c, float light) { return c * light; }

Rgb pixel(const Face& f, float x, float y) {
    // Layers are painted back to front, each replacing or blending into c: background, neck,
    // shirt, hair, then the face and its features.
    Rgb c = background(f, x, y);

    // Neck, a shaded column in the chin's shadow, then the shirt over it.
    if (std::abs(x - f.cx) < f.neck_half && y > f.cy) {
        float u = (x - f.cx) / f.neck_half;
        // The shadow factor is 0.5 down to the chin row cy + ry and eases to 0.75 over the next 14
        // rows.
        float shadow = 0.75f - 0.25f * clamp01((f.cy + f.ry + 14 - y) / 14);
        c = shade(f.skin, lighting(u, 0, std::sqrt(std::max(0.0f, 1 - u * u)), 0) * shadow);
    }
    {
        // The shirt is an ellipse with radii 150 and 72 around (cx, 238), so its top edge is row
        // 166.
        float u = (x - f.cx) / 150, v = (y - 238) / 72;
        float r2 = u * u + v * v;
        if (r2 < 1) c = shade(f.shirt, lighting(u, v, std::sqrt(1 - r2), 0.1f));
    }
    // Hair behind the head.
    {
        float u = (x - f.cx) / (f.rx + f.hair_pad), v = (y - f.cy) / (f.ry + f.hair_pad);
        float r2 = u * u + v * v;
        // Hair ends at hair_bottom at the sides and up to 10 rows higher toward the middle, so its
        // lower edge curves.
        float end = f.hair_bottom - 10 * (1 - std::min(1.0f, std::abs(u) * 1.15f));
        if (r2 < 1 && y < end) {
            // 60 light and dark bands around the head's centre, scaling brightness between 0.76
            // and 1.0.
            float strands = 0.88f + 0.12f * std::sin(std::atan2(y - f.cy, x - f.cx) * 60);
            float fade = clamp01((end - y) / 4);
            Rgb h = shade(f.hair, lighting(u, v, std::sqrt(1 - r2), 0.5f) * strands);
            // Opacity is 0.4 at the end row and rises to 1 four rows above it, which softens the
            // hair's bottom edge.
            c = mix(c, h, 0.4f + 0.6f * fade);
        }
    }

    // The face itself.
    float half = face_half_width(f, y);
    if (std::abs(x - f.cx) >= half) return c;
    // Dividing by the tapered radius makes u reach plus or minus 1 at the outline, so u, v and nz
    // form a sphere-like normal even on the narrowed chin. The max only guards against rounding.
    float u = (x - f.cx) / (f.rx * (1 - f.taper * std::max((y - f.cy) / f.ry, 0.0f)));
    float v = (y - f.cy) / f.ry;
    float nz = std::sqrt(std::max(0.0f, 1 - u * u - v * v));
    float light = lighting(u, v, nz, 0.18f);

    Rgb skin = f.skin;
    for (float side : {-1.0f, 1.0f}) {
        // The blush is centred 1.1 eye offsets out from cx and 6 rows below the nose tip, at most
        // 35% toward cheek.
        float cheek = gauss(x - (f.cx + side * f.eye_dx * 1.1f), y - (f.nose_y + 6), f.rx * 0.14f);
        skin = mix(skin, f.cheek, 0.35f * cheek);
    }
    // Nose: shadow along the ridge's far side, a lit tip, shade beneath it.
    float ridge = y < f.nose_y + 2 ? gauss(x - (f.cx + 4), 0, 2.2f) * clamp01((y - f.eye_y) / 12) : 0;
    light *= 1 - 0.18f * ridge;
    light *= 1 + 0.18f * gauss(x - (f.cx - 1), y - (f.nose_y - 3), 3);
    light *= 1 - 0.22f * gauss((x - f.cx) * 0.6f, y - (f.nose_y + 4), 2.5f);
    // Eye sockets.
    for (float side : {-1.0f, 1.0f})
        light *= 1 - 0.15f * gauss((x - (f.cx + side * f.eye_dx)) * 0.7f, y - f.eye_y, f.eye_ry * 1.2f);
    // c is replaced here, so the face covers the neck and hair drawn before it.
    c = shade(skin, light);

    // Fringe over the forehead.
    float fu = (x - f.cx) / f.rx;
    // The hairline sits 0.45 ry lower at fu = ±1, plus up to 4 rows of waves; for kFirst that is
    // 52 + 30.6 = 82.6 before the waves.
    float fringe = f.fringe + 0.45f * f.ry * fu * fu + 4 * std::abs(std::sin((x - f.cx) * 0.16f));
    // Returning here keeps nostrils, eyes, brows and mouth from being drawn over the fringe, and
    // the fringe keeps the face's normal for its shading.
    if (y < fringe) {
        float strands = 0.88f + 0.12f * std::sin(x * 1.3f + y * 0.2f);
        return shade(f.hair, lighting(u, v, nz, 0.5f) * strands);
    }

    // Nostrils.
    for (float side : {-1.0f, 1.0f}) {
        float nu = (x - (f.cx + side * 5)) / 2.6f, nv = (y - (f.nose_y + 1)) / 1.6f;
        if (nu * nu + nv * nv < 1) c = shade(f.skin, 0.35f);
    }

    // Eyes, brows and lashes.
    for (float side : {-1.0f, 1.0f}) {
        float ex = f.cx + side * f.eye_dx;
        float dx = x - ex, dy = y - f.eye_y;
        float e = std::sqrt((dx / f.eye_rx) * (dx / f.eye_rx) + (dy / f.eye_ry) * (dy / f.eye_ry));
        if (e < 1) {
            // White, shadowed by the upper lid.
            Rgb w = Rgb{0.97f, 0.96f, 0.94f} * (0.72f + 0.28f * clamp01((dy / f.eye_ry + 1) / 1.4f));
            // The iris radius is 0.95 eye_ry, almost the eye's full height, and the pupil is its
            // inner 45%.
            float ir = f.eye_ry * 0.95f;
            float d = std::sqrt(dx * dx + dy * dy);
            if (d < ir) {
                w = f.iris * (1.1f - 0.5f * d / ir);
                if (d < ir * 0.45f) w = {0.04f, 0.03f, 0.03f};
                // The catchlight is where the Gaussian tops 0.5: a disc up and left of centre with
                // radius about 1.18 * 0.14 * ir. For kFirst, ir = 7.6 gives about 1.25 px.
                if (gauss(dx + ir * 0.35f, dy + ir * 0.35f, ir * 0.14f) > 0.5f) w = {1, 1, 1};
            }
            c = w;
        } else if (e < 1 + 2.2f / f.eye_ry && dy < 0.3f * f.eye_ry) {
            c = {0.12f, 0.07f, 0.06f};  // upper lid and lashes
        } else if (e < 1 + 1.0f / f.eye_ry) {
            c = c * 0.75f;  // lower lid
        }
        float bw = f.eye_rx * 1.3f;
        float t = dx / bw;
        if (std::abs(t) < 1) {
            // Each brow spans 1.3 eye_rx either side of the eye, arches by brow_arch in the middle
            // and tilts 1.5 px, mirrored per side. Its half-thickness of 1.8 tapers to 0.9 at the
            // ends.
            float by = f.eye_y - f.brow_gap - f.brow_arch * (1 - t * t) + side * t * 1.5f;
            if (std::abs(y - by) < 1.8f * (1 - 0.5f * t * t)) c = f.hair * 0.9f;
        }
    }

    // Mouth: lips around the middle line, an open smile shows teeth.
    float t = (x - f.cx) / f.mouth_half;
    if (std::abs(t) < 1) {
        float mid = mouth_line(f, x);
        // Lip and gap heights scale by fall, which is 1 at the middle and 0 at the corners; the
        // 0.6 power keeps them full further out.
        float fall = std::pow(1 - t * t, 0.6f);
        // The top lip spans top to mid, the opening mid to open_bottom, and the lower lip the
        // rest. The 0.6 px margins keep a sliver of lip at the corners.
        float top = mid - f.lip_thick * fall - 0.6f;
        float open_bottom = mid + f.mouth_open * fall;
        float bottom = open_bottom + (f.lip_thick + 0.8f) * fall + 0.6f;
        if (y > top && y < bottom) {
            if (f.mouth_open > 0 && y > mid && y < open_bottom) {
                // Teeth fill the upper 55% of the opening and a dark mouth the rest. Every 6.5 px
                // a thin seam at 70% separates the teeth, which also darken to 75% at the corners.
                float depth = (y - mid) / (open_bottom - mid);
                if (depth < 0.55f) {
                    float gap = std::abs(std::sin((x - f.cx) * 3.14159f / 6.5f));
                    c = Rgb{0.95f, 0.93f, 0.86f} * (gap < 0.12f ? 0.7f : 1.0f) * (1 - 0.25f * t * t);
                } else {
                    c = Rgb{0.35f, 0.06f, 0.08f};
                }
            } else if (f.mouth_open <= 0 && std::abs(y - mid) < 0.7f) {
                c = f.lip * 0.45f;  // the line between closed lips
            } else {
                // The upper lip is at 0.85. The lower lip starts at 1.05 beside the opening and
                // darkens by up to 0.3 toward its edge.
                float lit = y < mid ? 0.85f : 1.05f - 0.3f * clamp01((y - open_bottom) / (f.lip_thick + 1));
                c = f.lip * lit;
            }
        }
    }
    return c;
}

std::vector<uint8_t> render(const Face& f) {
    // Sample offsets subtract 0.5 so that pixel x covers x - 0.5 to x + 0.5, with (0, 0) the
    // centre of the top-left pixel, as Face uses.
    constexpr int kSub = 4;  // 4 x 4 samples a pixel smooth the edges
    std::vector<uint8_t> bgr(kWidth * kHeight * 3);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            Rgb sum;
            for (int sy = 0; sy < kSub; ++sy)
                for (int sx = 0; sx < kSub; ++sx)
                    sum = sum + pixel(f, x + (sx + 0.5f) / kSub - 0.5f, y + (sy + 0.5f) / kSub - 0.5f);
            sum = sum * (1.0f / (kSub * kSub));
            uint8_t* p = &bgr[(y * kWidth + x) * 3];
            // Stored as blue, green, red, the byte order of TGA true colour; the clamp catches
            // lighting above 1.
            p[0] = static_cast<uint8_t>(std::lround(clamp01(sum.b) * 255));
            p[1] = static_cast<uint8_t>(std::lround(clamp01(sum.g) * 255));
            p[2] = static_cast<uint8_t>(std::lround(clamp01(sum.r) * 255));
        }
    }
    return bgr;
}

// 24-bit uncompressed TGA, bottom row first. `bgr` is top row first.
bool write_tga(const std::string& path, const std::vector<uint8_t>& bgr) {
    std::array<uint8_t, TgaHead::kBytes> header;
    put_tga_head(header.data(),
                 {.image_type = kTgaTrueColour, .width = kWidth, .height = kHeight, .depth = 24});
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header.data()), header.size());
    for (int y = kHeight - 1; y >= 0; --y)
        out.write(reinterpret_cast<const char*>(&bgr[y * kWidth * 3]), kWidth * 3);
    out.close();
    // A failed open or any failed write leaves fail set, so either case returns false.
    return !out.fail();
}

std::string point(float x, float y) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "(%d, %d)", static_cast<int>(std::lround(x)),
                  static_cast<int>(std::lround(y)));
    return buf;
}

void describe(std::ostream& out, const char* title, const Face& f) {
    auto row = [&](const char* what, float x, float y) { out << "  " << what << " " << point(x, y) << "\n"; };
    out << title << "\n";
    row("outline top (top of hair) ", f.cx, f.cy - f.ry - f.hair_pad);
    row("hairline over the forehead", f.cx, f.fringe);
    row("face outline bottom (chin)", f.cx, f.cy + f.ry);
    row("face outline left         ", f.cx - f.rx, f.cy);
    row("face outline right        ", f.cx + f.rx, f.cy);
    row("left eye centre           ", f.cx - f.eye_dx, f.eye_y);
    row("right eye centre          ", f.cx + f.eye_dx, f.eye_y);
    row("nose tip                  ", f.cx, f.nose_y);
    row("mouth left corner         ", f.cx - f.mouth_half, mouth_line(f, f.cx - f.mouth_half));
    row("mouth right corner        ", f.cx + f.mouth_half, mouth_line(f, f.cx + f.mouth_half));
    row("mouth centre              ", f.cx, f.mouth_y + f.mouth_open / 2);
    out << "  face edges (left, right) on the rows of\n";
    for (auto [what, y] : {std::pair{"    the eyes  ", f.eye_y}, std::pair{"    the nose  ", f.nose_y},
                           std::pair{"    the mouth ", f.mouth_y}}) {
        // The edges come from face_half_width, so rows below cy show the taper.
        float h = face_half_width(f, y);
        out << what << point(f.cx - h, y) << " " << point(f.cx + h, y) << "\n";
    }
    out << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "Usage: make_samples <output directory>\n";
        return 2;
    }
    const std::string dir = argv[1];
    // A failed file is counted and the others are still written; the exit status is 1 if any file
    // failed.
    int failures = 0;
    for (auto [name, face] : {std::pair{"FIRST.TGA", &kFirst}, std::pair{"SECOND.TGA", &kSecond}}) {
        std::string path = dir + "/" + name;
        if (!write_tga(path, render(*face))) {
            std::cerr << "make_samples: cannot write " << path << "\n";
            ++failures;
        }
    }
    std::string path = dir + "/FEATURES.txt";
    std::ofstream out(path);
    out << "Feature positions in the sample pictures, in picture pixels: x 0..319 from the left,\n"
           "y 0..199 from the top (as shown; the files store the bottom row first).\n"
           "In the editor the second picture's x values are these plus 320.\n\n";
    describe(out, "FIRST.TGA: round face, eyes high and wide apart, small closed mouth", kFirst);
    describe(out, "SECOND.TGA: long oval face, eyes lower and closer, wide open smile", kSecond);
    out.close();
    if (out.fail()) {
        std::cerr << "make_samples: cannot write " << path << "\n";
        ++failures;
    }
    return failures ? 1 : 0;
}
