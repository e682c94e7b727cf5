// `ZENTX --match`: its command line, the matrix file it writes and what it
// says, with a stand-in for the matching itself so that the file written is
// known to the byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "batch/exit_status.h"
#include "batch/match_command.h"
#include "batch/options.h"
#include "batch/usage.h"
#include "core/matrixfile.h"
#include "read_line.h"
#include "support/files.h"
#include "support/process.h"
#include "support/scratch_dir.h"
#include "support/tga_fixtures.h"

using namespace batch;
using namespace core;

namespace batch {

// A record in words, for a comparison that fails.
void PrintTo(const MatchOptions& m, std::ostream* os) {
    *os << "{grid " << m.columns << "x" << m.rows << " given " << m.grid << ", faces " << m.faces
        << ", output \"" << m.output << "\"}";
}

}  // namespace batch

namespace {

namespace fs = std::filesystem;
using base::Result;

// The built program, run as a child only by the test that checks the real binary.
constexpr const char* kProgram = ZENTX_PROGRAM;

// Each argument followed by a space; used only to label failures.
std::string Joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& a : args) text += a + " ";
    return text;
}

// Every file under the current directory and its bytes.
std::map<std::string, std::vector<uint8_t>> Snap() {
    // Walks subdirectories too, keyed by path so the map is ordered. Non-regular entries count by
    // name only, with empty bytes.
    std::map<std::string, std::vector<uint8_t>> snap;
    for (const auto& e : fs::recursive_directory_iterator("."))
        snap[e.path().string()] = e.is_regular_file() ? support::ReadFile(e.path()) : std::vector<uint8_t>{};
    return snap;
}

void WriteText(const fs::path& name, const std::string& text) {
    support::WriteFile(name, std::vector<uint8_t>(text.begin(), text.end()));
}

// A matrix file of these frames and counts whose first matrix is an even
// grid with its inner points moved by `bend`, the second a copy of it.
std::string StartFileText(int start, int end, int total, int columns, int rows, int bend) {
    // Five header numbers (start, end, total, columns, rows), then the x and y of 32 by 32 points
    // for each of two matrices, row by row; points beyond columns or rows are 0 0.
    std::string text = std::to_string(start) + " " + std::to_string(end) + " " + std::to_string(total) + " " +
                       std::to_string(columns) + " " + std::to_string(rows);
    for (int m = 1; m <= 2; ++m)
        for (int j = 1; j <= 32; ++j)
            for (int i = 1; i <= 32; ++i) {
                int x = 0, y = 0;
                if (i <= columns && j <= rows) {
                    const bool inside = i > 1 && i < columns && j > 1 && j < rows;
                    // Columns spread over x from 0 to 319 and rows over y from 0 to 199, and the
                    // second matrix is offset by 320 in x. For columns=4, rows=3, bend=5, point
                    // (2,2) gives x = 1×319/3+5 = 111 and y = 1×199/2+5 = 104, and its copy has x
                    // = 431.
                    x = (i - 1) * 319 / (columns - 1) + (inside ? bend : 0) + 320 * (m - 1);
                    y = (j - 1) * 199 / (rows - 1) + (inside ? bend : 0);
                }
                text += " " + std::to_string(x) + " " + std::to_string(y);
            }
    return text;
}

// The file text of these frames and matrices, as the editor's Save Matrix
// lays it out: the frames and counts, then x and y of every point, row by
// row, of the first matrix and then the second.
std::string FileText(const FrameSettings& f, const Matrices& m) {
    // The header takes max_x and max_y as the columns and rows. Arrays are indexed
    // [matrix][column][row] from 1, with the row in the outer loop.
    std::string text = std::to_string(f.start) + " " + std::to_string(f.end) + " " + std::to_string(f.total) +
                       " " + std::to_string(m.max_x) + " " + std::to_string(m.max_y);
    for (int k = 1; k <= 2; ++k)
        for (int j = 1; j <= 32; ++j)
            for (int i = 1; i <= 32; ++i)
                text += " " + std::to_string(m.x[k][i][j]) + " " + std::to_string(m.y[k][i][j]);
    return text;
}

