// GIF writer: each rendered frame as a GIF87a picture of 320 x 200 with a
// 256-colour palette of its own, compressed with variable-width LZW.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "encode/histogram.h"

namespace encode {

// The image data of `count` palette indices as it follows an image
// descriptor: the minimum code size, the LZW codes in sub-blocks and the
// empty block that ends them.
void AppendGifImageData(std::vector<uint8_t>& out, const uint8_t* indices, size_t count);
// GIF87a for a still picture, GIF89a when extensions follow.
enum class GifVersion { Gif87a, Gif89a };
// The signature, the screen of a 320 x 200 picture and `pal` as its one
// colour table: the head of both the still and the animated GIFs.
void AppendGifHead(std::vector<uint8_t>& out, GifVersion version, const Palette& pal);
// The whole file for 64000 palette indices (top row first) and their palette.
std::vector<uint8_t> EncodeGif(const Palette& pal, const uint8_t* indices);
// Chooses the palette from `hist` (consuming it), remaps the 192,000-byte
// frame and writes the file.
base::Result WriteGif(const char* fname, const uint8_t* bgr, Histogram& hist,
                      const std::string& scratch = "");

}  // namespace encode
