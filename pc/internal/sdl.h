// SDL2, loaded when the first window opens. Batch use never needs a window,
// and loading SDL with its many libraries at start-up costs more than a
// whole batch frame.
#pragma once
#include <SDL.h>

#include <string>

namespace pc::detail {

// clang-format off
#define PC_SDL_FUNCTIONS(X) \
    X(InitSubSystem) X(QuitSubSystem) X(SetHint) X(GetError) X(GetDisplayUsableBounds) \
    X(CreateWindow) X(CreateRenderer) X(CreateTexture) X(DestroyTexture) X(DestroyRenderer) \
    X(DestroyWindow) X(ShowCursor) X(GetWindowSize) X(GetRendererOutputSize) X(LockTexture) \
    X(UnlockTexture) X(SetRenderDrawColor) X(RenderClear) X(RenderCopy) X(RenderPresent) \
    X(SetWindowFullscreen) X(PollEvent) X(ShowWindow) X(SetWindowTitle) X(GetMouseFocus) X(GetMouseState)
// clang-format on

struct Sdl {
#define PC_SDL_MEMBER(name) decltype(&SDL_##name) name = nullptr;
    PC_SDL_FUNCTIONS(PC_SDL_MEMBER)
#undef PC_SDL_MEMBER
};

// The loaded functions; valid once sdl_load has succeeded.
const Sdl& sdl();
// Loads the library once. False with the reason when it cannot be had.
bool sdl_load(std::string& why);

// What Xlib calls when its connection to the X server breaks (a Display*
// is passed). Xlib ends the process once it returns.
using XConnectionLost = int (*)(void* display);
// Puts `handler` in Xlib's place for a broken connection, when SDL has
// brought Xlib in (an X11 window), and passes over the one harmless error
// of SDL's wake-ups of a waiting thread. False when Xlib is not there.
bool x11_on_connection_lost(XConnectionLost handler);

}  // namespace pc::detail
