// Damaged, cut, huge and foreign files are refused with a reason, and
// neither they nor thousands of random corruptions of good files read
// outside a buffer (run under the sanitizers); and the JPEG decoder's DCT
// shrink of a large photo is checked against decoding it whole.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "photo/photo.h"
#include "photos.h"
#include "support/files.h"
#include "support/scratch_dir.h"
#include "support/tools.h"

namespace {

using Bytes = std::vector<uint8_t>;
const photo::Target kTarget{320, 200, photo::Fit::Crop};

class DamagedPhotos : public support::ScratchDirTest {
  protected:
    void SetUp() override {
        support::ScratchDirTest::SetUp();
        photo_test::WritePhotoScript();
    }
    static Bytes Made(const std::string& what) {
        if (!photo_test::MakePhoto(what)) return {};
        return support::ReadFile(what.rfind("png", 0) == 0 ? "x.png" : "x.jpg");
    }
};

// The reason an import of exactly these bytes gives ("" when it succeeds).
std::string Refusal(const Bytes& bytes) {
    const Bytes exact = bytes;  // its own allocation: the sanitizers see a read past its end
    const photo::Decoded d = photo::ImportPhoto(exact.data(), exact.size(), kTarget);
    if (d.ok()) {
        EXPECT_EQ(d.image.bgr.size(), 320u * 200 * 3);
        return "";
    }
    EXPECT_TRUE(d.image.bgr.empty());
    return d.result.why();
}

Bytes Cut(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + static_cast<long>(n)); }

// The CRC-32 of PNG chunks, to make a header that libpng takes as sound.
uint32_t Crc(const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFF;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320 & (0u - (c & 1)));
    }
    return ~c;
}

void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// Offset of the first JPEG marker `m` (its 0xFF byte).
size_t MarkerAt(const Bytes& b, uint8_t m) {
    for (size_t i = 0; i + 1 < b.size(); ++i)
        if (b[i] == 0xFF && b[i + 1] == m) return i;
    return 0;
}

TEST_F(DamagedPhotos, AreRefusedWithTheirReason) {
    SKIP_UNLESS_INSTALLED(support::HavePillow(), "Pillow", "python3-pil");
    const Bytes png = Made("png-rgb"), jpeg = Made("jpeg-baseline"), progressive = Made("jpeg-progressive");
    ASSERT_GT(png.size(), 1000u);
    ASSERT_GT(jpeg.size(), 1000u);
    ASSERT_GT(progressive.size(), 1000u);
    ASSERT_EQ(Refusal(png), "");
    ASSERT_EQ(Refusal(jpeg), "");
    ASSERT_EQ(Refusal(progressive), "");

    Bytes png_header_crc = png;
    png_header_crc[20] ^= 1;  // a width byte, the CRC left as it was
    Bytes png_huge = png;     // 100000 by 100000, with a CRC that fits
    Put32(png_huge, 16, 100000), Put32(png_huge, 20, 100000);
    Put32(png_huge, 29, Crc(&png_huge[12], 17));
    Bytes png_big = png;  // 10000 by 10000: not too large, but far more than the file can hold
    Put32(png_big, 16, 10000), Put32(png_big, 20, 10000);
    Put32(png_big, 29, Crc(&png_big[12], 17));
    Bytes png_zero = png;
    Put32(png_zero, 16, 0);
    Put32(png_zero, 29, Crc(&png_zero[12], 17));
    Bytes png_data = png;  // a byte of the compressed pixels changed: its chunk's CRC fails
    png_data[png.size() / 2] ^= 0x55;
    Bytes jpeg_huge = jpeg;  // the frame header says 65000 by 65000
    const size_t sof = MarkerAt(jpeg, 0xC0);
    ASSERT_GT(sof, 0u);
    jpeg_huge[sof + 5] = 0xFD, jpeg_huge[sof + 6] = 0xE8, jpeg_huge[sof + 7] = 0xFD,
                    jpeg_huge[sof + 8] = 0xE8;
    Bytes jpeg_big = jpeg;  // 14000 by 14000
    jpeg_big[sof + 5] = 0x36, jpeg_big[sof + 6] = 0xB0, jpeg_big[sof + 7] = 0x36, jpeg_big[sof + 8] = 0xB0;
    Bytes progressive_big = progressive;
    const size_t sof2 = MarkerAt(progressive, 0xC2);
    ASSERT_GT(sof2, 0u);
    progressive_big[sof2 + 5] = 0x36, progressive_big[sof2 + 6] = 0xB0, progressive_big[sof2 + 7] = 0x36,
                           progressive_big[sof2 + 8] = 0xB0;
    Bytes jpeg_garbled = jpeg;  // entropy-coded data overwritten with markers that end it early
    const size_t sos = MarkerAt(jpeg, 0xDA);
    ASSERT_GT(sos, 0u);
    for (size_t i = sos + 400; i < sos + 420; i += 2) jpeg_garbled[i] = 0xFF, jpeg_garbled[i + 1] = 0xD9;

    const std::string ends = "The file ends before its last pixel";
    struct Case {
        const char* what;
        Bytes bytes;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"empty", {}, "The file is empty"},
        {"text", {'h', 'e', 'l', 'l', 'o', '\n'}, "Not a PNG or JPEG picture"},
        {"a TGA picture", Bytes{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 1, 0xC8, 0, 24, 0x20},
         "Not a PNG or JPEG picture"},
        {"PNG signature only", Cut(png, 8), ends},
        {"PNG cut in its header", Cut(png, 20), ends},
        {"PNG cut in its pixels", Cut(png, png.size() / 2), ends},
        {"PNG header CRC wrong", png_header_crc, "The file is damaged: IHDR: CRC error"},
        {"PNG 100000 by 100000", png_huge, "The picture is too large: 100000 by 100000 pixels"},
        {"PNG 10000 by 10000 in a small file", png_big,
         "The file is too small to hold a picture of 10000 by 10000 pixels"},
        {"PNG width 0", png_zero, "The file is damaged: Invalid IHDR data"},
        {"PNG pixel data changed", png_data, "The file is damaged: IDAT: CRC error"},
        {"JPEG start only", Cut(jpeg, 3), ends},
        {"JPEG cut in its header", Cut(jpeg, sof + 4), ends},
        {"JPEG cut in its pixels", Cut(jpeg, jpeg.size() / 2), ends},
        {"progressive JPEG cut", Cut(progressive, progressive.size() * 2 / 3), ends},
        {"JPEG 65000 by 65000", jpeg_huge, "The picture is too large: 65000 by 65000 pixels"},
        {"JPEG 14000 by 14000 in a small file", jpeg_big,
         "The file is too small to hold a picture of 14000 by 14000 pixels"},
        {"progressive JPEG 14000 by 14000 in a small file", progressive_big,
         "The file is too small to hold a picture of 14000 by 14000 pixels"},
        {"JPEG pixel data ended early", jpeg_garbled,
         "The file is damaged: Corrupt JPEG data: premature end of data segment"},
    };
    for (const Case& c : cases) EXPECT_EQ(Refusal(c.bytes), c.reason) << c.what;
}

