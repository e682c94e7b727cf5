#include "support/tga_fixtures.h"

#include "support/files.h"

using namespace base;
using namespace core;

namespace support {

std::vector<uint8_t> TgaBytes(const PixelFn& f, const TgaOptions& o) {
    std::vector<uint8_t> bytes(18, 0);
    bytes[0] = static_cast<uint8_t>(o.id_length);
    bytes[1] = static_cast<uint8_t>(o.colour_map_type);
    bytes[2] = static_cast<uint8_t>(o.image_type);
    bytes[12] = static_cast<uint8_t>(o.width);
    bytes[13] = static_cast<uint8_t>(o.width >> 8);
    bytes[14] = static_cast<uint8_t>(o.height);
    bytes[15] = static_cast<uint8_t>(o.height >> 8);
    bytes[16] = static_cast<uint8_t>(o.bpp);
    bytes[17] = static_cast<uint8_t>(o.descriptor);
    for (int i = 0; i < o.id_length; ++i) bytes.push_back(static_cast<uint8_t>(0xA0 + i));
    const int bytes_per_pixel = o.bpp / 8;
    for (int r = 0; r < o.height; ++r) {
        const int y = (o.descriptor & 0x20) ? r : o.height - 1 - r;
        for (int c = 0; c < o.width; ++c) {
            const int x = (o.descriptor & 0x10) ? o.width - 1 - c : c;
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

Picture MakePicture(const PixelFn& f) {
    Picture p(kPictureBytes);
    for (int y = 0; y < kPictureHeight; ++y) {
        for (int x = 0; x < kPictureWidth; ++x) {
            const Pixel c = f(x, y);
            const size_t at = (static_cast<size_t>(y) * kPictureWidth + x) * 3;
            p[at] = c[0];
            p[at + 1] = c[1];
            p[at + 2] = c[2];
        }
    }
    return p;
}

}  // namespace support
