// Internal state of the platform layer, shared by its source files only.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "pc/window_view.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace pc::detail {

enum class EventKind { Move, Press, Release, Key, Close, Wait };
struct ScriptEvent {
    EventKind kind;
    int x = 0, y = 0;  // Move: position; Press/Release: x holds the button mask; Wait: x holds ms
    uint16_t key = 0;
};

struct State {
    // display
    bool open = false;
    int width = 0, height = 0, pages = 0;
    std::vector<uint8_t> memory;  // pages * width * height
    std::array<uint8_t, 768> dac{};
    std::string title;
    std::string last_screenshot;
    int display_opens = 0;

    // mouse driver
    bool mouse_present = true;
    int show_counter = -1;
    int host_x = 0, host_y = 0;  // where the device points, in screen pixels
    int buttons = 0;
    int xlo = 0, xhi = 639, ylo = 0, yhi = 349;
    double mickey_x = 0, mickey_y = 0;  // motion since the last function 0Bh call

    // keyboard
    std::deque<uint16_t> keys;
    int shift_state = 0;
    int pending_scan = -1;  // second half of an extended key for con_getch
    int close_requests = 0;

    // back end
    bool headless = false;
    bool headless_display_fails = false;
    std::string headless_display_error;
    uint64_t virtual_us = 0;
    std::deque<ScriptEvent> script;
    uint64_t hold_until_us = 0;
    uint64_t last_event_us = 0;
    bool event_arrived = false;  // something new since the last idle poll
    bool event_arrived_since_idle = false;
    uint64_t last_activity_us = 0;  // the window's last input, for the length of idle sleeps

    // presentation (window only)
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    bool fullscreen = false;
    uint64_t last_present_us = 0;
    bool force_present = true;
    std::vector<uint8_t> presented_page;
    std::array<uint8_t, 768> presented_dac{};
    int presented_pointer_x = -1, presented_pointer_y = -1;
    bool presented_pointer_shown = false;
    ViewRect view;
};

State& state();

// Delivers window or script events. Returns true when something arrived.
bool pump_events();
// A poll that found nothing new lets the machine rest (or the virtual clock run).
void idle_poll();
void present_if_due();
// Position as the mouse driver reports it: the device position inside the ranges.
int reported_x();
int reported_y();
// The pointer shape drawn over the shown picture: 0 transparent, 1 black, 2 white.
constexpr int kPointerW = 11, kPointerH = 16;
extern const char* const kPointerShape[kPointerH];
void compose_rgb(std::vector<uint8_t>& rgb, bool with_pointer);
void advance_virtual(uint64_t us);

}  // namespace pc::detail
