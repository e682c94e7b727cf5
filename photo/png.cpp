// PNG through libpng's own transformations, to blue, green, red (and alpha
// where the file has any, then composited on black here). libpng reports errors by longjmp:
// the functions that call it hold nothing with a destructor, and every
// buffer belongs to the caller, so a jump back frees or skips nothing.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "photo/photo.h"

using namespace base;

namespace photo {

namespace {

// The file's bytes in memory, or an open file read as libpng asks for them.
struct PngSource {
    const uint8_t* data;
    size_t size, at;
    std::FILE* file;
    char message[200];
    bool no_memory;
};

constexpr const char* kEnds = "The file ends before its last pixel";

void ReadBytes(png_structp png, png_bytep out, size_t n) {
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    if (src->file != nullptr) {
        if (std::fread(out, 1, n, src->file) != n) png_error(png, kEnds);
        return;
    }
    if (n > src->size - src->at) png_error(png, kEnds);
    std::memcpy(out, src->data + src->at, n);
    src->at += n;
}

void OnError(png_structp png, png_const_charp text) {
    auto* src = static_cast<PngSource*>(png_get_error_ptr(png));
    std::snprintf(src->message, sizeof src->message, "%s", text);
    // libpng and zlib word running out of memory in several ways, all with the word.
    src->no_memory = std::strstr(text, "memory") != nullptr || std::strstr(text, "Memory") != nullptr;
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}  // damage libpng can live with, the picture can too

// `n` pixels of blue, green, red and alpha to blue, green, red laid on
// black. `out` may be `in`: each pixel's three bytes land at or before
// where its four were read.
void OnBlack(const uint8_t* in, uint8_t* out, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = &in[i * 4];
        const unsigned a = p[3], b = p[0], g = p[1], r = p[2];
        uint8_t* o = &out[i * 3];
        o[0] = static_cast<uint8_t>((b * a + 127) / 255);
        o[1] = static_cast<uint8_t>((g * a + 127) / 255);
        o[2] = static_cast<uint8_t>((r * a + 127) / 255);
    }
}

// The header, then the transformations to 8-bit BGRA. False after an error.
bool ReadHeader(png_structp png, png_infop info, PngSource* src) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, src, ReadBytes);
    png_read_info(png, info);
    return true;
}

// To 8-bit blue, green, red, and alpha after them when the file has any
// (`*channels` 4, else 3: an opaque picture needs no compositing).
bool SetTransforms(png_structp png, png_infop info, int* passes, int* channels) {
    if (setjmp(png_jmpbuf(png))) return false;
    const bool alpha = (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) != 0 ||
                       png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_expand(png);  // palette to RGB, grey below 8 bits to 8, tRNS to alpha
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    *channels = alpha ? 4 : 3;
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

// Row by row into the scaling, each row with alpha composited on black on
// the way: only one row of the picture is ever held. Every buffer is the
// caller's; `bgra` is used only with alpha.
bool ScaleRows(png_structp png, uint8_t* bgra, uint8_t* bgr, uint32_t width, uint32_t height, int channels,
               RowScaling* s) {
    if (setjmp(png_jmpbuf(png))) return false;
    for (uint32_t y = 0; y < height; ++y) {
        if (channels == 4) {
            png_read_row(png, bgra, nullptr);
            OnBlack(bgra, bgr, width);
        } else {
            png_read_row(png, bgr, nullptr);
        }
        ScaleRow(*s, static_cast<int>(y), bgr);
    }
    return true;
}

// The most a deflate stream can grow by: a match of 258 bytes in two bits
// at the least is 1032 times, taken twice over to be safe. A header that
// asks for more pixel bytes than that from the whole file lies.
constexpr long long kMostInflation = 2 * 1032;

struct PngStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngStructs() { png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr); }
};

}  // namespace

