/*
 * Tests of the frame loop: first the weight and file name each frame number gets, then whole runs
 * through RunMorph in a scratch directory over two gradients, checking how many frames were made,
 * Esc, failures that are counted while the run goes on, and what is left in the directory. The Run
 * fixture holds one RunSettings whose frame numbers, format, mode, workers and budget each test
 * changes before calling RunMorph. Several tests move into their own subdirectories and must
 * return to dir() before the scratch directory is listed or the next case starts. The later tests
 * require identical results and file bytes for one worker and for several.
 */
#include "morph/frameloop.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/matrix.h"
#include "core/names.h"
#include "core/picture.h"
#include "morph/runview.h"
#include "morph_util.h"
#include "pc/dosfs.h"

using namespace core;
using namespace encode;
using namespace morph;

namespace {

using namespace morphtest;

// The cases fit a * 256 / (total + 1) rounded down: 1 of 25 gives 256 / 26 = 9, 25 of 25 gives
// 6400 / 26 = 246, and the only frame of a total of 1 gets half weight, 256 / 2 = 128.
TEST(FrameLoop, FrameWeights) {
    struct Case {
        int a, total, w;
    };
    for (const Case& c :
         {Case{1, 25, 9}, Case{25, 25, 246}, Case{128, 255, 128}, Case{255, 255, 255}, Case{1, 1, 128}}) {
        EXPECT_EQ(FrameWeight(c.a, c.total), c.w) << c.a << " of " << c.total;
    }
}

// A name is MORPH, the frame number padded to three digits, and an extension chosen by the format;
// an Fli run's single frames are named TFM rather than FLI.
TEST(FrameLoop, FrameNames) {
    struct Case {
        int a;
        OutputFormat format;
        const char* name;
    };
    for (const Case& c :
         {Case{7, OutputFormat::Tga, "MORPH007.TGA"}, Case{7, OutputFormat::Gif, "MORPH007.GIF"},
          Case{7, OutputFormat::Fli, "MORPH007.TFM"}, Case{17, OutputFormat::Gif, "MORPH017.GIF"},
          Case{255, OutputFormat::Tga, "MORPH255.TGA"}}) {
        EXPECT_EQ(FrameName(c.a, c.format), c.name);
    }
}

// Names of the frame, animation and table files in the current directory.
std::set<std::string> Files() {
    std::set<std::string> names;
    // Only the entries directly in the current directory are listed, not those in subdirectories.
    for (const auto& e : std::filesystem::directory_iterator(".")) {
        const std::string n = e.path().filename().string();
        // rfind with position 0 can only match at the start, so this is a prefix test; any other
        // file in the directory is ignored.
        if (n.rfind("MORPH", 0) == 0 || n.rfind("MTX", 0) == 0) names.insert(n);
    }
    return names;
}

// Runs of the starting matrices over two gradients, in the scratch
// directory, with the editor's first frame settings.
class Run : public MorphTest {
  protected:
    // Runs with whatever the test has put in settings, using the fixture's matrices and recording
    // view.
    RunResult Render() { return RunMorph(matrices, settings, first, second, view); }

