#include "editor/editor_state.h"

#include <array>
#include <cstddef>

namespace editor {

namespace {

constexpr std::size_t kGroups = static_cast<std::size_t>(StateGroup::Count);

// Filled while the program starts, so it lives in a function: a file's
// registration may come before this file's own start.
std::array<StateReset, kGroups>& Resets() {
    static std::array<StateReset, kGroups> table{};
    return table;
}

}  // namespace

bool RegisterStateReset(StateGroup group, StateReset reset) {
    Resets()[static_cast<std::size_t>(group)] = reset;
    return true;
}

void ResetEditorState() {
    for (StateReset reset : Resets())
        if (reset != nullptr) reset();
}

}  // namespace editor
