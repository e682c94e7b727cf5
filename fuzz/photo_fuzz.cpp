// The PNG, JPEG and TGA readers on any bytes, through the same imports the
// editor and --render use: a picture is either fitted to exactly 320 x 200
// or refused with a reason, and a decoded picture holds exactly the pixels
// its size says.
#include <cstddef>
#include <cstdint>

#include "input_file.h"
#include "photo/photo.h"

namespace {

using fuzz::Expect;

void ExpectWhole(const photo::Decoded& d) {
    if (!d.ok()) return;
    Expect(d.image.width > 0 && d.image.height > 0, "a decoded picture without pixels");
    Expect(d.image.bgr.size() == static_cast<size_t>(d.image.width) * d.image.height * 3,
           "a decoded picture whose pixels do not match its size");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The decoders themselves, then the whole import in both fits.
    switch (photo::KindOf(data, size)) {
        case photo::Kind::Png:
            ExpectWhole(photo::DecodePng(data, size));
            break;
        case photo::Kind::Jpeg:
            ExpectWhole(photo::DecodeJpeg(data, size));
            break;
        case photo::Kind::Other:
            ExpectWhole(photo::DecodeTga(data, size));
            break;
    }
    for (const photo::Fit fit : {photo::Fit::Crop, photo::Fit::Pad}) {
        const photo::Target target{320, 200, fit};
        for (const photo::Decoded& d :
             {photo::ImportPhoto(data, size, target), photo::ImportAnyPicture(data, size, target)}) {
            Expect(d.ok() || !d.result.why().empty(), "a refusal without a reason");
            if (!d.ok()) continue;
            Expect(d.image.width == 320 && d.image.height == 200, "an import not of the target's size");
            Expect(d.image.bgr.size() == 320u * 200u * 3u, "an import whose pixels do not match its size");
        }
    }
    return 0;
}