    // Each channel is a base value plus the seed, truncated to a byte, so the two pictures differ
    // by 40 modulo 256 in every byte and no dissolve byte is the same as both sources.
    const Picture first = Gradient(0), second = Gradient(40);
    RunSettings settings;
    // A reference into settings, so a test can set the frame numbers directly.
    FrameSettings& frames = settings.frames;
};

TEST_F(Run, StartEqualsEndRendersOneFrameAndCleansUp) {
    // Total keeps its default; start and end both 4 ask for exactly one frame.
    frames.start = frames.end = 4;
    const RunResult result = Render();
    EXPECT_EQ(result.frames, 1);
    EXPECT_FALSE(result.aborted);
    EXPECT_EQ(result.failures, 0);
    // Files() also lists MTX names, so this set shows that no table file is left after the run.
    EXPECT_EQ(Files(), std::set<std::string>{"MORPH004.TGA"});  // the six tables are gone
    ASSERT_EQ(view.statuses.size(), 2u);
    // One status per frame carrying its number, then an empty status with -1 when the run ends.
    EXPECT_EQ(view.statuses[0], (std::pair<std::string, int>{"Morphing frame: ", 4}));
    EXPECT_EQ(view.statuses[1], (std::pair<std::string, int>{"", -1}));
}

TEST_F(Run, EscDuringTheThirdOfTenFramesStopsAfterIt) {
    frames.total = frames.end = 10;
    // The view reports Esc on its third check; esc_calls of 3 shows the key is checked once per
    // frame and that frame 3 is still finished and written before the run stops.
    view.esc_at = 3;
    const RunResult result = Render();
    EXPECT_EQ(result.frames, 3);
    EXPECT_TRUE(result.aborted);
    EXPECT_EQ(Files(), (std::set<std::string>{"MORPH001.TGA", "MORPH002.TGA", "MORPH003.TGA"}));
    EXPECT_EQ(view.esc_calls, 3);
}

TEST_F(Run, EscInAnFliRunWritesNoAnimationAndLeavesNoTemporaryFrames) {
    frames.total = frames.end = 10;
    settings.format = OutputFormat::Fli;
    view.esc_at = 3;
    EXPECT_TRUE(Render().aborted);
    // An aborted animation run leaves neither its TFM frames nor the animation file.
    EXPECT_TRUE(Files().empty());
    // -1 means Esc is never reported.
    view.esc_at = -1;  // the same run to the end
    EXPECT_EQ(Render().frames, 10);
    // After a full Fli run only the animation remains; all ten temporary frames are removed.
    EXPECT_EQ(Files(), std::set<std::string>{"MORPH.FLI"});
}

TEST_F(Run, EveryFrameIsWrittenWithItsWeight) {
    // Frames 2, 3 and 4 of a total of 4 get weights a * 256 / 5: 102, 153 and 204.
    frames.total = 4;
    frames.start = 2;
    frames.end = 4;
    const RunResult result = Render();
    EXPECT_EQ(result.frames, 3);
    for (int a = 2; a <= 4; ++a) {
        SCOPED_TRACE(a);
        const std::vector<uint8_t> file = ReadFile(FrameName(a, OutputFormat::Tga));
        // An 18-byte TGA header plus 320 by 200 pixels of 3 bytes each (192000).
        ASSERT_EQ(file.size(), 192018u);
        const int w = a * 256 / 5;
        // The starting matrices lie along the borders and leave both pictures unwarped, so each
        // byte is the plain weighted dissolve; sampling every 997th byte keeps the loop short.
        for (size_t i = 0; i < first.size(); i += 997) {
            ASSERT_EQ(file[18 + i], (first[i] * (256 - w) + second[i] * w) / 256) << i;
        }
    }
}

TEST_F(Run, FrameThatCannotBeWrittenIsCountedAndTheRunGoesOn) {
    frames.total = frames.end = 3;
    // A directory with the frame's name makes writing that frame fail.
    std::filesystem::create_directory("MORPH002.TGA");
    const RunResult result = Render();
    // The frame whose file could not be written is still counted among the frames made.
    EXPECT_EQ(result.frames, 3);
    EXPECT_EQ(result.frame_failures, 1);
    EXPECT_EQ(result.table_failures, 0);
    EXPECT_TRUE(Exists("MORPH001.TGA"));
    EXPECT_TRUE(Exists("MORPH003.TGA"));
    EXPECT_EQ(view.failures, std::vector<std::string>{"Unable to write MORPH002.TGA"});
}

TEST_F(Run, WritesInTheCurrentDirectoryAndStaysThere) {
    std::filesystem::create_directory("elsewhere");
    std::filesystem::current_path("elsewhere");
    // Read after the change of directory, so the path is absolute and can be compared after the
    // run.
    const std::filesystem::path elsewhere = std::filesystem::current_path();
    frames.start = frames.end = 1;
    EXPECT_EQ(Render().frames, 1);
    EXPECT_EQ(std::filesystem::current_path(), elsewhere);
    // The tables are removed where they were written.
    EXPECT_EQ(Files(), std::set<std::string>{"MORPH001.TGA"});
}

TEST_F(Run, FrameSettingsOutOfOrderRenderNothing) {
    struct Case {
        int total, start, end;
    };
    // Start after end, start 0, a total of 300, and end past total: each must be refused before
    // any frame is made.
    for (const Case& c : {Case{25, 5, 4}, Case{25, 0, 3}, Case{300, 1, 300}, Case{3, 1, 4}}) {
        frames.total = static_cast<int16_t>(c.total);
        frames.start = static_cast<int16_t>(c.start);
        frames.end = static_cast<int16_t>(c.end);
        const RunResult result = Render();
        EXPECT_TRUE(result.bad_settings);
        EXPECT_EQ(result.frames, 0);
    }
    // None of the refused runs wrote a frame or a table.
    EXPECT_TRUE(Files().empty());
}

// A recording view that draws no dots and reads no keys: the only kind of
// view a run may render for with more than one worker.
struct QuietRecordingView : RecordingView {
    bool draws_dots() const override { return false; }
    bool esc_waiting() override { return false; }
};

// What a run leaves behind and what it showed.
struct RunRecord {
    RunResult result;
    std::vector<std::pair<std::string, int>> statuses;
    std::vector<std::string> failures;
    int frames_shown = 0;
    long pixels = 0;
    Picture last_frame;
    std::set<std::string> names;                        // everything left in the run's directory
    std::map<std::string, std::vector<uint8_t>> files;  // its plain files
};

// A 4 by 3 matrix pair whose inner lines lie elsewhere on each picture, the
// second column bent, so that every frame warps both pictures differently.
Matrices MovedLines() {
    // Starts from the starting set so that every field the loops below do not set keeps its
    // starting value.
    Matrices mx = StartingMatrixSet();
    mx.max_x = 4;
    mx.max_y = 3;
    // Column and row positions for each of the two pictures; the second picture's x values are
    // stored shifted by 320 below.
    const int columns[2][4] = {{0, 90, 230, 319}, {0, 130, 200, 319}};
    const int rows[2][3] = {{0, 70, 199}, {0, 125, 199}};
    for (int m = 1; m <= 2; ++m) {
        for (int c = 1; c <= 4; ++c) {
            for (int r = 1; r <= 3; ++r) {
                // Only the middle crossing of column 2 is moved: 90 + 25 = 115 in the first
                // picture, 130 - 25 = 105 in the second (425 once shifted).
                const int bend = c == 2 && r == 2 ? 25 * (m == 1 ? 1 : -1) : 0;
                mx.x[m][c][r] = static_cast<int16_t>(columns[m - 1][c - 1] + bend + (m == 2 ? 320 : 0));
                mx.y[m][c][r] = static_cast<int16_t>(rows[m - 1][r - 1]);
            }
        }
    }
    return mx;
}

TEST_F(Run, AnyNumberOfWorkersWritesAndTellsTheSame) {
    const Matrices moved = MovedLines();
    // Total 8, start 2, end 7: frames 2 to 7, six in all.
    frames = FrameSettings{8, 2, 7};
    struct Case {
        OutputFormat format;
        MorphMode mode;
        const char* blocked;  // a directory in the way of this output, or nothing
        size_t files;         // files left: the frames written, or the animation
    };
    // Each blocked name lies among frames 2 to 7 of its format, or is the animation file, so
    // exactly one output fails.
    const Case cases[] = {
        {OutputFormat::Tga, MorphMode::Morph, nullptr, 6},
        {OutputFormat::Tga, MorphMode::Warp, nullptr, 6},
        {OutputFormat::Gif, MorphMode::Morph, nullptr, 6},
        {OutputFormat::Gif, MorphMode::Warp, nullptr, 6},
        {OutputFormat::Fli, MorphMode::Morph, nullptr, 1},
        {OutputFormat::Fli, MorphMode::Warp, nullptr, 1},
        {OutputFormat::Tga, MorphMode::Morph, "MORPH004.TGA", 5},
        {OutputFormat::Gif, MorphMode::Warp, "MORPH003.GIF", 5},
        {OutputFormat::Fli, MorphMode::Morph, "MORPH.FLI", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "format " << static_cast<int>(c.format) << " mode " << static_cast<int>(c.mode)
                     << " blocked " << (c.blocked != nullptr ? c.blocked : "none"));
        settings.format = c.format;
        settings.mode = c.mode;
        // Each worker count gets its own directory, removed and recreated so that nothing from an
        // earlier case is left; the directory is changed back to dir() before it is listed.
        auto record = [&](int workers) {
            const std::filesystem::path place = dir() / ("workers" + std::to_string(workers));
            std::filesystem::remove_all(place);
            std::filesystem::create_directory(place);
            std::filesystem::current_path(place);
            // The blocking directory is made after the directory is recreated, so it is in place
            // for this run.
            if (c.blocked != nullptr) std::filesystem::create_directory(c.blocked);
            QuietRecordingView quiet;
            settings.workers = workers;
            RunRecord r;
            r.result = RunMorph(moved, settings, first, second, quiet);
            std::filesystem::current_path(dir());
            r.statuses = quiet.statuses;
            r.failures = quiet.failures;
            r.frames_shown = quiet.frames_shown;
            r.pixels = quiet.pixels;
            r.last_frame = quiet.last_frame;
            for (const auto& e : std::filesystem::directory_iterator(place)) {
                const std::string name = e.path().filename().string();
                r.names.insert(name);
                // Only regular files are read, so the blocking directory appears in names but not
                // in files.
                if (e.is_regular_file()) r.files[name] = ReadFile(e.path());
            }
            return r;
        };
        const RunRecord one = record(1), four = record(4);

        // The run did its work: six frames, their files, and a failure exactly
        // when a file was in the way.
        EXPECT_EQ(one.result.frames, 6);
        // Tga and Gif leave one file per frame written; Fli leaves only the animation, or nothing
        // when it is blocked.
        EXPECT_EQ(one.files.size(), c.files);
        EXPECT_EQ(one.failures.empty(), c.blocked == nullptr);

        // From here on, four workers must match one worker in every count, message, status, shown
        // frame and file byte.
        EXPECT_EQ(four.result.frames, one.result.frames);
        EXPECT_EQ(four.result.aborted, one.result.aborted);
        EXPECT_EQ(four.result.table_failures, one.result.table_failures);
        EXPECT_EQ(four.result.frame_failures, one.result.frame_failures);
        EXPECT_EQ(four.result.failures, one.result.failures);
        EXPECT_EQ(four.statuses, one.statuses);
        EXPECT_EQ(four.failures, one.failures);
        EXPECT_EQ(four.frames_shown, one.frames_shown);
        EXPECT_EQ(four.pixels, one.pixels);
        EXPECT_TRUE(four.last_frame == one.last_frame);
        ASSERT_EQ(four.names, one.names);
        for (const auto& [name, bytes] : one.files) {
            ASSERT_EQ(four.files.count(name), 1u) << name;
            EXPECT_TRUE(four.files.at(name) == bytes) << name;
        }
    }
}

TEST_F(Run, UserFilesNamedLikeTheTablesAreLeftAloneAndChangeNothing) {
    const Matrices moved = MovedLines();
    // Total 6, start 1, end 6: six frames.
    frames = FrameSettings{6, 1, 6};
    settings.format = OutputFormat::Tga;
    std::map<std::string, std::vector<uint8_t>> expected;
    for (int workers : {1, 4}) {
        SCOPED_TRACE(workers);
        settings.workers = workers;
        const std::filesystem::path place = dir() / ("workers" + std::to_string(workers));
        std::filesystem::create_directory(place);
        std::filesystem::current_path(place);
        // First a run in an empty directory, then one beside the user's files.
        QuietRecordingView clean;
        // The run in an empty directory provides the frame bytes the run beside the user's files
        // must repeat.
        EXPECT_EQ(RunMorph(moved, settings, first, second, clean).failures, 0);
        std::map<std::string, std::vector<uint8_t>> frames_written;
        for (int a = 1; a <= 6; ++a)
            frames_written[FrameName(a, OutputFormat::Tga)] = ReadFile(FrameName(a, OutputFormat::Tga));
        // Five plain files and one directory carry MTX names; the second run must neither
        // overwrite nor remove them, nor fail because of them.
        for (const char* name : {"MTX1.DAT", "MTX2.DAT", "MTX3.DAT", "MTX5.DAT", "MTX6.DAT"})
            WriteFile(name, {'m', 'i', 'n', 'e'});
        std::filesystem::create_directory("MTX4.DAT");
        QuietRecordingView beside;
        EXPECT_EQ(RunMorph(moved, settings, first, second, beside).failures, 0);
        EXPECT_TRUE(beside.failures.empty());
        for (const char* name : {"MTX1.DAT", "MTX2.DAT", "MTX3.DAT", "MTX5.DAT", "MTX6.DAT"})
            EXPECT_EQ(ReadFile(name), (std::vector<uint8_t>{'m', 'i', 'n', 'e'})) << name;
        EXPECT_TRUE(std::filesystem::is_directory("MTX4.DAT"));
        for (const auto& [name, bytes] : frames_written) EXPECT_TRUE(ReadFile(name) == bytes) << name;
        // The first worker count's frames become the expected ones, and four workers must then
        // write the same bytes.
        if (expected.empty()) expected = frames_written;
        EXPECT_TRUE(frames_written == expected);
        // Nothing of the run is left: only the frames and the user's files.
        size_t entries = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(".")) ++entries;
        // Six frames, five user files and the user's directory; any further entry would be
        // something the run left behind.
        EXPECT_EQ(entries, 6u + 6u);
        std::filesystem::current_path(dir());
    }
}

