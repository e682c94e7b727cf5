// The player's one hook table and its one reset: a table installed for a
// scope puts the one before back however the scope ends, and one reset
// puts every group of the player's state back as before start-up, in an
// order that gives back what a group saved before the machine goes.
#include "player/core/player_state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>

#include "mode13h.h"
#include "pc/headless.h"
#include "player/core/fli_read.h"
#include "player/core/gif_load.h"
#include "player/core/machine.h"
#include "player/core/on_show.h"
#include "player/core/pc_services.h"
#include "player/core/playback.h"
#include "player/core/player_hooks.h"
#include "player/core/player_input.h"
#include "player/core/screen.h"
#include "player/core/script.h"
#include "player/core/startup.h"
#include "player/ui/filesel.h"
#include "player/ui/show.h"
#include "player/ui/widget.h"
#include "state_cases.h"
#include "support/scratch_dir.h"

using namespace player;

namespace {

// Each of these functions is used only by its address, so a hook table can be told apart by which
// of them it holds.
int box_a(char**) { return 1; }
int box_b(char**) { return -1; }
void colours() {}
void* no_heap(std::size_t) { return nullptr; }

// Compares the seven hooks named here by pointer, so two tables are equal only when each of these
// slots points at the same function.
bool same(const PlayerHooks& a, const PlayerHooks& b) {
    return a.choose_interface_colours == b.choose_interface_colours && a.report_box == b.report_box &&
           a.hide_interface == b.hide_interface && a.show_interface == b.show_interface &&
           a.interactive_player == b.interactive_player && a.heap_allocate == b.heap_allocate &&
           a.script_show == b.script_show;
}

// The nested table is built while the outer one is in force, and the inner one is then left by an
// exception. The outer table must come back on that path, and after the outer scope the table that
// was there before the test began must come back, whatever that table was.
TEST(PlayerHooksTable, AnInstalledTableLastsItsScopeAndTheOneBeforeComesBackHoweverItEnds) {
    const PlayerHooks before = player_hooks();
    PlayerHooks outer;
    outer.report_box = box_a;
    outer.choose_interface_colours = colours;
    {
        // The installed table lasts only as long as this object, which ends at the closing brace.
        const PlayerHooksInstalled installed(outer);
        EXPECT_TRUE(same(player_hooks(), outer));
        try {
            PlayerHooks inner = with_report_box(box_b);
            inner.heap_allocate = no_heap;
            const PlayerHooksInstalled nested(inner);
            EXPECT_EQ(player_hooks().report_box, box_b);
            EXPECT_EQ(player_hooks().choose_interface_colours, colours) << "the rest of the table is kept";
            EXPECT_EQ(player_hooks().heap_allocate, no_heap);
            throw std::runtime_error("leaving early");
        } catch (const std::runtime_error&) {
        }
        EXPECT_TRUE(same(player_hooks(), outer)) << "the nested table is gone after the throw";
    }
    EXPECT_TRUE(same(player_hooks(), before));
}

// Compares the table in force against a default-built one, so this holds only if every earlier
// test put back what it installed. A default-built table holds std::malloc as its heap hook.
TEST(PlayerHooksTable, TheTableBeforeAnyIsInstalledIsEmptyButForTheHeap) {
    const PlayerHooks empty;
    EXPECT_TRUE(same(player_hooks(), empty));
    EXPECT_EQ(empty.heap_allocate, std::malloc);
}

// Values the change steps put into the state, each one different from what the reset gives, so a
// group that is not reset fails its check.
int keep_loading() { return 1; }
Widget some_panel;
const char* kSomeSuffix = ".FLI";
// Filled by the callback passed to ExpectEachGroupReset. The screens check then needs vga_cmap,
// after the reset, to equal the palette held when that callback ran.
Cmap startup_cmap;
// A handle from file_open; the files check treats 0 as no file having been opened.
uint16_t state_file = 0;

// Each group's state changed, then the one reset; every group is back.
TEST(PlayerState, OneResetPutsEveryGroupBackAsBeforeStartUp) {
    const support::ScratchDir scratch;  // for the file the run leaves open
    // Each case has a name, a step that moves its group away from the reset values, and a check of
    // those values. The steps chain their assignments with the comma operator. Several reset
    // values are not zero: loop_count 1, token_line -1, speed_override -1, speed_max 120 and
    // interruptible 1.
    const player_test::StateCase cases[] = {
        {"interface", [] { ui_show_count = 3, active_panel = &some_panel; },
         [] { return ui_show_count == 0 && active_panel == nullptr; }},
        {"file selector", [] { name_confirmed = 1, file_name[0] = 'X', wanted_suffix = kSomeSuffix; },
         [] { return name_confirmed == 0 && file_name[0] == '\0' && wanted_suffix[0] == '\0'; }},
        {"script", [] { loop_count = 7, token_line = 4, check_pass = 1, exit_after_script = 1; },
         [] { return loop_count == 1 && token_line == -1 && check_pass == 0 && exit_after_script == 0; }},
        {"on show", [] { gif_on_show = 1, frame_last = 7; },
         [] { return gif_on_show == 0 && frame_last == 0; }},
        {"playback", [] { speed_override = 9, speed_max = 3, script_abort = 1, interruptible = 0; },
         [] { return speed_override == -1 && speed_max == 120 && script_abort == 0 && interruptible == 1; }},
        {"GIF loader",
         [] {
             // The buffer comes from malloc, and the check needs the reset to leave the reader's
             // buffer null.
             gif_problem = {.fault = GifFault::Truncated, .name = "A.GIF"}, gif_poll = keep_loading,
             gif_lines.lines_done = 4, gif_reader.buffer = static_cast<uint8_t*>(std::malloc(kReaderBuffer));
         },
         [] {
             // The problem must lose its name as well as its fault.
             return gif_problem.fault == GifFault::None && gif_problem.name.empty() && gif_poll == nullptr &&
                    gif_lines.lines_done == 0 && gif_reader.buffer == nullptr;
         }},
        {"FLI reader",
         [] { fli_problem = {.fault = FliFault::Mangled, .name = "A.FLI", .frame = 3}, fli_frames_read = 5; },
         [] {
             // The frame number of the last problem is cleared along with its fault and name.
             return fli_problem.fault == FliFault::None && fli_problem.name.empty() &&
                    fli_problem.frame == 0 && fli_frames_read == 0;
         }},
        {"start-up",
         [] {
             // A real screen-sized pixel buffer, which the check needs to be null again after the
             // reset.
             command_line_failure = "A.FLI: File truncated!",
             work_screen.pixels = static_cast<uint8_t*>(std::malloc(kScreenBytes));
         },
         [] { return command_line_failure.empty() && work_screen.pixels == nullptr; }},
        {"machine", [] { saved_video_mode = 0x13, timer_installed = 1; },
         [] { return saved_video_mode == 0 && timer_installed == 0; }},
        {"video mode", [] { player_test::StartInMode13h(); },
         [] { return current_video_mode() == kTextMode && vga_screen.pixels == nullptr; }},
        {"screens", [] { vga_cmap.fill(9), work_cmap.fill(9); },
         [] { return vga_cmap == startup_cmap && work_cmap == Cmap{}; }},
        {"input", [] { key_code = 0x011B, key_hit = 1, have_mouse = 1; },
         [] { return key_code == 0 && key_hit == 0 && have_mouse == 0; }},
        // The reset closes what a run left open: the file is read no more.
        {"files",
         [] {
             // Creates an empty file, so that file_open below has something to open for reading.
             std::fclose(std::fopen("STATE.BIN", "wb"));
             // The handle is kept so that the check can try to seek it after the reset.
             state_file = file_open("STATE.BIN", kOpenRead);
         },
         // A closed handle cannot be moved.
         [] { return state_file == 0 || file_seek(state_file, 0, kSeekStart) == -1; }},
        {"drives", [] { drive_count = 3, current_drive = 2, start_dir[0] = 'D'; },
         [] { return drive_count == 0 && current_drive == 0 && start_dir[0] == '\0'; }},
    };
    // Passes the cases together with a callback that records the colour map at that moment into
    // startup_cmap.
    player_test::ExpectEachGroupReset(cases, [] { startup_cmap = vga_cmap; });
}

}  // namespace
