// Matrix files in and out: a file is taken whole or not at all, and a
// refusal says why.
#include "core/matrixfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/scratch_dir.h"

using namespace base;
using namespace core;

namespace {

class MatrixFile : public support::ScratchDirTest {};

// The bytes are written exactly as given, with no newline added.
void WriteText(const std::string& name, const std::string& text) {
    support::WriteFile(name, std::vector<uint8_t>(text.begin(), text.end()));
}

TEST_F(MatrixFile, WhatIsSavedIsLoadedBack) {
    // The frame settings differ from the default ones `back` starts with, so equal texts show they
    // were read from the file.
    MatrixSet set{StartingMatrixSet(), FrameSettings{40, 3, 30}};
    set.matrices.max_x = 3;  // a third column, somewhere else over each picture
    for (int r = 1; r <= 2; ++r) {
        set.matrices.x[1][3][r] = 200;
        set.matrices.x[2][3][r] = 500;
        set.matrices.y[1][3][r] = set.matrices.y[2][3][r] = static_cast<int16_t>(r == 1 ? 0 : 199);
    }
    ASSERT_TRUE(SaveMatrixSet("WORK.MTX", set).ok());
    // `back` starts from defaults, so equal MatrixText means every value came from the file.
    MatrixSet back{StartingMatrixSet(), FrameSettings{}};
    const Result loaded = LoadMatrixSet("WORK.MTX", back);
    ASSERT_TRUE(loaded.ok()) << loaded.why();
    EXPECT_EQ(MatrixText(back), MatrixText(set));
    // Nothing but the file itself is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1);
    struct stat st;
    ASSERT_EQ(stat("WORK.MTX", &st), 0);
    // 0044 selects the group and other read bits; at least one must be set.
    EXPECT_NE(st.st_mode & 0044, 0u) << "readable by others, as a file made by fopen would be";
}

TEST_F(MatrixFile, RefusalsSayWhyAndChangeNothing) {
    // The text of a default set, cut or added to below to make damaged files.
    const std::string whole = MatrixText(MatrixSet{StartingMatrixSet(), FrameSettings{}});
    struct Case {
        const char* what;
        std::string text;
        bool taken;  // else refused
        std::string error;
    };
    const std::vector<Case> cases = {
        {"empty", "", false, "The file ends before its last value."},
        {"half a matrix", whole.substr(0, whole.size() / 2), false, "The file ends before its last value."},
        {"junk", "junk", false, "\"junk\" is not a number."},
        {"a byte-order mark", "\xEF\xBB\xBF" + whole, false, "\"???1\" is not a number."},
        {"an exponent", "1e3" + whole.substr(1), false, "\"1e3\" is not a number."},
        {"a long word", "1 " + std::string(40, 'x'), false, "\"xxxxxxxxxxxx...\" is not a number."},
        {"more after the end", whole + " 7", false, "The file goes on after its last value."},
        {"too long", whole + std::string(70000, ' '), false, "The file is too long for a matrix file."},
        {"a number too large", "1 25 25 2 99999" + whole.substr(11), false, "A number is too large."},
        {"a whole file", whole + "\r\n\x1A", true, ""},
    };
    for (const Case& c : cases) {
        WriteText("IN.MTX", c.text);
        // The set starts from non-default settings, so any partial load would show in the
        // comparison below.
        MatrixSet set{StartingMatrixSet(), FrameSettings{40, 3, 30}};
        const std::string before = MatrixText(set);
        const Result read = LoadMatrixSet("IN.MTX", set);
        EXPECT_EQ(read.ok(), c.taken) << c.what;
        if (!read) {
            EXPECT_EQ(read.kind(), Failure::Refused) << c.what;
        }
        // A refusal gives the same text from why() and reason(); a success gives empty text from
        // both.
        EXPECT_EQ(read.why(), c.error) << c.what;
        EXPECT_EQ(read.reason(), c.error) << c.what;
        if (!c.taken) {
            EXPECT_EQ(MatrixText(set), before) << c.what;
        }
    }
}

TEST_F(MatrixFile, WhatIsNoFileIsRefusedWithoutWaitingOnIt) {
    // Opening a FIFO for reading blocks until a writer appears, so this test hangs if the loader
    // opens it before checking its type.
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
        const Result read = LoadMatrixSet(c.name, set);
        ASSERT_FALSE(read.ok()) << c.name;
        EXPECT_EQ(read.kind(), Failure::CannotRead) << c.name;
        // why() is the same for every case; reason() gives the detail, the system's own text for a
        // missing file.
        EXPECT_EQ(read.why(), "Unable to open file.") << c.name;
        EXPECT_EQ(read.reason(), c.reason) << c.name;
    }
}

}  // namespace
