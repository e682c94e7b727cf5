/*
 * Links the machine layer to the player's own display. Mode 13h opens and closes it, and the video
 * mode, drives and file handles are registered for reset.
 */
#include "player/core/pc_services.h"

#include <string>

#include "player/core/player_state.h"
#include "player/core/screen.h"

namespace player {

namespace {

// Turns open_player_display's integer result into the bool the mode screen expects, passing the
// failure reason back through `why`.
bool open_mode13_screen(std::string& why) { return open_player_display(why) != 0; }

}  // namespace

bool join_player_machine() {
    pc::install_mode_screen({open_mode13_screen, close_player_display});
    register_state_reset(StateGroup::VideoMode, pc::reset_video_mode);
    register_state_reset(StateGroup::Drives, pc::reset_drive_state);
    register_state_reset(StateGroup::Files, pc::reset_file_handles);
    return true;
}

}  // namespace player
