/*
 * Tests the batch side of the ZENTX program: the --render command line, the option parser for the
 * 320x200 form and the full-size form, the editor's own --fit, and how a run treats its inputs and
 * outputs on disk. The Batch fixture works in a directory of its own, writes two 320x200 TGA
 * pictures, and runs BatchRender either in this process (Render, standard error captured) or as
 * the built program in a child process (Exec). Snapshots of the whole directory are taken before
 * and after a run. A refused run must change nothing, and a finished one must add exactly what a
 * run alone writes (RenderAlone). The parser tests call ReadAfter, ReadEditorOptions and
 * MergeFrames directly.
 */
#include "batch/batch.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "batch/options.h"
#include "core/import.h"
#include "core/picture.h"
#include "read_line.h"
#include "support/files.h"
#include "support/process.h"
#include "support/scratch_dir.h"
#include "support/tga_fixtures.h"

using namespace core;
using namespace batch;

namespace batch {

// A record in words, for a comparison that fails.
void PrintTo(const RenderOptions& o, std::ostream* os) {
    // An optional number with no value prints as "-".
    const auto number = [](const std::optional<int>& n) { return n ? std::to_string(*n) : std::string("-"); };
    *os << "{help " << o.help << ", format " << static_cast<int>(o.format) << ", mode "
        << static_cast<int>(o.mode) << ", matrix \"" << o.matrix << "\", total " << number(o.total)
        << ", start " << number(o.start) << ", end " << number(o.end) << ", delay " << number(o.delay)
        << ", workers " << o.workers << ", quiet " << o.quiet << ", fit " << static_cast<int>(o.fit)
        << ", pictures";
    for (const std::string& p : o.pictures) *os << " \"" << p << "\"";
    // The full-size fields are printed only when the record has them.
    if (o.size) {
        const SizeOptions& s = *o.size;
        *os << ", size " << s.width << "x" << s.height << " fit " << static_cast<int>(s.fit) << " editor fit "
            << static_cast<int>(s.editor_fit) << " format " << static_cast<int>(s.format) << " output \""
            << s.output << "\" quality " << number(s.quality) << " fps " << number(s.fps) << " bounce "
            << s.bounce << " dither " << (s.dither ? static_cast<int>(*s.dither) : -1);
    }
    *os << "}";
}

}  // namespace batch

namespace {

namespace fs = std::filesystem;
using support::ChildOptions;
using support::ErrorStream;
using support::ReadFile;
using support::WriteFile;

// The path of the built program comes from the build as ZENTX_PROGRAM.
constexpr const char* kProgram = ZENTX_PROGRAM;

// Every pixel different from its neighbours and every row from the rows
// near it, so that a picture read upside down or shifted is seen.
Picture Gradient(int seed) {
    // Red follows the column, green the row times 3, and blue mixes coarse steps of both; the seed
    // shifts all three, and each value wraps at 256.
    return support::MakePicture([seed](int x, int y) {
        return support::Pixel{static_cast<uint8_t>(x + seed), static_cast<uint8_t>(y * 3 + seed),
                              static_cast<uint8_t>((x >> 8) * 64 + (y >> 6) * 16 + seed)};
    });
}

// The two pictures of every run: the second stored bottom row first.
const std::vector<uint8_t>& FirstTga() {
    // Built once and shared by every test; the second picture differs in its seed and in a
    // descriptor of 0, the bottom-row-first layout.
    static const std::vector<uint8_t> bytes =
        support::TgaBytes([p = Gradient(0)](int x, int y) { return support::PixelOf(p, x, y); }, {});
    return bytes;
}
const std::vector<uint8_t>& SecondTga() {
    static const std::vector<uint8_t> bytes = support::TgaBytes(
        [p = Gradient(60)](int x, int y) { return support::PixelOf(p, x, y); }, {.descriptor = 0});
    return bytes;
}

void WriteText(const fs::path& name, const std::string& text) {
    WriteFile(name, std::vector<uint8_t>(text.begin(), text.end()));
}

// A matrix file with these frame settings and counts, the points evenly
// spread over each picture, and those inside the second picture's matrix
// moved by `bend` pixels so that a frame is really warped.
std::string MatrixFileText(int start, int end, int total, int max_x, int max_y, int bend = 0) {
    // The text is five header numbers followed by two matrices of 32 by 32 points; points beyond
    // max_x columns or max_y rows are written as 0 0.
    std::ostringstream out;
    out << start << ' ' << end << ' ' << total << ' ' << max_x << ' ' << max_y;
    for (int m = 1; m <= 2; ++m) {
        for (int j = 1; j <= 32; ++j) {
            for (int i = 1; i <= 32; ++i) {
                int x = 0, y = 0;
                if (i <= max_x && j <= max_y) {
                    // The points are spread over 0..319 and 0..199, and the second matrix's x is
                    // offset by 320. For example, max_x 4 gives 0, 106, 212, 319 for the first
                    // matrix and 320, 426, 532, 639 for the second; max_y 3 gives 0, 99, 199.
                    x = (i - 1) * 319 / (max_x - 1) + 320 * (m - 1);
                    y = (j - 1) * 199 / (max_y - 1);
                    // Border points are never bent, so the matrix's outline stays on the picture's
                    // edges.
                    const bool inside = i > 1 && i < max_x && j > 1 && j < max_y;
                    if (m == 2 && inside) x += bend, y += bend;
                }
                out << ' ' << x << ' ' << y;
            }
        }
    }
    return out.str();
}

// ---- A directory as it is: names and bytes ----

struct Entry {
    // The default 'o' covers fifos, devices and anything else, which compare by kind alone.
    char kind = 'o';      // 'f' a regular file, 'l' a symbolic link, 'd' a directory, 'o' anything else
    std::string content;  // the bytes of a file, the target of a link
    bool operator==(const Entry&) const = default;
};
using Snapshot = std::map<std::string, Entry>;

// Everything under `root`, links not followed.
Snapshot Snap(const fs::path& root = ".") {
    // Entries are keyed by their path relative to `root` in generic form, for example
    // "row1/MORPH001.TGA" when `root` is the fixture's directory.
    Snapshot snap;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& p = it->path();
        // symlink_status with is_symlink checked first records a link as its target text, never as
        // the file it points to.
        const fs::file_status st = it->symlink_status();
        Entry e;
        if (fs::is_symlink(st)) {
            e = {'l', fs::read_symlink(p).string()};
        } else if (fs::is_regular_file(st)) {
            const std::vector<uint8_t> bytes = ReadFile(p);
            e = {'f', std::string(bytes.begin(), bytes.end())};
        } else if (fs::is_directory(st)) {
            e = {'d', ""};
        }
        snap[p.lexically_relative(root).generic_string()] = e;
    }
    return snap;
}

// The names that differ: "" when the two are the same.
std::string Changes(const Snapshot& expected, const Snapshot& actual) {
    // Missing and changed names come first in the order of `expected`, then added names in the
    // order of `actual`.
    std::string out;
    for (const auto& [name, e] : expected) {
        const auto it = actual.find(name);
        if (it == actual.end()) {
            out += " missing " + name;
        } else if (!(it->second == e)) {
            out += " changed " + name;
        }
    }
    for (const auto& [name, e] : actual)
        if (!expected.contains(name)) out += " added " + name;
    return out;
}

// `base` with the entries of `over` put in.
Snapshot Overlay(Snapshot base, const Snapshot& over) {
    // Where both have a name, `over`'s entry replaces `base`'s.
    for (const auto& [name, e] : over) base[name] = e;
    return base;
}

// The names each of which is neither as it was nor the whole file of a
// run alone, and the names that went missing: "" when there are none.
std::string NeitherOldNorWhole(const Snapshot& before, const Snapshot& whole, const Snapshot& after) {
    // After an interrupted run an entry passes if it is still the old one or is exactly what a run
    // alone made. A half-written file, or one that is neither, is listed. Every name from `before`
    // must still exist.
    std::string out;
    for (const auto& [name, e] : before)
        if (!after.contains(name)) out += " missing " + name;
    for (const auto& [name, e] : after) {
        const auto old = before.find(name);
        const auto made = whole.find(name);
        const bool as_was = old != before.end() && old->second == e;
        const bool complete = made != whole.end() && made->second == e;
        if (!as_was && !complete) out += " " + name;
    }
    return out;
}

// This tests for the prefix, since rfind from position 0 can only match there.
bool IsScratchDirectory(const std::string& name) { return name.rfind("ZENTX-", 0) == 0; }

// Each argument is followed by a space, which is enough for trace messages.
std::string Joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& a : args) text += a + " ";
    return text;
}