// Random changes and cuts of good files: each is read or refused, never
// read out of bounds (the sanitizers watch), and always 320 by 200 when read.
TEST_F(DamagedPhotos, RandomCorruptionsAreReadOrRefusedSafely) {
    SKIP_UNLESS_INSTALLED(support::HavePillow(), "Pillow", "python3-pil");
    std::mt19937 rng(1512);
    int refused = 0, read = 0;
    for (const char* what :
         {"png-palette-transparent", "png-interlaced", "jpeg-progressive", "jpeg-exif-6"}) {
        const Bytes good = Made(what);
        ASSERT_GT(good.size(), 100u) << what;
        for (int round = 0; round < 150; ++round) {
            Bytes b = good;
            const int changes = 1 + static_cast<int>(rng() % 8);
            for (int k = 0; k < changes; ++k) {
                // Mostly in the first kilobyte, where the headers and tables are.
                const size_t at = rng() % 2 ? rng() % std::min<size_t>(b.size(), 1024) : rng() % b.size();
                b[at] = static_cast<uint8_t>(rng());
            }
            if (rng() % 4 == 0) b.resize(rng() % b.size());
            (Refusal(b).empty() ? read : refused)++;
        }
    }
    EXPECT_GT(refused, 50);
    EXPECT_GT(read, 0);
}

// A 2400 by 1600 JPEG shrunk by libjpeg to 1/4 before the area averaging
// comes out as decoding it whole and averaging all of it would: within a
// grey level on average, and nowhere far off.
TEST_F(DamagedPhotos, DctShrinkKeepsTheWholeDecodesPicture) {
    SKIP_UNLESS_INSTALLED(support::HavePillow(), "Pillow", "python3-pil");
    const Bytes jpeg = Made("jpeg-large");
    ASSERT_GT(jpeg.size(), 10000u);
    const photo::Decoded whole = photo::DecodeJpeg(jpeg.data(), jpeg.size());
    ASSERT_TRUE(whole.ok()) << whole.result.why();
    ASSERT_EQ(whole.image.width, 2400);
    const photo::Decoded shrunk = photo::DecodeJpeg(jpeg.data(), jpeg.size(), &kTarget);
    ASSERT_TRUE(shrunk.ok()) << shrunk.result.why();
    EXPECT_EQ(shrunk.image.width, 600) << "shrunk by 4: still no fewer pixels than the 1/7.5 scale keeps";
    EXPECT_EQ(shrunk.image.height, 400);
    const photo::Image a = photo::FitImage(whole.image, kTarget);
    const photo::Image b = photo::FitImage(shrunk.image, kTarget);
    ASSERT_EQ(a.bgr.size(), b.bgr.size());
    double sum = 0;
    int most = 0;
    for (size_t i = 0; i < a.bgr.size(); ++i) {
        const int d = std::abs(a.bgr[i] - b.bgr[i]);
        sum += d;
        most = std::max(most, d);
    }
    EXPECT_LT(sum / static_cast<double>(a.bgr.size()), 1.0);
    EXPECT_LE(most, 16);
}

}  // namespace
