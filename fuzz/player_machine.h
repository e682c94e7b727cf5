// The machine as the player's start-up leaves it, for the harnesses of the
// player's readers: the headless back end with mode 13h set, and report
// boxes answered at once, as a user pressing a key would.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "input_file.h"
#include "pc/headless.h"
#include "player/core/pc_services.h"
#include "player/core/player_hooks.h"
#include "player/core/player_state.h"
#include "player/core/screen.h"
#include "support/guarded_screen.h"

namespace fuzz {

using namespace player;

inline int reports = 0;
inline int AnswerBox(char** lines) {
    fuzz::Expect(lines != nullptr && lines[0] != nullptr, "a report box without lines");
    ++reports;
    return 1;
}

inline PlayerHooks MachineHooks() {
    PlayerHooks hooks;
    hooks.report_box = AnswerBox;
    return hooks;
}

inline void StartPlayerMachine() {
    static bool started = false;
    if (started) return;
    started = true;
    pc::headless::enable();
    reset_player_state();
    Regs in, out;
    in.ax = 0x0013;
    int86(0x10, in, out);
    Expect(vga_screen.pixels != nullptr, "mode 13h could not be set");
    // In place for the rest of the run.
    static const PlayerHooksInstalled hooks(MachineHooks());
}

// A screen of its own whose pixels and colours lie between guard bytes.
struct GuardedScreen {
    support::GuardedBuffer pixels{kScreenBytes, support::GuardedBuffer::kGuardByte, kGuardBytes};
    support::GuardedBuffer cmap{kCmapBytes, support::GuardedBuffer::kGuardByte, kGuardBytes};
    Screen screen;
    GuardedScreen() {
        screen.pixels = pixels.data();
        screen.cmap = cmap.data();
    }
    GuardedScreen(const GuardedScreen&) = delete;
    GuardedScreen& operator=(const GuardedScreen&) = delete;
    void ExpectGuardsKept() const {
        Expect(pixels.GuardsIntact(), "written outside the 64000 bytes of the screen");
        Expect(cmap.GuardsIntact(), "written outside the 768 bytes of the colour map");
        Expect(screen.width == kScreenWidth && screen.height == kScreenHeight && screen.bpr == kScreenWidth,
               "the screen's layout changed");
    }
};

}  // namespace fuzz
