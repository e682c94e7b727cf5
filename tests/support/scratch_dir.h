// A fresh directory for a test to work in: made under the system's temporary
// directory, entered, and left and removed with everything in it at the end.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace support {

class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path old_, path_;
};

// A test fixture that runs each test in its own scratch directory.
class ScratchDirTest : public ::testing::Test {
  protected:
    void SetUp() override { dir_.emplace(); }
    void TearDown() override { dir_.reset(); }
    const std::filesystem::path& dir() const { return dir_->path(); }

  private:
    std::optional<ScratchDir> dir_;
};

}  // namespace support