// Where two file texts part, with a little of each; "" when they are the same.
std::string Difference(const std::string& got, const std::string& expected) {
    // Finds the first offset where the texts differ, or the shorter length if one is a prefix of
    // the other. It shows up to 40 characters starting 20 before it. For example, a difference at
    // 100 shows both texts from offset 80.
    if (got == expected) return "";
    size_t at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
    const size_t from = at > 20 ? at - 20 : 0;
    return "at " + std::to_string(at) + ": \"" + got.substr(from, 40) + "\" where \"" +
           expected.substr(from, 40) + "\" was expected";
}

// True only for points off the border: not column 1 or max_x, and not row 1 or max_y.
bool Inside(const Matrices& m, int c, int r) { return c > 1 && c < m.max_x && r > 1 && r < m.max_y; }

// The matching stood in for: the second matrix is the first moved one pixel
// right and down inside, on the borders where the first is; a face grid is
// the even grid with its inner points moved two pixels. What it was asked
// is kept.
struct FakeMatch {
    // What each part of the fake returns; a case sets one to a failure to test how it is reported.
    Result available = Result::Ok();
    Result face = Result::Ok();
    Result found = Result::Ok();

    // Counts calls to the second-matrix step, failed ones included.
    int matched = 0;
    // Empty unless the face grid was asked for, even when that step then fails.
    std::optional<std::pair<int, int>> laid;  // the columns and rows asked for
    bool faces = false;
    int width = 0, height = 0;
    bool first_padded = false;  // a black column at the first picture's left edge
    // Matrix 1 here is where the match started; the tests compare it with the expected first
    // matrix.
    Matrices matched_from;      // the matrices as they came to be matched

    // The lambdas hold this, so the Matcher must not be used after this FakeMatch is gone.
    Matcher matcher() {
        Matcher m;
        m.available = [this] { return available; };
        // The grid size is recorded before failing, and see() runs only on success. On success the
        // output is the face grid the tests expect.
        m.lay_faces = [this](const match::Request& request, int columns, int rows, Matrices& out) {
            laid = {columns, rows};
            if (!face) return face;
            see(request);
            out = FaceGrid(columns, rows);
            return Result::Ok();
        };
        // Counts the call first, then fails early if asked. On success it records the pictures,
        // reports progress if asked, keeps the incoming matrices, and fills matrix 2 from matrix
        // 1.
        m.second = [this](const match::Request& request, Matrices& out) {
            ++matched;
            if (!found) return found;
            see(request);
            if (request.progress) request.progress(50);
            matched_from = out;
            for (int c = 1; c <= out.max_x; ++c)
                for (int r = 1; r <= out.max_y; ++r) {
                    const int step = Inside(out, c, r) ? 1 : 0;
                    // For example, inner point (111, 104) becomes (432, 105), and border point (0,
                    // 0) becomes (320, 0).
                    out.x[2][c][r] = static_cast<int16_t>(out.x[1][c][r] + 320 + step);
                    out.y[2][c][r] = static_cast<int16_t>(out.y[1][c][r] + step);
                }
            return Result::Ok();
        };
        return m;
    }

    // Both matrices are the even grid with inner points moved by +2 in x and in y.
    static Matrices FaceGrid(int columns, int rows) {
        Matrices m = match::EvenGrid(columns, rows);
        for (int k = 1; k <= 2; ++k)
            for (int c = 1; c <= m.max_x; ++c)
                for (int r = 1; r <= m.max_y; ++r)
                    if (Inside(m, c, r)) m.x[k][c][r] += 2, m.y[k][c][r] += 2;
        return m;
    }

    // The matrices the fake makes of the first ones.
    static Matrices Matched(Matrices m) {
        for (int c = 1; c <= m.max_x; ++c)
            for (int r = 1; r <= m.max_y; ++r) {
                const int step = Inside(m, c, r) ? 1 : 0;
                m.x[2][c][r] = static_cast<int16_t>(m.x[1][c][r] + 320 + step);
                m.y[2][c][r] = static_cast<int16_t>(m.y[1][c][r] + step);
            }
        return m;
    }

