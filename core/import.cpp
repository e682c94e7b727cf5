#include "core/import.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "pc/dosfs.h"

namespace {

// No photo comes near this; a file beyond it is not read into memory.
constexpr long long kMaxFileBytes = 1LL << 30;

bool EndsWithNoCase(std::string_view name, std::string_view end) {
    if (name.size() < end.size()) return false;
    return std::equal(
        end.begin(), end.end(), name.end() - static_cast<std::ptrdiff_t>(end.size()),
        [](char lower, char c) { return std::tolower(static_cast<unsigned char>(c)) == lower; });
}

}  // namespace

bool IsPhotoName(std::string_view name) {
    return EndsWithNoCase(name, ".png") || EndsWithNoCase(name, ".jpg") || EndsWithNoCase(name, ".jpeg");
}

Result ImportPictureFile(std::string_view name, Picture& picture, photo::Fit fit) {
    const std::string file(name);
    const auto refuse = [&file](const std::string& reason) {
        return Result::Fail("Can't read " + file, Access::Read, file, reason);
    };
    int error = 0;
    pc::FilePtr f = pc::dos_open_regular(name, error);
    if (!f) return refuse(pc::dos_error_text(error));
    struct stat st;
    if (fstat(fileno(f.get()), &st) != 0) return refuse("Cannot tell its size");
    if (st.st_size > kMaxFileBytes) return refuse("The file is too large for a picture");
    try {
        // Read as it is decoded: a large PNG is never held whole.
        photo::Decoded d = photo::ImportPhotoFile(f.get(), static_cast<size_t>(st.st_size),
                                                  photo::Target{kPictureWidth, kPictureHeight, fit});
        if (!d.ok()) return refuse(d.error);
        picture = std::move(d.image.bgr);
    } catch (const std::bad_alloc&) {
        return refuse(photo::kNoMemory);
    }
    return Result::Ok();
}
