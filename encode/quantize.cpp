#include "encode/quantize.h"

#include <libimagequant.h>

#include <algorithm>
#include <cerrno>

#include "encode/agifmake.h"
#include "encode/gifmake.h"
#include "gif/gif_format.h"
#include "pc/dosfs.h"

using namespace base;
using namespace gif;

namespace encode {

struct GifPaletteMaker {
    liq_attr* attr = nullptr;
    liq_histogram* histogram = nullptr;
    std::vector<uint8_t> rgba;
};

struct QuantisedGif {
    std::FILE* file = nullptr;
    std::string name;
    int width = 0, height = 0;
    uint16_t delay = 0;
    std::unique_ptr<GifFrameMapper> mapper;
    std::vector<uint8_t> indices, prev, rect, bytes;
    int frames = 0;
    int write_error = 0;
};

namespace {

// A failure of libimagequant: memory running out in the house's words,
// anything else as `kind` and `otherwise` say.
Result QuantiseFailed(const QuantisedGif& g, liq_error error, Failure kind, const char* otherwise) {
    if (error == LIQ_OUT_OF_MEMORY)
        return Result::Fail(Failure::NoMemory, "Unable to write " + g.name, Access::Write, g.name, kNoMemory);
    return Result::Fail(kind, "Unable to write " + g.name, Access::Write, g.name, otherwise);
}

void ToRgba(const uint8_t* bgr, size_t pixels, std::vector<uint8_t>& rgba) {
    rgba.resize(pixels * 4);
    for (size_t i = 0; i < pixels; ++i) {
        rgba[i * 4] = bgr[i * 3 + 2];
        rgba[i * 4 + 1] = bgr[i * 3 + 1];
        rgba[i * 4 + 2] = bgr[i * 3];
        rgba[i * 4 + 3] = 255;
    }
}

Result Flush(QuantisedGif& g) {
    if (g.write_error == 0 && !g.bytes.empty()) {
        errno = 0;
        if (std::fwrite(g.bytes.data(), 1, g.bytes.size(), g.file) != g.bytes.size())
            g.write_error = errno != 0 ? errno : EIO;
    }
    g.bytes.clear();
    if (g.write_error != 0)
        return Result::Fail(Failure::WriteFailed, "Unable to write " + g.name, Access::Write, g.name,
                            pc::dos_error_text(g.write_error));
    return Result::Ok();
}

}  // namespace

void GifPaletteMakerDelete::operator()(GifPaletteMaker* m) const {
    if (!m) return;
    if (m->histogram) liq_histogram_destroy(m->histogram);
    if (m->attr) liq_attr_destroy(m->attr);
    delete m;
}

void QuantisedGifDelete::operator()(QuantisedGif* g) const {
    if (!g) return;
    delete g;
}

GifPaletteMakerPtr StartGifPalette() {
    GifPaletteMakerPtr m(new GifPaletteMaker);
    m->attr = liq_attr_create();
    // The last index is left for the pixels a frame leaves as they were.
    liq_set_max_colors(m->attr, kGifTransparent);
    // libimagequant's own default: the palette of a run of 240 frames at
    // 640x360 then costs about a second more than at the quickest setting,
    // and its frames come out measurably closer to the rendered ones.
    liq_set_speed(m->attr, 4);
    m->histogram = liq_histogram_create(m->attr);
    return m;
}

Result AddToGifPalette(GifPaletteMaker& m, const uint8_t* bgr, int width, int height) {
    ToRgba(bgr, static_cast<size_t>(width) * height, m.rgba);
    // The sizes are our own and valid: an image that cannot be made, or
    // counted, found no memory for it.
    liq_image* image = liq_image_create_rgba(m.attr, m.rgba.data(), width, height, 0);
    const liq_error added = image ? liq_histogram_add_image(m.histogram, m.attr, image) : LIQ_OUT_OF_MEMORY;
    if (image) liq_image_destroy(image);
    if (added != LIQ_OK)
        return Result::Fail(Failure::NoMemory, "Not enough memory", Access::Write, "", kNoMemory);
    return Result::Ok();
}

Result BeginQuantisedGif(std::FILE* file, const char* name, int width, int height, uint16_t delay,
                         const GifMapSettings& map, GifPaletteMaker& maker, QuantisedGifPtr& out) {
    QuantisedGifPtr g(new QuantisedGif);
    g->file = file;
    g->name = name;
    g->width = width;
    g->height = height;
    g->delay = delay;
    liq_result* result = nullptr;
    if (const liq_error chosen = liq_histogram_quantize(maker.histogram, maker.attr, &result);
        chosen != LIQ_OK)
        return QuantiseFailed(*g, chosen, Failure::CannotCreate, "no palette could be chosen");
    const liq_palette* pal = liq_get_palette(result);
    std::vector<GifColour> colours(pal->count);
    for (unsigned i = 0; i < pal->count; ++i)
        colours[i] = {pal->entries[i].r, pal->entries[i].g, pal->entries[i].b};
    liq_result_destroy(result);
    g->mapper = std::make_unique<GifFrameMapper>(colours, width, height, map);

    std::vector<uint8_t>& b = g->bytes;
    append_gif_signature(b, kGif89a);
    // A global table of 256 colours of 8 bits, in libimagequant's order,
    // the transparent index last.
    append_gif_screen(b, {.width = static_cast<uint16_t>(width),
                          .height = static_cast<uint16_t>(height),
                          .flags = kGifTablePresent | GifScreen::kEightBitColour | kGifTableOf256});
    for (unsigned i = 0; i < 256; ++i) {
        const GifColour c = i < colours.size() ? colours[i] : GifColour{};
        b.insert(b.end(), {c.r, c.g, c.b});
    }
    append_gif_loop(b, {.count = 0});  // for ever
    if (Result r = Flush(*g); !r) return r;
    out = std::move(g);
    return Result::Ok();
}

Result AddQuantisedGifFrame(QuantisedGif& g, const uint8_t* bgr) {
    const size_t pixels = static_cast<size_t>(g.width) * g.height;
    g.indices.resize(pixels);
    const bool first = g.frames == 0;
    g.mapper->map(bgr, first ? nullptr : g.prev.data(), g.indices.data());

    const GifRect r = first ? GifRect{0, 0, g.width, g.height}
                            : ChangedRect(g.prev.data(), g.indices.data(), g.width, g.height);
    // The rectangle, what it leaves as it was transparent: long runs of
    // one index that LZW codes in a few codes.
    g.rect.resize(static_cast<size_t>(r.width) * r.height);
    for (int y = 0; y < r.height; ++y) {
        const size_t from = static_cast<size_t>(r.top + y) * g.width + r.left;
        uint8_t* row = &g.rect[static_cast<size_t>(y) * r.width];
        for (int x = 0; x < r.width; ++x)
            row[x] =
                !first && g.indices[from + x] == g.prev[from + x] ? kGifTransparent : g.indices[from + x];
    }
    std::vector<uint8_t>& b = g.bytes;
    // Each frame is drawn over the one before, which stays.
    append_gif_control(
        b, {.flags = static_cast<uint8_t>(GifControl::kKeepImage | (first ? 0 : GifControl::kHasTransparent)),
            .delay = g.delay,
            .transparent = kGifTransparent});
    append_gif_image_head(b, {.left = static_cast<uint16_t>(r.left),
                              .top = static_cast<uint16_t>(r.top),
                              .width = static_cast<uint16_t>(r.width),
                              .height = static_cast<uint16_t>(r.height)});
    AppendGifImageData(b, g.rect.data(), g.rect.size());
    g.prev.swap(g.indices);
    ++g.frames;
    return Flush(g);
}

Result EndQuantisedGif(QuantisedGif& g) {
    g.bytes.push_back(kGifTrailer);
    return Flush(g);
}

}  // namespace encode
