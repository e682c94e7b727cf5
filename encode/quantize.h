// Animated GIFs at any size with a palette worth looking at: one palette of
// 256 colours chosen by libimagequant over the run's frames, each frame
// mapped to it (dithered or not) and written as it comes, the rectangle
// that changed after the first, looping for ever.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"

namespace encode {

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
// hundredths of a second, dithered when `dither`. `name` is what failures
// call it.
base::Result BeginQuantisedGif(std::FILE* file, const char* name, int width, int height, uint16_t delay,
                               bool dither, GifPaletteMaker& maker, QuantisedGifPtr& out);
base::Result AddQuantisedGifFrame(QuantisedGif& gif, const uint8_t* bgr);
base::Result EndQuantisedGif(QuantisedGif& gif);

}  // namespace encode
