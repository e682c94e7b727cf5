// The editor's mutable state in groups (see base/state_resets.h): each
// group's file registers its reset under its name below, and
// ResetEditorState runs them all in this order.
#pragma once
#include "base/state_resets.h"

namespace editor {

enum class StateGroup : int {
    // What is on show first, then what lies beneath it.
    EndText,
    Panel,
    Graphics,
    Store,
    History,
    Model,
    Count
};

using base::StateReset;
inline bool RegisterStateReset(StateGroup group, StateReset reset) {
    return base::RegisterStateReset(group, reset);
}
// Every registered group back to its state before start-up.
inline void ResetEditorState() { base::ResetState<StateGroup>(); }

}  // namespace editor
