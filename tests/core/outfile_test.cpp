// Careful writes: the temporary file is the run's own (never a file or link
// already there), an old file keeps who may read and write it, and a file
// the user may not write is refused and left as it is.
#include "core/outfile.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/matrixfile.h"
#include "support/files.h"
#include "support/scratch_dir.h"

using namespace base;
using namespace core;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using support::ReadFile;
using support::WriteFile;

// Nothing for a success, else what failed.
std::optional<Failure> Outcome(const Result& r) {
    return r.ok() ? std::nullopt : std::optional<Failure>(r.kind());
}

class OutFile : public support::ScratchDirTest {};

mode_t ModeOf(const char* name) {
    struct stat st;
    return stat(name, &st) == 0 ? st.st_mode & 07777 : 01000000;
}

Bytes Text(const std::string& s) { return {s.begin(), s.end()}; }

// Whatever stands under a temporary-looking name beside the output is the
// user's: it is neither written through nor removed, and the output is
// written all the same.
TEST_F(OutFile, NamesLikeTheTemporaryFileAreLeftAlone) {
    fs::create_directory("elsewhere");
    struct Case {
        const char* what;
        const char* name;  // what stands there
        void (*prepare)(const char* name);
    };
    const Case cases[] = {
        {"a file of the user's", "OUT.$$$", [](const char* n) { WriteFile(n, Text("mine")); }},
        {"a link to a file elsewhere", "OUT.$$$",
         [](const char* n) {
             WriteFile("elsewhere/kept.bin", Text("mine"));
             fs::create_symlink(fs::absolute("elsewhere/kept.bin"), n);
         }},
        {"a directory", "OUT.$$$", [](const char* n) { fs::create_directory(n); }},
        {"a leftover of a run that was killed", "OUT-AbCd12.$$$",
         [](const char* n) { WriteFile(n, Text("mine")); }},
        {"a link where the output goes", "OUT.GIF",
         [](const char* n) {
             WriteFile("elsewhere/kept.bin", Text("mine"));
             fs::create_symlink(fs::absolute("elsewhere/kept.bin"), n);
         }},
    };
    const Bytes bytes(5000, 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare(c.name);
        ASSERT_EQ(Outcome(WriteWholeFile("OUT.GIF", bytes.data(), bytes.size())), std::nullopt);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("OUT.GIF")));
        EXPECT_EQ(ReadFile("OUT.GIF"), bytes);
        if (fs::exists("elsewhere/kept.bin")) {
            EXPECT_EQ(ReadFile("elsewhere/kept.bin"), Text("mine"));
        }
        if (std::string(c.name) != "OUT.GIF") {
            EXPECT_TRUE(fs::exists(fs::symlink_status(c.name)));
            if (fs::is_regular_file(fs::symlink_status(c.name))) {
                EXPECT_EQ(ReadFile(c.name), Text("mine"));
            }
            EXPECT_EQ(support::TemporaryFiles(), std::vector<std::string>{c.name})
                << "only what was there before";
        } else {
            EXPECT_EQ(support::TemporaryFiles(), std::vector<std::string>{});
        }
        fs::remove_all(c.name);
        fs::remove("OUT.GIF");
        fs::remove("elsewhere/kept.bin");
    }
}

// A file written over keeps its permission bits; a new one gets the mode
// the umask gives.
TEST_F(OutFile, AnOldFileKeepsItsMode) {
    const Bytes bytes(100, 1);
    for (const mode_t mode : {0600, 0640, 0604, 0664, 0666, 0755, 0200}) {
        SCOPED_TRACE(std::to_string(mode));
        WriteFile("OLD.TGA", Text("old"));
        ASSERT_EQ(chmod("OLD.TGA", mode), 0);
        ASSERT_EQ(Outcome(WriteWholeFile("OLD.TGA", bytes.data(), bytes.size())), std::nullopt);
        EXPECT_EQ(ModeOf("OLD.TGA"), mode);
        EXPECT_EQ(ReadFile("OLD.TGA"), bytes);
        fs::remove("OLD.TGA");
    }
    for (const mode_t mask : {022, 077, 002}) {
        SCOPED_TRACE(std::to_string(mask));
        const mode_t before = umask(mask);
        const Result written = WriteWholeFile("NEW.TGA", bytes.data(), bytes.size());
        umask(before);
        ASSERT_EQ(Outcome(written), std::nullopt);
        EXPECT_EQ(ModeOf("NEW.TGA"), 0666 & ~mask);
        fs::remove("NEW.TGA");
    }
}

// What the running user may not write is refused before anything is made:
// "Permission denied", the old file as it was and no temporary file. The
// superuser may write anything, so for it a file nobody may write counts as
// read-only; any other user is asked as the system would ask it.
struct RightsCase {
    mode_t mode;
    bool owned;  // by the user writing, else by the superuser
    bool refused;
};