  private:
    // Records the faces flag and the first picture's size, and checks the second picture has the
    // same size.
    void see(const match::Request& request) {
        faces = request.faces;
        width = request.first->width;
        height = request.first->height;
        EXPECT_EQ(request.second->width, width);
        EXPECT_EQ(request.second->height, height);
        // The first pixel of the middle row. The fixtures are never black, so all three bytes
        // being 0 means padding bars at the left edge.
        const uint8_t* left = &request.first->bgr[static_cast<size_t>(height / 2) * width * 3];
        first_padded = left[0] == 0 && left[1] == 0 && left[2] == 0;
    }
};

class Match : public support::ScratchDirTest {
  protected:
    // Writes the two fixture pictures and a portrait photo before every test.
    void SetUp() override {
        ScratchDirTest::SetUp();
        // Bright everywhere: only a pad's bars are black.
        support::WriteTga("first.tga", [](int x, int y) {
            return support::Pixel{static_cast<uint8_t>(64 + x / 2), static_cast<uint8_t>(64 + y), 200};
        });
        support::WriteTga("second.tga", [](int x, int y) {
            return support::Pixel{200, static_cast<uint8_t>(64 + x / 2), static_cast<uint8_t>(64 + y)};
        });
        ASSERT_TRUE(support::WritePortraitPng("portrait.png"));
    }

    // Runs MatchCommand in this process with `matcher`; the status is
    // returned, standard error kept.
    int Run(std::vector<std::string> args, const Matcher& matcher) {
        // Builds argv as main would get it, "ZENTX --match" first and a null at the end, pointing
        // into args, which stays alive for the call. Standard error is captured into err.
        args.insert(args.begin(), {"ZENTX", "--match"});
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        testing::internal::CaptureStderr();
        const int status = MatchCommand(static_cast<int>(args.size()), argv.data(), matcher);
        err = testing::internal::GetCapturedStderr();
        return status;
    }

    std::string err;
};

// ---- The command line ----

// What the program would be given after "ZENTX --match".
using testing_line::ReadLine;
// Parses args as they would follow --match on the program's line.
ReadLine Read(std::vector<std::string> args) { return testing_line::ReadAfter("--match", std::move(args)); }

