// TGA pictures of 320 x 200 pixels of 24 bits, uncompressed: the source
// pictures of a morph and the frames it renders.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "core/picture.h"
#include "core/result.h"

constexpr size_t kTgaHeaderBytes = 18;
constexpr size_t kTgaFileBytes = kTgaHeaderBytes + kPictureBytes;  // as this program writes them

// The header of the frames this program writes: true colour, top row first.
std::array<uint8_t, kTgaHeaderBytes> TgaHeader();

enum class TgaRead {
    Ok,
    CannotOpen,  // missing, or not readable
    NotPicture,  // the header does not describe a 320x200 24-bit uncompressed picture
    Short,       // the file ends before its last pixel
};

// Reads a picture (DOS or host name) into `picture`, top row first and left
// to right whatever order the header gives. Anything but Ok leaves
// `picture` as it was.
TgaRead ReadTga(std::string_view name, Picture& picture);

// Writes `picture` as a frame file under `name`. A file that cannot be
// created or fully written is deleted; the result says which.
Result WriteTga(std::string_view name, const Picture& picture);
