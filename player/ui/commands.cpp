#include "player/ui/commands.h"

#include <cstring>
#include <span>

#include "pc/key_words.h"
#include "player/core/gif_load.h"
#include "player/core/machine.h"
#include "player/core/on_show.h"
#include "player/core/playback.h"
#include "player/core/player_input.h"
#include "player/core/player_state.h"
#include "player/core/screen.h"
#include "player/core/script.h"
#include "player/ui/filesel.h"
#include "player/ui/font.h"
#include "player/ui/menu.h"
#include "player/ui/message.h"
#include "player/ui/show.h"
#include "player/ui/widget.h"

namespace player {

namespace {

constexpr uint8_t kUpBits[] = {0x10, 0x38, 0x7C, 0x92, 0x10, 0x10, 0x10};
constexpr uint8_t kDownBits[] = {0x10, 0x10, 0x10, 0x92, 0x7C, 0x38, 0x10};
constexpr uint8_t kPlayBits[] = {0x84, 0x00, 0x42, 0x00, 0x63, 0x00, 0x73,
                                 0x80, 0x63, 0x00, 0x42, 0x00, 0x84, 0x00};

DrawnText speed_label{"SPEED"};

// Whether tick count `a` lies before `b`, across the count's wrap.
bool before(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) < 0; }

// A name the player keeps must fit `current_file` whole: rewinding opens
// the file again by that name. A longer one is refused, not cut.
bool fits_current_file(const char* name) {
    if (std::strlen(name) < current_file.size()) return true;
    char line[] = "Name longer than 99 characters";
    message_line(line);
    return false;
}

void keep_name(const char* name) {
    current_file.fill('\0');
    std::strncpy(current_file.data(), name, current_file.size() - 1);
}

// Steps and drags show nothing of a picture: the animation controls only
// act on an animation open for stepping.
bool animation_on_show() { return !gif_on_show && fli_is_open; }

}  // namespace

const Icon up_arrow_icon = {.bits = kUpBits, .width = 8, .height = 7, .centre_x = 4, .centre_y = 3};
const Icon down_arrow_icon = {.bits = kDownBits, .width = 7, .height = 7, .centre_x = 3, .centre_y = 3};
const Icon play_icon = {.bits = kPlayBits, .width = 9, .height = 7, .centre_x = 5, .centre_y = 3};

namespace {
// The sliders' bounds follow the animation each time they are drawn.
constexpr SliderState kFrameSliderFirst = {.low = 0, .high = 0, .value_of = &frame_index, .shown_offset = 1};
constexpr SliderState kSpeedSliderFirst = {
    .low = 0, .high = 0, .value_of = &fli_header.speed, .shown_offset = 0};
}  // namespace
SliderState frame_slider_state = kFrameSliderFirst;
SliderState speed_slider_state = kSpeedSliderFirst;

Widget speed_slider = {.x = 201,
                       .y = 186,
                       .w = 115,
                       .h = 10,
                       .data = &speed_slider_state,
                       .draw = speed_slider_draw,
                       .on_click = slider_click};
namespace {
Widget speed_label_widget = {.next = &speed_slider,
                             .x = 166,
                             .y = 186,
                             .w = 35,
                             .h = 10,
                             .data = speed_label.text,
                             .draw = draw_label};
}  // namespace
Widget frame_slider = {.next = &speed_label_widget,
                       .x = 11,
                       .y = 186,
                       .w = 115,
                       .h = 10,
                       .data = &frame_slider_state,
                       .draw = frame_slider_draw,
                       .on_click = frame_slider_click};
// The buttons in the order the strip lists them after its root; a click
// is searched for from the last.
namespace {
Widget play_button = {.next = &frame_slider,
                      .x = 129,
                      .y = 187,
                      .w = 10,
                      .h = 8,
                      .data = const_cast<Icon*>(&play_icon),
                      .draw = draw_icon,
                      .on_click = cmd_play};
Widget last_frame_button = {.next = &play_button,
                            .x = 140,
                            .y = 187,
                            .w = 8,
                            .h = 8,
                            .data = const_cast<Icon*>(&down_arrow_icon),
                            .draw = draw_icon,
                            .on_click = cmd_last_frame,
                            .key = pc::kKeyDown};
Widget rewind_button = {.next = &last_frame_button,
                        .x = 2,
                        .y = 187,
                        .w = 8,
                        .h = 8,
                        .data = const_cast<Icon*>(&up_arrow_icon),
                        .draw = draw_icon,
                        .on_click = cmd_rewind,
                        .key = pc::kKeyUp};
}  // namespace
Widget control_strip = {.children = &rewind_button, .x = 0, .y = 183, .w = 319, .h = 16, .draw = draw_box};

// Four lines on the product, four on its use.
const char* const kAboutLines[8] = {
    "Zentix player 0.3",
    "Plays the picture morphs of Zentix:",
    "FLI animations, GIF pictures and",
    "scripts that show them one by one.",
    "",
    "Enter plays and the arrows step;",
    "space or the right button hides",
    "the menus and the strip; q quits.",
};

