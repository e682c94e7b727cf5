#include "encode/quantize.h"

#include <libimagequant.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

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
    liq_attr* attr = nullptr;
    liq_result* result = nullptr;
    std::vector<uint8_t> rgba, indices, prev, bytes;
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
    if (g->result) liq_result_destroy(g->result);
    if (g->attr) liq_attr_destroy(g->attr);
    delete g;
}

GifPaletteMakerPtr StartGifPalette() {
    GifPaletteMakerPtr m(new GifPaletteMaker);
    m->attr = liq_attr_create();
    liq_set_max_colors(m->attr, 256);
    // Remapping every frame of a run at full size is the slow part: the
    // quickest setting, whose palettes differ little from the slower ones.
    liq_set_speed(m->attr, 10);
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
                         bool dither, GifPaletteMaker& maker, QuantisedGifPtr& out) {
    QuantisedGifPtr g(new QuantisedGif);
    g->file = file;
    g->name = name;
    g->width = width;
    g->height = height;
    g->delay = delay;
    g->attr = liq_attr_copy(maker.attr);
    if (const liq_error chosen = liq_histogram_quantize(maker.histogram, g->attr, &g->result);
        chosen != LIQ_OK)
        return QuantiseFailed(*g, chosen, Failure::CannotCreate, "no palette could be chosen");
    liq_set_dithering_level(g->result, dither ? 1.0f : 0.0f);
    const liq_palette* pal = liq_get_palette(g->result);

    std::vector<uint8_t>& b = g->bytes;
    append_gif_signature(b, kGif89a);
    // A global table of 256 colours of 8 bits, in libimagequant's order.
    append_gif_screen(b, {.width = static_cast<uint16_t>(width),
                          .height = static_cast<uint16_t>(height),
                          .flags = kGifTablePresent | GifScreen::kEightBitColour | kGifTableOf256});
    for (unsigned i = 0; i < 256; ++i) {
        const bool used = i < pal->count;
        b.push_back(used ? pal->entries[i].r : 0);
        b.push_back(used ? pal->entries[i].g : 0);
        b.push_back(used ? pal->entries[i].b : 0);
    }
    append_gif_loop(b, {.count = 0});  // for ever
    if (Result r = Flush(*g); !r) return r;
    out = std::move(g);
    return Result::Ok();
}

Result AddQuantisedGifFrame(QuantisedGif& g, const uint8_t* bgr) {
    const size_t pixels = static_cast<size_t>(g.width) * g.height;
    ToRgba(bgr, pixels, g.rgba);
    liq_image* image = liq_image_create_rgba(g.attr, g.rgba.data(), g.width, g.height, 0);
    g.indices.resize(pixels);
    // The sizes are ours and sound: an image not made is memory run out.
    const liq_error mapped =
        image ? liq_write_remapped_image(g.result, image, g.indices.data(), pixels) : LIQ_OUT_OF_MEMORY;
    if (image) liq_image_destroy(image);
    if (mapped != LIQ_OK)
        return QuantiseFailed(g, mapped, Failure::WriteFailed, "a frame could not be mapped");

    const GifRect r = g.frames > 0 ? ChangedRect(g.prev.data(), g.indices.data(), g.width, g.height)
                                   : GifRect{0, 0, g.width, g.height};
    const int left = r.left, top = r.top, width = r.width, height = r.height;
    std::vector<uint8_t>& b = g.bytes;
    // Each frame is drawn over the one before, which stays.
    append_gif_control(b, {.flags = GifControl::kKeepImage, .delay = g.delay});
    append_gif_image_head(b, {.left = static_cast<uint16_t>(left),
                              .top = static_cast<uint16_t>(top),
                              .width = static_cast<uint16_t>(width),
                              .height = static_cast<uint16_t>(height)});
    if (g.frames > 0 && (width != g.width || height != g.height)) {
        std::vector<uint8_t> rect(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            std::memcpy(&rect[static_cast<size_t>(y) * width],
                        &g.indices[static_cast<size_t>(top + y) * g.width + left], width);
        AppendGifImageData(b, rect.data(), rect.size());
    } else {
        AppendGifImageData(b, g.indices.data(), pixels);
    }
    g.prev.swap(g.indices);
    ++g.frames;
    return Flush(g);
}

Result EndQuantisedGif(QuantisedGif& g) {
    g.bytes.push_back(kGifTrailer);
    return Flush(g);
}

}  // namespace encode
