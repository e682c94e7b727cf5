// The back-end table: what the devices need from whatever stands behind them.
// Each back end fills one table; the display, mouse, keyboard and clock call
// through the active one and never ask which one it is.
#pragma once
#include <cstdint>
#include <string>

namespace pc::detail {

struct Backend {
    // Opens the window for a screen of width x height. False with the reason
    // when none can be had.
    bool (*open_window)(const std::string& title, int width, int height, std::string& why);
    // Ends what open_window made; nothing when nothing is open.
    void (*close_window)();
    // The open window takes a screen of width x height in place of the one
    // it shows, keeping its place, size and full screen. Null for a back end
    // that opens a new window instead; false with the reason on failure.
    bool (*resize_screen)(int width, int height, std::string& why);
    // The window's caption (open_window's title until then).
    void (*set_caption)(const std::string& caption);
    // Shows a frame of width x height RGB pixels, 3 bytes a pixel. Null for a
    // back end that shows nothing: no frame is composed for it.
    void (*present)(const uint8_t* rgb, int width, int height);
    // Alt+Enter: between a window and the whole desktop.
    void (*toggle_full_screen)();
    // Delivers waiting input to the devices. True when something arrived.
    bool (*pump)();
    // A poll found nothing new: rests until the clock reaches `until_us` or
    // input arrives, whichever comes first (input that arrives is kept for
    // the next pump). A moment already reached is no rest; a virtual clock
    // lets the moment a poll takes run.
    void (*idle)(uint64_t until_us);
    // Rests for at most `us` microseconds of a longer wait; input arriving
    // may end the rest early.
    void (*sleep)(uint64_t us);
    // Microseconds since the layer started.
    uint64_t (*now_us)();
    // Microseconds since 1970 (the time of day).
    int64_t (*calendar_us)();
    // The mouse driver puts its pointer at a screen pixel. A device the
    // program cannot move (the user's own mouse) stays where it is.
    void (*place_pointer)(int x, int y);
};

extern const Backend kSdlBackend;       // a window through SDL and the host's clock
extern const Backend kHeadlessBackend;  // scripted input, a virtual clock, nothing shown

const Backend& backend();
void use_backend(const Backend& b);

}  // namespace pc::detail
