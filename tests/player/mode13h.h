// The machine as the player's start-up leaves it, for the tests that draw
// and read input: the headless back end, every group of the player's state
// as before start-up, mode 13h set through the video service and the mouse
// driver reset.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "pc/headless.h"
#include "player/core/pc_services.h"
#include "player/core/player_input.h"
#include "player/core/player_state.h"
#include "player/core/screen.h"

namespace player_test {

using namespace player;

// Fails the calling test when the display does not open.
inline void StartInMode13h(const pc::headless::Options& options = {}) {
    pc::headless::enable(options);
    reset_player_state();
    Regs in, out;
    in.ax = 0x0013;
    int86(0x10, in, out);
    ASSERT_NE(vga_screen.pixels, nullptr);
    have_mouse = static_cast<uint16_t>(reset_mouse_driver());
}

}  // namespace player_test
