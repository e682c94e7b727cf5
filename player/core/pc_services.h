// The machine's interrupt, file and drive services under the plain names
// the player calls them by, and the player's part in the machine: its own
// screen behind mode 13h and the machine's state among the player's groups
// (player_state.h).
#pragma once
#include "pc/dos_files.h"
#include "pc/drives.h"
#include "pc/int86.h"

namespace player {

using pc::int86;
using pc::kFlagCarry;
using pc::kFlagZero;
using pc::Regs;

using pc::current_video_mode;
using pc::kMode13;
using pc::kTextMode;
using pc::mode_set_failure;

using pc::file_close;
using pc::file_close_all;
using pc::file_close_if;
using pc::file_error_text;
using pc::file_open;
using pc::file_open_error;
using pc::file_read;
using pc::file_seek;
using pc::file_write;
using pc::kFileHandles;
using pc::kFirstHandle;
using pc::kOpenRead;
using pc::kOpenReadWrite;
using pc::kOpenWrite;
using pc::kSeekCurrent;
using pc::kSeekEnd;
using pc::kSeekStart;
using pc::open_regular;

using pc::build_drive_list;
using pc::change_dir;
using pc::current_dir;
using pc::current_dir_or_start;
using pc::current_drive;
using pc::DirScan;
using pc::DirText;
using pc::drive_count;
using pc::drive_is_valid;
using pc::drive_list;
using pc::find_first;
using pc::find_next;
using pc::kDirTextSize;
using pc::kDosDirSize;
using pc::read_current_dir;
using pc::select_drive;
using pc::start_dir;
using pc::suffix_is;

// Puts the player's screen behind mode 13h, so that setting the mode points
// `vga_screen` at the display, and registers the resets of the video mode,
// the drives and the file handles; true. It runs as the program starts. It
// is started from this header rather than from a file of its own, which
// the linker would leave out of a program that calls nothing in it: every
// program that names the machine through this header has the player's
// part in it.
bool join_player_machine();
[[maybe_unused]] inline const bool player_machine_joined = join_player_machine();

}  // namespace player
