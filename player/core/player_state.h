// The player's mutable state in groups (see base/state_resets.h): each
// group's file registers its reset under its name below, and
// reset_player_state runs them all in this order.
#pragma once
#include "base/state_resets.h"

namespace player {

enum class StateGroup : int {
    // The interface first: it gives back the blocks it saved.
    Interface,
    FileSelect,
    Boxes,
    Menus,
    Commands,
    Fields,
    Sliders,
    Widgets,
    Colours,
    // Then the core, from what is on show down to the machine. The readers
    // close what they hold open before the machine goes.
    Script,
    OnShow,
    Playback,
    GifReader,
    FliReader,
    Startup,
    Machine,
    VideoMode,
    Screens,
    Input,
    Files,
    Drives,
    Count
};

using base::StateReset;
inline bool register_state_reset(StateGroup group, StateReset reset) {
    return base::RegisterStateReset(group, reset);
}
// Every registered group back to its state before start-up.
inline void reset_player_state() { base::ResetState<StateGroup>(); }

}  // namespace player