class Batch : public support::ScratchDirTest {
  protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        WritePictures();
    }

    static void WritePictures() {
        WriteFile("first.tga", FirstTga());
        WriteFile("second.tga", SecondTga());
    }

    // A new directory under the test's own, entered, with the two
    // pictures: a row of a table starts from nothing left by the others.
    void EnterFreshDirectory() {
        // Each call makes row1, row2 and so on and changes the process's working directory, so
        // every relative name afterwards refers to the new directory.
        const fs::path fresh = dir() / ("row" + std::to_string(++rows_));
        fs::create_directory(fresh);
        fs::current_path(fresh);
        WritePictures();
    }

    // Runs BatchRender in this process; the status is returned, standard error kept.
    int Render(std::vector<std::string> args) {
        // The program name and --render become argv[0] and argv[1], as BatchRender receives them
        // from main.
        args.insert(args.begin(), {"ZENTX", "--render"});
        std::vector<char*> argv;
        // The pointers point into `args`, which outlives the call; the trailing null is not
        // counted in argc.
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        testing::internal::CaptureStderr();
        const int status = BatchRender(static_cast<int>(args.size()), argv.data());
        err = testing::internal::GetCapturedStderr();
        return status;
    }

    // Runs the program itself; the status is returned (128 and the signal
    // when one ended it), standard error kept. A program still running at
    // the deadline is killed and fails the test.
    int Exec(const std::vector<std::string>& args, const ChildOptions& options = {},
             int deadline_seconds = 30) {
        // A child that hangs is killed at the deadline and also counts as a failure.
        const support::ChildEnd end =
            support::RunChild(kProgram, ProgramArgs(args), options, deadline_seconds);
        EXPECT_FALSE(end.hung) << "still running after " << deadline_seconds << " s: " << Joined(args);
        err = end.err;
        // 128 plus the signal number is the shell's convention for a process ended by a signal.
        return end.exited ? end.code : 128 + end.signal;
    }

    static std::vector<std::string> ProgramArgs(const std::vector<std::string>& args) {
        std::vector<std::string> all = {kProgram, "--render"};
        all.insert(all.end(), args.begin(), args.end());
        return all;
    }

    // The files a run with these arguments writes when nothing else goes on
    // in the current directory; they are taken away again.
    Snapshot RenderAlone(std::vector<std::string> args) {
        // --quiet keeps the progress lines out of `err`, so only a real error shows in the failure
        // message.
        args.insert(args.begin(), "--quiet");
        const Snapshot before = Snap();
        EXPECT_EQ(Render(args), kExitDone) << err;
        Snapshot made;
        // Every name that is new after the run is recorded and removed, so the directory is as it
        // was before and `made` holds just this run's files.
        for (const auto& [name, e] : Snap()) {
            if (before.contains(name)) continue;
            made[name] = e;
            fs::remove(name);
        }
        // A run that wrote nothing would make every comparison that uses `made` pass trivially, so
        // an empty result fails here.
        EXPECT_FALSE(made.empty()) << Joined(args);
        return made;
    }

    std::vector<std::string> ErrLines() const {
        std::vector<std::string> lines;
        std::istringstream in(err);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // Only top-level names starting with MORPH or MTX, or scratch directories, count as outputs;
    // the pictures and the matrix file are not listed.
    static std::set<std::string> Outputs() {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(".")) {
            const std::string n = e.path().filename().string();
            if (n.rfind("MORPH", 0) == 0 || n.rfind("MTX", 0) == 0 || IsScratchDirectory(n)) names.insert(n);
        }
        return names;
    }

    static void WriteMatrixFile(const fs::path& name, int start, int end, int total, int max_x, int max_y,
                                int bend = 0) {
        WriteText(name, MatrixFileText(start, end, total, max_x, max_y, bend));
    }

    std::string err;

  private:
    int rows_ = 0;
};

// ---- The command line ----

TEST_F(Batch, WrongCommandLinesEndWithStatusTwoAndOneLine) {
    // This matrix file sets start 2, end 3 and total 5 on a 4 by 3 grid; the "--end 9 is beyond
    // --total 5" row depends on it.
    WriteMatrixFile("GRID.MTX", 2, 3, 5, 4, 3);
    // The file exists, so "unknown option -x.tga" is about the option and not a missing file.
    WriteFile("-x.tga", FirstTga());
    struct Case {
        std::vector<std::string> args;
        std::string line;
    };
    const auto usage = [](const std::string& text) {
        return "ZENTX: " + text + " (ZENTX --help shows the usage)";
    };
    const std::vector<Case> cases = {
        {{"--format", "bmp", "first.tga", "second.tga"},
         usage("--format needs tga, gif, fli or agif, not \"bmp\"")},
        {{"--format", "agif", "--delay", "0", "first.tga", "second.tga"},
         usage("--delay needs a number from 1 to 65535, not \"0\"")},
        {{"--format", "agif", "--delay=65536", "first.tga", "second.tga"},
         usage("--delay needs a number from 1 to 65535, not \"65536\"")},
        {{"--format", "agif", "first.tga", "second.tga", "--delay"},
         usage("--delay needs a number from 1 to 65535")},
        {{"--delay", "6", "first.tga", "second.tga"}, usage("--delay is for --format agif only")},
        {{"--format", "fli", "--delay", "6", "first.tga", "second.tga"},
         usage("--delay is for --format agif only")},
        {{"--mode", "blend", "first.tga", "second.tga"}, usage("--mode needs morph or warp, not \"blend\"")},
        {{"first.tga", "second.tga", "--end"}, usage("--end needs a number from 1 to 255")},
        {{"--fast", "first.tga", "second.tga"}, usage("unknown option --fast")},
        {{"first.tga"}, usage("two picture names are needed")},
        {{"first.tga", "second.tga", "third.tga"}, usage("two picture names are needed")},
        {{"--matrix=", "first.tga", "second.tga"}, usage("--matrix needs a file name")},
        // Only a count from 1 to 255 in decimal digits is taken.
        {{"--total", "0", "first.tga", "second.tga"},
         usage("--total needs a number from 1 to 255, not \"0\"")},
        {{"--total", "256", "first.tga", "second.tga"},
         usage("--total needs a number from 1 to 255, not \"256\"")},
        {{"--start", "999", "first.tga", "second.tga"},
         usage("--start needs a number from 1 to 255, not \"999\"")},
        {{"--end", "ten", "first.tga", "second.tga"},
         usage("--end needs a number from 1 to 255, not \"ten\"")},
        {{"--total=", "first.tga", "second.tga"}, usage("--total needs a number from 1 to 255, not \"\"")},
        {{"--total", "-3", "first.tga", "second.tga"},
         usage("--total needs a number from 1 to 255, not \"-3\"")},
        {{"--total", "+5", "first.tga", "second.tga"},
         usage("--total needs a number from 1 to 255, not \"+5\"")},
        {{"--end", "2.5", "first.tga", "second.tga"},
         usage("--end needs a number from 1 to 255, not \"2.5\"")},
        {{"--jobs", "0", "first.tga", "second.tga"}, usage("--jobs needs a number from 1 to 255, not \"0\"")},
        {{"--jobs", "256", "first.tga", "second.tga"},
         usage("--jobs needs a number from 1 to 255, not \"256\"")},
        // Frames must be in order: start <= end <= total.
        {{"--start", "5", "--end", "3", "first.tga", "second.tga"}, usage("--start 5 is after --end 3")},
        {{"--end", "30", "first.tga", "second.tga"}, usage("--end 30 is beyond --total 25")},
        {{"--total", "10", "--end", "11", "first.tga", "second.tga"}, usage("--end 11 is beyond --total 10")},
        {{"--total", "10", "--start", "30", "first.tga", "second.tga"},
         usage("--start 30 is after --end 10")},
        {{"--matrix", "GRID.MTX", "--end", "9", "first.tga", "second.tga"},
         usage("--end 9 is beyond --total 5")},
        // Without "--" a name that starts with '-' is an option.
        {{"-x.tga", "second.tga"}, usage("unknown option -x.tga")},
    };
    // One snapshot serves every row, because a refused command line must leave the directory
    // exactly as it was.
    const Snapshot before = Snap();
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        EXPECT_EQ(Render(c.args), kExitUsage);
        // The whole of standard error must be the single line, with nothing before or after it.
        EXPECT_EQ(err, c.line + "\n");
        EXPECT_EQ(Changes(before, Snap()), "");
    }
}

