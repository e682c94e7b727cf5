// TGA pictures of any size, true colour, uncompressed or run-length. TGA
// has no checksum and no compression to bound a header's claim, so the
// file's own size does: a run-length packet holds at most 128 pixels, an
// uncompressed file every pixel, and a header that asks for more than its
// bytes could give is refused before any pixel memory is taken. Every byte
// is taken through a cursor that stops at the file's end.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "base/byte_reader.h"
#include "base/tga_format.h"
#include "photo/photo.h"

using namespace base;

namespace photo {

namespace {

constexpr const char* kEnds = "The file ends before its last pixel";

// Where the decoded rows go: into the whole picture, or one at a time into
// the scaling to a target, so that only the scaled picture is held.
class RowSink {
  public:
    RowSink(int width, int height, const Target* target) : target_(target) {
        if (target) {
            const FitPlan plan = PlanFit(width, height, *target);
            scaling_ = StartRowScaling(width, height, plan.x, plan.y, plan.w, plan.h, plan.out_width,
                                       plan.out_height);
        } else {
            image_.width = width;
            image_.height = height;
            image_.bgr.resize(static_cast<size_t>(width) * height * 3);
        }
    }
    // Row `y` of the picture, top row 0.
    void put(int y, const uint8_t* bgr) {
        if (target_) {
            ScaleRow(scaling_, y, bgr);
        } else {
            const size_t row = static_cast<size_t>(image_.width) * 3;
            std::memcpy(&image_.bgr[static_cast<size_t>(y) * row], bgr, row);
        }
    }
    Image finish() { return target_ ? PlaceFitted(FinishRowScaling(scaling_), *target_) : std::move(image_); }

  private:
    const Target* target_;
    RowScaling scaling_;
    Image image_;
};

// The pixels in the order the file stores them, put into rows the right
// way round and handed on as each row fills.
class PixelRows {
  public:
    PixelRows(const TgaHead& h, RowSink& sink)
        : width_(h.width),
          height_(h.height),
          top_first_((h.descriptor & TgaHead::kTopFirst) != 0),
          right_first_((h.descriptor & TgaHead::kRightFirst) != 0),
          row_(static_cast<size_t>(h.width) * 3),
          sink_(sink) {}
    // The next pixel stored: its blue, green and red (an alpha after them is not read).
    void add(const uint8_t* p) {
        const int x = right_first_ ? width_ - 1 - column_ : column_;
        std::memcpy(&row_[static_cast<size_t>(x) * 3], p, 3);
        if (++column_ < width_) return;
        sink_.put(top_first_ ? stored_row_ : height_ - 1 - stored_row_, row_.data());
        column_ = 0;
        ++stored_row_;
    }

  private:
    int width_, height_;
    bool top_first_, right_first_;
    std::vector<uint8_t> row_;
    RowSink& sink_;
    int column_ = 0, stored_row_ = 0;
};

Decoded Refused(Failure kind, std::string text) {
    Decoded d;
    d.result = Undecodable(kind, std::move(text));
    return d;
}

}  // namespace

Decoded DecodeTga(const uint8_t* data, size_t size, const Target* target) {
    if (size == 0) return Refused(Failure::NotPicture, kEmptyFile);
    ByteReader in(data, size);
    const uint8_t* head_bytes = in.take(TgaHead::kBytes);
    if (!head_bytes) return Refused(Failure::Short, "The file is too short for a TGA picture");
    const TgaHead h = get_tga_head(head_bytes);
    const bool rle = h.image_type == kTgaTrueColourRle;
    if ((h.image_type != kTgaTrueColour && !rle) || h.colour_map_type != 0 ||
        (h.depth != 24 && h.depth != 32) || h.width == 0 || h.height == 0)
        return Refused(Failure::NotPicture, "Not a 24-bit true-colour TGA picture");
    const std::string size_text = std::to_string(h.width) + " by " + std::to_string(h.height) + " pixels";
    const size_t pixels = static_cast<size_t>(h.width) * h.height, bytes_per = h.depth / 8u;
    if (static_cast<long long>(pixels) > kMaxPixels)
        return Refused(Failure::Refused, "The picture is too large: " + size_text);
    if (!in.skip(h.id_length)) return Refused(Failure::Short, kEnds);
    // The most pixels the bytes left could give: every pixel stored once,
    // or 128 from each packet of a count byte and one pixel.
    if (!rle && in.left() / bytes_per < pixels) return Refused(Failure::Short, kEnds);
    if (rle && in.left() / (1 + bytes_per) < (pixels + kTgaMostPerPacket - 1) / kTgaMostPerPacket)
        return Refused(Failure::Short, "The file is too small to hold a picture of " + size_text);

    Decoded d;
    try {
        RowSink sink(h.width, h.height, target);
        PixelRows rows(h, sink);
        if (!rle) {
            const uint8_t* p = in.take(pixels * bytes_per);
            for (size_t i = 0; i < pixels; ++i, p += bytes_per) rows.add(p);
        }
        for (size_t done = 0; rle && done < pixels;) {
            uint8_t packet = 0;
            if (!in.u8(packet)) return Refused(Failure::Short, kEnds);
            // A packet that runs past the last pixel gives only what the picture takes.
            const size_t run = std::min<size_t>((packet & kTgaCountBits) + 1u, pixels - done);
            const bool repeat = (packet & kTgaRepeat) != 0;
            const uint8_t* p = in.take(repeat ? bytes_per : run * bytes_per);
            if (!p) return Refused(Failure::Short, kEnds);
            for (size_t i = 0; i < run; ++i) rows.add(repeat ? p : p + i * bytes_per);
            done += run;
        }
        d.image = sink.finish();
        d.shape = Shape{Kind::Other, h.width, h.height};
    } catch (const std::bad_alloc&) {
        return Refused(Failure::NoMemory, kNoMemory);
    }
    return d;
}

}  // namespace photo
