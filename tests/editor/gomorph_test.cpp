// The "Go" button on the editing screen, under the headless back end.
#include "editor/gomorph.h"

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "editor_harness.h"
#include "morph/frameloop.h"
#include "pc/dosfs.h"

using namespace core;
using namespace morph;
using namespace editor;

namespace {

using namespace edtest;

class GoButton : public ::testing::Test {
  protected:
    void SetUp() override {
        hl::enable();
        WriteTga("A.TGA", Ramp);
        WriteTga("B.TGA", [](int x, int y) { return Ramp(319 - x, 199 - y); });
        OpenEditingScreen("A.TGA", "B.TGA");
        curdir = pc::dos_getcwd();
    }
    void TearDown() override {
        CloseEditingScreen();
        hl::disable();
    }

    static bool Exists(const char* name) { return std::filesystem::exists(name); }

    // Every pixel of the area has this colour.
    static bool AreaIs(int left, int top, int right, int bottom, int colour) {
        for (int y = top; y <= bottom; ++y) {
            for (int x = left; x <= right; ++x) {
                if (Pixel0(x, y) != colour) return false;
            }
        }
        return true;
    }

    ScratchDir dir_;
};

TEST_F(GoButton, EscDuringTheThirdOfTenFramesStopsAfterItAndSwallowsKeys) {
    Total_Frames = End_Frame = 10;
    // Virtual time passes only while the run looks for a key between frames:
    // an Esc a millisecond later arrives while the third frame is rendered,
    // other keys behind it.
    hl::wait(1);
    hl::key(0x011B);
    hl::type("ab");
    GoMorph();
    EXPECT_TRUE(Exists("MORPH001.TGA"));
    EXPECT_TRUE(Exists("MORPH003.TGA"));
    EXPECT_FALSE(Exists("MORPH004.TGA"));
    for (const char* table : {"MTX1.DAT", "MTX2.DAT", "MTX3.DAT", "MTX4.DAT", "MTX5.DAT", "MTX6.DAT"}) {
        EXPECT_FALSE(Exists(table)) << table;
    }
    EXPECT_FALSE(pc::con_kbhit());
    EXPECT_EQ(pc::mouse_show_counter(), 0);
    // The message area is clear and the first picture is back, with only the
    // matrix lines over it.
    EXPECT_TRUE(AreaIs(202, 255, 402, 285, 14));
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const uint8_t shown = Pixel0(x, y);
            ASSERT_TRUE(shown == pc::page(1)[y * 640 + x] || shown == 15) << x << " " << y;
        }
    }
}

// A file-size limit for the writes of one run, as a full disk would fail
// them; the program ignores the signal such a write raises.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) : old_signal_(std::signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_signal_);
    }

  private:
    rlimit old_{};
    void (*old_signal_)(int);
};

