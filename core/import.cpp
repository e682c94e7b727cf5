#include "core/import.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "pc/ascii_case.h"
#include "pc/dosfs.h"

using namespace base;

namespace core {

namespace {

// No photo comes near this; a file beyond it is not read into memory.
constexpr long long kMaxFileBytes = 1LL << 30;

}  // namespace

bool IsPhotoName(std::string_view name) {
    return pc::ends_with_no_case(name, ".png") || pc::ends_with_no_case(name, ".jpg") ||
           pc::ends_with_no_case(name, ".jpeg");
}

namespace {

// The file of `name`, opened and bounded in size, decoded by `decode` and
// fitted to `target`.
Result ReadFitted(std::string_view name, const photo::Target& target,
                  photo::Decoded (*decode)(std::FILE*, size_t, const photo::Target&), photo::Image& image,
                  photo::Shape* shape = nullptr) {
    const std::string file(name);
    const auto refuse = [&file](Failure kind, const std::string& reason) {
        return Result::Fail(kind, "Can't read " + file, Access::Read, file, reason);
    };
    int error = 0;
    pc::FilePtr f = pc::dos_open_regular(name, error);
    if (!f) return refuse(Failure::CannotRead, pc::dos_error_text(error));
    struct stat st;
    if (fstat(fileno(f.get()), &st) != 0) return refuse(Failure::CannotRead, "Cannot tell its size");
    if (st.st_size > kMaxFileBytes) return refuse(Failure::Refused, "The file is too large for a picture");
    try {
        // Read as it is decoded: a large PNG is never held whole.
        photo::Decoded d = decode(f.get(), static_cast<size_t>(st.st_size), target);
        if (!d.ok()) return refuse(d.result.kind(), d.result.why());
        image = std::move(d.image);
        if (shape) *shape = d.shape;
    } catch (const std::bad_alloc&) {
        return refuse(Failure::NoMemory, photo::kNoMemory);
    }
    return Result::Ok();
}

}  // namespace

Result ImportPictureFile(std::string_view name, Picture& picture, photo::Fit fit) {
    photo::Image image;
    const Result read =
        ReadFitted(name, photo::Target{kPictureWidth, kPictureHeight, fit}, photo::ImportPhotoFile, image);
    if (read) picture = std::move(image.bgr);
    return read;
}

Result ReadPictureFitted(std::string_view name, const photo::Target& target, photo::Image& image,
                         photo::Shape& shape) {
    return ReadFitted(name, target, photo::ImportAnyPictureFile, image, &shape);
}

}  // namespace core
