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
    } cases[] = {
        {"png", "png", false, {"out/shot0001.PNG", "out/shot0002.PNG", "out/shot0003.PNG"}},
        {"TGA", "tga", false, {"out/shot0001.TGA", "out/shot0002.TGA", "out/shot0003.TGA"}},
        {"mp4", "mp4", true, {"out/shot"}},
        {"WebM", "webm", true, {"out/shot"}},
        {"agif", "agif", false, {"out/shot"}},
        {"gif", nullptr, false, {}},
        {"", nullptr, false, {}},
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
            EXPECT_EQ(left, (std::vector<std::string>{"./CLIP.tga0001.TGA", "./scratch"})) << format;
        } else {
            EXPECT_EQ(left, (std::vector<std::string>{"./scratch"})) << format;
        }
        for (const std::string& name : left)
            if (name != "./scratch") fs::remove(name);
    }
}

}  // namespace
