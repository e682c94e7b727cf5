// Photos brought in as pictures: PNG, JPEG and TGA files decoded in memory,
// a JPEG turned as its EXIF orientation says, and the result scaled to fill
// (or fit inside) a given size. Every operation takes bytes or an image and
// returns an image or why it could not.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"

namespace photo {

// Blue, green, red, three bytes a pixel, top row first, no padding.
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> bgr;
};

// How a picture of another shape meets the target size.
enum class Fit {
    Crop,  // scaled to cover the whole target, the centre kept
    Pad,   // scaled to lie wholly inside it, centred between black bars
};

// The size an import is made for.
struct Target {
    int width = 0, height = 0;
    Fit fit = Fit::Crop;
};

// Larger pictures are refused before any pixel memory is taken: more than
// any camera makes, and small enough that decoding one fits in memory.
constexpr long long kMaxPixels = 200'000'000;

// The reason given when memory ran out while a picture was read.
constexpr const char* kNoMemory = base::kNoMemory;

// The reason given for a file of no bytes at all, whatever kind it was meant to be.
constexpr const char* kEmptyFile = "The file is empty";

enum class Kind { Png, Jpeg, Other };

// A picture as it is seen: what kind of file held it, its size after the
// turn its EXIF orientation asks for, and that orientation (1 to 8).
struct Shape {
    Kind kind = Kind::Other;
    int width = 0, height = 0;
    int orientation = 1;
};

// An image, or why there is none: the failure's text is worded for the
// user without a full stop and names no file (the decoder has none). The
// shape is the picture's before any fitting.
struct [[nodiscard]] Decoded {
    Image image;
    Shape shape;
    base::Result result = base::Result::Ok();
    bool ok() const { return result.ok(); }
};

// The failure of a decoding, of `kind`, told as `text`.
inline base::Result Undecodable(base::Failure kind, std::string text) {
    return base::Result::Fail(kind, std::move(text), base::Access::Read);
}

// What the first bytes say the file is.
Kind KindOf(const uint8_t* data, size_t size);

// The picture of a PNG file: 16-bit samples taken to 8, grey and palette
// made RGB, transparency composited on black, interlacing undone. With a
// target, the picture fitted to it (see FitImage): the rows of a file that
// is not interlaced go straight into the scaling, so the whole picture is
// never held.
Decoded DecodePng(const uint8_t* data, size_t size, const Target* target = nullptr);
// The same from an open file of `size` bytes, read from where it stands a
// piece at a time as the decoding needs it: with a target and a file that
// is not interlaced, neither the file nor the picture is ever held whole.
Decoded DecodePngFile(std::FILE* file, size_t size, const Target* target = nullptr);

// The picture of a JPEG file, baseline or progressive, colour or grey,
// turned as its EXIF orientation says. With a target the decoder may
// deliver it smaller (libjpeg's DCT scaling) but never smaller than the
// scaled picture the target takes from it, so nothing is lost that the
// resize would keep.
Decoded DecodeJpeg(const uint8_t* data, size_t size, const Target* target = nullptr);

// The picture of a TGA file of any size: true colour of 24 or 32 bits (the
// alpha not read), uncompressed or run-length, rows stored either way up and
// either way across, the identification field passed over. A header that
// asks for more pixels than kMaxPixels, or than the file's bytes could hold,
// is refused before any pixel memory is taken. With a target, the picture
// fitted to it (see FitImage), each row scaled as it is decoded, so that the
// whole picture is never held.
Decoded DecodeTga(const uint8_t* data, size_t size, const Target* target = nullptr);

// The orientation (1 to 8) an EXIF block gives: the payload of an APP1
// segment, starting with "Exif\0\0". 1 (as stored) when it gives none or is
// damaged.
int ExifOrientation(const uint8_t* data, size_t size);

// The stored picture turned to be seen as orientation `o` says (1 to 8).
Image Orient(const Image& stored, int o);

// The factor the picture is scaled by to meet the target.
double ScaleFor(int width, int height, const Target& target);

