#include "batch/batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/picture.h"
#include "support/files.h"
#include "support/scratch.h"
#include "support/tga.h"

namespace {

using support::ReadFile;
using support::WriteFile;

// Every pixel different from its neighbours and every row from the rows
// near it, so that a picture read upside down or shifted is seen.
Picture Gradient(int seed) {
    return support::MakePicture([seed](int x, int y) {
        return support::Pixel{static_cast<uint8_t>(x + seed), static_cast<uint8_t>(y * 3 + seed),
                              static_cast<uint8_t>((x >> 8) * 64 + (y >> 6) * 16 + seed)};
    });
}

class Batch : public support::ScratchDirTest {
  protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        support::WriteTga("first.tga", Gradient(0));
        support::WriteTga("second.tga", Gradient(60), 0);  // bottom row first
    }

    // Runs ZENTX with these arguments; the status is returned, standard error kept.
    int Render(std::vector<std::string> args) {
        args.insert(args.begin(), "ZENTX");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        testing::internal::CaptureStderr();
        const int status = BatchRender(static_cast<int>(args.size()), argv.data());
        err = testing::internal::GetCapturedStderr();
        return status;
    }

    std::vector<std::string> ErrLines() const {
        std::vector<std::string> lines;
        std::istringstream in(err);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    static std::set<std::string> Outputs() {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(".")) {
            const std::string n = e.path().filename().string();
            if (n.rfind("MORPH", 0) == 0 || n.rfind("MTX", 0) == 0) names.insert(n);
        }
        return names;
    }

    // A matrix file with these frame settings and counts and the starting
    // corners, every other point 0 0, in the one-line text form.
    static void WriteMatrixFile(const std::string& name, int start, int end, int total, int max_x,
                                int max_y) {
        std::ostringstream out;
        out << start << ' ' << end << ' ' << total << ' ' << max_x << ' ' << max_y;
        for (int m = 1; m <= 2; ++m) {
            for (int j = 1; j <= 32; ++j) {
                for (int i = 1; i <= 32; ++i) {
                    int x = 0, y = 0;
                    if (i <= max_x && j <= max_y) {
                        x = (i - 1) * 319 / (max_x - 1) + 320 * (m - 1);
                        y = (j - 1) * 199 / (max_y - 1);
                    }
                    out << ' ' << x << ' ' << y;
                }
            }
        }
        const std::string text = out.str();
        WriteFile(name, std::vector<uint8_t>(text.begin(), text.end()));
    }

    static std::string Joined(const std::vector<std::string>& args) {
        std::string text;
        for (const std::string& a : args) text += a + " ";
        return text;
    }

    std::string err;
};

