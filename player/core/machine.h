// The machine services everything else of the player stands on: the heap,
// the texts the machine itself shows, the BIOS video mode and the one way
// out, which puts the directory and the video mode back and closes the
// display. Nothing here knows of the readers, playback or scripts, so they
// can all use it.
#pragma once
#include <cstdint>
#include <initializer_list>

namespace player {

// The BIOS video mode found at start-up, set again on the way out.
extern uint16_t saved_video_mode;
// 1 once a timer handler is in place; the layer's clock stands in for the
// timer, so nothing is ever installed and the way out has none to give back.
extern uint16_t timer_installed;

// The mode the BIOS reports (INT 10h AH=0Fh) and a mode set through it
// (AH=00h); setting 13h opens the display, any other mode closes it.
[[nodiscard]] int video_mode_now();
void set_video_mode(int mode);

// The texts the player shows in the interface's message box.
inline constexpr const char* kNoMouseNotice[] = {"NOTE: Mouse driver not found--",
                                                 "System will operate without mouse."};
inline constexpr const char* kOutOfMemory = "Out of memory!";
// A start-up directory deeper than DOS can name is not cut into another
// name: the player says so and keeps to the directory it was started in.
inline constexpr const char* kLongDirNotice[] = {"Directory name too long for DOS:",
                                                 "staying where the player started."};

// Shows the lines in the interface's message box and waits until they are
// acknowledged. While the interface has put no box in place the lines are
// not shown and the caller goes on, as after a box that could not be shown.
void show_message(std::initializer_list<const char*> lines);

// `size` bytes from the heap; when there are none, "Out of memory!" is
// shown and the result is null, so a caller only tests for null. The heap
// is the installed hooks' (std::malloc; the tests give one that runs out).
void* alloc_or_report(uint16_t size);
void free_if(void* pointer);

// Back to the start-up directory and the saved video mode (which closes
// the display).
void restore_machine();

// The program's exit status: 0 on every way out the program takes itself
// but two, a display that could not be opened, after which nothing was
// shown and a caller must see the failure, and a name on the command line
// that could not be shown or a script of it with a mistake (Failed). Ended
// from outside: 1 when the display was lost, 128 and the signal's number
// for SIGTERM and SIGHUP (see pc/leave.h).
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

// The machine's own flags back to their state before start-up.
void reset_machine_state();

}  // namespace player
