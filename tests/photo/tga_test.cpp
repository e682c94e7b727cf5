// TGA pictures of any size: every layout the reader takes, uncompressed and
// run-length, decoded to the same picture; fitting as the rows are decoded
// matches fitting the whole picture; and files cut short, empty, or whose
// header claims more pixels than their bytes could hold are refused with
// their reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/tga_format.h"
#include "photo/photo.h"
#include "support/tga_fixtures.h"

namespace {

using base::TgaHead;
using Bytes = std::vector<uint8_t>;

support::Pixel Pattern(int x, int y) {
    // Runs of equal pixels three wide from the eleventh on, each different
    // before it: a row's last pixel and the next row's first ten go in one
    // packet of pixels in turn.
    const int k = x < 10 ? 100 + x : x / 3;
    return {static_cast<uint8_t>(k), static_cast<uint8_t>(y * 5), static_cast<uint8_t>(k * 7 + y)};
}

// The same file with its pixels in run-length packets: runs of equal pixels
// repeated, the rest given in turn, no packet over 128 pixels and packets
// running on from one row into the next.
Bytes RunLength(const Bytes& uncompressed, int bytes_per) {
    const size_t start = TgaHead::kBytes + uncompressed[TgaHead::kIdLengthAt];
    Bytes out(uncompressed.begin(), uncompressed.begin() + static_cast<long>(start));
    out[TgaHead::kImageTypeAt] = base::kTgaTrueColourRle;
    const uint8_t* px = uncompressed.data() + start;
    const size_t n = (uncompressed.size() - start) / bytes_per;
    const auto same = [&](size_t a, size_t b) {
        return std::equal(px + a * bytes_per, px + (a + 1) * bytes_per, px + b * bytes_per);
    };
    for (size_t i = 0; i < n;) {
        size_t run = 1;
        while (i + run < n && run < 128 && same(i, i + run)) ++run;
        if (run > 1) {
            out.push_back(static_cast<uint8_t>(base::kTgaRepeat | (run - 1)));
            out.insert(out.end(), px + i * bytes_per, px + (i + 1) * bytes_per);
        } else {
            while (i + run < n && run < 128 && !(i + run + 1 < n && same(i + run, i + run + 1))) ++run;
            out.push_back(static_cast<uint8_t>(run - 1));
            out.insert(out.end(), px + i * bytes_per, px + (i + run) * bytes_per);
        }
        i += run;
    }
    return out;
}

photo::Decoded Decode(const Bytes& bytes, const photo::Target* target = nullptr) {
    const Bytes exact = bytes;  // its own allocation: the sanitizers see a read past its end
    return photo::DecodeTga(exact.data(), exact.size(), target);
}

TEST(TgaPictures, EveryStoredLayoutReadsAsTheSamePicture) {
    constexpr int kWidth = 37, kHeight = 11;
    for (const bool rle : {false, true}) {
        for (const int bpp : {24, 32}) {
            for (const int descriptor : {0x00, 0x20, 0x10, 0x30}) {
                for (const int id_length : {0, 7}) {
                    support::TgaOptions o;
                    o.width = kWidth;
                    o.height = kHeight;
                    o.bpp = bpp;
                    o.descriptor = descriptor;
                    o.id_length = id_length;
                    Bytes file = support::TgaBytes(Pattern, o);
                    if (rle) file = RunLength(file, bpp / 8);
                    SCOPED_TRACE(testing::Message()
                                 << (rle ? "run-length " : "uncompressed ") << bpp << " bits, descriptor "
                                 << descriptor << ", id " << id_length);
                    const photo::Decoded d = Decode(file);
                    ASSERT_TRUE(d.ok()) << d.result.why();
                    ASSERT_EQ(d.image.width, kWidth);
                    ASSERT_EQ(d.image.height, kHeight);
                    ASSERT_EQ(d.image.bgr.size(), size_t{kWidth} * kHeight * 3);
                    for (int y = 0; y < kHeight; ++y)
                        for (int x = 0; x < kWidth; ++x) {
                            const support::Pixel p = Pattern(x, y);
                            const uint8_t* got = &d.image.bgr[(static_cast<size_t>(y) * kWidth + x) * 3];
                            ASSERT_EQ(support::Pixel({got[0], got[1], got[2]}), p) << x << ", " << y;
                        }
                }
            }
        }
    }
}

TEST(TgaPictures, FittedAsItIsDecodedIsTheWholePictureFitted) {
    support::TgaOptions o;
    o.width = 150;
    o.height = 61;
    o.descriptor = 0;  // bottom row first: rows reach the scaling from the last up
    const Bytes file = RunLength(support::TgaBytes(Pattern, o), 3);
    const photo::Decoded whole = Decode(file);
    ASSERT_TRUE(whole.ok()) << whole.result.why();
    for (const photo::Target target :
         {photo::Target{64, 40, photo::Fit::Crop}, photo::Target{64, 40, photo::Fit::Pad},
          photo::Target{400, 90, photo::Fit::Crop}}) {
        const photo::Decoded fitted = Decode(file, &target);
        ASSERT_TRUE(fitted.ok()) << fitted.result.why();
        const photo::Image expected = photo::FitImage(whole.image, target);
        EXPECT_EQ(fitted.image.width, target.width);
        EXPECT_EQ(fitted.image.height, target.height);
        EXPECT_EQ(fitted.image.bgr, expected.bgr) << target.width << "x" << target.height;
        // And through the import that decides the kind by the first bytes.
        const photo::Decoded imported = photo::ImportAnyPicture(file.data(), file.size(), target);
        ASSERT_TRUE(imported.ok()) << imported.result.why();
        EXPECT_EQ(imported.image.bgr, expected.bgr);
    }
}

Bytes Head(uint8_t type, uint16_t width, uint16_t height, uint8_t id_length = 0) {
    Bytes b(TgaHead::kBytes);
    base::put_tga_head(b.data(),
                       {.id_length = id_length, .image_type = type, .width = width, .height = height});
    return b;
}

Bytes Plus(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes Cut(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + static_cast<long>(n)); }

TEST(TgaPictures, CutEmptyAndOverclaimingFilesAreRefusedWithTheirReason) {
    const std::string ends = "The file ends before its last pixel";
    support::TgaOptions small;
    small.width = 8;
    small.height = 4;
    const Bytes whole = support::TgaBytes(Pattern, small);
    const Bytes whole_rle = RunLength(whole, 3);
    // 32 pixels, each its own repeated packet: a cut between two packets
    // leaves a file that is whole as far as it goes.
    Bytes packets = Head(base::kTgaTrueColourRle, 8, 4);
    for (int i = 0; i < 32; ++i) packets = Plus(packets, {base::kTgaRepeat, 1, 2, static_cast<uint8_t>(i)});
    const uint8_t one_packet_of_128 = base::kTgaRepeat | base::kTgaCountBits;
    struct Case {
        const char* what;
        Bytes file;
        std::string reason;
        base::Failure kind;
    };
    const std::vector<Case> cases = {
        {"empty", {}, "The file is empty", base::Failure::NotPicture},
        {"a part of a header", Cut(whole, 10), "The file is too short for a TGA picture",
         base::Failure::Short},
        {"run-length, nothing after the header", Head(base::kTgaTrueColourRle, 8, 4),
         "The file is too small to hold a picture of 8 by 4 pixels", base::Failure::Short},
        {"run-length, cut inside a packet", Cut(whole_rle, whole_rle.size() - 2), ends, base::Failure::Short},
        {"run-length, cut between packets", Cut(packets, TgaHead::kBytes + 4 * 20), ends,
         base::Failure::Short},
        {"run-length, cut inside the identification field",
         Plus(Head(base::kTgaTrueColourRle, 8, 4, 40), Bytes(30, 0)), ends, base::Failure::Short},
        {"run-length, more pixels than the ceiling",
         Plus(Head(base::kTgaTrueColourRle, 20000, 20000), {one_packet_of_128, 1, 2, 3}),
         "The picture is too large: 20000 by 20000 pixels", base::Failure::Refused},
        {"run-length, more pixels than 128 a packet could give",
         Plus(Head(base::kTgaTrueColourRle, 14000, 14000), {one_packet_of_128, 1, 2, 3}),
         "The file is too small to hold a picture of 14000 by 14000 pixels", base::Failure::Short},
        {"uncompressed, cut short", Cut(whole, whole.size() - 1), ends, base::Failure::Short},
        {"uncompressed, a large header alone", Head(base::kTgaTrueColour, 14000, 14000), ends,
         base::Failure::Short},
    };
    const photo::Target target{64, 40, photo::Fit::Crop};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const photo::Decoded& d : {Decode(c.file), Decode(c.file, &target),
                                        photo::ImportAnyPicture(c.file.data(), c.file.size(), target)}) {
            ASSERT_FALSE(d.ok());
            EXPECT_EQ(d.result.why(), c.reason);
            EXPECT_EQ(d.result.kind(), c.kind);
            EXPECT_TRUE(d.image.bgr.empty());
        }
    }
    // The whole files themselves are taken.
    EXPECT_TRUE(Decode(whole).ok());
    EXPECT_TRUE(Decode(whole_rle).ok());
    EXPECT_TRUE(Decode(packets).ok());
}

}  // namespace
