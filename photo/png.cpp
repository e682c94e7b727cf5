// PNG through libpng's own transformations, to blue, green, red and alpha,
// then alpha composited on black here. libpng reports errors by longjmp:
// the functions that call it hold nothing with a destructor, and every
// buffer belongs to the caller, so a jump back frees or skips nothing.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "photo/photo.h"

namespace photo {

namespace {

struct PngSource {
    const uint8_t* data;
    size_t size, at;
    char message[200];
};

constexpr const char* kEnds = "The file ends before its last pixel";

void ReadBytes(png_structp png, png_bytep out, size_t n) {
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    if (n > src->size - src->at) png_error(png, kEnds);
    std::memcpy(out, src->data + src->at, n);
    src->at += n;
}

void OnError(png_structp png, png_const_charp text) {
    auto* src = static_cast<PngSource*>(png_get_error_ptr(png));
    std::snprintf(src->message, sizeof src->message, "%s", text);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}  // damage libpng can live with, the picture can too

// The header, then the transformations to 8-bit BGRA. False after an error.
bool ReadHeader(png_structp png, png_infop info, PngSource* src) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, src, ReadBytes);
    png_read_info(png, info);
    return true;
}

bool SetTransforms(png_structp png, png_infop info, int* passes) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_expand(png);  // palette to RGB, grey below 8 bits to 8, tRNS to alpha
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);  // opaque where the file has no alpha
    png_set_bgr(png);
    *passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return true;
}

// Every pass of every row into `pixels`: an interlaced file's later passes
// fill in the rows the earlier ones began.
bool ReadRows(png_structp png, uint8_t* pixels, size_t stride, uint32_t height, int passes) {
    if (setjmp(png_jmpbuf(png))) return false;
    for (int pass = 0; pass < passes; ++pass)
        for (uint32_t y = 0; y < height; ++y) png_read_row(png, pixels + y * stride, nullptr);
    return true;
}

struct PngStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngStructs() { png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr); }
};

}  // namespace

Decoded DecodePng(const uint8_t* data, size_t size) {
    Decoded d;
    PngSource src{data, size, 0, ""};
    PngStructs s;
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &src, OnError, OnWarning);
    if (s.png) s.info = png_create_info_struct(s.png);
    if (!s.png || !s.info) {
        d.error = "Not enough memory to read it";
        return d;
    }
    const auto damaged = [&]() {
        d.error =
            std::strcmp(src.message, kEnds) == 0 ? kEnds : std::string("The file is damaged: ") + src.message;
        return d;
    };
    if (!ReadHeader(s.png, s.info, &src)) return damaged();
    const uint32_t width = png_get_image_width(s.png, s.info), height = png_get_image_height(s.png, s.info);
    if (static_cast<long long>(width) * height > kMaxPixels) {
        d.error = "The picture is too large: " + std::to_string(width) + " by " + std::to_string(height) +
                  " pixels";
        return d;
    }
    int passes = 1;
    if (!SetTransforms(s.png, s.info, &passes)) return damaged();
    const size_t stride = static_cast<size_t>(width) * 4;
    if (png_get_rowbytes(s.png, s.info) != stride) {
        d.error = "The file is damaged: an unexpected row layout";
        return d;
    }
    std::vector<uint8_t> bgra(stride * height);
    if (!ReadRows(s.png, bgra.data(), stride, height, passes)) return damaged();
    // Composited in place, front to back: a pixel's three bytes land at or
    // before where its four were read, so a 200-megapixel picture needs no
    // second buffer.
    const size_t n = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = &bgra[i * 4];
        const unsigned a = p[3], b = p[0], g = p[1], r = p[2];
        uint8_t* out = &bgra[i * 3];
        out[0] = static_cast<uint8_t>((b * a + 127) / 255);
        out[1] = static_cast<uint8_t>((g * a + 127) / 255);
        out[2] = static_cast<uint8_t>((r * a + 127) / 255);
    }
    bgra.resize(n * 3);
    d.image.width = static_cast<int>(width);
    d.image.height = static_cast<int>(height);
    d.image.bgr = std::move(bgra);
    return d;
}

}  // namespace photo
