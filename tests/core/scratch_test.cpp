// The run's own directory: private, emptied and removed at the end, and a
// clear failure where it cannot be made.
#include "core/scratch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/files.h"
#include "support/scratch.h"

namespace fs = std::filesystem;

namespace {

class Scratch : public support::ScratchDirTest {};

size_t Entries(const fs::path& dir) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST_F(Scratch, PrivateDirectoriesGoWithWhatIsInThem) {
    support::WriteFile("MTX1.DAT", {'u', 's', 'e', 'r'});  // the user's, beside it
    for (int workers : {1, 4}) {
        SCOPED_TRACE(workers);
        std::optional<ScratchDir> dir(std::in_place, workers);
        ASSERT_TRUE(dir->made().ok()) << dir->made().reason();
        const std::string top = dir->prefix().substr(0, dir->prefix().size() - 1);
        struct stat st;
        ASSERT_EQ(stat(top.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(dir->workers().size(), workers == 1 ? 0u : 4u);
        support::WriteFile(dir->prefix() + "MTX1.DAT", {1});
        support::WriteFile(dir->prefix() + "MORPH007.TFM", {2});
        for (const std::string& w : dir->workers()) support::WriteFile(w + "MTX3.DAT", {3});
        dir.reset();
        EXPECT_FALSE(fs::exists(top));
    }
    EXPECT_EQ(Entries("."), 1u);
    EXPECT_EQ(support::ReadFile("MTX1.DAT"), (std::vector<uint8_t>{'u', 's', 'e', 'r'}));
}

TEST_F(Scratch, ADirectoryThatCannotBeMadeIsAFailureWithItsReason) {
    fs::create_directory("gone");
    fs::current_path("gone");
    fs::remove(fs::current_path());  // the run's directory no longer exists
    const ScratchDir dir;
    EXPECT_FALSE(dir.made().ok());
    EXPECT_EQ(dir.made().access(), Access::Write);
    EXPECT_EQ(dir.made().reason(), "No such file or directory");
    EXPECT_EQ(dir.made().why(), "Unable to write in this directory.");
    EXPECT_TRUE(dir.prefix().empty());
    fs::current_path(this->dir());
}

}  // namespace
