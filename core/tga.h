// TGA pictures of 320 x 200 pixels of 24 bits, uncompressed: the source
// pictures of a morph and the frames it renders.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/picture.h"
#include "core/result.h"

constexpr size_t kTgaHeaderBytes = 18;
constexpr size_t kTgaFileBytes = kTgaHeaderBytes + kPictureBytes;  // as this program writes them

// The order of the rows in a file this program writes: its frames top row
// first; imported photos bottom row first, the layout every TGA reader takes.
enum class TgaRows { TopFirst, BottomFirst };

// The header of the pictures this program writes: true colour.
std::array<uint8_t, kTgaHeaderBytes> TgaHeader(TgaRows rows = TgaRows::TopFirst);

enum class TgaRead {
    Ok,
    CannotOpen,  // missing, or not readable
    NotPicture,  // the header does not describe a 320x200 24-bit uncompressed picture
    Short,       // the file ends before its last pixel
};

// Reads a picture (DOS or host name) into `picture`, top row first and left
// to right whatever order the header gives. Anything but Ok leaves
// `picture` as it was, and `reason` (when given) says why for the user.
// A directory, FIFO or device is refused without waiting on it.
TgaRead ReadTga(std::string_view name, Picture& picture, std::string* reason = nullptr);

// Reads a picture and says, on failure, "Cannot read" it and why. A name
// ending in .PNG, .JPG or .JPEG (any case) is imported as a photo (see
// core/import.h), fitted to 320 by 200 by cropping; any other is a TGA file.
Result ReadPictureFile(std::string_view name, Picture& picture);

// Writes `picture` as a frame file under `name`, through a temporary file
// in `scratch` (see WriteWholeFile): an old file of that name is replaced
// only by a whole frame. The failure names the file as `name` does.
Result WriteTga(std::string_view name, const Picture& picture, const std::string& scratch = "",
                TgaRows rows = TgaRows::TopFirst);