// ---- Menu commands ----

namespace {

// The items of the PLAYER and FILE menus carry these; the rule none.
[[maybe_unused]] const bool menu_commands_given =
    set_menu_command(0, 0, cmd_about) && set_menu_command(0, 2, ask_to_quit) &&
    set_menu_command(1, 0, cmd_load_fli) && set_menu_command(1, 1, cmd_load_gif) &&
    set_menu_command(1, 2, cmd_load_script);

void reset_commands_state() {
    frame_slider_state = kFrameSliderFirst;
    speed_slider_state = kSpeedSliderFirst;
    speed_label.reset();
}
[[maybe_unused]] const bool commands_registered =
    register_state_reset(StateGroup::Commands, reset_commands_state);

}  // namespace

void ask_to_quit() {
    // The box turns its text to capitals in place.
    char question[sizeof "Exit player program?"];
    std::strcpy(question, kQuitQuestion);
    if (ask_yes_no_line(question) == 1) player_exit();
}

void cmd_load_fli() {
    const char* name = file_select("Load an animation file?", ".FLI");
    if (name == nullptr) return;
    (void)load_fli_named(name);
}

void cmd_load_gif() {
    const char* name = file_select("Load a Picture?", ".GIF");
    if (name == nullptr) return;
    (void)load_gif_named(name);
}

void cmd_load_script() {
    const char* name = file_select("Load and play a script file?", ".*");
    if (name == nullptr) return;
    run_script_named(name);
}

int load_fli_named(const char* name) {
    player_reset();
    if (!fits_current_file(name)) return 0;
    if (!fli_load(name, vga_screen, 1, 0)) return 0;
    speed_max = kSlowestSpeed;
    fli_is_open = 1;
    keep_name(name);
    show_caption(name);
    set_frame_number(1);
    frame_last = static_cast<int16_t>(fli_header.frames - 1);
    speed_saved = fli_header.speed;
    return 1;
}

int load_gif_named(const char* name) {
    player_reset();
    if (!fits_current_file(name) || !gif_load(name, vga_screen)) return 0;
    gif_on_show = 1;
    keep_name(name);
    show_caption(name);
    return 1;
}

void run_script_named(const char* name) {
    player_reset();
    if (!fits_current_file(name)) return;
    keep_name(name);
    exit_after_script = 0;
    script_abort = 0;
    while (script_run(std::span<char>(current_file)) != 0) {
    }
    if (exit_after_script) player_exit();
    player_reset();
    load_interface_palette();
}

void cmd_about() {
    // The box turns its lines to capitals in place.
    char texts[8][40];
    char* lines[9];
    for (int i = 0; i < 8; ++i) {
        std::strncpy(texts[i], kAboutLines[i], sizeof texts[i] - 1);
        texts[i][sizeof texts[i] - 1] = '\0';
        lines[i] = texts[i];
    }
    lines[8] = nullptr;
    message_box(lines);
}

// ---- The control strip ----

void cmd_rewind(Widget*) {
    if (!animation_on_show()) return;
    const int16_t kept = fli_header.speed;
    fli_close();
    ui_hide();
    (void)fli_load(current_file.data(), vga_screen, 1, 0);
    set_frame_number(1);
    fli_header.speed = kept;
    ui_show();
}

void cmd_last_frame(Widget*) {
    if (!animation_on_show()) return;
    ui_hide();
    fli_goto(frame_index, fli_header.frames - 1);
    ui_show();
}

void cmd_play(Widget*) {
    if (!animation_on_show()) return;
    ui_hide();
    interruptible = 1;
    uint32_t due = ticks();
    cursor_disable();
    // The speed keys then only change the speed; they do not end the play.
    gif_wait = 0;
    for (;;) {
        // A frame that cannot be read has been reported; playing on would
        // report it again at every frame.
        if (!fli_step(vga_screen, 1)) break;
        due += static_cast<uint32_t>(static_cast<int32_t>(fli_header.speed));
        if (!wait_frame_time(due)) break;
        if (before(ticks(), due)) due = ticks();
    }
    ui_show();
    cursor_enable();
}

void frame_slider_click(Widget* w) {
    if (gif_on_show) return;
    slider_upper_end = slider_lower_end = 0;
    const int from = frame_index;
    slider_click(w);
    int target = frame_index;
    if (slider_upper_end)
        target = 0;
    else if (slider_lower_end)
        target = fli_header.frames - 1;
    ui_hide();
    fli_goto(from, target);
    ui_show();
}

void frame_slider_draw(Widget* w) {
    if (!gif_on_show) frame_slider_state.high = frame_last;
    slider_draw(w);
}

void speed_slider_draw(Widget* w) {
    speed_slider_state.low = speed_min;
    speed_slider_state.high = speed_max;
    slider_draw(w);
}

}  // namespace player
