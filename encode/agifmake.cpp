/*
 * Builds the looping animated GIF of a run in memory, with the palette the FLI of the same run
 * would choose. ConvertAnimatedGif picks that palette and its remap table, then BeginAnimatedGif
 * writes the head and loop extension. Each picture is remapped to indices and passed to
 * AddAnimatedGifFrame, which stores the first frame whole and each later one as its changed
 * rectangle, with unchanged pixels set to a spare transparent index. AnimatedGif carries the
 * previous frame between calls, so Begin comes first and End last, and the finished bytes are
 * written in one piece.
 */
#include "encode/agifmake.h"

#include <array>
#include <cstring>
#include <string>

#include "core/names.h"
#include "core/outfile.h"
#include "core/picture.h"
#include "encode/encode.h"
#include "encode/flimake.h"
#include "encode/gifmake.h"
#include "gif/gif_format.h"
#include "pc/display.h"

using namespace base;
using namespace gif;
using namespace core;

namespace encode {

int MarkUnchanged(uint8_t* rect, const uint8_t* prev, const uint8_t* frame, const GifRect& r) {
    // An index no changed pixel shows can stand for "as before" without
    // hiding a colour; the least popular entries come last in the palette,
    // so the search starts there.
    std::array<bool, 256> shown{};
    for (int y = 0; y < r.height; ++y) {
        const size_t at = static_cast<size_t>(r.top + y) * kPictureWidth + r.left;
        for (int x = 0; x < r.width; ++x)
            if (frame[at + x] != prev[at + x]) shown[frame[at + x]] = true;
    }
    // Searches downward from 255 for an index no changed pixel shows: if changed pixels show 255
    // and 254 but not 253, the transparent index is 253.
    int transparent = 255;
    while (transparent >= 0 && shown[transparent]) --transparent;
    // Returns before any pixel is rewritten, so `rect` keeps the frame's own indices and the frame
    // is drawn without transparency.
    if (transparent < 0) return -1;
    for (int y = 0; y < r.height; ++y) {
        const size_t at = static_cast<size_t>(r.top + y) * kPictureWidth + r.left;
        uint8_t* row = rect + static_cast<size_t>(y) * r.width;
        for (int x = 0; x < r.width; ++x)
            if (frame[at + x] == prev[at + x]) row[x] = static_cast<uint8_t>(transparent);
    }
    return transparent;
}

Palette FliShownPalette(const Palette& pal) {
    Palette shown;
    // Each value is shifted right by 2 to the 6 bits the FLI keeps (255 becomes 63) before
    // dac_to_8bit widens it again.
    for (size_t i = 0; i < pal.size(); ++i) shown[i] = pc::dac_to_8bit(static_cast<uint8_t>(pal[i] >> 2));
    return shown;
}

GifRect ChangedRect(const uint8_t* prev, const uint8_t* frame, int width, int height) {
    const auto row = [&](int y) {
        const size_t at = static_cast<size_t>(y) * width;
        return std::memcmp(prev + at, frame + at, static_cast<size_t>(width)) != 0;
    };
    int top = 0;
    while (top < height && !row(top)) ++top;
    // With no changed row the result is the 1x1 top-left pixel, because a GIF image needs at least
    // one pixel.
    if (top == height) return GifRect{0, 0, 1, 1};
    int bottom = height - 1;
    while (!row(bottom)) --bottom;
    int left = width, right = -1;
    for (int y = top; y <= bottom; ++y) {
        const uint8_t* p = prev + static_cast<size_t>(y) * width;
        const uint8_t* f = frame + static_cast<size_t>(y) * width;
        int x = 0;
        while (x < left && p[x] == f[x]) ++x;
        left = x < left ? x : left;
        x = width - 1;
        while (x > right && p[x] == f[x]) --x;
        right = x > right ? x : right;
    }
    return GifRect{left, top, right - left + 1, bottom - top + 1};
}

void BeginAnimatedGif(AnimatedGif& gif, const Palette& pal, uint16_t delay) {
    std::vector<uint8_t>& out = gif.bytes;
    out.clear();
    gif.prev.clear();
    gif.frames = 0;
    gif.delay = delay;
    AppendGifHead(out, GifVersion::Gif89a, pal);
    // The application extension that browsers read as the loop count: 0, for ever.
    append_gif_loop(out, {.count = 0});
}

void AddAnimatedGifFrame(AnimatedGif& gif, const uint8_t* indices) {
    std::vector<uint8_t>& out = gif.bytes;
    const bool first = gif.prev.empty();
    // The first frame has nothing before it to leave in place, so it covers the whole picture and
    // gets no transparent index.
    const GifRect r = first ? GifRect{0, 0, kPictureWidth, kPictureHeight}
                            : ChangedRect(gif.prev.data(), indices, kPictureWidth, kPictureHeight);
    gif.rect.resize(static_cast<size_t>(r.width) * r.height);
    for (int y = 0; y < r.height; ++y)
        std::memcpy(gif.rect.data() + y * r.width, indices + (r.top + y) * kPictureWidth + r.left, r.width);
    const int transparent = first ? -1 : MarkUnchanged(gif.rect.data(), gif.prev.data(), indices, r);
    // Graphic control: left in place for the next frame to draw over
    // (disposal 1), with the transparent index when there is one.
    append_gif_control(out,
                       {.flags = static_cast<uint8_t>(GifControl::kKeepImage |
                                                      (transparent >= 0 ? GifControl::kHasTransparent : 0)),
                        .delay = gif.delay,
                        .transparent = static_cast<uint8_t>(transparent >= 0 ? transparent : 0)});
    append_gif_image_head(out, {.left = static_cast<uint16_t>(r.left),
                                .top = static_cast<uint16_t>(r.top),
                                .width = static_cast<uint16_t>(r.width),
                                .height = static_cast<uint16_t>(r.height)});
    AppendGifImageData(out, gif.rect.data(), gif.rect.size());
    // The whole frame is kept, not just the rectangle, so the next comparison is against
    // everything the viewer shows.
    gif.prev.assign(indices, indices + kPicturePixels);
    ++gif.frames;
}

void EndAnimatedGif(AnimatedGif& gif) { gif.bytes.push_back(kGifTrailer); }

Result ConvertAnimatedGif(Histogram& hist, const FlicSources& sources, uint16_t delay,
                          const ConvertProgress& progress) {
    const std::string cannot_write = std::string("Can't write ") + kAnimatedGifName;
    // -1 tells the progress callback that the palette is being chosen, before any frame is
    // converted.
    if (progress) progress(-1);
    // The FLI's choice of colours, so that both animations of a run show the same pixels.
    Palette pal;
    RemapTable remap;
    PICKPAL(hist, pal);
    MAKEREMAP(pal, remap);
    AnimatedGif gif;
    BeginAnimatedGif(gif, FliShownPalette(pal), delay);
    std::vector<uint8_t> indices(kPicturePixels);
    // ForEachAnimationPicture stops at the first failure, so later pictures are never added to a
    // half-made file.
    Result result = ForEachAnimationPicture(sources, progress, [&](const AnimationPicture& picture) {
        if (!RemapAnimationPicture(remap, picture, indices.data()))
            return Result::Fail(Failure::Refused, cannot_write, Access::Write, kAnimatedGifName,
                                "Not a whole picture");
        AddAnimatedGifFrame(gif, indices.data());
        return Result::Ok();
    });
    if (result) {
        EndAnimatedGif(gif);
        const Result written =
            WriteWholeFile(kAnimatedGifName, gif.bytes.data(), gif.bytes.size(), sources.scratch);
        // A write failure keeps its kind and reason but is reported under the animated GIF's own
        // message.
        if (!written)
            result =
                Result::Fail(written.kind(), cannot_write, Access::Write, kAnimatedGifName, written.reason());
    }
    // Frames held in `sources.frames` belong to their owner. Only frames read from files are
    // deleted here, whether or not the run succeeded.
    if (sources.frames == nullptr) DeleteTempFrames(sources.scratch, sources.start, sources.end);
    return result;
}

}  // namespace encode
