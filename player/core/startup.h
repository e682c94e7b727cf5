// Start-up of the player and its one way out: the display checked and the
// machine prepared, the off-screen picture taken, the command line acted
// on; every way out puts the directory and the video mode back and closes
// the display. Results are 1 for success and 0 for failure.
#pragma once
#include <cstdint>
#include <string>

// The BIOS video mode found at start-up, set again on the way out.
extern uint16_t saved_video_mode;
// 1 once a timer handler is in place; the layer's clock stands in for the
// timer, so nothing is ever installed and the way out has none to give back.
extern uint16_t timer_installed;
// Set when a script run from the command line ends asking to leave.
extern uint8_t exit_after_script;
// While 1 a key or the right mouse button may stop a show.
extern uint8_t interruptible;

// The texts start-up shows in the interface's message box.
inline constexpr const char* kNoMouseNotice[] = {"NOTE: Mouse driver not found--",
                                                 "System will operate without mouse."};
inline constexpr const char* kOutOfMemory = "Out of memory!";
// A start-up directory deeper than DOS can name is not cut into another
// name: the player says so and keeps to the directory it was started in.
inline constexpr const char* kLongDirNotice[] = {"Directory name too long for DOS:",
                                                 "staying where the player started."};

// Sets mode 13h and prepares the machine: start-up directory, mouse, drive
// list, the start-up palette in the DAC, Ctrl+C and Ctrl+Break answered
// "carry on". 0 when the display cannot show mode 13h: the reason has then
// been printed on standard output.
[[nodiscard]] int display_init();
// Undoes display_init: back to the start-up directory, the saved video mode
// set again (which closes the display).
void restore_machine();

// The program's exit status: 0 on every way out the program takes itself
// but two, a display that could not be opened, after which nothing was
// shown and a caller must see the failure, and a name on the command line
// that could not be shown or a script of it with a mistake (Failed). Ended from outside: 1 when the
// display was lost, 128 and the signal's number for SIGTERM and SIGHUP
// (see pc/leave.h).
enum class ExitStatus : int {
    Done = 0,
    NoDisplay = 1,
    Failed = 1,
    DisplayLost = 1,
    Terminated = 143,
    HungUp = 129
};
inline constexpr const char* kDisplayLostLine = "player: lost the connection to the display\n";
// What player_exit throws once the machine is restored, for player_main to
// end the program with. Not a std::exception, so no handler of errors on
// the way takes it for one.
struct PlayerExit {
    ExitStatus status;
};
// The one way out: restore_machine, then the program ends with `status`.
// It never returns.
[[noreturn]] void player_exit(ExitStatus status = ExitStatus::Done);
// Takes player_exit when the window was asked to close; every poll of the
// player calls it, so a close ends the program from wherever it waits.
void leave_if_window_closed();

// Plays a .FLI or .GIF name, or runs any other name as a script. 1 to go on
// into the interactive player (a script that ended asking for it), 0 to
// leave. Leaving after a failure, it puts in command_line_failure the line
// that says what failed (the boxes have said it to the user already).
int handle_command_line(int argc, char** argv);
// Empty unless the command line's show or script failed.
extern std::string command_line_failure;

// `size` bytes from the heap; when there are none, "Out of memory!" is
// shown and the result is null, so a caller only tests for null. The heap
// is the installed hooks' (std::malloc; the tests give one that runs out).
void* alloc_or_report(uint16_t size);
void free_if(void* pointer);

// The whole program: start-up, the command line and the wait, ended only
// through player_exit. The exit status.
int player_main(int argc, char** argv);
