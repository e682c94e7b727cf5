#include "player/core/player_state.h"

#include <array>
#include <cstddef>

namespace player {

namespace {

// Filled while the program starts, so it lives in a function: a file's
// registration may come before this file's own start.
std::array<StateReset, static_cast<std::size_t>(StateGroup::Count)>& resets() {
    static std::array<StateReset, static_cast<std::size_t>(StateGroup::Count)> table{};
    return table;
}

}  // namespace

bool register_state_reset(StateGroup group, StateReset reset) {
    resets()[static_cast<std::size_t>(group)] = reset;
    return true;
}

void reset_player_state() {
    for (StateReset reset : resets())
        if (reset != nullptr) reset();
}

}  // namespace player
