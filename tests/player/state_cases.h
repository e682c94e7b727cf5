// The one reset checked group by group: each group changed as a run
// changes it, the change seen, then reset_player_state puts it back.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <span>

#include "pc/headless.h"
#include "player/core/player_state.h"

namespace player_test {

struct StateCase {
    const char* group;
    std::function<void()> change;
    std::function<bool()> as_before;  // the group as before start-up
};

// `prepare` runs after the first reset, before any case.
inline void ExpectEachGroupReset(std::span<const StateCase> cases,
                                 const std::function<void()>& prepare = {}) {
    pc::headless::enable();
    player::reset_player_state();
    if (prepare) prepare();
    for (const StateCase& c : cases) {
        ASSERT_TRUE(c.as_before()) << c.group << ": as before start-up to begin with";
        c.change();
        EXPECT_FALSE(c.as_before()) << c.group << ": the change shows";
        player::reset_player_state();
        EXPECT_TRUE(c.as_before()) << c.group;
    }
    pc::headless::disable();
}

}  // namespace player_test
