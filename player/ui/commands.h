// The interactive player: the loop that sends each mouse or keyboard event
// to the menu bar, the control strip or the key commands; the control strip
// along the bottom seventeen rows, with buttons and sliders for stepping
// and playing an animation; and the commands the menus and the strip start.
#pragma once
#include <cstdint>

#include "player/core/player_hooks.h"

namespace player {

struct Widget;
struct SliderState;

// The longest delay between frames, in ticks of the 70 Hz clock, that the
// speed slider and the keys reach.
constexpr int16_t kSlowestSpeed = 120;

// The strip and the two sliders in it.
extern Widget control_strip;
extern Widget frame_slider, speed_slider;
extern SliderState frame_slider_state, speed_slider_state;

// The strip's icons: rows of bits, most significant bit leftmost.
struct Icon;
extern const Icon up_arrow_icon, down_arrow_icon, play_icon;

// Runs until the program leaves through player_exit; never returns.
[[noreturn]] void interactive_loop();
// The interface's part of the player's hooks: its colour choice, message
// box, hide and show and this loop, for the program to install.
[[nodiscard]] PlayerHooks interface_hooks();
// Acts on the key in key_code after a poll that read one.
void key_command();

// ---- Commands of the FILE and PLAYER menus ----
// Each runs with the interface off the screen; its caller takes it off and
// puts it back.
void cmd_load_fli();
void cmd_load_gif();
void cmd_load_script();
void cmd_about();
// The question the QUIT item and the q key ask.
inline constexpr const char* kQuitQuestion = "Exit player program?";
// Asks it; on yes the program leaves through player_exit.
void ask_to_quit();
// The loads once a name is chosen: the player reset and the animation
// opened for stepping with its first frame on show, or the picture shown.
// 1 when it is on show, 0 when it could not be read (reported; the screen
// stays cleared).
int load_fli_named(const char* name);
int load_gif_named(const char* name);
void run_script_named(const char* name);

// The about box's lines.
extern const char* const kAboutLines[8];

// ---- The control strip's procedures ----
void cmd_rewind(Widget* w);
void cmd_last_frame(Widget* w);
void cmd_play(Widget* w);
void frame_slider_click(Widget* w);
void frame_slider_draw(Widget* w);
// The speed slider's bounds follow the playback limits each time it is drawn.
void speed_slider_draw(Widget* w);

}  // namespace player
