/*
 * Writes an 8-bit RGB picture, three bytes per pixel row by row, to a PNG file through libpng, and
 * on failure gives false with a reason in *why when why is given. libpng's errors return through
 * setjmp; the stream's error flag and fclose are checked after, and any failure removes the partly
 * written file.
 */
#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "pc/display.h"
#include "pc/dosfs.h"

namespace pc {

bool save_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
              std::string* why) {
    const auto fail = [why](std::string reason) {
        if (why) *why = std::move(reason);
        return false;
    };
    // Needs width * height * 3 bytes: 640x350 needs 672000; bytes past that are ignored.
    if (width <= 0 || height <= 0 || rgb.size() < static_cast<size_t>(width) * height * 3)
        return fail("no picture to save");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return fail(std::strerror(errno));
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // volatile so that the value set after setjmp holds when libpng longjmps back.
    volatile bool ok = false;
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y)
            png_write_row(png, const_cast<png_bytep>(&rgb[static_cast<size_t>(y) * width * 3]));
        png_write_end(png, nullptr);
        ok = true;
    }
    // Runs on every path, also after a longjmp; the null checks cover a failed create.
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // A write that failed (a full disk) left its error for the reason.
    int error = ok ? 0 : errno;
    if (ok && std::ferror(f)) {
        ok = false;
        error = errno;
    }
    // fclose writes out what is still buffered, so a full disk may only show here.
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok) return true;
    std::remove(path.c_str());
    return fail(error != 0 ? std::strerror(error) : "the file could not be written");
}

}  // namespace pc
