// The editor's mutable state in groups, each with the function that puts
// it back as it was before start-up (the program may run more than once in
// one process, as the tests do). Each group's file registers its reset
// under its name below; ResetEditorState runs them all in this order, so a
// group cannot be left out and the order is written in one place.
#pragma once

namespace editor {

enum class StateGroup : int {
    // What is on show first, then what lies beneath it.
    EndText,
    Panel,
    Graphics,
    Store,
    Model,
    Count
};

using StateReset = void (*)();
// Puts `reset` in the place of `group`; true, so a file can register when
// it starts.
bool RegisterStateReset(StateGroup group, StateReset reset);

// Every registered group back to its state before start-up.
void ResetEditorState();

}  // namespace editor