// The window [x, x + w) by [y, y + h) of `in`, in pixels (fractions
// allowed, within the picture), scaled to `out_width` by `out_height`:
// each output pixel the average of the area it covers where the picture
// shrinks, linearly interpolated between pixel centres where it grows.
Image Resample(const Image& in, double x, double y, double w, double h, int out_width, int out_height);

// Which source samples make each output sample along one axis, and how much.
struct ScaleTaps {
    std::vector<int> first, count;
    std::vector<int32_t> weights;  // `stride` a sample, `count` of them used
    int stride = 0;
};

// Resample for a picture that arrives one row at a time, so that only the
// output is ever held: each row given to ScaleRow is scaled across and
// added into the output rows that take it. The result is Resample's, byte
// for byte.
struct RowScaling {
    int in_width = 0, out_width = 0, out_height = 0;
    int row_lo = 0, row_hi = 0;  // the source rows the output takes: [row_lo, row_hi)
    ScaleTaps across, down;
    std::vector<int32_t> sums;  // every output sample's weighted sum so far
    std::vector<uint16_t> row;  // the row being added, scaled across
};
RowScaling StartRowScaling(int in_width, int in_height, double x, double y, double w, double h, int out_width,
                           int out_height);
// Row `r` of the source: `in_width` pixels of blue, green, red. Rows the
// output does not take are passed over; each row is to be given once.
void ScaleRow(RowScaling& s, int r, const uint8_t* bgr);
Image FinishRowScaling(RowScaling& s);

// What of a picture of `width` by `height` is scaled to what size to meet
// the target: the window [x, x + w) by [y, y + h) to out_width by out_height.
struct FitPlan {
    double x = 0, y = 0, w = 0, h = 0;
    int out_width = 0, out_height = 0;
};
FitPlan PlanFit(int width, int height, const Target& target);

// Where the fit of a picture of `shape` to `target` (what ImportAnyPicture
// does to it) puts each point of it: X = U * scale_x + offset_x on the
// target for U on the picture, and so down, both measured in pixel edges
// (a pixel's centre at +0.5); and the rectangle [left, left + width) by
// [top, top + height) of the target that the picture fills, the rest being
// bars. A large JPEG, shrunk while it is decoded, is accounted for.
struct FitMap {
    double scale_x = 1, scale_y = 1, offset_x = 0, offset_y = 0;
    int left = 0, top = 0, width = 0, height = 0;
};
FitMap MapOfFit(const Shape& shape, const Target& target);

// The factor 1, 2, 4 or 8 by which a JPEG of width by height is shrunk as it
// is decoded for `target`: the largest that still leaves at least the
// pixels the fit keeps.
int JpegShrink(int width, int height, const Target& target);

// The window scaled as PlanFit says, put in the middle of the target
// between black bars where it is smaller.
Image PlaceFitted(Image scaled, const Target& target);

// The picture scaled to the target: area averaging where it shrinks, linear
// interpolation where it grows; cropped to the centre or padded with black.
Image FitImage(const Image& in, const Target& target);

// A PNG or JPEG file's picture fitted to the target.
Decoded ImportPhoto(const uint8_t* data, size_t size, const Target& target);
// The same from an open file of `size` bytes, read from its start: a PNG is
// streamed (DecodePngFile); a JPEG, a few megabytes even from a camera, is
// read whole and shrunk as it is decoded. ImportPhoto's result, byte for byte.
Decoded ImportPhotoFile(std::FILE* file, size_t size, const Target& target);

// A PNG, JPEG or TGA file's picture fitted to the target. The first bytes
// decide: the PNG and JPEG signatures, and a TGA (which has none) otherwise.
Decoded ImportAnyPicture(const uint8_t* data, size_t size, const Target& target);
// The same from an open file of `size` bytes, read as ImportPhotoFile reads
// (a TGA read whole). ImportAnyPicture's result, byte for byte.
Decoded ImportAnyPictureFile(std::FILE* file, size_t size, const Target& target);

}  // namespace photo
