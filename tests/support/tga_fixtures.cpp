/*
 * Builds test images from one pixel function: TGA bytes with any header, identification field and
 * row or column order, PNG files through the display's saver, and 320 x 200 pictures. Every
 * producer walks picture coordinates and calls f(x, y), so the same function gives matching pixels
 * in each format.
 */
#include "support/tga_fixtures.h"

#include "base/tga_format.h"
#include "pc/display.h"
#include "support/files.h"

using namespace base;
using namespace core;

namespace support {

std::vector<uint8_t> TgaBytes(const PixelFn& f, const TgaOptions& o) {
    std::vector<uint8_t> bytes(TgaHead::kBytes);
    put_tga_head(bytes.data(), {.id_length = static_cast<uint8_t>(o.id_length),
                                .colour_map_type = static_cast<uint8_t>(o.colour_map_type),
                                .image_type = static_cast<uint8_t>(o.image_type),
                                .width = static_cast<uint16_t>(o.width),
                                .height = static_cast<uint16_t>(o.height),
                                .depth = static_cast<uint8_t>(o.bpp),
                                .descriptor = static_cast<uint8_t>(o.descriptor)});
    // Identification bytes run 0xA0, 0xA1 and on, so they differ from one another.
    for (int i = 0; i < o.id_length; ++i) bytes.push_back(static_cast<uint8_t>(0xA0 + i));
    // A depth of 32 gives a fourth byte, written as 255; with 16, only the first two colour bytes
    // are written.
    const int bytes_per_pixel = o.bpp / 8;
    for (int r = 0; r < o.height; ++r) {
        // Without the top-first bit, file row r holds picture row height - 1 - r: for a height of
        // 200 the first stored row is y = 199.
        const int y = (o.descriptor & TgaHead::kTopFirst) ? r : o.height - 1 - r;
        for (int c = 0; c < o.width; ++c) {
            // With the right-to-left bit, file column 0 holds x = width - 1.
            const int x = (o.descriptor & TgaHead::kRightFirst) ? o.width - 1 - c : c;
            const Pixel p = f(x, y);
            for (int k = 0; k < bytes_per_pixel; ++k) bytes.push_back(k < 3 ? p[k] : 255);
        }
    }
    return bytes;
}

void WriteTga(const std::string& name, const PixelFn& f, const TgaOptions& o) {
    WriteFile(name, TgaBytes(f, o));
}

void WriteTga(const std::string& name, const Picture& p, int descriptor, int id_length) {
    TgaOptions o;
    o.descriptor = descriptor;
    o.id_length = id_length;
    WriteTga(
        name, [&p](int x, int y) { return PixelOf(p, x, y); }, o);
}

bool WritePng(const std::string& name, int width, int height, const PixelFn& f) {
    std::vector<uint8_t> rgb;
    rgb.reserve(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Pixel p = f(x, y);
            // Pixel is blue, green, red, so the bytes are reversed into the red, green, blue order
            // the buffer's name gives.
            rgb.insert(rgb.end(), {p[2], p[1], p[0]});
        }
    }
    return pc::save_png(name, width, height, rgb);
}

bool WritePortraitPng(const std::string& name) {
    return WritePng(name, 120, 240, [](int x, int y) {
        // At (0, 0) the pixel is blue 60, green 60, red 220; at (119, 239) it is blue 179, green
        // 60 + 717 / 4 = 239, red 101. No channel falls below 60.
        return Pixel{static_cast<uint8_t>(60 + x), static_cast<uint8_t>(60 + y * 3 / 4),
                     static_cast<uint8_t>(220 - x)};
    });
}

Picture MakePicture(const PixelFn& f) {
    Picture p(kPictureBytes);
    for (int y = 0; y < kPictureHeight; ++y) {
        for (int x = 0; x < kPictureWidth; ++x) {
            const Pixel c = f(x, y);
            // Three bytes per pixel in rows of kPictureWidth: pixel (1, 2) starts at (2 * 320 + 1)
            // * 3 = 1923.
            const size_t at = (static_cast<size_t>(y) * kPictureWidth + x) * 3;
            p[at] = c[0];
            p[at + 1] = c[1];
            p[at + 2] = c[2];
        }
    }
    return p;
}

}  // namespace support