namespace {

// `size` is the whole file's, from wherever the bytes come.
Decoded DecodePngFrom(PngSource& src, size_t size, const Target* target) {
    Decoded d;
    PngStructs s;
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &src, OnError, OnWarning);
    if (s.png) s.info = png_create_info_struct(s.png);
    if (!s.png || !s.info) {
        d.result = Undecodable(Failure::NoMemory, kNoMemory);
        return d;
    }
    const auto damaged = [&]() {
        if (src.no_memory)
            d.result = Undecodable(Failure::NoMemory, kNoMemory);
        else if (std::strcmp(src.message, kEnds) == 0)
            d.result = Undecodable(Failure::Short, kEnds);
        else
            d.result = Undecodable(Failure::NotPicture, std::string("The file is damaged: ") + src.message);
        return d;
    };
    if (!ReadHeader(s.png, s.info, &src)) return damaged();
    const uint32_t width = png_get_image_width(s.png, s.info), height = png_get_image_height(s.png, s.info);
    const std::string size_text = std::to_string(width) + " by " + std::to_string(height) + " pixels";
    if (static_cast<long long>(width) * height > kMaxPixels) {
        d.result = Undecodable(Failure::Refused, "The picture is too large: " + size_text);
        return d;
    }
    // Each row as stored: a filter byte and its samples.
    const long long row_bits =
        static_cast<long long>(width) * png_get_channels(s.png, s.info) * png_get_bit_depth(s.png, s.info);
    if ((1 + (row_bits + 7) / 8) * static_cast<long long>(height) >
        static_cast<long long>(size) * kMostInflation) {
        d.result = Undecodable(Failure::Short, "The file is too small to hold a picture of " + size_text);
        return d;
    }
    int passes = 1, channels = 4;
    if (!SetTransforms(s.png, s.info, &passes, &channels)) return damaged();
    const size_t stride = static_cast<size_t>(width) * channels;
    if (png_get_rowbytes(s.png, s.info) != stride) {
        d.result = Undecodable(Failure::NotPicture, "The file is damaged: an unexpected row layout");
        return d;
    }
    d.shape = Shape{Kind::Png, static_cast<int>(width), static_cast<int>(height)};
    if (target && passes == 1) {
        const FitPlan plan = PlanFit(static_cast<int>(width), static_cast<int>(height), *target);
        RowScaling scaling = StartRowScaling(static_cast<int>(width), static_cast<int>(height), plan.x,
                                             plan.y, plan.w, plan.h, plan.out_width, plan.out_height);
        std::vector<uint8_t> bgra(channels == 4 ? stride : 0), bgr(static_cast<size_t>(width) * 3);
        if (!ScaleRows(s.png, bgra.data(), bgr.data(), width, height, channels, &scaling)) return damaged();
        d.image = PlaceFitted(FinishRowScaling(scaling), *target);
        return d;
    }
    // An interlaced file's later passes fill in the rows the earlier ones
    // began: the whole picture is held until the last.
    std::vector<uint8_t> bgra(stride * height);
    if (!ReadRows(s.png, bgra.data(), stride, height, passes)) return damaged();
    // Composited in place, front to back: no second buffer.
    const size_t n = static_cast<size_t>(width) * height;
    if (channels == 4) OnBlack(bgra.data(), bgra.data(), n);
    bgra.resize(n * 3);
    d.image.width = static_cast<int>(width);
    d.image.height = static_cast<int>(height);
    d.image.bgr = std::move(bgra);
    if (target) d.image = FitImage(d.image, *target);
    return d;
}

}  // namespace

Decoded DecodePng(const uint8_t* data, size_t size, const Target* target) {
    PngSource src{data, size, 0, nullptr, "", false};
    return DecodePngFrom(src, size, target);
}

Decoded DecodePngFile(std::FILE* file, size_t size, const Target* target) {
    PngSource src{nullptr, size, 0, file, "", false};
    return DecodePngFrom(src, size, target);
}

}  // namespace photo
