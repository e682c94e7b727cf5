// The editor from its command line to Quit: start-up, the main loop and
// the ways out.
#pragma once

namespace editor {

int zentx_main(int argc, char** argv);
// The editing screen could not be opened again: the editor ends as it does
// when its display is lost.
[[noreturn]] void LeaveWithoutScreen();

}  // namespace editor
