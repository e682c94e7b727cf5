// Shared pieces of the morph tests: a scratch directory per test, pictures
// in the store, TGA fixtures written by our own code, table files read back.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "editor/zentx.h"
#include "morph/frameloop.h"
#include "morph/morphasm.h"
#include "morph/runview.h"
#include "morph/warptables.h"
#include "tests/test_files.h"

namespace morphtest {

using testfiles::ReadFile;
using testfiles::WriteFile;

using Picture = std::vector<uint8_t>;  // 320 x 200, blue green red, top row first

// A picture whose pixel (x, y) is f(x, y) as {blue, green, red}.
inline Picture MakePicture(const std::function<std::array<uint8_t, 3>(int, int)>& f) {
    Picture p(kFrameBytes);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const auto c = f(x, y);
            std::memcpy(&p[(y * 320 + x) * 3], c.data(), 3);
        }
    }
    return p;
}

// Every pixel different from its neighbours, so that a moved pixel is seen.
inline Picture Gradient(int seed) {
    return MakePicture([seed](int x, int y) {
        return std::array<uint8_t, 3>{static_cast<uint8_t>(x + seed), static_cast<uint8_t>(y * 3 + seed),
                                      static_cast<uint8_t>((x >> 8) * 64 + (y >> 6) * 16 + seed)};
    });
}

inline bool Exists(const std::string& name) { return std::filesystem::exists(name); }

// 16-bit little-endian values of a table file.
inline std::vector<int> ReadTable(const std::string& name) {
    const std::vector<uint8_t> b = ReadFile(name);
    std::vector<int> v(b.size() / 2);
    for (size_t i = 0; i < v.size(); ++i) v[i] = b[2 * i] | (b[2 * i + 1] << 8);
    return v;
}

// A TGA picture file: top row first (descriptor 0x20) or bottom row first.
inline void WriteTga(const std::string& name, const Picture& p, bool top_first = true) {
    std::vector<uint8_t> bytes(18, 0);
    bytes[2] = 2;
    bytes[12] = 320 & 0xFF;
    bytes[13] = 320 >> 8;
    bytes[14] = 200;
    bytes[16] = 24;
    bytes[17] = top_first ? 0x20 : 0;
    for (int r = 0; r < 200; ++r) {
        const int y = top_first ? r : 199 - r;
        bytes.insert(bytes.end(), p.begin() + y * 960, p.begin() + (y + 1) * 960);
    }
    WriteFile(name, bytes);
}

inline Picture Slot(int n) {
    Picture p(kFrameBytes);
    StoreRead(SlotOffset(n), p.data(), kFrameBytes);
    return p;
}

inline void SetSlot(int n, const Picture& p) { StoreWrite(SlotOffset(n), p.data(), kFrameBytes); }

// Records what a run shows.
struct RecordingView : RunView {
    std::vector<std::pair<std::string, int>> statuses;
    std::vector<std::string> failures;
    int dots = 0, dots_outside = 0, restores = 0, frames_shown = 0;
    long pixels = 0;
    int esc_at = -1;  // answer Esc on this call of esc_waiting (1 = first)
    int esc_calls = 0;

    void status(const char* text, int number, int) override { statuses.emplace_back(text, number); }
    void clear_band(int) override {}
    void dot(int x, int y) override {
        ++dots;
        if (x < 0 || x > 319 || y < 0 || y > 199) ++dots_outside;
    }
    void restore() override { ++restores; }
    void show_frame() override { ++frames_shown; }
    void pixel_done() override { ++pixels; }
    bool esc_waiting() override { return ++esc_calls == esc_at; }
    void failure(const char* text) override { failures.emplace_back(text); }
};

// Runs each test in a fresh scratch directory and goes back afterwards.
class ScratchDirTest : public ::testing::Test {
  protected:
    void SetUp() override {
        old_cwd_ = std::filesystem::current_path();
        char pattern[] = "/tmp/morph_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(old_cwd_);
        std::filesystem::remove_all(dir_);
    }

  private:
    std::filesystem::path old_cwd_, dir_;
};

// Also the store reserved, the starting matrices, the default frame settings
// and View recording.
class MorphTest : public ScratchDirTest {
  protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        EditorDefaults();
        std::strncpy(curdir, pc::dos_getcwd().c_str(), sizeof curdir - 1);
        ASSERT_EQ(GETXMEM(), 0);
        previous_view_ = View;
        View = &view;
    }
    void TearDown() override {
        View = previous_view_;
        FREEXMEM();
        ScratchDirTest::TearDown();
    }

    RecordingView view;

  private:
    RunView* previous_view_ = nullptr;
};

}  // namespace morphtest
