// The table of full-size outputs: each row found by its name, the files it
// writes, and an output dropped before it is finished leaving nothing.
#include "encode/outputs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using encode::OutputFileNames;
using encode::OutputPtr;
using encode::OutputRow;

TEST(OutputTable, EachFormatHasOneRowWithItsFilesAndSides) {
    struct Case {
        const char* asked;
        const char* name;  // null: no such row
        bool even_sides;
        std::vector<std::string> files;  // of a run of 3 frames into "out/shot"
        const char* extension;           // of its own names
    } cases[] = {
        {"png", "png", false, {"out/shot0001.PNG", "out/shot0002.PNG", "out/shot0003.PNG"}, ".PNG"},
        {"TGA", "tga", false, {"out/shot0001.TGA", "out/shot0002.TGA", "out/shot0003.TGA"}, ".TGA"},
        {"mp4", "mp4", true, {"out/shot"}, ".MP4"},
        {"WebM", "webm", true, {"out/shot"}, ".WEBM"},
        {"agif", "agif", false, {"out/shot"}, ".GIF"},
        {"gif", nullptr, false, {}, nullptr},
        {"", nullptr, false, {}, nullptr},
    };
    for (const Case& c : cases) {
        const OutputRow* row = encode::FindOutputRow(c.asked);
        if (!c.name) {
            EXPECT_EQ(row, nullptr) << c.asked;
            continue;
        }
        ASSERT_NE(row, nullptr) << c.asked;
        EXPECT_STREQ(row->name, c.name);
        EXPECT_EQ(row->even_sides, c.even_sides) << c.asked;
        EXPECT_EQ(OutputFileNames(*row, "out/shot", 3), c.files) << c.asked;
        EXPECT_EQ(encode::OutputExtension(*row), c.extension) << c.asked;
        // Every row can be begun, fed and finished; only the one that
        // wants the run's colours first has a way to take them.
        EXPECT_TRUE(row->begin && row->add && row->finish) << c.asked;
        EXPECT_EQ(row->sample != nullptr, row->samples_colours) << c.asked;
        EXPECT_EQ(row->seconds == nullptr, row->extension != nullptr) << c.asked;
        // The videos also take 4:2:0 planes, and say in which colours.
        EXPECT_EQ(row->add_planes != nullptr, row->even_sides) << c.asked;
        EXPECT_EQ(row->plane_colours != nullptr, row->even_sides) << c.asked;
    }
    EXPECT_EQ(encode::OutputRows().size(), 5u);
}

// A name chooses the row its extension is the extension of, in any case;
// frame files named with it are numbered before it, as it was written.
TEST(OutputTable, ANamesExtensionChoosesARowAndNamesItsFrames) {
    struct Case {
        const char* name;
        const char* row;                 // the row its extension chooses; null: none
        std::vector<std::string> files;  // of 2 frames from 9, by the row or png
    } cases[] = {
        {"out/shot.png", "png", {"out/shot0009.png", "out/shot0010.png"}},
        {"out/SHOT.PNG", "png", {"out/SHOT0009.PNG", "out/SHOT0010.PNG"}},
        {"out/shot.Tga", "tga", {"out/shot0009.Tga", "out/shot0010.Tga"}},
        {"clip.mp4", "mp4", {"clip.mp4"}},
        {"clip.WebM", "webm", {"clip.WebM"}},
        {"loop.gif", "agif", {"loop.gif"}},
        // No extension, or one of no row: the prefix of the row's own.
        {"out/shot", nullptr, {"out/shot0009.PNG", "out/shot0010.PNG"}},
        {"out.d/shot", nullptr, {"out.d/shot0009.PNG", "out.d/shot0010.PNG"}},
        {"out/.png", nullptr, {"out/.png0009.PNG", "out/.png0010.PNG"}},
        {"out/shot.", nullptr, {"out/shot.0009.PNG", "out/shot.0010.PNG"}},
        {"out/shot.mkv", nullptr, {"out/shot.mkv0009.PNG", "out/shot.mkv0010.PNG"}},
        {"out/shot.png.part", nullptr, {"out/shot.png.part0009.PNG", "out/shot.png.part0010.PNG"}},
    };
    for (const Case& c : cases) {
        const OutputRow* row = encode::FindOutputRowByExtension(encode::NameExtension(c.name));
        if (!c.row) {
            EXPECT_EQ(row, nullptr) << c.name;
            row = encode::FindOutputRow("png");
        } else {
            ASSERT_NE(row, nullptr) << c.name;
            EXPECT_STREQ(row->name, c.row);
        }
        EXPECT_EQ(OutputFileNames(*row, c.name, 2, 9), c.files) << c.name;
    }
}

using OutputFiles = support::ScratchDirTest;

// A run that fails or is stopped between its frames drops its output: a
// file of its own must not be left half written, under its name or its
// temporary one.
TEST_F(OutputFiles, AnOutputDroppedBeforeItsEndLeavesNothing) {
    fs::create_directory("scratch");
    const std::vector<uint8_t> frame(32 * 24 * 3, 128);
    for (const char* format : {"tga", "agif"}) {
        const OutputRow& row = *encode::FindOutputRow(format);
        encode::OutputSettings settings;
        settings.width = 32;
        settings.height = 24;
        settings.name = std::string("CLIP.") + format;
        settings.scratch = "scratch/";
        {
            OutputPtr out;
            ASSERT_TRUE(row.begin(settings, out)) << format;
            if (row.samples_colours) {
                ASSERT_TRUE(row.sample(*out, frame.data(), 32, 24));
            }
            ASSERT_TRUE(row.add(*out, 0, frame.data())) << format;
        }
        std::vector<std::string> left;
        for (const auto& e : fs::recursive_directory_iterator(".")) left.push_back(e.path().string());
        std::sort(left.begin(), left.end());
        // Frame files are each whole when written: the first stays.
        if (row.extension) {
            EXPECT_EQ(left, (std::vector<std::string>{"./CLIP0001.tga", "./scratch"})) << format;
        } else {
            EXPECT_EQ(left, (std::vector<std::string>{"./scratch"})) << format;
        }
        for (const std::string& name : left)
            if (name != "./scratch") fs::remove(name);
    }
}

}  // namespace
