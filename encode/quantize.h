// Animated GIFs at any size with a palette worth looking at: one palette of
// 255 colours chosen by libimagequant over the run's frames, each frame
// mapped to it (dithered or not, the dither standing still between frames)
// and written as it comes: after the first, the rectangle that changed with
// what it leaves as it was transparent; looping for ever.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "encode/gifmap.h"

namespace encode {

// The index of the pixels a frame leaves as they were; the palette's
// colours come before it.
constexpr uint8_t kGifTransparent = 255;

struct GifPaletteMaker;
struct GifPaletteMakerDelete {
    void operator()(GifPaletteMaker* m) const;
};
using GifPaletteMakerPtr = std::unique_ptr<GifPaletteMaker, GifPaletteMakerDelete>;

GifPaletteMakerPtr StartGifPalette();
// Counts the colours of a picture (blue, green, red, top row first) towards
// the palette. A failure (NoMemory) names no file.
base::Result AddToGifPalette(GifPaletteMaker& maker, const uint8_t* bgr, int width, int height);

struct QuantisedGif;
struct QuantisedGifDelete {
    void operator()(QuantisedGif* g) const;
};
using QuantisedGifPtr = std::unique_ptr<QuantisedGif, QuantisedGifDelete>;

// Chooses the palette from what `maker` counted and starts the GIF on
// `file` (the caller's): width by height, each frame shown `delay`
// hundredths of a second, its frames mapped as `map` says. `name` is what
// failures call it.
base::Result BeginQuantisedGif(std::FILE* file, const char* name, int width, int height, uint16_t delay,
                               const GifMapSettings& map, GifPaletteMaker& maker, QuantisedGifPtr& out);
base::Result AddQuantisedGifFrame(QuantisedGif& gif, const uint8_t* bgr);
base::Result EndQuantisedGif(QuantisedGif& gif);

}  // namespace encode
