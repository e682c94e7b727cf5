#include "internal/sdl.h"

#include <dlfcn.h>

namespace pc::detail {
namespace {

Sdl loaded;
bool tried = false, ok = false;
std::string failure;

}  // namespace

const Sdl& sdl() { return loaded; }

bool sdl_load(std::string& why) {
    if (!tried) {
        tried = true;
        void* lib = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            failure = std::string("cannot load SDL2 (") + dlerror() + ")";
        } else {
            ok = true;
#define PC_SDL_LOAD(name)                                                            \
    loaded.name = reinterpret_cast<decltype(loaded.name)>(dlsym(lib, "SDL_" #name)); \
    if (!loaded.name) {                                                              \
        ok = false;                                                                  \
        failure = "SDL2 lacks SDL_" #name;                                           \
    }
            PC_SDL_FUNCTIONS(PC_SDL_LOAD)
#undef PC_SDL_LOAD
        }
    }
    if (!ok) why = failure;
    return ok;
}

bool x11_on_connection_lost(XConnectionLost handler) {
    // Only the library SDL already loaded: a Wayland window never needs Xlib.
    void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!lib) return false;
    using SetIOErrorHandler = XConnectionLost (*)(XConnectionLost);
    auto set = reinterpret_cast<SetIOErrorHandler>(dlsym(lib, "XSetIOErrorHandler"));
    if (set) set(handler);
    return set != nullptr;
}

}  // namespace pc::detail