TEST_F(Batch, OptionsChooseTheFramesWritten) {
    WriteMatrixFile("GRID.MTX", 2, 3, 5, 4, 3);
    WriteFile("-x.tga", FirstTga());
    struct Case {
        std::vector<std::string> args;
        std::set<std::string> files;
    };
    // With no frame options the total is 25, so --start 24 writes frames 24 and 25. With the
    // matrix file its frames 2 and 3 are used unless options replace them, and --total alone
    // renders every frame of the new total. FLI and animated GIF write one file each.
    const std::vector<Case> cases = {
        {{"--total", "3", "first.tga", "second.tga"}, {"MORPH001.TGA", "MORPH002.TGA", "MORPH003.TGA"}},
        {{"--total", "10", "--start", "9", "first.tga", "second.tga"}, {"MORPH009.TGA", "MORPH010.TGA"}},
        {{"--start", "24", "first.tga", "second.tga"}, {"MORPH024.TGA", "MORPH025.TGA"}},
        {{"--start", "2", "--end=3", "first.tga", "second.tga"}, {"MORPH002.TGA", "MORPH003.TGA"}},
        {{"--end", "255", "--total", "255", "--start", "255", "first.tga", "second.tga"}, {"MORPH255.TGA"}},
        {{"--matrix", "GRID.MTX", "first.tga", "second.tga"}, {"MORPH002.TGA", "MORPH003.TGA"}},
        {{"--matrix", "GRID.MTX", "--total", "2", "first.tga", "second.tga"},
         {"MORPH001.TGA", "MORPH002.TGA"}},
        {{"--matrix=GRID.MTX", "--end", "2", "--format=gif", "first.tga", "second.tga"}, {"MORPH002.GIF"}},
        {{"--total", "2", "--format", "FLI", "first.tga", "second.tga"}, {"MORPH.FLI"}},
        {{"--total", "2", "--format", "agif", "--delay", "9", "first.tga", "second.tga"}, {"MORPH.GIF"}},
        {{"--total", "2", "--jobs", "1", "first.tga", "second.tga"}, {"MORPH001.TGA", "MORPH002.TGA"}},
        {{"--total", "1", "--", "-x.tga", "second.tga"}, {"MORPH001.TGA"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        std::vector<std::string> args = {"--quiet"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(Render(args), kExitDone) << err;
        EXPECT_EQ(err, "");
        EXPECT_EQ(Outputs(), c.files);
        // The frames are removed so the next row's Outputs sees only its own files.
        for (const std::string& f : c.files) fs::remove(f);
    }
}

TEST_F(Batch, WritesWhatTheRunWritesWithALineAFrame) {
    // Each frame gives one progress line naming the frame number and its place in the run.
    EXPECT_EQ(Render({"--mode", "warp", "--total", "2", "first.tga", "second.tga"}), kExitDone);
    EXPECT_EQ(ErrLines(),
              (std::vector<std::string>{"Morphing frame: 1 (1 of 2)", "Morphing frame: 2 (2 of 2)"}));
    // The border matrices warp nothing: a Warp frame is the first picture, top row first.
    const std::vector<uint8_t> file = ReadFile("MORPH002.TGA");
    // 192018 bytes is the 18-byte header plus 320 times 200 pixels of 3 bytes.
    ASSERT_EQ(file.size(), 192018u);
    EXPECT_TRUE(std::equal(file.begin() + 18, file.end(), Gradient(0).begin()));
    // The second picture was stored bottom row first; a Morph frame blends it the right way up.
    EXPECT_EQ(Render({"--quiet", "--start", "25", "first.tga", "second.tga"}), kExitDone);
    const std::vector<uint8_t> last = ReadFile("MORPH025.TGA");
    const Picture a = Gradient(0), b = Gradient(60);
    ASSERT_EQ(last.size(), 192018u);
    // Every 101st byte of frame 25 of 25 is checked against weights of 10 and 246 out of 256 for
    // the two pictures.
    for (size_t i = 0; i < a.size(); i += 101) ASSERT_EQ(last[18 + i], (a[i] * 10 + b[i] * 246) / 256) << i;
}

// A photo named as a picture is fitted to 320x200 as --fit says, as the
// editor showed it: a warp of the starting matrices renders it untouched.
TEST_F(Batch, PhotosAreFittedAsTheEditorsFitSays) {
    ASSERT_TRUE(support::WritePortraitPng("tall.png"));
    struct Case {
        std::vector<std::string> fit;
        photo::Fit expected;
    };
    const std::vector<Case> cases = {
        {{}, photo::Fit::Crop},
        {{"--fit", "pad"}, photo::Fit::Pad},
        {{"--fit=crop"}, photo::Fit::Crop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.fit));
        Picture fitted;
        // The expected picture is made by the same import with the expected fit, so the frame must
        // match it byte for byte after the 18-byte header.
        ASSERT_TRUE(ImportPictureFile("tall.png", fitted, c.expected).ok());
        std::vector<std::string> args = {"--quiet", "--mode", "warp", "--total", "1"};
        args.insert(args.end(), c.fit.begin(), c.fit.end());
        args.insert(args.end(), {"tall.png", "second.tga"});
        ASSERT_EQ(Render(args), kExitDone) << err;
        const std::vector<uint8_t> frame = ReadFile("MORPH001.TGA");
        ASSERT_EQ(frame.size(), 18 + fitted.size());
        EXPECT_TRUE(std::equal(fitted.begin(), fitted.end(), frame.begin() + 18));
        // The photo has no dark pixel: a black left edge is a bar.
        EXPECT_EQ(frame[18] == 0 && frame[19] == 0 && frame[20] == 0, c.expected == photo::Fit::Pad);
        fs::remove("MORPH001.TGA");
    }
}

// Every frame of the animated GIF shows as long as --delay says; the first
// graphic control block follows the header, the colour table and the loop block.
TEST_F(Batch, AnimatedGifDelayIsTakenFromTheCommandLine) {
    struct Case {
        std::vector<std::string> delay;
        int hundredths;
    };
    // The default delay is 6 hundredths, and leading zeros are accepted up to 65535.
    const std::vector<Case> cases = {{{}, 6}, {{"--delay", "1"}, 1}, {{"--delay=0065535"}, 65535}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.delay));
        std::vector<std::string> args = {"--quiet", "--format", "agif", "--total", "1"};
        args.insert(args.end(), c.delay.begin(), c.delay.end());
        args.insert(args.end(), {"first.tga", "second.tga"});
        EXPECT_EQ(Render(args), kExitDone) << err;
        const std::vector<uint8_t> gif = ReadFile("MORPH.GIF");
        // The offset is the 13 bytes of the GIF header and logical screen descriptor, a 768-byte
        // colour table of 256 entries, and a 19-byte loop block.
        constexpr size_t kControl = 13 + 768 + 19;
        ASSERT_GT(gif.size(), kControl + 8);
        // These bytes are the extension introducer, the graphic control label, the block size 4,
        // and a packed byte of 4 (disposal method 1, no transparency).
        EXPECT_EQ(std::vector<uint8_t>(gif.begin() + kControl, gif.begin() + kControl + 4),
                  (std::vector<uint8_t>{0x21, 0xF9, 4, 4}));
        // The delay is stored least significant byte first.
        EXPECT_EQ(gif[kControl + 4] | (gif[kControl + 5] << 8), c.hundredths);
    }
}

TEST_F(Batch, HelpNamesBothForms) {
    testing::internal::CaptureStdout();
    PrintUsage(stdout);
    const std::string text = testing::internal::GetCapturedStdout();
    EXPECT_NE(text.find("Usage:  ZENTX [--fit crop|pad] [--] filename.TGA filename.TGA\n"),
              std::string::npos);
    EXPECT_NE(text.find("ZENTX --render"), std::string::npos);
    for (const char* option : {"--matrix", "--format", "--mode", "--total", "--start", "--end", "--jobs",
                               "--quiet", "agif", "--delay"})
        EXPECT_NE(text.find(option), std::string::npos) << option;
    // What the extension of --output chooses, and what mp4's --quality 0 makes.
    for (const char* told :
         {"Without --format its extension says the\nformat", ".png, .tga, .mp4, .webm or .gif",
          "--quality 0 makes a lossless mp4 in H.264's High 4:4:4 Predictive profile"})
        EXPECT_NE(text.find(told), std::string::npos) << told;
    // The 320x200 form and the full-size one each with its fits.
    const size_t small = text.find("ZENTX --render [");
    const size_t full = text.find("ZENTX --render --size WxH");
    ASSERT_NE(small, std::string::npos);
    ASSERT_NE(full, std::string::npos);
    EXPECT_NE(text.substr(small, text.find("filename.TGA", small) - small).find("[--fit crop|pad]"),
              std::string::npos);
    EXPECT_NE(text.substr(full, text.find("first second", full) - full).find("[--editor-fit crop|pad]"),
              std::string::npos);
}

// The program's own options before either form, run as the program
// without a window system: nothing answered from the command line alone
// opens a window (which would fail here with "Unable to open the display").
TEST_F(Batch, TheProgramsOwnOptionsAreAnsweredOrRefusedWithoutAWindow) {
    WriteFile("A.TGA", FirstTga());
    // Without these variables no display can be opened, so any case that reached for a window
    // would fail with a display error instead of its expected line.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) unsetenv(name);
    // -1 stands for a child that did not exit normally, which matches no expected status.
    auto run = [this](std::vector<std::string> args, std::string& out) {
        args.insert(args.begin(), kProgram);
        testing::internal::CaptureStdout();
        const support::ChildEnd end = support::RunChild(kProgram, args);
        out = testing::internal::GetCapturedStdout();
        err = end.err;
        return end.exited ? end.code : -1;
    };
    std::string usage;
    ASSERT_EQ(run({"--help"}, usage), kExitDone);
    // Its first line says the version --version says, the project's.
    EXPECT_EQ(
        usage.substr(0, usage.find('\n') + 1),
        std::string("Zentix ") + ZENTIX_VERSION + ": morphs one 320x200 true-colour picture into another.\n");
    const auto unknown = [](const std::string& option) {
        return "ZENTX: unknown option " + option + " (ZENTX --help shows the usage)\n";
    };
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;  // a usage error's first line
        // An unknown option is followed by the whole usage text on standard error; a wrong value
        // or a misplaced --fit gives only its line.
        bool usage_after = true;
    };
    const std::string wrong_fit =
        "ZENTX: --fit needs crop or pad, not \"stretch\" (ZENTX --help shows the usage)\n";
    const std::vector<Case> cases = {
        {{"--version"}, kExitDone, std::string("ZENTX (Zentix) ") + ZENTIX_VERSION + "\n", ""},
        {{"--bogus"}, kExitUsage, "", unknown("--bogus")},
        {{"--rendr", "A.TGA", "A.TGA"}, kExitUsage, "", unknown("--rendr")},
        {{"--version=1"}, kExitUsage, "", unknown("--version=1")},
        // Either picture name of the editor: without "--" a name that
        // starts with '-' is an option.
        {{"-x.tga", "A.TGA"}, kExitUsage, "", unknown("-x.tga")},
        {{"A.TGA", "--bogus"}, kExitUsage, "", unknown("--bogus")},
        // After "--" the names are names: the second one is looked for.
        {{"--", "A.TGA", "--version"}, 1, "Bad file name: --version\n\n", ""},
        // The editor's fit comes before its names.
        {{"--fit", "stretch", "A.TGA", "A.TGA"}, kExitUsage, "", wrong_fit, false},
        {{"--fit=pad", "-x.tga", "A.TGA"}, kExitUsage, "", unknown("-x.tga")},
        {{"--fit", "pad", "--", "A.TGA", "--version"}, 1, "Bad file name: --version\n\n", ""},
        {{"A.TGA", "A.TGA", "--fit", "pad"},
         kExitUsage,
         "",
         "ZENTX: --fit goes before the picture names (ZENTX --help shows the usage)\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        std::string out;
        EXPECT_EQ(run(c.args, out), c.status);
        EXPECT_EQ(out, c.out);
        // Cases with no error expect empty standard error, even with usage_after left true.
        EXPECT_EQ(err, c.err.empty() || !c.usage_after ? c.err : c.err + usage);
    }
}