// An animation is the same file whether its frames were all kept in
// memory, some or none of them (the rest in the run's own directory), with
// one worker or several; nothing of them is left.
TEST_F(Run, AnimationsAreTheSameWhereverTheFramesWereKept) {
    const Matrices moved = MovedLines();
    // Eight frames, 1 to 8, in each animation.
    frames = FrameSettings{8, 1, 8};
    for (const OutputFormat format : {OutputFormat::Fli, OutputFormat::AnimatedGif}) {
        SCOPED_TRACE(AnimationName(format));
        settings.format = format;
        std::vector<uint8_t> expected;
        // The three budgets: kTempFrameBudget, room for three held frames, and none.
        for (const size_t budget : {kTempFrameBudget, 3 * kHeldFrameBytes, size_t{0}}) {
            for (const int workers : {1, 3}) {
                SCOPED_TRACE(testing::Message() << "budget " << budget << ", workers " << workers);
                settings.frame_budget = budget;
                settings.workers = workers;
                QuietRecordingView quiet;
                const RunResult result = RunMorph(moved, settings, first, second, quiet);
                EXPECT_EQ(result.frames, 8);
                EXPECT_EQ(result.failures, 0);
                EXPECT_EQ(Files(), std::set<std::string>{AnimationName(format)});
                const std::vector<uint8_t> file = ReadFile(AnimationName(format));
                // Removed so that the next combination's Files() check sees only the file that
                // combination made.
                std::filesystem::remove(AnimationName(format));
                // The first combination's file becomes the one every other budget and worker count
                // must match byte for byte.
                if (expected.empty()) expected = file;
                EXPECT_TRUE(file == expected);
            }
        }
    }
}