// Each case pairs a command line with changes to the default record, which starts as both
// pictures, a match record present, and one worker per hardware thread (at least 1, since
// hardware_concurrency may report 0).
TEST(MatchOptions, AreReadIntoTheOneRecord) {
    struct Case {
        std::vector<std::string> args;
        std::function<void(RenderOptions&, MatchOptions&)> change;
    };
    // These show fit values and the grid's x read in either case, both "--opt value" and
    // "--opt=value" forms, --output naming the matrix file read, "--" ending options so "--faces"
    // becomes a picture, and --help leaving the rest unchecked, so --size raises no error and no
    // pictures are kept.
    const std::vector<Case> cases = {
        {{"A", "B"}, [](RenderOptions&, MatchOptions&) {}},
        {{"--grid", "12x5", "--faces", "--fit", "PAD", "--output=OUT/M.MTX", "--quiet", "A", "B"},
         [](RenderOptions& o, MatchOptions& m) {
             m.columns = 12, m.rows = 5, m.grid = true;
             m.faces = true;
             m.output = "OUT/M.MTX";
             o.fit = photo::Fit::Pad;
             o.quiet = true;
         }},
        {{"A", "--grid=2X32", "B"},
         [](RenderOptions&, MatchOptions& m) { m.columns = 2, m.rows = 32, m.grid = true; }},
        {{"--matrix", "START.MTX", "--faces", "--output", "START.MTX", "A", "B"},
         [](RenderOptions& o, MatchOptions& m) {
             o.matrix = "START.MTX";
             m.faces = true;
             m.output = "START.MTX";
         }},
        {{"A", "--", "--faces"},
         [](RenderOptions& o, MatchOptions&) {
             o.pictures = {"A", "--faces"};
         }},
        {{"--help", "--size"},
         [](RenderOptions& o, MatchOptions&) {
             o.help = true;
             o.pictures.clear();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        RenderOptions expected;
        expected.workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        expected.pictures = {"A", "B"};
        expected.match.emplace();
        c.change(expected, *expected.match);
        const ReadLine read = Read(c.args);
        EXPECT_EQ(read.status, kExitDone) << read.err;
        EXPECT_EQ(read.err, "");
        ASSERT_TRUE(read.options.match);
        EXPECT_EQ(*read.options.match, *expected.match);
        EXPECT_EQ(read.options.matrix, expected.matrix);
        EXPECT_EQ(read.options.fit, expected.fit);
        EXPECT_EQ(read.options.pictures, expected.pictures);
        // The whole record too, so a field the checks above skip cannot differ unnoticed.
        EXPECT_TRUE(read.options == expected);
    }
}

TEST_F(Match, WrongLinesEndWithStatusTwoAndOneLineAndWriteNothing) {
    // A valid 4 by 3 matrix file, so the --grid with --matrix case is refused for the combination,
    // not for a bad file.
    WriteText("START.MTX", StartFileText(1, 25, 25, 4, 3, 0));
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    // Grid sides must be 2 to 32: 1x7 and 9x33 are out of range, "9" has no x, and a trailing
    // --grid has no value. "--matrix A B" takes A as the matrix, leaving one picture. --size and
    // --total belong to --render only.
    const std::vector<Case> cases = {
        {{"--grid", "1x7", "A", "B"}, "--grid needs COLUMNSxROWS, each from 2 to 32, not \"1x7\""},
        {{"--grid", "9x33", "A", "B"}, "--grid needs COLUMNSxROWS, each from 2 to 32, not \"9x33\""},
        {{"--grid", "9", "A", "B"}, "--grid needs COLUMNSxROWS, each from 2 to 32, not \"9\""},
        {{"A", "B", "--grid"}, "--grid needs COLUMNSxROWS, each from 2 to 32"},
        {{"--grid", "4x3", "--matrix", "START.MTX", "first.tga", "second.tga"},
         "--grid is for a match without --matrix"},
        {{"--fit", "stretch", "A", "B"}, "--fit needs crop or pad, not \"stretch\""},
        {{"--output=", "A", "B"}, "--output needs a name"},
        {{"--matrix", "A", "B"}, "two picture names are needed"},
        {{"A"}, "two picture names are needed"},
        {{"A", "B", "C"}, "two picture names are needed"},
        // What only --render takes.
        {{"--size", "64x48", "A", "B"}, "unknown option --size"},
        {{"--total", "5", "A", "B"}, "unknown option --total"},
        {{"-A", "B"}, "unknown option -A"},
    };
    FakeMatch fake;
    const auto before = Snap();
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        EXPECT_EQ(Run(c.args, fake.matcher()), kExitUsage);
        EXPECT_EQ(err, "ZENTX: " + c.says + " (ZENTX --help shows the usage)\n");
        // No refused line may write, change or remove any file.
        EXPECT_TRUE(Snap() == before);
    }
    // The one fake shared by all cases never reached matching.
    EXPECT_EQ(fake.matched, 0);
}

TEST_F(Match, HelpShowsTheForm) {
    FakeMatch fake;
    testing::internal::CaptureStdout();
    EXPECT_EQ(Run({"--help"}, fake.matcher()), kExitDone);
    const std::string text = testing::internal::GetCapturedStdout();
    EXPECT_NE(text.find("        ZENTX --match [--grid CxR] [--faces] [--matrix START.MTX]\n"
                        "              [--fit crop|pad] [--output NAME.MTX] [--quiet] [--] first second\n"),
              std::string::npos)
        << text;
    // 9x7 is the grid used when --grid is not given, as the next test's first case shows.
    EXPECT_NE(text.find("9x7"), std::string::npos);
    EXPECT_EQ(fake.matched, 0);
}

// ---- The file written ----

TEST_F(Match, WritesTheMatrixFileWholeAsTheEditorSavesIt) {
    // A 4 by 3 grid with inner points moved 5, for frames 2 to 3 of 5. The loaded set supplies the
    // first matrix and frames expected when --matrix names this file.
    const std::string start_text = StartFileText(2, 3, 5, 4, 3, 5);
    WriteText("START.MTX", start_text);
    MatrixSet start;
    ASSERT_TRUE(LoadMatrixSet("START.MTX", start));
    struct Case {
        std::vector<std::string> args;
        std::string file;
        FrameSettings frames;
        Matrices first;                           // the first matrix the match starts from
        std::optional<std::pair<int, int>> laid;  // the face grid asked for
        bool faces, padded;
    };
    // The default output is MATCH.MTX with a 9x7 grid. The portrait is cropped by default and
    // padded with --fit pad. --matrix writes its file back in place. --faces lays a face grid of
    // the chosen or default size, except with --matrix, when no grid is laid.
    const std::vector<Case> cases = {
        {{"first.tga", "second.tga"}, "MATCH.MTX", {}, match::EvenGrid(9, 7), {}, false, false},
        {{"--grid", "3x32", "--output", "G.MTX", "--", "first.tga", "second.tga"},
         "G.MTX",
         {},
         match::EvenGrid(3, 32),
         {},
         false,
         false},
        // The photo as the editor fits it: cropped, or between bars.
        {{"--output", "P.MTX", "portrait.png", "second.tga"},
         "P.MTX",
         {},
         match::EvenGrid(9, 7),
         {},
         false,
         false},
        {{"--fit", "pad", "--output", "P.MTX", "portrait.png", "second.tga"},
         "P.MTX",
         {},
         match::EvenGrid(9, 7),
         {},
         false,
         true},
        // The matrix file's first matrix and frames, written back in its place.
        {{"--matrix", "START.MTX", "--output", "START.MTX", "first.tga", "second.tga"},
         "START.MTX",
         {5, 2, 3},
         start.matrices,
         {},
         false,
         false},
        {{"--faces", "--grid", "5x4", "first.tga", "second.tga"},
         "MATCH.MTX",
         {},
         FakeMatch::FaceGrid(5, 4),
         {{5, 4}},
         true,
         false},
        {{"--faces", "first.tga", "second.tga"},
         "MATCH.MTX",
         {},
         FakeMatch::FaceGrid(9, 7),
         {{9, 7}},
         true,
         false},
        // The matrix file's points followed with the faces: no grid laid.
        {{"--faces", "--matrix", "START.MTX", "--output", "F.MTX", "first.tga", "second.tga"},
         "F.MTX",
         {5, 2, 3},
         start.matrices,
         {},
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        // Rewritten each case because one case overwrites START.MTX with its result.
        WriteText("START.MTX", start_text);
        FakeMatch fake;
        EXPECT_EQ(Run(c.args, fake.matcher()), kExitDone) << err;
        EXPECT_EQ(fake.matched, 1);
        EXPECT_EQ(fake.laid, c.laid);
        EXPECT_EQ(fake.faces, c.faces);
        // At the working size, fitted as the editor fits.
        EXPECT_EQ(fake.width, 960);
        EXPECT_EQ(fake.height, 600);
        EXPECT_EQ(fake.first_padded, c.padded);
        // Compared as file text so a mismatch shows where the matrices part.
        EXPECT_EQ(Difference(FileText(c.frames, fake.matched_from), FileText(c.frames, c.first)), "");
        const Matrices expected = FakeMatch::Matched(c.first);
        const std::vector<uint8_t> bytes = support::ReadFile(c.file);
        // The file must hold, byte for byte, the editor's layout of the matched matrices.
        EXPECT_EQ(Difference(std::string(bytes.begin(), bytes.end()), FileText(c.frames, expected)), "");
        MatrixSet loaded;
        // Loading back checks the frames survive and the text round-trips through the loader.
        ASSERT_TRUE(LoadMatrixSet(c.file, loaded));
        EXPECT_EQ(loaded.frames.start, c.frames.start);
        EXPECT_EQ(loaded.frames.end, c.frames.end);
        EXPECT_EQ(loaded.frames.total, c.frames.total);
        EXPECT_EQ(Difference(MatrixText(loaded), FileText(c.frames, expected)), "");
        // The time varies, so it is matched as digits with one decimal.
        const std::regex told("Wrote " + c.file + ": " + std::to_string(expected.max_x) + "x" +
                              std::to_string(expected.max_y) + " points, [0-9]+\\.[0-9] s\n");
        EXPECT_TRUE(std::regex_match(err, told)) << err;
        // Removed so a later case writing the same name cannot pass on this case's file.
        fs::remove(c.file);
    }
}

TEST_F(Match, QuietSaysNothing) {
    FakeMatch fake;
    // With --quiet nothing is said, but the default MATCH.MTX is still written.
    EXPECT_EQ(Run({"--quiet", "first.tga", "second.tga"}, fake.matcher()), kExitDone);
    EXPECT_EQ(err, "");
    EXPECT_TRUE(fs::exists("MATCH.MTX"));
}

// ---- Failures: one line, status 1, nothing written ----

TEST_F(Match, FailuresSayWhyAndLeaveEveryFileAsItWas) {
    // An existing MATCH.MTX, which is the default output, must survive every failure. BAD.MTX
    // stops after four numbers and is used both as a matrix file and as a picture. link.tga is
    // another name for first.tga.
    WriteText("MATCH.MTX", "an old file, kept");
    WriteText("BAD.MTX", "1 25 25 9");
    fs::create_symlink("first.tga", "link.tga");
    // The expected lines show this message without its final full stop.
    const Result none = Result::Fail(base::Failure::Refused, "No face found.", base::Access::Read);
    const Result unavailable = Result::Fail(base::Failure::CannotRead,
                                            "Matching is not built into this program", base::Access::Read);
    struct Case {
        std::vector<std::string> args;
        std::function<void(FakeMatch&)> change;
        std::string line;
    };
    const auto as_is = [](FakeMatch&) {};
    // An unavailable matcher prints its message alone. A face grid that fails names the first
    // picture, and a failed match names both. A bad --matrix fails before any face grid is laid.
    // An output that is a picture is refused by the same name, in other letter case, or when a
    // picture is a link to it.
    const std::vector<Case> cases = {
        {{"first.tga", "second.tga"},
         [&](FakeMatch& f) { f.available = unavailable; },
         "Matching is not built into this program"},
        {{"--faces", "first.tga", "second.tga"},
         [&](FakeMatch& f) { f.face = none; },
         "Cannot match first.tga: No face found"},
        {{"--faces", "--matrix", "BAD.MTX", "first.tga", "second.tga"},
         as_is,
         "Cannot read BAD.MTX: The file ends before its last value"},
        {{"first.tga", "second.tga"},
         [&](FakeMatch& f) { f.found = none; },
         "Cannot match first.tga with second.tga: No face found"},
        {{"missing.tga", "second.tga"}, as_is, "Cannot read missing.tga: No such file or directory"},
        {{"first.tga", "BAD.MTX"}, as_is, "Cannot read BAD.MTX: The file is too short for a TGA picture"},
        // The file written would replace a picture, under any of its names.
        {{"--output", "second.tga", "first.tga", "second.tga"},
         as_is,
         "Cannot write second.tga: it is one of the pictures"},
        {{"--output", "FIRST.TGA", "first.tga", "second.tga"},
         as_is,
         "Cannot write FIRST.TGA: it is one of the pictures"},
        {{"--output", "first.tga", "link.tga", "second.tga"},
         as_is,
         "Cannot write first.tga: it is one of the pictures"},
        {{"--output", "no/such/folder/M.MTX", "first.tga", "second.tga"},
         as_is,
         "Cannot write no/such/folder/M.MTX: No such file or directory"},
    };
    const auto before = Snap();
    for (const Case& c : cases) {
        SCOPED_TRACE(Joined(c.args));
        FakeMatch fake;
        c.change(fake);
        // Each failure ends with status 1 and one line, and the snapshot shows nothing written.
        EXPECT_EQ(Run(c.args, fake.matcher()), kExitFailed);
        EXPECT_EQ(err, "ZENTX: " + c.line + "\n");
        EXPECT_TRUE(Snap() == before);
    }
}

// The program as it is built: without the matching module its door says so.
TEST_F(Match, WithoutMatchingTheProgramSaysSoAndWritesNothing) {
    // Runs only in a build without matching, checking the real binary's message and status.
    if (match::MatchingAvailable()) GTEST_SKIP() << "matching is built into this program";
    const auto before = Snap();
    const support::ChildEnd end =
        support::RunChild(kProgram, {kProgram, "--match", "--faces", "first.tga", "second.tga"});
    ASSERT_TRUE(end.exited);
    EXPECT_EQ(end.code, kExitFailed);
    EXPECT_EQ(end.err, "ZENTX: Matching is not built into this program\n");
    EXPECT_TRUE(Snap() == before);
}

}  // namespace
