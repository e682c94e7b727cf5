// Start-up of the player: the display checked and the machine prepared,
// the off-screen picture taken, the command line acted on, then the wait.
// Every way out is the machine's (machine.h). Results are 1 for success
// and 0 for failure.
#pragma once
#include <string>

namespace player {

// Sets mode 13h and prepares the machine: start-up directory, mouse, drive
// list, the start-up palette in the DAC, Ctrl+C and Ctrl+Break answered
// "carry on". 0 when the display cannot show mode 13h: the reason has then
// been printed on standard output.
[[nodiscard]] int display_init();

// Plays a .FLI or .GIF name, or runs any other name as a script. 1 to go on
// into the interactive player (a script that ended asking for it), 0 to
// leave. Leaving after a failure, it puts in command_line_failure the line
// that says what failed (the boxes have said it to the user already).
int handle_command_line(int argc, char** argv);
// Empty unless the command line's show or script failed.
extern std::string command_line_failure;

// The whole program: start-up, the command line and the wait, ended only
// through player_exit. The exit status.
int player_main(int argc, char** argv);

}  // namespace player
