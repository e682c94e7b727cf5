// Matrix files in and out: a file is taken whole or not at all, and a
// refusal says why.
#include "core/matrixfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/scratch.h"

namespace {

class MatrixFile : public support::ScratchDirTest {};

void WriteText(const std::string& name, const std::string& text) {
    support::WriteFile(name, std::vector<uint8_t>(text.begin(), text.end()));
}

TEST_F(MatrixFile, WhatIsSavedIsLoadedBack) {
    MatrixSet set{StartingMatrixSet(), FrameSettings{40, 3, 30}};
    set.matrices.max_x = 3;  // a third column, somewhere else over each picture
    for (int r = 1; r <= 2; ++r) {
        set.matrices.x[1][3][r] = 200;
        set.matrices.x[2][3][r] = 500;
        set.matrices.y[1][3][r] = set.matrices.y[2][3][r] = static_cast<int16_t>(r == 1 ? 0 : 199);
    }
    ASSERT_EQ(SaveMatrixSet("WORK.MTX", set), 0);
    MatrixSet back{StartingMatrixSet(), FrameSettings{}};
    std::string error;
    ASSERT_EQ(LoadMatrixSet("WORK.MTX", back, error), 0) << error;
    EXPECT_EQ(MatrixText(back), MatrixText(set));
    // Nothing but the file itself is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1);
    struct stat st;
    ASSERT_EQ(stat("WORK.MTX", &st), 0);
    EXPECT_NE(st.st_mode & 0044, 0u) << "readable by others, as a file made by fopen would be";
}

TEST_F(MatrixFile, RefusalsSayWhyAndChangeNothing) {
    const std::string whole = MatrixText(MatrixSet{StartingMatrixSet(), FrameSettings{}});
    struct Case {
        const char* what;
        std::string text;
        int result;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"empty", "", 2, "The file ends before its last value."},
        {"half a matrix", whole.substr(0, whole.size() / 2), 2, "The file ends before its last value."},
        {"junk", "junk", 2, "\"junk\" is not a number."},
        {"a byte-order mark", "\xEF\xBB\xBF" + whole, 2, "\"???1\" is not a number."},
        {"an exponent", "1e3" + whole.substr(1), 2, "\"1e3\" is not a number."},
        {"a long word", "1 " + std::string(40, 'x'), 2, "\"xxxxxxxxxxxx...\" is not a number."},
        {"more after the end", whole + " 7", 2, "The file goes on after its last value."},
        {"too long", whole + std::string(70000, ' '), 2, "The file is too long for a matrix file."},
        {"a number too large", "1 25 25 2 99999" + whole.substr(11), 2, "A number is too large."},
        {"a whole file", whole + "\r\n\x1A", 0, ""},
    };
    for (const Case& c : cases) {
        WriteText("IN.MTX", c.text);
        MatrixSet set{StartingMatrixSet(), FrameSettings{40, 3, 30}};
        const std::string before = MatrixText(set);
        std::string error, reason;
        EXPECT_EQ(LoadMatrixSet("IN.MTX", set, error, &reason), c.result) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(reason, c.error) << c.what;
        if (c.result != 0) {
            EXPECT_EQ(MatrixText(set), before) << c.what;
        }
    }
}

TEST_F(MatrixFile, WhatIsNoFileIsRefusedWithoutWaitingOnIt) {
    mkfifo("PIPE.MTX", 0600);  // nobody writes to it
    std::filesystem::create_directory("DIR.MTX");
    struct Case {
        const char* name;
        const char* reason;
    };
    for (const Case& c :
         {Case{"PIPE.MTX", "Not a regular file"}, Case{"DIR.MTX", "Not a regular file"},
          Case{"/dev/zero", "Not a regular file"}, Case{"NONE.MTX", "No such file or directory"}}) {
        MatrixSet set{StartingMatrixSet(), FrameSettings{}};
        std::string error, reason;
        EXPECT_EQ(LoadMatrixSet(c.name, set, error, &reason), 1) << c.name;
        EXPECT_EQ(error, "Unable to open file.") << c.name;
        EXPECT_EQ(reason, c.reason) << c.name;
    }
}

}  // namespace
