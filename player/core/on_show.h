// What the interactive player has on show: nothing (after player_reset), a
// picture, or an animation open for stepping. Start-up and the interface's
// commands both reset it, so it lives below the interface.
#pragma once
#include <cstdint>

namespace player {

// 1 while a picture loaded from the FILE menu is on show; the animation
// controls of the control strip do nothing then.
extern uint8_t gif_on_show;
// The highest frame index of the animation loaded for stepping (its frame
// count - 1), 0 after player_reset; the frame slider's upper bound.
extern int16_t frame_last;

// Closes the animation loaded for stepping, clears the screen and forgets
// what was on show: frame 1, speed 0 and no room to raise it, no name, and
// the window's caption the program's alone.
void player_reset();
// The whole 320 x 200 display in colour 0.
void clear_screen();
// Puts the interface's colours into `vga_cmap` and, after a retrace, into
// the display.
void load_interface_palette();
// Nothing on show, as before start-up; the screen and the caption are left
// as they are.
void reset_on_show_state();

}  // namespace player
