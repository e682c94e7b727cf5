// The editor from its command line to Quit: start-up, the main loop and
// the ways out.
#pragma once
#include <cstdint>
#include <vector>

#include "core/import.h"
#include "editor/panel.h"

namespace editor {

// argv[1] and argv[2] name the pictures; photos among them are shown
// fitted to 320x200 by `fit`.
int zentx_main(int argc, char** argv, photo::Fit fit);
// One turn of the main loop: the next action taken and served, and any
// change it made to the matrices kept as one step to take back. Quit only
// when the editor is to end.
Action MainLoopTurn(photo::Fit fit, std::vector<uint16_t>& keys_before_preview);
// The editing screen could not be opened again: the editor ends as it does
// when its display is lost.
[[noreturn]] void LeaveWithoutScreen();

}  // namespace editor
