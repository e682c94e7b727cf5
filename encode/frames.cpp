/*
 * Turns a buffer of blue, green, red pixels into the bytes of a PNG or TGA file held in memory.
 * For PNG, libpng writes through AppendBytes into the caller's vector. Its errors longjmp back
 * into EncodeFramePng, where the out-of-memory flag set by OnPngError chooses the failure kind.
 * For TGA, a header is followed by a straight copy of the pixels.
 */
#include "encode/frames.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

#include "base/tga_format.h"

using namespace base;

namespace encode {

namespace {

void AppendBytes(png_structp png, png_bytep data, png_size_t size) {
    // The io pointer is the output vector registered by png_set_write_fn.
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

void NoFlush(png_structp) {}

// libpng's own messages stay off standard error: the run says what failed
// in its own line. Out of memory is told apart for that line.
struct PngFailure {
    bool no_memory = false;
};
[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    // Out of memory is recognised only by the word "memory" in libpng's message.
    failure->no_memory = std::strstr(message, "memory") != nullptr;
    // Must not return: control goes back to the setjmp in EncodeFramePng.
    png_longjmp(png, 1);
}
void OnPngWarning(png_structp, png_const_charp) {}

}  // namespace

Result EncodeFramePng(const uint8_t* bgr, int width, int height, std::vector<uint8_t>& out) {
    out.clear();
    PngFailure failure;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, OnPngError, OnPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        return Result::Fail(Failure::NoMemory, kNoMemory, Access::Write);
    }
    // Reached a second time, with a nonzero value, after OnPngError. Any partial output is
    // discarded.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        out.clear();
        if (failure.no_memory) return Result::Fail(Failure::NoMemory, kNoMemory, Access::Write);
        return Result::Fail(Failure::WriteFailed, "the PNG could not be made", Access::Write);
    }
    png_set_write_fn(png, &out, AppendBytes, NoFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Frames are many and big: a quick compression, every byte still kept.
    png_set_compression_level(png, 3);
    png_write_info(png, info);
    // Lets libpng take rows in blue, green, red order without converting the buffer.
    png_set_bgr(png);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(bgr + static_cast<size_t>(y) * width * 3));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return Result::Ok();
}

std::vector<uint8_t> EncodeFrameTga(const uint8_t* bgr, int width, int height) {
    const size_t bytes = static_cast<size_t>(width) * height * 3;
    std::vector<uint8_t> out(TgaHead::kBytes + bytes);
    // kTopFirst matches the buffer's row order, so the pixels are copied unchanged.
    put_tga_head(out.data(), {.image_type = kTgaTrueColour,
                              .width = static_cast<uint16_t>(width),
                              .height = static_cast<uint16_t>(height),
                              .depth = 24,
                              .descriptor = TgaHead::kTopFirst});
    std::memcpy(out.data() + TgaHead::kBytes, bgr, bytes);
    return out;
}

}  // namespace encode
