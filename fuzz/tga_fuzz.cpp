// The TGA reader on any bytes: it either fills the whole picture, in the
// row and column order the header gives, or leaves it exactly as it was
// and says why.
#include <cstdint>
#include <cstring>
#include <string>

#include "core/tga.h"
#include "input_file.h"

using namespace base;
using namespace core;

namespace {

// Where the file keeps the picture's pixel (x, y).
size_t FileOffset(const uint8_t* data, int x, int y) {
    const uint8_t descriptor = data[17];
    const int row = (descriptor & 0x20) ? y : kPictureHeight - 1 - y;
    const int column = (descriptor & 0x10) ? kPictureWidth - 1 - x : x;
    return kTgaHeaderBytes + data[0] + static_cast<size_t>(row) * kPictureRowBytes + column * 3;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Picture before(kPictureBytes, 0x5A);
    fuzz::WriteInput("IN.TGA", data, size);
    const fuzz::InInputDir in_dir;
    Picture picture = before;
    const Result read = ReadTga("IN.TGA", picture);
    fuzz::Expect(picture.size() == kPictureBytes, "the picture changed size");
    if (!read) {
        fuzz::Expect(read.kind() == Failure::NotPicture || read.kind() == Failure::Short,
                     "an existing file could not be opened");
        fuzz::Expect(std::memcmp(picture.data(), before.data(), kPictureBytes) == 0,
                     "a refused file changed the picture");
        fuzz::Expect(!read.reason().empty(), "a refusal without a reason");
        return 0;
    }
    fuzz::Expect(size >= kTgaFileBytes + data[0], "a picture taken from a file too short to hold it");
    for (const auto& [x, y] : {std::pair{0, 0}, {kPictureWidth - 1, 0}, {0, kPictureHeight - 1}, {17, 93}}) {
        const size_t at = static_cast<size_t>(y) * kPictureRowBytes + x * 3;
        fuzz::Expect(std::memcmp(picture.data() + at, data + FileOffset(data, x, y), 3) == 0,
                     "a pixel taken from the wrong place in the file");
    }
    return 0;
}