std::string CaseName(size_t i) { return "F" + std::to_string(i) + ".GIF"; }

// Writes every case's file; bit i of the result set when case i was refused
// for want of permission.
int WriteEach(size_t count) {
    int refused = 0;
    const Bytes bytes(100, 1);
    for (size_t i = 0; i < count; ++i) {
        const Result written = WriteWholeFile(CaseName(i), bytes.data(), bytes.size());
        if (Outcome(written) == Failure::CannotCreate && written.reason() == "Permission denied")
            refused |= 1 << i;
    }
    return refused;
}

void ExpectOutcomes(const std::vector<RightsCase>& cases, int refused) {
    for (size_t i = 0; i < cases.size(); ++i) {
        const RightsCase& c = cases[i];
        SCOPED_TRACE(CaseName(i) + " of mode " + std::to_string(c.mode));
        EXPECT_EQ((refused >> i) & 1, c.refused ? 1 : 0);
        EXPECT_EQ(ReadFile(CaseName(i)), c.refused ? Text("old") : Bytes(100, 1));
        EXPECT_EQ(ModeOf(CaseName(i).c_str()), c.mode);
    }
    EXPECT_EQ(support::TemporaryFiles(), std::vector<std::string>{});
}

void MakeCases(const std::vector<RightsCase>& cases, uid_t user, gid_t group) {
    for (size_t i = 0; i < cases.size(); ++i) {
        WriteFile(CaseName(i), Text("old"));
        const int given = chown(CaseName(i).c_str(), cases[i].owned ? user : 0, cases[i].owned ? group : 0);
        static_cast<void>(given);  // as a user, the files are the user's already
        ASSERT_EQ(chmod(CaseName(i).c_str(), cases[i].mode), 0);
    }
}

TEST_F(OutFile, AFileTheUserMayNotWriteIsRefused) {
    const std::vector<RightsCase> as_user = {
        {0444, true, true},  {0400, true, true},  {0464, true, true},   {0664, true, false},
        {0200, true, false}, {0644, false, true}, {0646, false, false}, {0660, false, true},
    };
    if (geteuid() != 0) {
        std::vector<RightsCase> own;
        for (const RightsCase& c : as_user)
            if (c.owned) own.push_back(c);
        MakeCases(own, geteuid(), getegid());
        ExpectOutcomes(own, WriteEach(own.size()));
        return;
    }
    // No write bit for anyone is read-only, even to the superuser.
    const std::vector<RightsCase> as_root = {
        {0444, true, true}, {0400, true, true},  {0, true, true},
        {0004, true, true}, {0200, true, false}, {0020, true, false},
    };
    MakeCases(as_root, 0, 0);
    ExpectOutcomes(as_root, WriteEach(as_root.size()));
    for (size_t i = 0; i < as_root.size(); ++i) fs::remove(CaseName(i));

    // Any other user, in a child that is that user, in a directory of its own.
    const passwd* nobody = getpwnam("nobody");
    if (!nobody) GTEST_SKIP() << "no user \"nobody\" to try a user's rights with";
    fs::create_directory("user");
    ASSERT_EQ(chown("user", nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(chdir("user"), 0);
    MakeCases(as_user, nobody->pw_uid, nobody->pw_gid);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) _exit(255);
        _exit(WriteEach(as_user.size()));
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 255) << "could not become \"nobody\"";
    ExpectOutcomes(as_user, WEXITSTATUS(status));
    ASSERT_EQ(chdir(".."), 0);
}

// A matrix save is a careful write too: a read-only file is refused as a
// file that cannot be created, and a private one stays private.
TEST_F(OutFile, MatrixSavesKeepRightsAndRefuseReadOnlyFiles) {
    const MatrixSet set{StartingMatrixSet(), FrameSettings{}};
    WriteFile("RO.MTX", Text("old"));
    chmod("RO.MTX", 0444);
    WriteFile("PRIV.MTX", Text("old"));
    chmod("PRIV.MTX", 0600);
    EXPECT_EQ(Outcome(SaveMatrixSet("RO.MTX", set)), Failure::CannotCreate);
    EXPECT_EQ(ReadFile("RO.MTX"), Text("old"));
    EXPECT_EQ(ModeOf("RO.MTX"), 0444u);
    EXPECT_EQ(Outcome(SaveMatrixSet("PRIV.MTX", set)), std::nullopt);
    EXPECT_EQ(ReadFile("PRIV.MTX"), Text(MatrixText(set)));
    EXPECT_EQ(ModeOf("PRIV.MTX"), 0600u);
    EXPECT_EQ(support::TemporaryFiles(), std::vector<std::string>{});
}

}  // namespace
