// A program's mutable state in groups, each with the function that puts it
// back as it was before start-up (the tests run a program more than once in
// one process). Each group's file registers its reset under the group's
// name in the program's own enum (which ends with Count); ResetState runs
// them all in the enum's order, so a group cannot be left out and the order
// is written in one place. One table per enum, so the two programs never
// share one.
#pragma once
#include <array>
#include <cstddef>

namespace base {

using StateReset = void (*)();

template <typename Group>
std::array<StateReset, static_cast<std::size_t>(Group::Count)>& StateResets() {
    // Filled while the program starts, so it lives in a function: a file's
    // registration may come before any other file's own start.
    static std::array<StateReset, static_cast<std::size_t>(Group::Count)> table{};
    return table;
}

// Puts `reset` in the place of `group`; true, so a file can register when it
// starts. A group whose file is not in the program has nothing to reset.
template <typename Group>
bool RegisterStateReset(Group group, StateReset reset) {
    StateResets<Group>()[static_cast<std::size_t>(group)] = reset;
    return true;
}

// Every registered group back to its state before start-up.
template <typename Group>
void ResetState() {
    for (StateReset reset : StateResets<Group>())
        if (reset != nullptr) reset();
}

}  // namespace base