// ---- The options parser, both forms ----

// What the program would be given after "ZENTX --render": the status, the
// record and what was said on standard error.
using testing_line::ReadLine;
ReadLine Read(std::vector<std::string> args) { return testing_line::ReadAfter("--render", std::move(args)); }

// A record of every option's default and the two pictures A and B,
// changed as the row says.
RenderOptions Expected(const std::function<void(RenderOptions&)>& change) {
    RenderOptions o;
    // hardware_concurrency may report 0, so the expected default worker count is at least 1.
    o.workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    o.pictures = {"A", "B"};
    change(o);
    return o;
}

// Full-size fields of a 64 by 48 run, changed as the row says.
SizeOptions Size64x48(const std::function<void(SizeOptions&)>& change = [](SizeOptions&) {}) {
    SizeOptions s;
    s.width = 64;
    s.height = 48;
    change(s);
    return s;
}

TEST(Options, BothFormsAreReadIntoOneRecord) {
    using core::MorphMode;
    using core::OutputFormat;
    struct Case {
        std::vector<std::string> args;
        RenderOptions expected;
    };
    // Options may stand after the names at 320x200. The last --fit given wins, and values are read
    // without regard to case.
    const std::vector<Case> cases = {
        {{"A", "B"}, Expected([](RenderOptions&) {})},
        {{"--quiet", "--matrix=M.MTX", "--format", "AGIF", "--delay", "0065535", "--mode", "warp", "--total",
          "3", "--start", "2", "--end=3", "--jobs", "4", "A", "B"},
         Expected([](RenderOptions& o) {
             o.quiet = true;
             o.matrix = "M.MTX";
             o.format = OutputFormat::AnimatedGif;
             // "0065535" is read as 65535, the largest delay.
             o.delay = 65535;
             o.mode = MorphMode::Warp;
             o.total = 3, o.start = 2, o.end = 3;
             o.workers = 4;
         })},
        // At 320x200 leading zeros count for nothing, however many.
        {{"--format", "fli", "--total", "0000000000255", "A", "B"}, Expected([](RenderOptions& o) {
             o.format = OutputFormat::Fli;
             o.total = 255;
         })},
        {{"A", "--", "-B"}, Expected([](RenderOptions& o) {
             o.pictures = {"A", "-B"};
         })},
        // The editor's fit of photos to 320x200.
        {{"--fit", "pad", "A", "B"}, Expected([](RenderOptions& o) { o.fit = photo::Fit::Pad; })},
        {{"A", "B", "--fit=PAD", "--fit=crop"}, Expected([](RenderOptions&) {})},
        // After "--" --size is a name, and the run is at 320x200.
        {{"--", "--size", "B"}, Expected([](RenderOptions& o) {
             o.pictures = {"--size", "B"};
         })},
        {{"--help", "--bogus"}, Expected([](RenderOptions& o) {
             // --help ends the reading: the pictures stay empty, and the --bogus after it is not
             // refused.
             o.help = true;
             o.pictures.clear();
         })},
        {{"--size", "64x48", "A", "B"}, Expected([](RenderOptions& o) { o.size = Size64x48(); })},
        {{"A", "B", "--size=64X48"}, Expected([](RenderOptions& o) { o.size = Size64x48(); })},
        {{"--size", "64x48",    "--format", "MP4",     "--fps", "240",     "--quality", "51",    "--fit",
          "pad",    "--output", "OUT/V",    "--total", "9999",  "--start", "1",         "--end", "9999",
          "--jobs", "255",      "--bounce", "--mode",  "warp",  "--quiet", "A",         "B"},
         Expected([](RenderOptions& o) {
             // With --size, counts reach 9999 and workers reach 255, and mp4 takes a quality of
             // 51.
             o.size = Size64x48([](SizeOptions& s) {
                 s.format = FullFormat::Mp4;
                 s.fps = 240;
                 s.quality = 51;
                 s.fit = photo::Fit::Pad;
                 s.editor_fit = photo::Fit::Pad;  // not given: as --fit
                 s.output = "OUT/V";
                 s.bounce = true;
             });
             o.total = 9999, o.start = 1, o.end = 9999;
             o.workers = 255;
             o.mode = MorphMode::Warp;
             o.quiet = true;
         })},
        // What the two forms take differently: webm's wider quality, the
        // agif's dithering, frames beyond 255.
        {{"--size", "64x48", "--format", "webm", "--quality", "63", "A", "B"}, Expected([](RenderOptions& o) {
             o.size = Size64x48([](SizeOptions& s) {
                 s.format = FullFormat::Webm;
                 s.quality = 63;
             });
         })},
        {{"--size", "64x48", "--format", "agif", "--delay", "1", "--dither", "none", "A", "B"},
         Expected([](RenderOptions& o) {
             o.size = Size64x48([](SizeOptions& s) {
                 s.format = FullFormat::Agif;
                 // Dithering is taken only by the full-size animated GIF.
                 s.dither = encode::GifDither::None;
             });
             o.delay = 1;
         })},
        {{"--size", "64x48", "--format", "agif", "--dither=DIFFUSION", "A", "B"},
         Expected([](RenderOptions& o) {
             o.size = Size64x48([](SizeOptions& s) {
                 s.format = FullFormat::Agif;
                 s.dither = encode::GifDither::Diffusion;
             });
         })},
        // How the editor showed the pictures: as --fit unless given,
        // wherever either stands.
        {{"--size", "64x48", "--editor-fit", "pad", "A", "B"}, Expected([](RenderOptions& o) {
             // --editor-fit alone sets editor_fit, and fit keeps its default.
             o.size = Size64x48([](SizeOptions& s) { s.editor_fit = photo::Fit::Pad; });
         })},
        {{"--size", "64x48", "--fit", "pad", "--editor-fit=crop", "A", "B"}, Expected([](RenderOptions& o) {
             // An explicit --editor-fit=crop keeps editor_fit at crop even though --fit is pad.
             o.size = Size64x48([](SizeOptions& s) { s.fit = photo::Fit::Pad; });
         })},
        {{"--size", "64x48", "--editor-fit", "crop", "A", "B", "--fit", "pad"},
         Expected(
             [](RenderOptions& o) { o.size = Size64x48([](SizeOptions& s) { s.fit = photo::Fit::Pad; }); })},
        {{"--size", "64x48", "--editor-fit", "pad", "--fit", "pad", "A", "B"}, Expected([](RenderOptions& o) {
             o.size = Size64x48([](SizeOptions& s) {
                 s.fit = photo::Fit::Pad;
                 s.editor_fit = photo::Fit::Pad;
             });
         })},
        {{"--size", "64x48", "--total", "256", "A", "B"}, Expected([](RenderOptions& o) {
             o.size = Size64x48();
             // 256 frames are refused at 320x200 but taken with --size.
             o.total = 256;
         })},
        {{"--size", "64x48", "--help"}, Expected([](RenderOptions& o) {
             o.size = Size64x48();
             o.help = true;
             o.pictures.clear();
         })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        const ReadLine read = Read(c.args);
        EXPECT_EQ(read.status, kExitDone) << read.err;
        EXPECT_EQ(read.err, "");
        EXPECT_EQ(read.options, c.expected);
    }
}

TEST(Options, WrongLinesAreRefusedWithTheFirstProblem) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string says;
    };
    // Each row gives the first problem in the order of the line; checks on the whole line, such as
    // the count of names, come only after every option has been read.
    const std::vector<Case> cases = {
        // Options only the full-size form takes, and its limits and formats.
        {{"--fps", "30", "A", "B"}, kExitUsage, "unknown option --fps"},
        {{"--output", "X", "A", "B"}, kExitUsage, "unknown option --output"},
        {{"--bounce", "A", "B"}, kExitUsage, "unknown option --bounce"},
        {{"--total", "256", "A", "B"}, kExitUsage, "--total needs a number from 1 to 255, not \"256\""},
        {{"--format", "png", "A", "B"}, kExitUsage, "--format needs tga, gif, fli or agif, not \"png\""},
        {{"--fit", "stretch", "A", "B"}, kExitUsage, "--fit needs crop or pad, not \"stretch\""},
        {{"--editor-fit", "pad", "A", "B"}, kExitUsage, "unknown option --editor-fit"},
        {{"--delay", "6", "A", "B"}, kExitUsage, "--delay is for --format agif only"},
        {{"--matrix=", "A", "B"}, kExitUsage, "--matrix needs a file name"},
        {{"A", "B", "--end"}, kExitUsage, "--end needs a number from 1 to 255"},
        // The first problem in the order of the line; the whole line's checks last.
        {{"--format", "bmp", "--fast", "A"}, kExitUsage, "--format needs tga, gif, fli or agif, not \"bmp\""},
        {{"--fast", "A"}, kExitUsage, "unknown option --fast"},
        {{"--delay", "6", "A"}, kExitUsage, "two picture names are needed"},
        {{"A", "B", "C"}, kExitUsage, "two picture names are needed"},
        {{"--size", "64x48", "--total", "10000", "A", "B"},
         kExitUsage,
         "--total needs a number from 1 to 9999, not \"10000\""},
        // The full-size form takes at most 9 digits, leading zeros among them.
        {{"--size", "64x48", "--total", "0000000005", "A", "B"},
         kExitUsage,
         "--total needs a number from 1 to 9999, not \"0000000005\""},
        {{"--size", "64x48", "--format", "gif", "A", "B"},
         kExitUsage,
         "--format with --size needs png, tga, mp4, webm or agif, not \"gif\""},
        {{"--size", "64x48", "--format", "webm", "--quality", "64", "A", "B"},
         kExitUsage,
         "--quality needs a number from 0 to 63, not \"64\""},
        {{"--size", "64x48", "--format", "mp4", "--quality", "52", "A", "B"},
         kExitUsage,
         "--quality for mp4 needs a number from 0 to 51"},
        {{"--size", "64x48", "--quality", "20", "A", "B"}, kExitUsage, "--quality is for mp4 and webm only"},
        {{"--size", "64x48", "--fps", "30", "A", "B"}, kExitUsage, "--fps is for mp4 and webm only"},
        {{"--size", "64x48", "--dither", "none", "A", "B"}, kExitUsage, "--dither is for --format agif only"},
        {{"--size", "64x48", "--dither", "diffusion", "--delay", "6", "A", "B"},
         kExitUsage,
         "--delay is for --format agif only"},
        // --dither takes its value: a bare one takes what follows, or is missing.
        {{"--size", "64x48", "--format", "agif", "--dither", "bad", "A", "B"},
         kExitUsage,
         "--dither needs diffusion or none, not \"bad\""},
        {{"--size", "64x48", "--format", "agif", "--dither", "--delay", "6", "A", "B"},
         kExitUsage,
         "--dither needs diffusion or none, not \"--delay\""},
        {{"--size", "64x48", "--format", "agif", "A", "B", "--dither"},
         kExitUsage,
         "--dither needs diffusion or none"},
        {{"--size", "65x48", "--format", "mp4", "--quality", "52", "A", "B"},
         kExitUsage,
         "--size 65x48: mp4 needs an even width and height"},
        {{"--size", "15x100", "A", "B"},
         kExitUsage,
         "--size needs WIDTHxHEIGHT, each from 16 to 8192, not \"15x100\""},
        {{"--size"}, kExitUsage, "--size needs WIDTHxHEIGHT, each from 16 to 8192"},
        {{"--size", "64x48", "--fit", "stretch", "A", "B"},
         kExitUsage,
         "--fit needs crop or pad, not \"stretch\""},
        {{"--size", "64x48", "--editor-fit", "stretch", "A", "B"},
         kExitUsage,
         "--editor-fit needs crop or pad, not \"stretch\""},
        {{"--size", "64x48", "A", "B", "--editor-fit"}, kExitUsage, "--editor-fit needs crop or pad"},
        {{"--size", "64x48", "--output=", "A", "B"}, kExitUsage, "--output needs a name"},
        {{"--size", "64x48", "--jobs", "256", "A", "B"},
         kExitUsage,
         "--jobs needs a number from 1 to 255, not \"256\""},
        {{"--size", "64x48", "A"}, kExitUsage, "two picture names are needed"},
    };
    // Every refusal is a single line ending with the pointer to --help.
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        const ReadLine read = Read(c.args);
        EXPECT_EQ(read.status, c.status);
        EXPECT_EQ(read.err, "ZENTX: " + c.says + " (ZENTX --help shows the usage)\n");
    }
}

