// Playback: files chosen by their name's ending, animations paced on the
// 70 Hz clock, pictures shown for a while, the keys that change the speed,
// hold or stop a show, fades from and to white, and single-frame stepping
// for the interactive player.
#pragma once
#include <array>
#include <cstdint>

#include "player/core/fli_read.h"
#include "player/core/screen.h"

namespace player {

// Transition codes, as scripts name them.
constexpr int kFadeIn = 30;
constexpr int kFadeOut = 31;
constexpr int kCut = 32;

// A loop count of this or more plays for ever.
constexpr int kLoopForever = 999;

// The header of the animation played or stepped; `fli_header.speed` is the
// delay between frames that the speed keys and controls change.
extern PlayHeader fli_header;
extern int16_t speed_saved;     // the file's own speed; F10 goes back to it
extern int16_t speed_override;  // -1, or the speed a script asked for
extern int16_t speed_min, speed_max;
extern uint32_t next_time;                  // tick count at which the next frame is due
extern int32_t second_frame_pos;            // file offset of the second frame
extern uint8_t fli_is_open;                 // an animation is loaded for stepping
extern uint16_t fli_handle;                 // and this is its handle
extern uint16_t frame_number;               // 1-based frame on show while stepping
extern int16_t frame_index;                 // its 0-based copy for the frame slider
extern uint8_t gif_wait;                    // 1 while a picture is shown for its pause
extern uint16_t lock_key;                   // the Ctrl letter that engaged the show lock
extern uint8_t key_ctrl;                    // Ctrl was held with the last key polled
extern uint8_t script_abort;                // Escape ended a show (scripts stop on it)
extern uint8_t interruptible;               // while 1 a key or the right button may stop a show
extern std::array<char, 100> current_file;  // the animation loaded for stepping

// Stepping back takes the interface off the picture while it changes,
// through the installed hooks' hide and show (player_hooks.h).

// 1 when the name ends in ".GIF" or ".FLI" (any case) and it was shown, 0
// for any other name, the display untouched. With `defaults` the file's own
// speed, no pause, for ever and no fades.
int play_file(const char* name, int speed, int pause, int loops, int fade_in_code, int fade_out_code,
              int defaults);
void show_gif(const char* name, double pause, int fade_in_code, int fade_out_code);
void play_fli(const char* name, int speed, double pause, int loops, int fade_in_code, int fade_out_code);
void play_loops(const char* name, Screen& screen, int loops);

// Waits for the tick count `target` while answering the mouse and the keys:
// 0 to stop the show, 1 to go on.
int wait_frame_time(uint32_t target);
// One round of the same without the time: 0 to stop, 1 to go on.
int pause_check();
int show_key(uint16_t key);
void speed_key(uint16_t key);

void fade_in(const char* name, int steps, int delay_ms);
void fade_out(int steps, int delay_ms);

// Stepping for the interactive player.
int fli_load(const char* name, Screen& screen, int show, int close_after);
int fli_step(Screen& screen, int show);
void fli_goto(int current, int target);
void fli_step_back();
void fli_close();
void set_frame_number(int n);

// Every global of playback back to its state before start-up.
void reset_playback_state();

}  // namespace player
