// TGA fixtures written by the tests' own code, in every layout a reader must
// take (rows either way up, right to left, an identification field) and in
// layouts it must refuse (other sizes, depths and image types).
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/picture.h"

namespace support {

struct TgaOptions {
    int id_length = 0;
    int colour_map_type = 0;
    int image_type = 2;
    int width = base::kPictureWidth, height = base::kPictureHeight, bpp = 24;
    int descriptor = 0x20;  // bit 5: top row first; bit 4: right to left
};

using Pixel = std::array<uint8_t, 3>;  // blue, green, red
using PixelFn = std::function<Pixel(int x, int y)>;

// The file bytes of a TGA whose picture pixel (x, y), top row first and left
// to right, is f(x, y); the rows are stored in the order the descriptor says.
std::vector<uint8_t> TgaBytes(const PixelFn& f, const TgaOptions& o = {});
void WriteTga(const std::string& name, const PixelFn& f, const TgaOptions& o = {});
// A 320 x 200 picture as a TGA file.
void WriteTga(const std::string& name, const core::Picture& p, int descriptor = 0x20, int id_length = 0);

// A PNG photo of width by height whose pixel (x, y) is f(x, y); false when
// it could not be written.
bool WritePng(const std::string& name, int width, int height, const PixelFn& f);
// A portrait photo of 120 by 240, no pixel of it dark: fitted to 320x200 it
// is cut to a band when cropped and stands between black bars when padded.
bool WritePortraitPng(const std::string& name);

// A picture whose pixel (x, y) is f(x, y).
core::Picture MakePicture(const PixelFn& f);
// Pixel (x, y) of a picture.
inline Pixel PixelOf(const core::Picture& p, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * base::kPictureWidth + x) * 3;
    return {p[at], p[at + 1], p[at + 2]};
}

}  // namespace support
