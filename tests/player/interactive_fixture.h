// The interactive player as start-up leaves it, for the tests of the menus,
// the control strip and the loop: mode 13h on the headless back end with
// the mouse reset, the interface's hooks in place, the control strip the
// active panel, a display buffer with guard bytes around it, and a scratch
// directory holding the test's files.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "boxes.h"
#include "fli/fli_format.h"
#include "mode13h.h"
#include "pc/headless.h"
#include "pc/key_words.h"
#include "player/core/machine.h"
#include "player/core/on_show.h"
#include "player/core/pc_services.h"
#include "player/core/playback.h"
#include "player/core/player_hooks.h"
#include "player/core/player_input.h"
#include "player/core/player_state.h"
#include "player/core/screen.h"
#include "player/core/startup.h"
#include "player/ui/colours.h"
#include "player/ui/commands.h"
#include "player/ui/filesel.h"
#include "player/ui/menu.h"
#include "player/ui/message.h"
#include "player/ui/show.h"
#include "player/ui/widget.h"
#include "support/files.h"
#include "support/guarded_screen.h"
#include "support/scratch_dir.h"

namespace interactive_test {

using namespace player;

namespace fs = std::filesystem;
namespace hl = pc::headless;

// Where the tests read which frame is on show: clear of the interface,
// the boxes and the pointer's usual places.
constexpr int kProbeX = 300, kProbeY = 60;

// ---- Animations made for the tests ----
// Frame k (1-based) fills the picture with the value 16 + k by a copy
// chunk, so the picture on show tells which frame it is; the ring frame
// brings back frame 1. The first frame also sets colours 16..31 to a ramp.
inline std::vector<uint8_t> fli_chunk(uint16_t type, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> c(fli::FliChunk::kBytes + data.size());
    fli::put_fli_chunk(c.data(), fli::FliChunk{static_cast<uint32_t>(c.size()), type});
    std::memcpy(c.data() + fli::FliChunk::kBytes, data.data(), data.size());
    return c;
}

inline std::vector<uint8_t> fli_frame(const std::vector<std::vector<uint8_t>>& chunks) {
    std::vector<uint8_t> f(fli::FliFrame::kBytes);
    for (const auto& c : chunks) f.insert(f.end(), c.begin(), c.end());
    fli::put_fli_frame(f.data(), fli::FliFrame{static_cast<uint32_t>(f.size()), fli::kFliFrameMagic,
                                               static_cast<uint16_t>(chunks.size())});
    return f;
}

constexpr int kFirstValue = 16;

inline void write_animation(const fs::path& path, int frames, int speed) {
    std::vector<uint8_t> ramp = {1, 0, kFirstValue, 16};  // one packet: skip 16, 16 colours
    for (int i = 0; i < 16; ++i) ramp.insert(ramp.end(), {uint8_t(i * 4), uint8_t(63 - i * 4), uint8_t(i)});
    fli::FliHeader h;
    h.frames = static_cast<uint16_t>(frames);
    h.speed = static_cast<uint16_t>(speed);
    h.flags = 3;
    std::vector<uint8_t> file(fli::FliHeader::kBytes);
    const auto fill = [](int k) {
        return fli_chunk(fli::kFliCopy,
                         std::vector<uint8_t>(fli::kFliPixels, static_cast<uint8_t>(kFirstValue + k)));
    };
    for (int k = 1; k <= frames + 1; ++k) {
        const auto f = k == 1 ? fli_frame({fli_chunk(fli::kFliColour, ramp), fill(1)})
                              : fli_frame({fill(k == frames + 1 ? 1 : k)});
        file.insert(file.end(), f.begin(), f.end());
    }
    h.size = static_cast<uint32_t>(file.size());
    fli::put_fli_header(file.data(), h);
    support::WriteFile(path, file);
}

// The frame on show (1-based), 0 when the probe shows no frame.
inline int frame_on_show() {
    const int v = vga_screen.pixels[kProbeY * kScreenWidth + kProbeX];
    return v > kFirstValue && v < kFirstValue + 64 ? v - kFirstValue : 0;
}

// The boxes and questions the program showed, each its first line.
inline std::vector<std::string> boxes_shown;
inline int record_box(char** lines) {
    boxes_shown.emplace_back(lines[0]);
    return message_box(lines);
}

class Interactive : public support::ScratchDirTest {
  protected:
    support::GuardedScreen display{0};
    std::vector<uint8_t> work = std::vector<uint8_t>(kScreenBytes);
    // The interface's hooks with the boxes recorded, from start() on.
    std::optional<player_test::TestHooks> hooks;

    void SetUp() override {
        ScratchDirTest::SetUp();
        start({});
    }
    // The machine afresh, with or without a mouse.
    void start(const hl::Options& options) {
        work_screen.pixels = nullptr;  // the test's own, not the reset's to free
        hooks.reset();
        ASSERT_NO_FATAL_FAILURE(player_test::StartInMode13h(options));
        // The reset centres the scripted device; the pointer starts there
        // too, so that a scripted move puts it on the pixel moved to.
        if (have_mouse) point(kScreenWidth / 2, kScreenHeight / 2);
        display.Refill(0);
        vga_screen.pixels = display.data();
        work_screen.pixels = work.data();
        PlayerHooks recording = interface_hooks();
        recording.report_box = record_box;
        recording.interactive_player = nullptr;
        hooks.emplace(recording);
        active_panel = &control_strip;
        interruptible = 1;
        boxes_shown.clear();
        choose_ui_colours();
        player_reset();
    }
    void TearDown() override {
        hl::on_pump({});
        while (ui_show_count > 0) ui_hide();
        reset_interface_state();
        player_reset();
        EXPECT_TRUE(display.GuardsIntact()) << "something was written outside the screen";
        hooks.reset();
        work_screen.pixels = nullptr;
        reset_player_state();
        hl::disable();
        ScratchDirTest::TearDown();
    }
    // An animation of `frames` frames loaded for stepping, its first frame on show.
    void load(int frames, int speed = 5) {
        write_animation(dir() / "ANIM.FLI", frames, speed);
        ASSERT_EQ(load_fli_named("ANIM.FLI"), 1);
    }
    // The pointer moved to (x, y) and the move taken in.
    static void move_to(int x, int y) {
        hl::move(x, y);
        while (hl::pending() > 0) input_poll();
    }
    static int at(int x, int y) { return vga_screen.pixels[y * kScreenWidth + x]; }
    // The pointer at (x, y) from the next poll on.
    static void point(int x, int y) {
        motion_x = static_cast<int16_t>(4 * x);
        motion_y = static_cast<int16_t>(4 * y);
        pointer_x = static_cast<int16_t>(x);
        pointer_y = static_cast<int16_t>(y);
    }
};

// The pixels at (x, y) of a screen's worth of pixels (the display's by
// default) against a picture: each character stands for the colour the
// legend gives it.
inline void expect_picture(int x, int y, const std::vector<std::string>& rows,
                           const std::map<char, int>& legend, const std::string& what,
                           const uint8_t* screen = nullptr) {
    if (screen == nullptr) screen = vga_screen.pixels;
    int wrong = 0;
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const int want = legend.at(rows[r][c]);
            const int px = x + static_cast<int>(c), py = y + static_cast<int>(r);
            const int got = screen[py * kScreenWidth + px];
            if (got != want && wrong++ < 4)
                ADD_FAILURE() << what << ": pixel (" << px << ", " << py << ") is " << got << ", not "
                              << want;
        }
    EXPECT_EQ(wrong, 0) << what;
}

}  // namespace interactive_test
