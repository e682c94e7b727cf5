// The player's mutable state in groups, each with the function that puts
// it back as it was before start-up (the tests run the program more than
// once in one process). Each group's file registers its reset under its
// name below; reset_player_state runs them all in this order, so a group
// cannot be left out and the order is written in one place.
#pragma once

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

using StateReset = void (*)();
// Puts `reset` in the place of `group`; true, so a file can register when
// it starts. A group whose file is not in the program has nothing to reset.
bool register_state_reset(StateGroup group, StateReset reset);

// Every registered group back to its state before start-up.
void reset_player_state();

}  // namespace player
