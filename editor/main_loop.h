// The editor from its command line to Quit: start-up, the main loop and
// the ways out.
#pragma once
#include "core/import.h"

namespace editor {

// argv[1] and argv[2] name the pictures; photos among them are shown
// fitted to 320x200 by `fit`.
int zentx_main(int argc, char** argv, photo::Fit fit);
// The editing screen could not be opened again: the editor ends as it does
// when its display is lost.
[[noreturn]] void LeaveWithoutScreen();

}  // namespace editor
