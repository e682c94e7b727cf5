/*
 * Carries out the machine services declared in machine.h. Video mode calls go through INT 10h.
 * Message boxes and heap memory go through the installed player hooks. Leaving the program always
 * passes through restore_machine and then throws PlayerExit. A reset of the two machine flags is
 * registered when the program starts.
 */
#include "player/core/machine.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "pc/input.h"
#include "player/core/pc_services.h"
#include "player/core/player_hooks.h"
#include "player/core/player_state.h"

namespace player {

uint16_t saved_video_mode = 0;
uint16_t timer_installed = 0;

// INT 10h with AH=0Fh reports the current mode in AL, so only the low byte of AX is returned.
int video_mode_now() {
    Regs in, out;
    in.ax = 0x0F00;
    int86(0x10, in, out);
    return out.ax & 0xFF;
}

void set_video_mode(int mode) {
    Regs in, out;
    // Masking keeps AH at 0, the set-mode function, with the mode in AL: mode 13h gives AX =
    // 0x0013.
    in.ax = static_cast<uint16_t>(mode & 0xFF);
    int86(0x10, in, out);
}

void show_message(std::initializer_list<const char*> lines) {
    const ReportBox box = player_hooks().report_box;
    if (box == nullptr) return;
    // The box turns its texts to capitals in place, so it is given copies.
    std::vector<std::string> texts(lines.begin(), lines.end());
    // The box takes a null-terminated array of pointers into the copies, which live until it
    // returns.
    std::vector<char*> list;
    for (std::string& text : texts) list.push_back(text.data());
    list.push_back(nullptr);
    box(list.data());
}

void* alloc_or_report(uint16_t size) {
    void* pointer = player_hooks().heap_allocate(size);
    if (pointer == nullptr) show_message({kOutOfMemory});
    return pointer;
}

void free_if(void* pointer) {
    if (pointer != nullptr) std::free(pointer);
}

void restore_machine() {
    change_dir(start_dir.data());
    set_video_mode(saved_video_mode);
}

void player_exit(ExitStatus status) {
    restore_machine();
    // The directory and video mode are already put back, so whoever catches this only has to end
    // with the status.
    throw PlayerExit{status};
}

void leave_if_window_closed() {
    // A single pending close request is enough to end the program with status Done.
    if (pc::take_close_requests() > 0) player_exit();
}

namespace {
[[maybe_unused]] const bool machine_registered =
    register_state_reset(StateGroup::Machine, reset_machine_state);
}  // namespace

void reset_machine_state() {
    saved_video_mode = 0;
    timer_installed = 0;
}

}  // namespace player
