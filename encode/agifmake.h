// Animated GIF writer: the pictures of a run as one GIF89a that loops for
// ever, "MORPH.GIF", with one palette for the whole run. Each frame after
// the first stores only the rectangle that changed, its unchanged pixels
// transparent.
#pragma once
#include <cstdint>
#include <vector>

#include "encode/histogram.h"

namespace encode {

constexpr uint16_t kDefaultGifDelay = 6;  // hundredths of a second a frame is shown

// The colours the FLI of a run shows for its palette `pal`: each value cut
// to the 6 bits the FLI keeps, then widened back to 8 bits the way players
// do, (v << 2) | (v >> 4). The animated GIF uses them so that it shows
// exactly what the FLI shows.
Palette FliShownPalette(const Palette& pal);

struct GifRect {
    int left = 0, top = 0, width = 0, height = 0;
};
// The smallest rectangle holding every index that differs between the
// width * height indices of `prev` and `frame` (row after row); with no
// difference, the top-left pixel alone (an image has at least one pixel).
GifRect ChangedRect(const uint8_t* prev, const uint8_t* frame, int width, int height);

// Turns the pixels of the rectangle `r` of `frame` (its indices row after
// row in `rect`) that equal `prev` into one index that no changed pixel
// uses, and gives that index, the frame's transparent one; -1, with `rect`
// left as it was, when the changed pixels use all 256.
int MarkUnchanged(uint8_t* rect, const uint8_t* prev, const uint8_t* frame, const GifRect& r);

// The file being made, kept whole in memory until it is written.
struct AnimatedGif {
    std::vector<uint8_t> bytes;  // the file so far
    std::vector<uint8_t> prev;   // indices of the frame before (empty before the first)
    std::vector<uint8_t> rect;   // the indices of the frame's rectangle, row after row
    uint16_t delay = kDefaultGifDelay;
    int frames = 0;
};

// The header with the 256 colours of `pal` as the file's one colour table,
// and the extension that loops the animation for ever.
void BeginAnimatedGif(AnimatedGif& gif, const Palette& pal, uint16_t delay);
// One frame of 64000 palette indices (top row first): the whole picture the
// first time, then the rectangle that changed, drawn over the frame before.
void AddAnimatedGifFrame(AnimatedGif& gif, const uint8_t* indices);
// The trailer: the bytes are the complete file.
void EndAnimatedGif(AnimatedGif& gif);

}  // namespace encode
