// Photos made by Pillow and ImageMagick for the import tests, each with the
// pixels it should import as.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace photo_test {

// Writes the script that makes the photos into the current directory.
void WritePhotoScript();

// Runs the script for `what`: it writes x.png or x.jpg and, unless the
// photo is one to refuse, expect.raw with the 320 by 200 picture it shows,
// blue, green, red, top row first. True when the script succeeded.
bool MakePhoto(const std::string& what);

}  // namespace photo_test