// A full-size run's format from the extension of --output, as ffmpeg
// takes it: without --format the extension decides, in any case; with it,
// the two agree. An extension of a format no row writes is refused with
// those it writes; a name without a known extension leaves --format alone.
TEST(Options, TheOutputsExtensionChoosesTheFormat) {
    // This list of what can be written ends every refusal of an unknown extension.
    const std::string written = "it writes .png, .tga, .mp4, .webm and .gif";
    struct Case {
        std::vector<std::string> args;  // before the size and the pictures
        FullFormat format;              // when read
        std::string says;               // a refusal, or ""
    };
    // Extensions match in any case. Only the last path part counts, and a part that is all
    // extension, like ".mp4", counts as a name without one.
    const std::vector<Case> cases = {
        {{"--output", "clip.mp4"}, FullFormat::Mp4, ""},
        {{"--output", "CLIP.MP4"}, FullFormat::Mp4, ""},
        {{"--output", "out/clip.webm"}, FullFormat::Webm, ""},
        {{"--output", "Clip.WebM"}, FullFormat::Webm, ""},
        {{"--output", "loop.gif"}, FullFormat::Agif, ""},
        {{"--output", "LOOP.GIF"}, FullFormat::Agif, ""},
        {{"--output", "shots/take.png"}, FullFormat::Png, ""},
        {{"--output", "shots/TAKE.PNG"}, FullFormat::Png, ""},
        {{"--output", "shots/take.tga"}, FullFormat::Tga, ""},
        {{"--output", "shots/take.Tga"}, FullFormat::Tga, ""},
        // No extension: today's PNG frames, or the format given.
        {{"--output", "shots/take"}, FullFormat::Png, ""},
        {{"--output", "shots/take", "--format", "tga"}, FullFormat::Tga, ""},
        // Only the last part of the name has an extension, and not when it is all extension.
        {{"--output", "clip.mp4/take"}, FullFormat::Png, ""},
        {{"--output", "shots/.mp4"}, FullFormat::Png, ""},
        // An extension no format goes by is part of the name.
        {{"--format", "mp4", "--output", "clip.video"}, FullFormat::Mp4, ""},
        {{"--output", "take.v2"}, FullFormat::Png, ""},
        // --format that agrees, in either order.
        {{"--format", "mp4", "--output", "clip.MP4"}, FullFormat::Mp4, ""},
        {{"--output", "loop.gif", "--format", "agif"}, FullFormat::Agif, ""},
        // --format that does not.
        {{"--format", "mp4", "--output", "video.webm"},
         FullFormat::Png,
         "--format mp4 does not match the extension of video.webm (webm)"},
        {{"--output", "loop.GIF", "--format", "png"},
         FullFormat::Png,
         "--format png does not match the extension of loop.GIF (agif)"},
        {{"--format", "tga", "--output", "take.png"},
         FullFormat::Png,
         "--format tga does not match the extension of take.png (png)"},
        // Formats no row writes, with or without --format.
        {{"--output", "clip.mkv"}, FullFormat::Png, "--output clip.mkv: ZENTX cannot write .mkv; " + written},
        {{"--format", "mp4", "--output", "clip.MOV"},
         FullFormat::Png,
         "--output clip.MOV: ZENTX cannot write .mov; " + written},
        {{"--output", "take.jpg"}, FullFormat::Png, "--output take.jpg: ZENTX cannot write .jpg; " + written},
        {{"--output", "MORPH.FLI"},
         FullFormat::Png,
         "--output MORPH.FLI: ZENTX cannot write .fli; " + written},
        // The format the name chose is checked as a given one is.
        {{"--output", "clip.mp4", "--quality", "52"},
         FullFormat::Png,
         "--quality for mp4 needs a number from 0 to 51"},
        {{"--output", "loop.gif", "--fps", "30"}, FullFormat::Png, "--fps is for mp4 and webm only"},
    };
    // Every row runs at 64x48 with the two pictures A and B after its own options.
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--size", "64x48"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"A", "B"});
        SCOPED_TRACE(Joined(args));
        const ReadLine read = Read(args);
        // Only the chosen format is compared for accepted rows; refused rows must give exactly
        // their one line.
        if (c.says.empty()) {
            EXPECT_EQ(read.status, kExitDone) << read.err;
            ASSERT_TRUE(read.options.size);
            EXPECT_EQ(read.options.size->format, c.format);
            EXPECT_EQ(read.err, "");
        } else {
            EXPECT_EQ(read.status, kExitUsage);
            EXPECT_EQ(read.err, "ZENTX: " + c.says + " (ZENTX --help shows the usage)\n");
        }
    }
}

