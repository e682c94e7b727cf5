// Frame files at any size: 24-bit PNG through libpng and 24-bit TGA, the
// whole file's bytes, written elsewhere through a temporary file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The PNG file of width by height pixels of blue, green, red, top row
// first; empty, with `error` set, when libpng fails.
std::vector<uint8_t> EncodeFramePng(const uint8_t* bgr, int width, int height, std::string& error);

// The TGA file of the same: uncompressed true colour, top row first.
std::vector<uint8_t> EncodeFrameTga(const uint8_t* bgr, int width, int height);
