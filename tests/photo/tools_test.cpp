// Photos from Pillow and ImageMagick, read through the path the editor and
// --render take (a .PNG or .JPG name), against what Pillow shows of each:
// every kind of PNG pixel, baseline and progressive JPEG, grey, and every
// EXIF orientation. All are 320 by 200 as shown, so nothing is scaled and
// the pixels must be the decoder's own.
#include "support/tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/import.h"
#include "core/tga.h"
#include "photos.h"
#include "support/files.h"
#include "support/scratch_dir.h"

using namespace base;
using namespace core;

namespace {

namespace fs = std::filesystem;

class PhotosFromTools : public support::ScratchDirTest {
  protected:
    void SetUp() override {
        support::ScratchDirTest::SetUp();
        photo_test::WritePhotoScript();
    }
};

// The largest difference of any byte; -1 when the sizes differ.
int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return -1;
    int most = 0;
    for (size_t i = 0; i < a.size(); ++i) most = std::max(most, std::abs(a[i] - b[i]));
    return most;
}

double MeanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size() || a.empty()) return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(a[i] - b[i]);
    return sum / static_cast<double>(a.size());
}

struct ToolCase {
    const char* what;  // the script's case
    const char* file;  // the name it is read under
    int tolerance;     // 0 lossless; JPEG decoders may round an IDCT step apart
};

const ToolCase kCases[] = {
    {"png-rgb", "x.png", 0},
    {"png-rgb16", "X.PNG", 0},
    {"png-grey", "x.png", 0},
    {"png-grey16", "x.Png", 0},
    {"png-1bit", "x.png", 0},
    {"png-palette", "x.png", 0},
    {"png-palette-transparent", "x.png", 0},
    {"png-rgba", "x.png", 0},
    {"png-grey-alpha", "x.png", 0},
    {"png-interlaced", "x.png", 0},
    {"jpeg-baseline", "x.jpg", 1},
    {"jpeg-progressive", "X.JPEG", 1},
    {"jpeg-progressive-magick", "x.jpeg", 1},
    {"jpeg-grey", "x.JPG", 1},
    {"jpeg-exif-1", "x.jpg", 1},
    {"jpeg-exif-2", "x.jpg", 1},
    {"jpeg-exif-3", "x.jpg", 1},
    {"jpeg-exif-4", "x.jpg", 1},
    {"jpeg-exif-5", "x.jpg", 1},
    {"jpeg-exif-6", "x.jpg", 1},
    {"jpeg-exif-7", "x.jpg", 1},
    {"jpeg-exif-8", "x.jpg", 1},
};

TEST_F(PhotosFromTools, ReadAsTheirToolsShowThem) {
    SKIP_UNLESS_INSTALLED(support::HavePillow(), "Pillow", "python3-pil");
    SKIP_UNLESS_INSTALLED(support::HaveTool("convert"), "ImageMagick", "imagemagick");
    for (const ToolCase& c : kCases) {
        SCOPED_TRACE(c.what);
        fs::remove("expect.raw");
        ASSERT_TRUE(photo_test::MakePhoto(c.what));
        const std::string made = std::string(c.what).rfind("png", 0) == 0 ? "x.png" : "x.jpg";
        if (made != c.file) fs::rename(made, c.file);
        const std::vector<uint8_t> expected = support::ReadFile("expect.raw");
        ASSERT_EQ(expected.size(), kPictureBytes);
        Picture picture;
        const Result read = ReadPictureFile(c.file, picture);
        ASSERT_TRUE(read.ok()) << read.reason();
        ASSERT_EQ(picture.size(), kPictureBytes);
        EXPECT_LE(MaxDifference(picture, expected), c.tolerance);
        fs::remove(c.file);
    }
}

// The orientation matters: an EXIF-turned photo read as stored would not
// even be 320 by 200 for orientations 5 to 8, and is another picture for 2 to 4.
TEST_F(PhotosFromTools, TurnedPhotosDifferFromTheirStoredPixels) {
    SKIP_UNLESS_INSTALLED(support::HavePillow(), "Pillow", "python3-pil");
    ASSERT_TRUE(photo_test::MakePhoto("jpeg-exif-1"));
    const std::vector<uint8_t> upright = support::ReadFile("expect.raw");
    for (int o : {2, 3, 4}) {
        SCOPED_TRACE(o);
        ASSERT_TRUE(photo_test::MakePhoto("jpeg-exif-" + std::to_string(o)));
        std::vector<uint8_t> bytes = support::ReadFile("x.jpg");
        const Picture shown_bytes = bytes;
        // The same file with its EXIF block renamed away: read as stored.
        const auto exif = std::search(bytes.begin(), bytes.end(), std::begin("Exif"), std::end("Exif") - 1);
        ASSERT_NE(exif, bytes.end());
        exif[3] = 'x';
        const photo::Decoded as_stored = photo::DecodeJpeg(bytes.data(), bytes.size());
        ASSERT_TRUE(as_stored.ok());
        Picture shown;
        ASSERT_TRUE(ReadPictureFile("x.jpg", shown).ok());
        ASSERT_EQ(shown_bytes, support::ReadFile("x.jpg"));
        EXPECT_LT(MeanDifference(shown, upright), 3) << "shown as the source was";
        // Stored the other way round, so read without turning it would be far off.
        EXPECT_GT(MeanDifference(as_stored.image.bgr, upright), 20);
    }
}

TEST_F(PhotosFromTools, CmykJpegIsRefusedWithAMessage) {
    SKIP_UNLESS_INSTALLED(support::HavePillow(), "Pillow", "python3-pil");
    ASSERT_TRUE(photo_test::MakePhoto("jpeg-cmyk"));
    Picture picture = BlankPicture();
    picture[0] = 7;
    const Result read = ReadPictureFile("x.jpg", picture);
    EXPECT_FALSE(read.ok());
    EXPECT_EQ(read.file(), "x.jpg");
    EXPECT_EQ(read.reason(), "CMYK JPEG pictures are not supported: save it in RGB first");
    EXPECT_EQ(picture[0], 7) << "the picture is left as it was";
}

}  // namespace
