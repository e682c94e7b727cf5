// TGA pictures of 320 x 200 pixels of 24 bits, uncompressed: the source
// pictures of a morph and the frames it renders.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "base/tga_format.h"
#include "core/picture.h"
#include "photo/photo.h"

namespace core {

constexpr size_t kTgaHeaderBytes = base::TgaHead::kBytes;
constexpr size_t kTgaFileBytes = kTgaHeaderBytes + base::kPictureBytes;  // as this program writes them

// The order of the rows in a file this program writes: its frames top row
// first; imported photos bottom row first, the layout every TGA reader takes.
enum class TgaRows { TopFirst, BottomFirst };

// The header of the pictures this program writes: true colour.
std::array<uint8_t, kTgaHeaderBytes> TgaHeader(TgaRows rows = TgaRows::TopFirst);

// Reads a picture (DOS or host name) into `picture`, top row first and left
// to right whatever order the header gives. A failure says "Can't read" it
// and why, and leaves `picture` as it was: CannotRead (missing, or not
// readable), NotPicture (the header does not describe a 320x200 24-bit
// uncompressed picture) or Short (the file ends before its last pixel).
// A directory, FIFO or device is refused without waiting on it.
base::Result ReadTga(std::string_view name, Picture& picture);

// Reads a picture and says, on failure, "Cannot read" it and why. A name
// ending in .PNG, .JPG or .JPEG (any case) is imported as a photo (see
// core/import.h), fitted to 320 by 200 by `fit`; any other is a TGA file,
// 320 by 200 already, which no fit changes.
base::Result ReadPictureFile(std::string_view name, Picture& picture, photo::Fit fit = photo::Fit::Crop);

// Writes `picture` as a frame file under `name`, through a temporary file
// in `scratch` (see WriteWholeFile): an old file of that name is replaced
// only by a whole frame. The failure names the file as `name` does.
base::Result WriteTga(std::string_view name, const Picture& picture, const std::string& scratch = "",
                      TgaRows rows = TgaRows::TopFirst);

}  // namespace core