// The editor's line: its fit, then the names it is left with; a problem
// said as the other forms say it, an unknown option with the usage after it.
TEST(Options, TheEditorsFitComesBeforeItsNames) {
    // The editor's unknown-option refusal is followed by the usage text, so that text is captured
    // to build the expected error.
    testing::internal::CaptureStdout();
    PrintUsage(stdout);
    const std::string usage = testing::internal::GetCapturedStdout();
    const auto says = [](const std::string& text) {
        return "ZENTX: " + text + " (ZENTX --help shows the usage)\n";
    };
    struct Case {
        std::vector<std::string> args;
        int status;
        photo::Fit fit;
        std::vector<std::string> names;  // left for the editor
        std::string err;
    };
    using photo::Fit;
    const std::vector<Case> cases = {
        {{"A", "B"}, kExitDone, Fit::Crop, {"A", "B"}, ""},
        {{"--fit", "pad", "A", "B"}, kExitDone, Fit::Pad, {"A", "B"}, ""},
        {{"--fit=PAD", "--fit", "crop", "A", "B"}, kExitDone, Fit::Crop, {"A", "B"}, ""},
        {{"--fit", "pad", "--", "-A", "--fit"}, kExitDone, Fit::Pad, {"-A", "--fit"}, ""},
        // Too few or too many names are the editor's to tell, as before.
        {{"--fit", "pad", "A"}, kExitDone, Fit::Pad, {"A"}, ""},
        {{"--fit", "pad"}, kExitDone, Fit::Pad, {}, ""},
        {{"A", "B", "C"}, kExitDone, Fit::Crop, {"A", "B", "C"}, ""},
        {{"--fit", "stretch", "A", "B"},
         kExitUsage,
         Fit::Crop,
         {},
         says("--fit needs crop or pad, not \"stretch\"")},
        {{"--fit"}, kExitUsage, Fit::Crop, {}, says("--fit needs crop or pad")},
        {{"A", "--fit=pad", "B"}, kExitUsage, Fit::Crop, {}, says("--fit goes before the picture names")},
        {{"A", "B", "C", "--fit", "pad"},
         kExitUsage,
         Fit::Crop,
         {},
         says("--fit goes before the picture names")},
        {{"--fit", "pad", "-x.tga", "B"}, kExitUsage, Fit::Crop, {}, says("unknown option -x.tga") + usage},
        {{"--mode=warp", "A", "B"}, kExitUsage, Fit::Crop, {}, says("unknown option --mode=warp") + usage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "ZENTX");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int argc = static_cast<int>(args.size());
        // ReadEditorOptions rewrites argc and `left` to the program name followed by the names it
        // leaves for the editor.
        char** left = argv.data();
        EditorOptions read;
        testing::internal::CaptureStderr();
        const int status = ReadEditorOptions(argc, left, read);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
        EXPECT_EQ(status, c.status);
        // After a refusal only the status and the line are checked.
        if (status != kExitDone) continue;
        EXPECT_EQ(read.fit, c.fit);
        ASSERT_GE(argc, 1);
        EXPECT_EQ(std::string(left[0]), "ZENTX");
        EXPECT_EQ(std::vector<std::string>(left + 1, left + argc), c.names);
        // The array left behind must still end with a null pointer after its last name.
        EXPECT_EQ(left[argc], nullptr);
    }
}

// The frames of the matrix file (or the starting ones) with the options put
// over them: one merge for both forms.
TEST(Options, FrameOptionsMergeWithTheMatrixFilesFrames) {
    struct Case {
        core::FrameSettings from;  // total, start, end
        std::optional<int> total, start, end;
        core::FrameSettings frames;
        std::string says;  // "" when the frames are in order
    };
    // The starting settings, as the rows show, have a total of 25 and run from frame 1 to 25.
    const core::FrameSettings starting;
    const core::FrameSettings grid{5, 2, 3};
    // --total alone resets the start to 1 and the end to the new total; --start alone keeps the
    // end; --end alone keeps the start. Limits such as 9999 are left to the parser, not this
    // merge.
    const std::vector<Case> cases = {
        {grid, {}, {}, {}, grid, ""},
        {starting, 10, {}, {}, {10, 1, 10}, ""},  // --total alone renders the whole new total
        {grid, 2, {}, {}, {2, 1, 2}, ""},
        {starting, 10, 9, {}, {10, 9, 10}, ""},
        {starting, {}, 24, {}, {25, 24, 25}, ""},
        {grid, {}, {}, 5, {5, 2, 5}, ""},
        {starting, 9999, 9999, {}, {9999, 9999, 9999}, ""},
        {starting, {}, 5, 3, {}, "--start 5 is after --end 3"},
        {starting, {}, {}, 30, {}, "--end 30 is beyond --total 25"},
        {starting, 10, 30, {}, {}, "--start 30 is after --end 10"},
        {starting, 10, {}, 11, {}, "--end 11 is beyond --total 10"},
        {grid, {}, {}, 9, {}, "--end 9 is beyond --total 5"},
    };
    for (const Case& c : cases) {
        SharedOptions o;
        // Only the three frame options are set; everything else in SharedOptions stays at its
        // default.
        o.total = c.total, o.start = c.start, o.end = c.end;
        core::FrameSettings frames = c.from;
        SCOPED_TRACE(std::to_string(frames.total) + " " + std::to_string(frames.start) + " " +
                     std::to_string(frames.end) + " with " + std::to_string(c.total.value_or(0)) + " " +
                     std::to_string(c.start.value_or(0)) + " " + std::to_string(c.end.value_or(0)));
        testing::internal::CaptureStderr();
        const int status = MergeFrames(o, frames);
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.says.empty()) {
            EXPECT_EQ(status, kExitDone);
            EXPECT_EQ(err, "");
            // std::tie compares the three fields at once and prints all three on a mismatch.
            EXPECT_EQ(std::tie(frames.total, frames.start, frames.end),
                      std::tie(c.frames.total, c.frames.start, c.frames.end));
        } else {
            EXPECT_EQ(status, kExitUsage);
            EXPECT_EQ(err, "ZENTX: " + c.says + " (ZENTX --help shows the usage)\n");
        }
    }
}

// ---- Inputs refused before anything is written ----

TEST_F(Batch, CutOrWrongPicturesAreRefused) {
    const std::vector<uint8_t>& whole = FirstTga();
    const auto cut = [](std::vector<uint8_t> bytes, size_t size) {
        bytes.resize(size);
        return bytes;
    };
    std::vector<uint8_t> with_id = support::TgaBytes(
        [p = Gradient(0)](int x, int y) { return support::PixelOf(p, x, y); }, {.id_length = 40});
    // The header promises 255 bytes of identification that are not there.
    std::vector<uint8_t> id_missing = whole;
    // The first header byte gives the length of the identification field that follows the 18-byte
    // header.
    id_missing[0] = 255;
    // This picture is complete but 240 rows tall, so it fails the size check rather than the
    // length check.
    const std::vector<uint8_t> tall = support::TgaBytes(
        [](int, int) {
            return support::Pixel{1, 2, 3};
        },
        {.height = 240});
    const std::string not_picture = "Not a 320x200 24-bit uncompressed TGA picture";
    const std::string ends = "The file ends before its last pixel";
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"empty", {}, not_picture},
        {"17 bytes: the header cut short", cut(whole, 17), not_picture},
        {"the header alone", cut(whole, 18), ends},
        {"cut inside the identification field", cut(with_id, 18 + 20), ends},
        {"one row", cut(whole, 18 + 960), ends},
        {"one byte short", cut(whole, whole.size() - 1), ends},
        {"a 255-byte identification field missing", id_missing, ends},
        {"240 rows", tall, not_picture},
    };
    for (const Case& c : cases) {
        // Each bad file is tried as the first picture and then as the second, each time in a new
        // directory.
        for (int position = 0; position < 2; ++position) {
            SCOPED_TRACE(std::string(c.what) + (position == 0 ? " as the first picture" : " as the second"));
            EnterFreshDirectory();
            WriteFile("cut.tga", c.bytes);
            const Snapshot before = Snap();
            const std::vector<std::string> args = position == 0
                                                      ? std::vector<std::string>{"cut.tga", "second.tga"}
                                                      : std::vector<std::string>{"first.tga", "cut.tga"};
            // The refusal comes before anything is written, so the snapshot must be unchanged.
            EXPECT_EQ(Render(args), kExitFailed);
            EXPECT_EQ(err, "ZENTX: Cannot read cut.tga: " + c.reason + "\n");
            EXPECT_EQ(Changes(before, Snap()), "");
        }
    }
}

TEST_F(Batch, WhatIsNoRegularFileIsRefusedWithoutWaitingOnIt) {
    // Opening a fifo that nobody writes to would block, so the program must refuse it without
    // opening it for reading.
    ASSERT_EQ(mkfifo("PIPE", 0600), 0);  // nobody ever writes to it
    fs::create_directory("FOLDER");
    struct Case {
        std::vector<std::string> args;
        std::string line;
    };
    const std::vector<Case> cases = {
        {{"PIPE", "second.tga"}, "ZENTX: Cannot read PIPE: Not a regular file"},
        {{"first.tga", "PIPE"}, "ZENTX: Cannot read PIPE: Not a regular file"},
        {{"--matrix", "PIPE", "first.tga", "second.tga"}, "ZENTX: Cannot read PIPE: Not a regular file"},
        {{"FOLDER", "second.tga"}, "ZENTX: Cannot read FOLDER: Not a regular file"},
        {{"--matrix", "FOLDER", "first.tga", "second.tga"}, "ZENTX: Cannot read FOLDER: Not a regular file"},
        {{"/dev/zero", "second.tga"}, "ZENTX: Cannot read /dev/zero: Not a regular file"},
        {{"--matrix", "/dev/zero", "first.tga", "second.tga"},
         "ZENTX: Cannot read /dev/zero: Not a regular file"},
        {{"missing.tga", "second.tga"}, "ZENTX: Cannot read missing.tga: No such file or directory"},
        {{"--matrix", "NONE.MTX", "first.tga", "second.tga"},
         "ZENTX: Cannot read NONE.MTX: No such file or directory"},
    };
    const Snapshot before = Snap();
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        // Running as a child with a 5-second deadline keeps a blocked open from hanging the test
        // process itself.
        EXPECT_EQ(Exec(c.args, {}, 5), kExitFailed);
        EXPECT_EQ(err, c.line + "\n");
        EXPECT_EQ(Changes(before, Snap()), "");
    }
}