// The output folder is listed at most once for a run, however many new
// frames it makes and whatever else the folder holds; an old frame under
// another case is still the one replaced.
TEST_F(Run, TheFolderIsListedOnceAndOldFramesUnderAnyCaseAreReplaced) {
    frames = FrameSettings{12, 1, 12};
    for (const OutputFormat format : {OutputFormat::Tga, OutputFormat::Gif}) {
        for (const int workers : {1, 3}) {
            SCOPED_TRACE(testing::Message() << FrameName(3, format) << ", workers " << workers);
            settings.format = format;
            settings.workers = workers;
            const std::filesystem::path place =
                dir() / ("run" + std::to_string(workers) + FrameName(3, format));
            std::filesystem::create_directories(place / "alone");
            std::filesystem::create_directories(place / "crowded");

            std::filesystem::current_path(place / "alone");
            QuietRecordingView alone_view;
            // A run in an empty folder gives the frames the crowded run must reproduce.
            ASSERT_EQ(RunMorph(matrices, settings, first, second, alone_view).failures, 0);

            std::filesystem::current_path(place / "crowded");
            for (int i = 0; i < 300; ++i) WriteFile("unrelated" + std::to_string(i) + ".dat", {1});
            std::string old = FrameName(3, format);
            // The cast to unsigned char keeps a negative char value from reaching std::tolower,
            // where it would be undefined.
            for (char& c : old) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            WriteFile(old, {'o', 'l', 'd'});
            QuietRecordingView crowded_view;
            // The listing counter is read just before the run, so only this run's listings are
            // counted.
            const long before = pc::dos_directory_listings();
            ASSERT_EQ(RunMorph(matrices, settings, first, second, crowded_view).failures, 0);
            EXPECT_LE(pc::dos_directory_listings() - before, 1);

            // No upper-case frame 3 is made beside the old lower-case file; the loop below shows
            // the new frame 3 was written under the old name.
            EXPECT_FALSE(Exists(FrameName(3, format)));
            for (int a = 1; a <= 12; ++a) {
                const std::string name = a == 3 ? old : FrameName(a, format);
                EXPECT_TRUE(ReadFile(name) == ReadFile(place / "alone" / FrameName(a, format))) << name;
            }
            std::filesystem::current_path(dir());
        }
    }
}

}  // namespace
