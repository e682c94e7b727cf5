#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "pc/display.h"
#include "pc/dosfs.h"

namespace pc {
namespace {

// Where libpng's error handler leaves why it stopped, in place of its own
// line on standard error: the host's reason when a write failed, else
// libpng's words.
struct PngFailure {
    char reason[160] = {};
};

[[noreturn]] void on_png_error(png_structp png, png_const_charp message) {
    const int error = errno;
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    const char* reason = error != 0 ? std::strerror(error) : (message != nullptr ? message : "libpng failed");
    std::snprintf(failure->reason, sizeof failure->reason, "%s", reason);
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

// Writes the picture to `f` and closes it. False with the reason when any
// part failed.
bool write_png(std::FILE* f, int width, int height, const std::vector<uint8_t>& rgb, std::string& why) {
    PngFailure failure;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, on_png_error, on_png_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    volatile bool ok = false;
    errno = 0;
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
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    std::string reason = failure.reason;
    if (!ok && reason.empty()) reason = "not enough memory";
    // What is still buffered is written now: a full disk may show only here.
    if (ok && (std::fflush(f) != 0 || std::ferror(f))) {
        ok = false;
        reason = std::strerror(errno != 0 ? errno : EIO);
    }
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        reason = std::strerror(errno);
    }
    if (!ok) why = std::move(reason);
    return ok;
}

bool whole_picture(int width, int height, const std::vector<uint8_t>& rgb) {
    return width > 0 && height > 0 && rgb.size() >= static_cast<size_t>(width) * height * 3;
}

}  // namespace

bool save_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
              std::string* why) {
    std::string reason;
    bool ok = false;
    if (!whole_picture(width, height, rgb)) {
        reason = "no picture to save";
    } else if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        ok = write_png(f, width, height, rgb, reason);
        if (!ok) std::remove(path.c_str());
    } else {
        reason = std::strerror(errno);
    }
    if (!ok && why) *why = std::move(reason);
    return ok;
}

NewFile save_new_png(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
                     std::string* why) {
    const auto fail = [why](std::string reason) {
        if (why) *why = std::move(reason);
        return NewFile::Failed;
    };
    if (!whole_picture(width, height, rgb)) return fail("no picture to save");
    // A new name, never a rename over an old file: a screenshot takes the
    // next free number and replaces nothing.
    int error = 0;
    FilePtr f = open_new_file(path, error);
    if (!f) return error == EEXIST ? NewFile::Taken : fail(std::strerror(error));
    std::string reason;
    if (write_png(f.release(), width, height, rgb, reason)) return NewFile::Written;
    unlink(path.c_str());  // made by us just now: nobody else's
    return fail(std::move(reason));
}

}  // namespace pc
