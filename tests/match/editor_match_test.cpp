// The editor's A key against the command line: a real pair of photos, the
// first matrix loaded from a file, A, Save Matrix; and ZENTX --match
// --matrix on the same file and photos. The two files are the same, byte
// for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../editor/editor_harness.h"
#include "batch/match_command.h"
#include "core/matrixfile.h"
#include "match/match.h"

namespace {

using namespace edtest;

constexpr uint16_t kKeyA = 0x1E61;
const std::string kPhotos = ZENTIX_TEST_PHOTOS;

TEST(MatchKey, FindsWhatTheCommandLineFinds) {
    ASSERT_TRUE(match::MatchingAvailable()) << match::MatchingAvailable().why();
    for (const char* fit : {"crop", "pad"}) {
        SCOPED_TRACE(fit);
        hl::enable();
        ScratchDir dir;
        const std::string first = kPhotos + "/motorcycle_left.png",
                          second = kPhotos + "/motorcycle_right.png";
        // A first matrix a user laid: not the starting one, one point moved.
        core::Matrices start = match::EvenGrid(6, 5);
        start.x[1][3][3] = static_cast<int16_t>(start.x[1][3][3] + 7);
        start.y[1][3][3] = static_cast<int16_t>(start.y[1][3][3] - 4);
        ASSERT_TRUE(core::SaveMatrixSet("START.MTX", core::MatrixSet{start, core::FrameSettings{40, 2, 30}}));

        Click(kLoad);
        Type("start\r");
        hl::wait(20);
        hl::key(kKeyA);
        hl::wait(200);  // the match's own time
        Click(kSave);
        Type("editor\r");
        Click(kQuit);
        const RunResult r = RunEditor({"--fit", fit, first, second});
        EXPECT_FALSE(r.script_ended) << r.out;
        EXPECT_EQ(r.status, 0);
        hl::disable();

        std::vector<std::string> args = {"ZENTX",     "--match",  "--quiet", "--fit", fit,   "--matrix",
                                         "START.MTX", "--output", "CLI.MTX", first,   second};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ASSERT_EQ(batch::MatchCommand(static_cast<int>(args.size()), argv.data()), 0);

        const std::vector<uint8_t> editor = ReadFile("EDITOR.MTX"), command = ReadFile("CLI.MTX");
        ASSERT_FALSE(editor.empty());
        EXPECT_TRUE(editor == command);
        // And it is a match, not the matrix loaded.
        core::MatrixSet found;
        ASSERT_TRUE(core::LoadMatrixSet("EDITOR.MTX", found));
        EXPECT_NE(found.matrices.x[2][3][3], start.x[2][3][3]);
    }
}

}  // namespace
