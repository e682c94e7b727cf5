#include "player/core/startup.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "pc/input.h"
#include "pc/key_words.h"
#include "pc/leave.h"
#include "player/core/fli_read.h"
#include "player/core/gif_load.h"
#include "player/core/machine.h"
#include "player/core/on_show.h"
#include "player/core/pc_services.h"
#include "player/core/playback.h"
#include "player/core/player_hooks.h"
#include "player/core/player_input.h"
#include "player/core/player_state.h"
#include "player/core/reports.h"
#include "player/core/screen.h"
#include "player/core/script.h"

namespace player {

namespace {

// Without an interactive player handed in, the cleared screen waits
// for Escape or q; a close of the window leaves from within the poll.
[[noreturn]] void wait_to_leave() {
    screen_clear(vga_screen);
    for (;;) {
        wait_input();
        if (!key_hit) continue;
        const int character = key_code & 0xFF;
        if (key_code == pc::kKeyEscape || character == 'q' || character == 'Q') player_exit();
    }
}

// The display lost or a signal to stop: the one way out as well. A lost
// display can show nothing more, so it is said on standard error.
void leave_from_outside(const pc::OutsideEnd& end) {
    if (end.cause == pc::OutsideCause::DisplayLost) std::fputs(kDisplayLostLine, stderr);
    player_exit(static_cast<ExitStatus>(pc::exit_status(end)));
}

[[noreturn]] void run_player(int argc, char** argv) {
    pc::set_outside_end_handler(leave_from_outside);
    pc::catch_end_signals();
    if (!display_init()) player_exit(ExitStatus::NoDisplay);
    void* buffer = alloc_or_report(kScreenBytes);
    if (buffer == nullptr) player_exit();
    work_screen.pixels = static_cast<uint8_t*>(buffer);
    if (!handle_command_line(argc, argv)) {
        if (command_line_failure.empty()) player_exit();
        std::fprintf(stderr, "player: %s\n", command_line_failure.c_str());
        player_exit(ExitStatus::Failed);
    }
    if (start_dir[0] == '\0') show_message({kLongDirNotice[0], kLongDirNotice[1]});
    if (!have_mouse) show_message({kNoMouseNotice[0], kNoMouseNotice[1]});
    if (player_hooks().interactive_player != nullptr) player_hooks().interactive_player();
    wait_to_leave();
}

// What the last failed show on the command line ran into, from the
// readers' records; empty when every show went well.
std::string show_failure() {
    if (fli_problem.fault != FliFault::None) return fli_problem_line(fli_problem);
    if (gif_problem.fault != GifFault::None) return gif_problem_line(gif_problem);
    return {};
}

}  // namespace

std::string command_line_failure;

int display_init() {
    saved_video_mode = static_cast<uint16_t>(video_mode_now());
    set_video_mode(kMode13);
    if (video_mode_now() != kMode13) {
        std::fputs("Not a VGA/MCGA display, sorry\n", stdout);
        std::printf("Unable to open the display: %s\n", mode_set_failure().c_str());
        return 0;
    }
    start_dir = read_current_dir() ? current_dir : DirText{};
    have_mouse = static_cast<uint16_t>(reset_mouse_driver());
    // The layer's clock counts the 70 Hz ticks by itself (ticks(), screen.h):
    // there is no timer to speed up, so timer_installed stays 0. Nor is
    // there a critical-error handler to put in place: a failing file
    // operation of the host already comes back to its caller as a result.
    build_drive_list();
    wait_retrace();
    set_palette(0, 256, vga_cmap.data());
    if (player_hooks().choose_interface_colours != nullptr) player_hooks().choose_interface_colours();
    pc::break_ignore();
    return 1;
}

int handle_command_line(int argc, char** argv) {
    command_line_failure.clear();
    if (argc < 2) return 1;
    fli_problem = {};
    gif_problem = {};
    script_problem = {};
    // A picture the loader cannot open is passed over without a word, and
    // its five seconds would show nothing: named here, it is said at once.
    if (suffix_is(argv[1], ".GIF") && !gif_can_open(argv[1])) {
        report_cant_find(argv[1]);
        command_line_failure = gif_problem_line(gif_problem);
        return 0;
    }
    if (play_file(argv[1], 0, 0, 0, 0, 0, 1)) {
        command_line_failure = show_failure();
        return 0;
    }
    // Any other name is a script, which leaves the program unless it ends
    // asking for the player.
    exit_after_script = 1;
    std::array<char, kCommandNameSize> name{};
    if (std::strlen(argv[1]) >= name.size()) {
        // Cut, it could name another file.
        script_error(kLongScriptName, -1);
        script_problem.script = argv[1];
        command_line_failure = script_problem_line(script_problem);
        return 0;
    }
    std::strcpy(name.data(), argv[1]);
    script_run(name);
    if (exit_after_script) {
        // A mistake stops the script; a show that failed does not, but the
        // run did not show what it was asked to.
        command_line_failure = script_problem.found ? script_problem_line(script_problem) : show_failure();
        return 0;
    }
    player_reset();
    load_interface_palette();
    interruptible = 1;
    return 1;
}

int player_main(int argc, char** argv) {
    try {
        run_player(argc, argv);
    } catch (const PlayerExit& exit) {
        return static_cast<int>(exit.status);
    }
}

namespace {

// The off-screen buffer given back and the command line's last word
// forgotten, as before start-up.
void reset_startup_state() {
    free_if(work_screen.pixels);
    work_screen.pixels = nullptr;
    command_line_failure.clear();
}
[[maybe_unused]] const bool startup_registered =
    register_state_reset(StateGroup::Startup, reset_startup_state);

}  // namespace

}  // namespace player