// What is missing at the end of a run stays in the message area: how much,
// which files and why.
TEST_F(GoButton, MissingFramesAreToldAtTheEndWithTheirNamesAndWhy) {
    struct Case {
        const char* what;
        OutputFormat format;
        rlim_t limit;                          // RLIM_INFINITY: none
        std::vector<std::string> directories;  // output names taken by directories
        std::vector<std::string> lines;
    };
    const std::string too_large = std::strerror(EFBIG);
    const std::vector<Case> cases = {
        {"no frame fits",
         OutputFormat::Tga,
         100000,
         {},
         {"None of the frames could be written.", "MORPH001.TGA to MORPH003.TGA: " + too_large}},
        {"every GIF's name a directory's",
         OutputFormat::Gif,
         RLIM_INFINITY,
         {"MORPH001.GIF", "MORPH002.GIF", "MORPH003.GIF"},
         {"None of the frames could be written.", "MORPH001.GIF to MORPH003.GIF: Not a regular file"}},
        {"one frame's name a directory's",
         OutputFormat::Tga,
         RLIM_INFINITY,
         {"MORPH002.TGA"},
         {"Some frames could not be written.", "MORPH002.TGA: Not a regular file"}},
        {"no animation fits",
         OutputFormat::Fli,
         20000,
         {},
         {"MORPH.FLI could not be written.", "MORPH.FLI: " + too_large}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : std::filesystem::directory_iterator("."))
            if (e.path().filename().string().rfind("MORPH", 0) == 0) std::filesystem::remove_all(e.path());
        for (const std::string& name : c.directories) std::filesystem::create_directory(name);
        Total_Frames = End_Frame = 3;
        OutFormat = c.format;
        {
            const FileSizeLimit limit(c.limit);
            GoMorph();
        }
        for (size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_TRUE(ShowsLine(206, 252 + 10 * static_cast<int>(i), c.lines[i]));
        EXPECT_TRUE(AreaIs(202, 252 + 10 * static_cast<int>(c.lines.size()), 602, 312, 14)) << "nothing more";
        EXPECT_EQ(Exists("MORPH001.TGA"), c.directories.size() == 1);
        EXPECT_EQ(pc::mouse_show_counter(), 0);
    }
}

// Names that follow each other are told as a range, and what the line
// cannot hold as a count.
TEST_F(GoButton, ManyMissingFramesFitTheirLine) {
    Total_Frames = End_Frame = 9;
    for (const char* name :
         {"MORPH001.TGA", "MORPH003.TGA", "MORPH005.TGA", "MORPH006.TGA", "MORPH007.TGA", "MORPH009.TGA"})
        std::filesystem::create_directory(name);
    GoMorph();
    EXPECT_TRUE(ShowsLine(206, 252, "Some frames could not be written."));
    EXPECT_TRUE(ShowsLine(206, 262, "MORPH001.TGA, MORPH003.TGA and 4 more:"));
    EXPECT_TRUE(ShowsLine(206, 272, "Not a regular file"));
}

TEST_F(GoButton, AFullRunLeavesTheMessageAreaClear) {
    Total_Frames = End_Frame = 2;
    GoMorph();
    EXPECT_TRUE(Exists("MORPH002.TGA"));
    EXPECT_TRUE(AreaIs(202, 250, 602, 312, 14));
}

// A run writes in the current directory and ends in the start-up one; a
// run that never began leaves the current directory as it was.
TEST_F(GoButton, ARunEndsInTheStartUpDirectory) {
    struct Case {
        const char* dir;
        int16_t start, end;
        bool runs;
    };
    const std::filesystem::path start = std::filesystem::current_path();
    for (const Case& c : {Case{"one_frame", 1, 1, true}, Case{"out_of_order", 2, 1, false}}) {
        SCOPED_TRACE(c.dir);
        const std::filesystem::path elsewhere = start / c.dir;
        std::filesystem::create_directory(elsewhere);
        std::filesystem::current_path(elsewhere);
        Start_Frame = c.start;
        End_Frame = c.end;
        GoMorph();
        EXPECT_EQ(std::filesystem::current_path(), c.runs ? start : elsewhere);
        // Where the run began: its frame, and nothing else of it.
        std::set<std::string> left;
        for (const auto& e : std::filesystem::directory_iterator(elsewhere))
            left.insert(e.path().filename().string());
        EXPECT_EQ(left, c.runs ? std::set<std::string>{"MORPH001.TGA"} : std::set<std::string>{});
        std::filesystem::current_path(start);
    }
}

TEST_F(GoButton, ATextLeftByARunGoesBeforeTheNextOne) {
    Total_Frames = End_Frame = 2;
    std::filesystem::create_directory("MORPH002.TGA");
    GoMorph();
    EXPECT_FALSE(AreaIs(403, 250, 602, 312, 14));  // "Some frames could not be written." reaches past x 402
    std::filesystem::remove("MORPH002.TGA");
    GoMorph();
    EXPECT_TRUE(AreaIs(202, 250, 602, 312, 14));
}

TEST_F(GoButton, ProgressNumbersNeverCoverTheirTexts) {
    struct Case {
        const char* text;
        int clear_right;  // how far the phase clears: the number must end before it
    };
    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 1);
    const int number_width = textwidth("255");
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    for (const Case& c : {Case{kMorphingText, 402}, Case{kConvertingText, 502}}) {
        const int x = ProgressNumberX(c.text);
        settextstyle(TRIPLEX_FONT, HORIZ_DIR, 1);
        EXPECT_LE(202 + textwidth(c.text), x) << c.text;
        settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
        EXPECT_GE(x, 362) << c.text;
        EXPECT_LT(x + number_width, c.clear_right) << c.text;
    }
    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 1);
    EXPECT_LT(202 + textwidth(kRemappingText), 502);  // shown without a number
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
}

TEST(Flicker, EveryOneOfTheEightPixelsChangesWhileAWarpRuns) {
    // Output pixels of a Morph frame: 200 lines of 320 and 320 of 200, for each picture.
    std::vector<unsigned> seen;
    unsigned count = 0;
    for (int frame = 0; frame < 3; ++frame) {
        for (int picture = 0; picture < 2; ++picture) {
            for (int pass = 0; pass < 2; ++pass) {
                for (int line = 0; line < (pass == 0 ? 200 : 320); ++line) {
                    const unsigned before = count;
                    count += pass == 0 ? 320 : 200;
                    if (FlickerShownNow(before, count)) seen.push_back(FlickerBits(count));
                }
            }
        }
    }
    ASSERT_GT(seen.size(), 8u);
    for (int bit = 0; bit < 8; ++bit) {
        bool changed = false;
        for (size_t i = 1; i < seen.size(); ++i) changed |= ((seen[i] ^ seen[i - 1]) >> bit & 1u) != 0;
        EXPECT_TRUE(changed) << "pixel " << 7 - bit;
    }
}

TEST_F(GoButton, APictureNamedLikeAnOutputIsNotOverwritten) {
    // The first picture's file is also the run's third frame (a hard link).
    std::filesystem::create_hard_link("A.TGA", "MORPH003.TGA");
    const std::vector<uint8_t> before = ReadFile("A.TGA");
    Total_Frames = End_Frame = 4;
    GoMorph();
    EXPECT_EQ(ReadFile("A.TGA"), before);
    EXPECT_FALSE(Exists("MORPH001.TGA"));          // nothing rendered
    EXPECT_FALSE(AreaIs(206, 252, 470, 260, 14));  // and the user told why
    EXPECT_EQ(pc::mouse_show_counter(), 0);
}

}  // namespace
