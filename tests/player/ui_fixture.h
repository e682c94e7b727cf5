// The machine as the player's start-up leaves it, for the interface tests:
// mode 13h on the headless back end, the mouse reset, and a display buffer
// with guard bytes around it so that any write outside the screen shows.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "boxes.h"
#include "mode13h.h"
#include "pc/headless.h"
#include "player/core/pc_services.h"
#include "player/core/player_hooks.h"
#include "player/core/player_input.h"
#include "player/core/player_state.h"
#include "player/core/screen.h"
#include "player/ui/colours.h"
#include "player/ui/show.h"
#include "player/ui/widget.h"
#include "support/guarded_screen.h"

namespace ui_test {

using namespace player;

namespace hl = pc::headless;

constexpr uint8_t kBack = 0xEE;
// Interface colours set by hand where a test draws without choosing them.
constexpr uint16_t kInk = 1, kEdge = 2, kFace = 3, kLit = 4, kHot = 5;

class Ui : public ::testing::Test {
  protected:
    // No hooks but the heap until a test installs its own.
    player_test::TestHooks hooks{PlayerHooks{}};
    support::GuardedScreen display{kBack};

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(player_test::StartInMode13h());
        vga_screen.pixels = display.data();
        display.Fill(kBack);
        ui_ink = kInk;
        ui_edge = kEdge;
        ui_face = kFace;
        ui_lit = kLit;
        ui_hot = kHot;
        ui_forced = 0;
        active_panel = nullptr;
        ui_show_count = 0;
        panel_under = nullptr;
        dialog_stop_flag = 0;
        slider_upper_end = slider_lower_end = 0;
    }
    void TearDown() override {
        EXPECT_TRUE(display.GuardsIntact()) << "something was written outside the screen";
        reset_player_state();
        hl::disable();
    }
    static int at(int x, int y) { return vga_screen.pixels[y * kScreenWidth + x]; }
    static int changed_pixels() {
        return static_cast<int>(std::count_if(vga_screen.pixels, vga_screen.pixels + kScreenBytes,
                                              [](uint8_t p) { return p != kBack; }));
    }
    // The pointer at (x, y) from the next poll on; the scripted device stays
    // where it is, so presses do not move it.
    static void point(int x, int y) {
        motion_x = static_cast<int16_t>(4 * x);
        motion_y = static_cast<int16_t>(4 * y);
        pointer_x = static_cast<int16_t>(x);
        pointer_y = static_cast<int16_t>(y);
    }
};

// The pixels at (x, y) against a picture: each character stands for the
// colour the legend gives it; '.' is the background.
inline void expect_picture(int x, int y, const std::vector<std::string>& rows, std::map<char, int> legend,
                           const std::string& what) {
    legend.emplace('.', kBack);
    int wrong = 0;
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c) {
            const int want = legend.at(rows[r][c]);
            const int got =
                vga_screen.pixels[(y + static_cast<int>(r)) * kScreenWidth + x + static_cast<int>(c)];
            if (got != want && wrong++ < 4)
                ADD_FAILURE() << what << ": pixel (" << x + static_cast<int>(c) << ", "
                              << y + static_cast<int>(r) << ") is " << got << ", not " << want;
        }
    EXPECT_EQ(wrong, 0) << what;
}

}  // namespace ui_test
