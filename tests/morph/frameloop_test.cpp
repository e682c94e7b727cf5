#include <filesystem>
#include <set>
#include <string>

#include "tests/morph/morph_util.h"

namespace {

using namespace morphtest;

TEST(FrameLoop, FrameWeights) {
    struct Case {
        int a, total, w;
    };
    for (const Case& c :
         {Case{1, 25, 9}, Case{25, 25, 246}, Case{128, 255, 128}, Case{255, 255, 255}, Case{1, 1, 128}}) {
        EXPECT_EQ(FrameWeight(c.a, c.total), c.w) << c.a << " of " << c.total;
    }
}

TEST(FrameLoop, FrameNames) {
    struct Case {
        int a, format;
        const char* name;
    };
    for (const Case& c : {Case{7, 1, "MORPH007.TGA"}, Case{7, 2, "MORPH007.GIF"}, Case{7, 3, "MORPH007.TFM"},
                          Case{17, 2, "MORPH017.GIF"}, Case{255, 1, "MORPH255.TGA"}}) {
        EXPECT_EQ(FrameName(c.a, c.format), c.name);
    }
}

// Names of the frame, animation and table files in the current directory.
std::set<std::string> Files() {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(".")) {
        const std::string n = e.path().filename().string();
        if (n.rfind("MORPH", 0) == 0 || n.rfind("MTX", 0) == 0) names.insert(n);
    }
    return names;
}

class Run : public MorphTest {
  protected:
    void SetUp() override {
        MorphTest::SetUp();
        SetSlot(3, Gradient(0));
        SetSlot(4, Gradient(40));
        // The FLI writer reads the source pictures from their files.
        WriteTga("first.tga", Gradient(0));
        WriteTga("second.tga", Gradient(40));
        std::strcpy(loadfilename1, "first.tga");
        std::strcpy(loadfilename2, "second.tga");
    }
};

TEST_F(Run, StartEqualsEndRendersOneFrameAndCleansUp) {
    Start_Frame = End_Frame = 4;
    const RunResult result = RunMorph();
    EXPECT_EQ(result.frames, 1);
    EXPECT_FALSE(result.aborted);
    EXPECT_EQ(result.failures, 0);
    EXPECT_EQ(Files(), std::set<std::string>{"MORPH004.TGA"});  // the six tables are gone
    ASSERT_EQ(view.statuses.size(), 2u);
    EXPECT_EQ(view.statuses[0], (std::pair<std::string, int>{"Morphing frame: ", 4}));
    EXPECT_EQ(view.statuses[1], (std::pair<std::string, int>{"", -1}));
}

TEST_F(Run, EscDuringTheThirdOfTenFramesStopsAfterIt) {
    Total_Frames = End_Frame = 10;
    view.esc_at = 3;
    const RunResult result = RunMorph();
    EXPECT_EQ(result.frames, 3);
    EXPECT_TRUE(result.aborted);
    EXPECT_EQ(Files(), (std::set<std::string>{"MORPH001.TGA", "MORPH002.TGA", "MORPH003.TGA"}));
    EXPECT_EQ(view.esc_calls, 3);
}

TEST_F(Run, EscInAnFliRunWritesNoAnimationAndLeavesNoTemporaryFrames) {
    Total_Frames = End_Frame = 10;
    OutFormat = 3;
    view.esc_at = 3;
    EXPECT_TRUE(RunMorph().aborted);
    EXPECT_TRUE(Files().empty());
    view.esc_at = -1;  // the same run to the end
    EXPECT_EQ(RunMorph().frames, 10);
    EXPECT_EQ(Files(), std::set<std::string>{"MORPH.FLI"});
}

TEST_F(Run, EveryFrameIsWrittenWithItsWeight) {
    Total_Frames = 4;
    Start_Frame = 2;
    End_Frame = 4;
    const RunResult result = RunMorph();
    EXPECT_EQ(result.frames, 3);
    const Picture first = Gradient(0), second = Gradient(40);
    for (int a = 2; a <= 4; ++a) {
        SCOPED_TRACE(a);
        const std::vector<uint8_t> file = ReadFile(FrameName(a, 1));
        ASSERT_EQ(file.size(), 192018u);
        const int w = a * 256 / 5;
        for (size_t i = 0; i < first.size(); i += 997) {
            ASSERT_EQ(file[18 + i], (first[i] * (256 - w) + second[i] * w) / 256) << i;
        }
    }
}

TEST_F(Run, FrameThatCannotBeWrittenIsCountedAndTheRunGoesOn) {
    Total_Frames = End_Frame = 3;
    std::filesystem::create_directory("MORPH002.TGA");
    const RunResult result = RunMorph();
    EXPECT_EQ(result.frames, 3);
    EXPECT_EQ(result.frame_failures, 1);
    EXPECT_EQ(result.table_failures, 0);
    EXPECT_TRUE(Exists("MORPH001.TGA"));
    EXPECT_TRUE(Exists("MORPH003.TGA"));
    EXPECT_EQ(view.failures, std::vector<std::string>{"Unable to write MORPH002.TGA"});
}

TEST_F(Run, ReturnsToTheStartDirectory) {
    std::filesystem::create_directory("elsewhere");
    std::filesystem::current_path("elsewhere");
    Start_Frame = End_Frame = 1;
    RunMorph();
    EXPECT_TRUE(Files().empty());
    // The tables are removed where they were written.
    std::filesystem::current_path("elsewhere");
    EXPECT_EQ(Files(), std::set<std::string>{"MORPH001.TGA"});
}

TEST_F(Run, FrameSettingsOutOfOrderRenderNothing) {
    struct Case {
        int total, start, end;
    };
    for (const Case& c : {Case{25, 5, 4}, Case{25, 0, 3}, Case{300, 1, 300}, Case{3, 1, 4}}) {
        Total_Frames = static_cast<int16_t>(c.total);
        Start_Frame = static_cast<int16_t>(c.start);
        End_Frame = static_cast<int16_t>(c.end);
        const RunResult result = RunMorph();
        EXPECT_TRUE(result.bad_settings);
        EXPECT_EQ(result.frames, 0);
    }
    EXPECT_TRUE(Files().empty());
}

}  // namespace
