// Photos as source pictures: a PNG or JPEG file scaled and fitted to 320 by
// 200 in memory, so that wherever a picture is named a photo can be; and any
// picture (PNG, JPEG or TGA) fitted to a size of its own for full-size runs.
#pragma once
#include <string_view>

#include "base/result.h"
#include "core/picture.h"
#include "photo/photo.h"

namespace core {

// True for names that end in .PNG, .JPG or .JPEG, in any case: the names
// read as photos rather than as TGA pictures.
bool IsPhotoName(std::string_view name);

// Reads a PNG or JPEG file (DOS or host name; what its bytes are decides,
// not its name) into `picture`, fitted to 320 by 200. A failure says
// "Cannot read" it and why, and leaves `picture` as it was.
base::Result ImportPictureFile(std::string_view name, Picture& picture, photo::Fit fit = photo::Fit::Crop);

// Reads a PNG, JPEG or TGA file of any size (DOS or host name; its first
// bytes decide, see photo::ImportAnyPicture) into `image`, fitted to
// `target`, and its shape into `shape`. Opened, bounded in size and refused
// as ImportPictureFile does: a failure says "Can't read" it, and why in its
// reason, and leaves `image` and `shape` as they were.
base::Result ReadPictureFitted(std::string_view name, const photo::Target& target, photo::Image& image,
                               photo::Shape& shape);

}  // namespace core