TEST_F(Batch, BadMatrixFilesAreRefused) {
    // A valid file for frames 1 to 25 of 25 on a 4 by 3 grid, which the rows below spoil.
    const std::string whole = MatrixFileText(1, 25, 25, 4, 3);
    // Replaces the first `count` words of `whole`.
    const auto with_start = [&whole](const std::string& words, int count) {
        // Skips to the count-th space, so `words` replaces the first `count` numbers. For example,
        // count 5 replaces the header "1 25 25 4 3".
        size_t at = 0;
        for (int n = 0; n < count; ++n) at = whole.find(' ', at + 1);
        return words + whole.substr(at);
    };
    struct Case {
        const char* what;
        std::string text;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"empty", "", "The file ends before its last value"},
        {"junk", "junk", "\"junk\" is not a number"},
        {"half a matrix", whole.substr(0, whole.size() / 2), "The file ends before its last value"},
        {"a byte-order mark", "\xEF\xBB\xBF" + whole, "\"???1\" is not a number"},
        {"an exponent", with_start("1e3", 1), "\"1e3\" is not a number"},
        {"more after the last value", whole + " 7", "The file goes on after its last value"},
        {"over the size a matrix file can have", whole + std::string(70000, ' '),
         "The file is too long for a matrix file"},
        {"a number too large", with_start("1 25 25 4 40000", 5), "A number is too large"},
        {"40 columns", with_start("1 25 25 40 3", 5), "Columns or rows not 2 to 32"},
        {"frame 0", with_start("0 25 25 4 3", 5), "Frame values not 1 to 255"},
        {"frames out of order", with_start("9 3 25 4 3", 5), "Frame values out of order"},
        {"a point outside its picture", with_start("1 25 25 4 3 400", 6), "A point lies outside its picture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EnterFreshDirectory();
        WriteText("M.MTX", c.text);
        const Snapshot before = Snap();
        // Each row runs in a fresh directory, so an earlier row's outputs cannot hide a write.
        EXPECT_EQ(Render({"--matrix", "M.MTX", "first.tga", "second.tga"}), kExitFailed);
        EXPECT_EQ(err, "ZENTX: Cannot read M.MTX: " + c.reason + "\n");
        EXPECT_EQ(Changes(before, Snap()), "");
    }
    SCOPED_TRACE("a picture given as the matrix");
    const Snapshot before = Snap();
    EXPECT_EQ(Render({"--matrix", "first.tga", "first.tga", "second.tga"}), kExitFailed);
    // A picture is longer than any matrix file can be, so it is refused by size before any number
    // is read.
    EXPECT_EQ(err, "ZENTX: Cannot read first.tga: The file is too long for a matrix file\n");
    EXPECT_EQ(Changes(before, Snap()), "");
}

TEST_F(Batch, InputsThatAreOutputsAreRefused) {
    struct Case {
        const char* what;
        std::function<void()> make;
        std::vector<std::string> args;
        std::string line;
    };
    // An output name that is, or through a hard or symbolic link reaches, one of the run's inputs
    // is refused before anything is written.
    const std::vector<Case> cases = {
        {"a frame as the first picture",
         [] { fs::copy_file("first.tga", "MORPH003.TGA"); },
         {"MORPH003.TGA", "second.tga"},
         "ZENTX: Cannot write MORPH003.TGA: It is an input of this run"},
        {"a hard link to a picture",
         [] { fs::create_hard_link("first.tga", "MORPH004.TGA"); },
         {"first.tga", "second.tga"},
         "ZENTX: Cannot write MORPH004.TGA: It is the input first.tga of this run"},
        {"a symbolic link to a picture",
         [] { fs::create_symlink("second.tga", "MORPH005.TGA"); },
         {"first.tga", "second.tga"},
         "ZENTX: Cannot write MORPH005.TGA: It is the input second.tga of this run"},
        {"a picture that links to a frame",
         [] {
             fs::copy_file("first.tga", "MORPH003.TGA");
             fs::create_symlink("MORPH003.TGA", "link.tga");
         },
         {"link.tga", "second.tga"},
         "ZENTX: Cannot write MORPH003.TGA: It is the input link.tga of this run"},
        {"a GIF frame as the matrix",
         [] { WriteMatrixFile("MORPH002.GIF", 1, 3, 3, 2, 2); },
         {"--format", "gif", "--matrix", "MORPH002.GIF", "first.tga", "second.tga"},
         "ZENTX: Cannot write MORPH002.GIF: It is an input of this run"},
        {"the animation linked to a picture",
         [] { fs::create_symlink("first.tga", "MORPH.FLI"); },
         {"--format", "fli", "first.tga", "second.tga"},
         "ZENTX: Cannot write MORPH.FLI: It is the input first.tga of this run"},
        {"the animated GIF as the matrix",
         [] { WriteMatrixFile("MORPH.GIF", 1, 3, 3, 2, 2); },
         {"--format", "agif", "--matrix", "MORPH.GIF", "first.tga", "second.tga"},
         "ZENTX: Cannot write MORPH.GIF: It is an input of this run"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EnterFreshDirectory();
        c.make();
        const Snapshot before = Snap();
        EXPECT_EQ(Render(c.args), kExitFailed);
        EXPECT_EQ(err, c.line + "\n");
        EXPECT_EQ(Changes(before, Snap()), "");
    }
}

// ---- Names and paths ----

TEST_F(Batch, LongPathsWorkInEveryFormat) {
    const fs::path nested =
        "pictures_kept_in_a_folder_with_a_rather_long_name/and_one_more_level_below_that_one";
    // The relative path of a picture is over 80 characters.
    ASSERT_GT((nested / "first.tga").string().size(), 80u);
    for (const char* format : {"tga", "gif", "fli", "agif"}) {
        SCOPED_TRACE(format);
        EnterFreshDirectory();
        WriteMatrixFile("GRID.MTX", 1, 4, 4, 4, 3, 9);
        // The expected outputs come from a run beside the pictures. The second run, with the
        // inputs moved into the nested directory, must add exactly those files to the current
        // directory.
        const Snapshot whole =
            RenderAlone({"--format", format, "--matrix", "GRID.MTX", "first.tga", "second.tga"});
        fs::create_directories(nested);
        fs::rename("first.tga", nested / "first.tga");
        fs::rename("second.tga", nested / "second.tga");
        fs::rename("GRID.MTX", nested / "GRID.MTX");
        const Snapshot before = Snap();
        // The pictures are named by relative paths and the matrix by an absolute one, so both
        // kinds of long name are read.
        EXPECT_EQ(
            Render({"--quiet", "--format", format, "--matrix", fs::absolute(nested / "GRID.MTX").string(),
                    (nested / "first.tga").string(), (nested / "second.tga").string()}),
            kExitDone)
            << err;
        EXPECT_EQ(err, "");
        EXPECT_EQ(Changes(Overlay(before, whole), Snap()), "");
    }
}

TEST_F(Batch, UserFilesNamedLikeScratchFilesAreNotTouched) {
    // These names look like the scratch files of a run but belong to the user and must come out
    // unchanged.
    const std::vector<std::string> names = {"MTX1.DAT",     "MTX2.DAT",  "MTX3.DAT",
                                            "MTX4.DAT",     "MTX5.DAT",  "MTX6.DAT",
                                            "MORPH001.TFM", "MORPH.$$$", "MORPH001.$$$"};
    struct Case {
        const char* format;
        rlim_t file_size_limit;
        int status;
    };
    // With a 4096-byte file size limit no frame of 192018 bytes can be written, so the run fails
    // and everything stays as it was.
    const std::vector<Case> cases = {
        {"tga", RLIM_INFINITY, kExitDone}, {"gif", RLIM_INFINITY, kExitDone},
        {"fli", RLIM_INFINITY, kExitDone}, {"agif", RLIM_INFINITY, kExitDone},
        {"tga", 4096, kExitFailed},  // every write fails: the old outputs stay
        {"fli", 4096, kExitFailed},        {"agif", 4096, kExitFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + (c.status == kExitDone ? "" : ", every write failing"));
        EnterFreshDirectory();
        const std::vector<std::string> args = {"--format", c.format,    "--total",
                                               "3",        "first.tga", "second.tga"};
        const Snapshot whole = RenderAlone(args);
        for (const std::string& name : names) WriteText(name, "the user's own " + name + "\n");
        fs::create_directory("elsewhere");
        WriteText("elsewhere/kept.bin", "a file the run knows nothing of\n");
        // A link at a scratch-like name pointing outside the directory must be left as it is, and
        // so must its target.
        fs::create_symlink(fs::absolute("elsewhere/kept.bin"), "MORPH002.$$$");
        // Old outputs are replaced by short text, so a file that was overwritten or partly written
        // shows as changed.
        for (const auto& [name, e] : whole) WriteText(name, "an old " + name + "\n");
        const Snapshot before = Snap();
        EXPECT_EQ(Exec(args, {.file_size_limit = c.file_size_limit}), c.status) << err;
        // A run that finishes adds its whole outputs over `before`; a failed one changes nothing
        // at all.
        EXPECT_EQ(Changes(c.status == kExitDone ? Overlay(before, whole) : before, Snap()), "");
    }
}

TEST_F(Batch, WhatLiesUnderAnOutputNameIsLeftAsItIs) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> folders, pipes;
        std::string line;
    };
    // Blocked names are listed in order, and a run of consecutive frames is joined with "to".
    const std::vector<Case> cases = {
        {{"--total", "3"}, {"MORPH002.TGA"}, {}, "ZENTX: Cannot write MORPH002.TGA: Not a regular file"},
        {{"--total", "7"},
         {"MORPH002.TGA", "MORPH004.TGA", "MORPH005.TGA", "MORPH006.TGA"},
         {},
         "ZENTX: Cannot write MORPH002.TGA, MORPH004.TGA to MORPH006.TGA: Not a regular file"},
        {{"--total", "5"},
         {"MORPH004.TGA"},
         {"MORPH003.TGA"},
         "ZENTX: Cannot write MORPH003.TGA, MORPH004.TGA: Not a regular file"},
        {{"--total", "3", "--format", "gif"},
         {},
         {"MORPH002.GIF"},
         "ZENTX: Cannot write MORPH002.GIF: Not a regular file"},
        {{"--total", "3", "--format", "fli"},
         {"MORPH.FLI"},
         {},
         "ZENTX: Cannot write MORPH.FLI: Not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        EnterFreshDirectory();
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--quiet", "first.tga", "second.tga"});
        Snapshot whole = RenderAlone(args);
        // A directory or fifo at an output name is dropped from the expected outputs, so the
        // overlay keeps it as it was before the run.
        for (const std::string& name : c.folders) {
            fs::create_directory(name);
            whole.erase(name);
        }
        for (const std::string& name : c.pipes) {
            ASSERT_EQ(mkfifo(name.c_str(), 0600), 0);
            whole.erase(name);
        }
        const Snapshot before = Snap();
        // The 10-second deadline catches a run that waits on one of the fifos.
        EXPECT_EQ(Exec(args, {}, 10), kExitFailed);
        EXPECT_EQ(err, c.line + "\n");
        // The frames whose names are free are still written in full.
        EXPECT_EQ(Changes(Overlay(before, whole), Snap()), "");
    }
}

