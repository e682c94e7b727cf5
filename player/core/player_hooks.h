// What the player's core calls that lies above it: the interface's colour
// choice, message box, hide and show and interactive loop, the heap and the
// show of a script's file. The program fills one table and installs it
// once; nothing below asks who filled it. An empty field is a part not in
// place, and each caller says what it does without it.
#pragma once
#include <cstddef>
#include <cstdlib>

namespace player {

// The interface's choice of its five colours for the palette on show; while
// none is set the colours stay as they are.
using ColourChoice = void (*)();
// The interface's loop, which ends only through player_exit; while none is
// set the cleared screen waits for Escape or q.
using InteractivePlayer = void (*)();
// `size` bytes from the heap, or null when there are none.
using HeapAllocate = void* (*)(std::size_t size);
// The message box that shows a report (a list of lines ended by a null
// entry) and waits until it is acknowledged: 1, or -1 when it could not be
// shown. While none is set a report is not shown and its caller goes on,
// as after a box that could not be shown.
using ReportBox = int (*)(char** lines);
// The interface's counted hide and show; nothing while none is set.
using InterfaceCall = void (*)();
// The show of one file of a script, with play_file's parameters; play_file
// itself while none is set.
using ScriptShow = int (*)(const char* name, int speed, int pause, int loops, int fade_in_code,
                           int fade_out_code, int defaults);

struct PlayerHooks {
    ColourChoice choose_interface_colours = nullptr;
    ReportBox report_box = nullptr;
    InterfaceCall hide_interface = nullptr;
    InterfaceCall show_interface = nullptr;
    InteractivePlayer interactive_player = nullptr;
    HeapAllocate heap_allocate = std::malloc;
    ScriptShow script_show = nullptr;
};

// The table in use: empty fields and std::malloc until one is installed.
[[nodiscard]] const PlayerHooks& player_hooks();
void install_player_hooks(const PlayerHooks& hooks);

// Installs a table for as long as it lives and puts the one before back
// however the scope ends: for the tests, the fuzz harnesses and a part of
// the player that answers in another's place for a while.
class PlayerHooksInstalled {
  public:
    explicit PlayerHooksInstalled(const PlayerHooks& hooks) : kept_(player_hooks()) {
        install_player_hooks(hooks);
    }
    ~PlayerHooksInstalled() { install_player_hooks(kept_); }
    PlayerHooksInstalled(const PlayerHooksInstalled&) = delete;
    PlayerHooksInstalled& operator=(const PlayerHooksInstalled&) = delete;

  private:
    PlayerHooks kept_;
};

// The table in use with another message box, for PlayerHooksInstalled.
[[nodiscard]] inline PlayerHooks with_report_box(ReportBox box) {
    PlayerHooks hooks = player_hooks();
    hooks.report_box = box;
    return hooks;
}

}  // namespace player
