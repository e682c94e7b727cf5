// A photo read from its file as it is decoded against the same photo read
// whole into memory and fitted by the plain path (decode, then FitImage):
// the same picture byte for byte, and the same reason for a damaged file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "photo/photo.h"
#include "support/files.h"
#include "support/scratch_dir.h"
#include "support/tools.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The tests below create, read and write files by bare name, relative to the current directory.
class StreamedPhotos : public support::ScratchDirTest {};

// Any failure to open is recorded as a non-fatal test failure, and a default Decoded is returned.
// The file is closed right after ImportPhotoFile returns, so that call must have finished with the
// stream by then.
photo::Decoded FromFile(const std::string& name, const photo::Target& target) {
    std::FILE* f = std::fopen(name.c_str(), "rb");
    EXPECT_NE(f, nullptr) << name;
    if (f == nullptr) return {};
    // The size is read at the end of the file, then the stream is rewound so that decoding starts
    // at byte 0. Without the rewind, the importer would find nothing left to read.
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    photo::Decoded d = photo::ImportPhotoFile(f, static_cast<size_t>(size), target);
    std::fclose(f);
    return d;
}

// The plain path: every pixel decoded and held, then fitted.
photo::Decoded Plain(const Bytes& bytes, const photo::Target& target) {
    // Anything KindOf does not call PNG goes to the JPEG decoder. Only that decoder is given the
    // target.
    photo::Decoded d = photo::KindOf(bytes.data(), bytes.size()) == photo::Kind::Png
                           ? photo::DecodePng(bytes.data(), bytes.size())
                           : photo::DecodeJpeg(bytes.data(), bytes.size(), &target);
    // The fit runs only after a successful decode, so a failure keeps its result, and the image
    // stays as the decoder left it.
    if (d.ok()) d.image = photo::FitImage(d.image, target);
    return d;
}

TEST_F(StreamedPhotos, GiveThePlainPathsPictureForAnySizeKindAndFit) {
    // Without the convert tool the test is skipped rather than failed.
    SKIP_UNLESS_INSTALLED(support::HaveTool("convert"), "ImageMagick", "imagemagick");
    // Sizes on both sides of the target, odd ones, and shapes of every kind;
    // the seeds make each picture another.
    struct Case {
        const char* size;
        const char* options;
        const char* name;
    };
    // The options follow plasma:fractal, so they shape the generated picture before convert writes
    // it. The file extension picks PNG or JPEG.
    const Case cases[] = {
        {"803x601", "-depth 8", "a.png"},
        {"997x613", "-depth 16", "b.png"},
        {"211x1500", "-depth 8 -alpha set -channel A -evaluate set 60% +channel", "c.png"},
        {"321x199", "-depth 8 -colorspace Gray", "d.png"},
        {"160x100", "-depth 8", "e.png"},
        {"601x403", "-depth 8 -interlace PNG", "f.png"},
        {"803x601", "-quality 90", "g.jpg"},
        {"777x555", "-quality 80 -interlace JPEG", "h.jpg"},
    };
    // Each case gets the next seed, so reruns rebuild identical files.
    int seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.size) + " " + c.options + " " + c.name);
        const std::string make = std::string("convert -size ") + c.size + " -seed " + std::to_string(seed++) +
                                 " plasma:fractal " + c.options + " " + c.name;
        ASSERT_EQ(support::Shell(make), 0) << make;
        const Bytes bytes = support::ReadFile(c.name);
        // Both fits come from the same bytes. The streamed path reopens the file for each fit.
        for (photo::Fit fit : {photo::Fit::Crop, photo::Fit::Pad}) {
            const photo::Target target{320, 200, fit};
            const photo::Decoded plain = Plain(bytes, target);
            const photo::Decoded streamed = FromFile(c.name, target);
            ASSERT_TRUE(plain.ok()) << plain.result.why();
            ASSERT_TRUE(streamed.ok()) << streamed.result.why();
            EXPECT_EQ(streamed.image.width, 320);
            EXPECT_EQ(streamed.image.height, 200);
            // Wrapping == in EXPECT_TRUE keeps a mismatch report to the fit's number instead of
            // printing two 192000-byte vectors.
            EXPECT_TRUE(streamed.image.bgr == plain.image.bgr) << "fit " << static_cast<int>(fit);
        }
    }
}

// Each damaged byte string is imported from memory and streamed from a file. The file path must
// then fail with the same reason text and kind, and leave no pixels.
TEST_F(StreamedPhotos, ADamagedFileGivesTheReasonItsBytesGive) {
    SKIP_UNLESS_INSTALLED(support::HaveTool("convert"), "ImageMagick", "imagemagick");
    ASSERT_EQ(support::Shell("convert -size 640x400 -seed 3 plasma:fractal -depth 8 whole.png"), 0);
    const Bytes whole = support::ReadFile("whole.png");
    // A file over 10000 bytes puts the midpoint, used for the cut and the flipped byte, well past
    // the 20-byte header cut.
    ASSERT_GT(whole.size(), 10000u);
    Bytes flipped = whole;
    // Any nonzero XOR mask changes the byte, so the file always differs from the whole one in
    // exactly one byte.
    flipped[whole.size() / 2] ^= 0x55;
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"cut in the pixels", Bytes(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2))},
        {"cut in the header", Bytes(whole.begin(), whole.begin() + 20)},
        {"a pixel byte changed", flipped},
        {"the signature alone", Bytes(whole.begin(), whole.begin() + 8)},
        {"empty", {}},
        {"not a picture", Bytes{'h', 'i', '\n'}},
    };
    const photo::Target target{320, 200, photo::Fit::Crop};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case overwrites the same file. The empty case leaves a file of size 0 for FromFile
        // to measure.
        support::WriteFile("damaged.png", c.bytes);
        const photo::Decoded from_bytes = photo::ImportPhoto(c.bytes.data(), c.bytes.size(), target);
        const photo::Decoded from_file = FromFile("damaged.png", target);
        // from_bytes is not checked for failure on its own; requiring its reason and kind to match
        // ties the two paths together.
        EXPECT_FALSE(from_file.ok());
        EXPECT_EQ(from_file.result.why(), from_bytes.result.why());
        EXPECT_EQ(from_file.result.kind(), from_bytes.result.kind());
        // On failure, the streamed path must not hand back a partly decoded picture.
        EXPECT_TRUE(from_file.image.bgr.empty());
    }
}

}  // namespace