// ---- The program among other processes ----

TEST_F(Batch, InterruptedRunsLeaveNoScratchAndOnlyWholeFiles) {
    const std::random_device::result_type seed = std::random_device{}();
    // The seed is printed with any failure so that the same kill points can be run again.
    SCOPED_TRACE("random seed " + std::to_string(seed));
    std::mt19937 random(seed);
    enum class At { AnyFrame, TheLastLine };
    struct Case {
        const char* format;
        int signal;
        At at;
    };
    const std::vector<Case> cases = {
        {"tga", SIGINT, At::AnyFrame},     {"tga", SIGTERM, At::AnyFrame},   {"tga", SIGHUP, At::AnyFrame},
        {"fli", SIGINT, At::AnyFrame},     {"fli", SIGTERM, At::AnyFrame},   {"tga", SIGINT, At::TheLastLine},
        {"tga", SIGTERM, At::TheLastLine}, {"fli", SIGINT, At::TheLastLine},
    };
    // The outputs of a run alone are computed once per format and reused by the later rows.
    std::map<std::string, Snapshot> whole;  // by format
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " signal " + std::to_string(c.signal) +
                     (c.at == At::AnyFrame ? " at a random line" : " after the last line"));
        EnterFreshDirectory();
        // 255 frames on a bent 6 by 5 grid make the run long enough to be interrupted partway.
        WriteMatrixFile("GRID.MTX", 1, 255, 255, 6, 5, 7);
        const std::vector<std::string> args = {"--format", c.format,    "--matrix",
                                               "GRID.MTX", "first.tga", "second.tga"};
        if (!whole.contains(c.format)) whole[c.format] = RenderAlone(args);
        // Old files at the first 99 frame names and at the animation's name show whether an
        // interrupted run replaced a file only in full.
        for (int a = 1; a <= 99; ++a) {
            char name[16];
            std::snprintf(name, sizeof name, "MORPH%03d.TGA", a);
            WriteText(name, std::string("an old ") + name + "\n");
        }
        WriteText("MORPH.FLI", "an old animation\n");
        const Snapshot before = Snap();

        // A frame line for each frame; FLI output then a line for the
        // palette and one for each frame converted.
        const int lines = c.format == std::string("fli") ? 255 + 1 + 255 : 255;
        // A random kill comes after 1 to four fifths of the lines, for example 1 to 204 for TGA;
        // TheLastLine waits for every line.
        const int kill_after =
            c.at == At::AnyFrame ? std::uniform_int_distribution<int>(1, lines * 4 / 5)(random) : lines;
        // A further pause of 0 to 2000 microseconds moves the signal to a random point between two
        // lines.
        const int pause_us = std::uniform_int_distribution<int>(0, 2000)(random);
        SCOPED_TRACE("killed after line " + std::to_string(kill_after) + " and " + std::to_string(pause_us) +
                     " microseconds");
        support::ChildProcess child(kProgram, ProgramArgs(args));
        ASSERT_TRUE(child.started());
        std::string line;
        // Reading stops early if the child's output ends before kill_after lines.
        for (int read = 0; read < kill_after && child.ReadLine(line);) ++read;
        std::this_thread::sleep_for(std::chrono::microseconds(pause_us));
        child.Signal(c.signal);
        const support::ChildEnd end = child.Wait();
        EXPECT_FALSE(end.hung);
        // Ended by the signal, or done just before it came.
        EXPECT_TRUE(end.signal == c.signal || (end.exited && end.code == kExitDone))
            << "exit " << end.code << ", signal " << end.signal << "\n"
            << end.err;
        const Snapshot after = Snap();
        // The signal must not leave a scratch directory behind.
        for (const auto& [name, e] : after) EXPECT_FALSE(IsScratchDirectory(name)) << name;
        // Every file must be either the old one or the whole new one, never a part of it.
        EXPECT_EQ(NeitherOldNorWhole(before, whole[c.format], after), "");
    }
}

TEST_F(Batch, ClosedStandardErrorStopsNothing) {
    struct Case {
        const char* format;
        ErrorStream error;
    };
    const std::vector<Case> cases = {
        {"tga", ErrorStream::Closed},     {"gif", ErrorStream::Closed},     {"fli", ErrorStream::Closed},
        {"tga", ErrorStream::BrokenPipe}, {"gif", ErrorStream::BrokenPipe}, {"fli", ErrorStream::BrokenPipe},
    };
    std::map<std::string, Snapshot> whole;  // by format
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) +
                     (c.error == ErrorStream::Closed ? ", closed" : ", a pipe nobody reads"));
        EnterFreshDirectory();
        // With 60 frames, four workers and progress left on, the run keeps writing to standard
        // error while files are opened.
        WriteMatrixFile("GRID.MTX", 1, 60, 60, 6, 5, 7);
        // Progress on, and workers opening files while it is told.
        const std::vector<std::string> args = {"--jobs",   "4",        "--format",  c.format,
                                               "--matrix", "GRID.MTX", "first.tga", "second.tga"};
        if (!whole.contains(c.format)) whole[c.format] = RenderAlone(args);
        const Snapshot before = Snap();
        // Progress lines that cannot be written must not stop or fail the run.
        EXPECT_EQ(Exec(args, {.error = c.error}), kExitDone);
        EXPECT_EQ(Changes(Overlay(before, whole[c.format]), Snap()), "");
    }
}

TEST_F(Batch, FileSizeLimitFailsTheWritesAndKeepsOldFrames) {
    struct Case {
        const char* format;
        rlim_t file_size_limit;
        std::string line;  // the one line: what the user asked for, and why
    };
    // The expected line names the whole range asked for, not the frame that first failed.
    const std::vector<Case> cases = {
        {"tga", 100 * 1024, "ZENTX: Cannot write MORPH001.TGA to MORPH010.TGA: File too large"},
        {"gif", 4096, "ZENTX: Cannot write MORPH001.GIF to MORPH010.GIF: File too large"},
        {"fli", 100 * 1024, "ZENTX: Cannot write MORPH.FLI: File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EnterFreshDirectory();
        const std::vector<std::string> args = {"--quiet", "--total",   "10",        "--format",
                                               c.format,  "first.tga", "second.tga"};
        // Every output is first replaced by short old text, so a partial overwrite would show as a
        // change.
        for (const auto& [name, e] : RenderAlone(args)) WriteText(name, "an old " + name + "\n");
        const Snapshot before = Snap();
        EXPECT_EQ(Exec(args, {.file_size_limit = c.file_size_limit}), kExitFailed);
        const std::vector<std::string> lines = ErrLines();
        // Standard error holds exactly one line, with no progress and no second error.
        EXPECT_EQ(lines, std::vector<std::string>{c.line});
        // The failed writes leave every old output unchanged.
        EXPECT_EQ(Changes(before, Snap()), "");
    }
}

TEST_F(Batch, RunsSideBySideWriteWhatARunAloneWrites) {
    struct Case {
        const char* first;
        const char* second;
    };
    // Two runs of one format write the same names, while TGA beside FLI write different ones.
    const std::vector<Case> cases = {{"tga", "tga"}, {"fli", "fli"}, {"gif", "gif"}, {"tga", "fli"}};
    std::map<std::string, Snapshot> whole;  // by format
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " beside " + c.second);
        EnterFreshDirectory();
        WriteMatrixFile("GRID.MTX", 1, 60, 60, 6, 5, 7);
        const auto args = [](const char* format) {
            return std::vector<std::string>{"--quiet",  "--format",  format,      "--matrix",
                                            "GRID.MTX", "first.tga", "second.tga"};
        };
        for (const char* format : {c.first, c.second})
            if (!whole.contains(format)) whole[format] = RenderAlone(args(format));
        const Snapshot before = Snap();
        // Both children are started before either is waited on, so they run at the same time in
        // the same directory.
        support::ChildProcess one(kProgram, ProgramArgs(args(c.first)));
        support::ChildProcess two(kProgram, ProgramArgs(args(c.second)));
        for (support::ChildProcess* child : {&one, &two}) {
            const support::ChildEnd end = child->Wait();
            EXPECT_TRUE(end.exited && end.code == kExitDone) << end.err;
            EXPECT_EQ(end.err, "");
        }
        // Side by side, the two runs must leave what each would write alone, with nothing mixed
        // and nothing extra.
        EXPECT_EQ(Changes(Overlay(Overlay(before, whole[c.first]), whole[c.second]), Snap()), "");
    }
}

}  // namespace