TEST_F(Batch, RefusedCommandLinesEndWithOneLine) {
    std::vector<uint8_t> wrong_size(18 + 320 * 240 * 3, 0);
    wrong_size[2] = 2;
    wrong_size[12] = 64, wrong_size[13] = 1, wrong_size[14] = 240, wrong_size[16] = 24;
    WriteFile("tall.tga", wrong_size);
    WriteMatrixFile("WIDE.MTX", 1, 25, 25, 40, 2);
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const std::vector<Case> cases = {
        {{"--render", "--format", "bmp", "first.tga", "second.tga"}, "--format"},
        {{"--render", "--mode", "blend", "first.tga", "second.tga"}, "--mode"},
        {{"--render", "--total", "ten", "first.tga", "second.tga"}, "--total"},
        {{"--render", "first.tga", "second.tga", "--end"}, "--end"},
        {{"--render", "--fast", "first.tga", "second.tga"}, "--fast"},
        {{"--render", "first.tga"}, "two picture names"},
        {{"--render", "first.tga", "second.tga", "third.tga"}, "two picture names"},
        {{"--render", "missing.tga", "second.tga"}, "Bad file name: missing.tga"},
        {{"--render", "first.tga", "tall.tga"},
         "tall.tga: Invalid .TGA file.  Must be 320x200x24bit uncompressed."},
        {{"--render", "--matrix", "WIDE.MTX", "first.tga", "second.tga"}, "Columns or rows not 2 to 32."},
        {{"--render", "--matrix", "NONE.MTX", "first.tga", "second.tga"}, "Unable to open file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        EXPECT_EQ(Render(c.args), 1);
        const std::vector<std::string> lines = ErrLines();
        ASSERT_EQ(lines.size(), 1u) << err;
        EXPECT_EQ(lines[0].rfind("ZENTX: ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
        EXPECT_TRUE(Outputs().empty());
    }
}

TEST_F(Batch, OptionsChooseTheFramesWritten) {
    WriteMatrixFile("GRID.MTX", 2, 3, 5, 4, 3);
    struct Case {
        std::vector<std::string> args;
        std::set<std::string> files;
    };
    const std::vector<Case> cases = {
        {{"--total", "3"}, {"MORPH001.TGA", "MORPH002.TGA", "MORPH003.TGA"}},
        {{"--total", "10", "--start", "30"}, {"MORPH010.TGA"}},                // start pulled back to the end
        {{"--start", "0", "--end=1"}, {"MORPH001.TGA"}},                       // 0 counts as 1
        {{"--end", "999", "--total", "2", "--start", "2"}, {"MORPH002.TGA"}},  // 999 is 255, then pulled down
        {{"--matrix", "GRID.MTX"}, {"MORPH002.TGA", "MORPH003.TGA"}},
        {{"--matrix=GRID.MTX", "--end", "2", "--format=gif"}, {"MORPH002.GIF"}},
        {{"--total", "2", "--format", "FLI"}, {"MORPH.FLI"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        std::vector<std::string> args = {"--render", "--quiet"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"first.tga", "second.tga"});
        EXPECT_EQ(Render(args), 0) << err;
        EXPECT_EQ(err, "");
        EXPECT_EQ(Outputs(), c.files);
        for (const std::string& f : c.files) std::filesystem::remove(f);
    }
}

TEST_F(Batch, WritesWhatTheRunWritesWithALineAFrame) {
    EXPECT_EQ(Render({"--render", "--mode", "warp", "--total", "2", "first.tga", "second.tga"}), 0);
    EXPECT_EQ(ErrLines(),
              (std::vector<std::string>{"Morphing frame: 1 (1 of 2)", "Morphing frame: 2 (2 of 2)"}));
    // The border matrices warp nothing: a Warp frame is the first picture, top row first.
    const std::vector<uint8_t> file = ReadFile("MORPH002.TGA");
    ASSERT_EQ(file.size(), 192018u);
    EXPECT_TRUE(std::equal(file.begin() + 18, file.end(), Gradient(0).begin()));
    // The second picture was stored bottom row first; a Morph frame blends it the right way up.
    EXPECT_EQ(Render({"--render", "--quiet", "--start", "25", "first.tga", "second.tga"}), 0);
    const std::vector<uint8_t> last = ReadFile("MORPH025.TGA");
    const Picture a = Gradient(0), b = Gradient(60);
    ASSERT_EQ(last.size(), 192018u);
    for (size_t i = 0; i < a.size(); i += 101) ASSERT_EQ(last[18 + i], (a[i] * 10 + b[i] * 246) / 256) << i;
}

TEST_F(Batch, FailedWriteEndsWithStatusOne) {
    std::filesystem::create_directory("MORPH002.TGA");
    EXPECT_EQ(Render({"--render", "--quiet", "--total", "3", "first.tga", "second.tga"}), 1);
    EXPECT_EQ(ErrLines(), std::vector<std::string>{"ZENTX: Unable to write MORPH002.TGA"});
    EXPECT_TRUE(std::filesystem::exists("MORPH003.TGA"));
}

TEST_F(Batch, HelpNamesBothForms) {
    testing::internal::CaptureStdout();
    PrintUsage(stdout);
    const std::string text = testing::internal::GetCapturedStdout();
    EXPECT_NE(text.find("Usage:  ZENTX filename.TGA filename.TGA\n"), std::string::npos);
    EXPECT_NE(text.find("ZENTX --render"), std::string::npos);
    for (const char* option : {"--matrix", "--format", "--mode", "--total", "--start", "--end", "--quiet"}) {
        EXPECT_NE(text.find(option), std::string::npos) << option;
    }
}

}  // namespace
