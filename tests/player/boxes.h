// The message boxes a test's code asked for, each a list of lines: tests
// install `record_box` in the place of the interface's box, which answers
// at once. And the hooks a test runs with.
#pragma once
#include <string>
#include <type_traits>
#include <vector>

#include "player/core/player_hooks.h"

namespace player_test {

using namespace player;

using Box = std::vector<std::string>;
inline std::vector<Box> boxes;

inline int record_box(char** lines) {
    Box box;
    for (; *lines != nullptr; ++lines) box.emplace_back(*lines);
    boxes.push_back(box);
    return 1;
}

// Hooks with only the recording box, for PlayerHooksInstalled.
inline PlayerHooks recording_hooks() {
    PlayerHooks hooks;
    hooks.report_box = record_box;
    return hooks;
}

// A table installed for as long as it lives, the one before back at its
// end, that a test changes a field at a time.
class TestHooks {
  public:
    explicit TestHooks(const PlayerHooks& hooks = recording_hooks()) : installed_(hooks) {}
    template <class F>
    void set(F PlayerHooks::*field, std::type_identity_t<F> value) {
        PlayerHooks hooks = player_hooks();
        hooks.*field = value;
        install_player_hooks(hooks);
    }

  private:
    PlayerHooksInstalled installed_;
};

}  // namespace player_test
