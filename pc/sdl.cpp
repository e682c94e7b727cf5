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

namespace {

// The head of Xlib's error record (XErrorEvent), as its public ABI lays it out.
struct XErrorHead {
    int type;
    void* display;
    unsigned long resource_id;
    unsigned long serial;
    unsigned char error_code;
    unsigned char request_code;
    unsigned char minor_code;
};
using XErrorHandler = int (*)(void* display, XErrorHead* error);
constexpr unsigned char kBadWindow = 3;
constexpr unsigned char kSendEvent = 25;

XErrorHandler earlier_error_handler = nullptr;

// SDL wakes a thread waiting for events by sending its window an event on a
// connection of its own. Sent to a window that has just gone, the send
// fails with BadWindow, which Xlib's own handler makes the end of the
// process; the waiting thread wakes at its time-out anyway, so that one
// error is passed over and every other goes on as before.
int pass_over_lost_wakeups(void* display, XErrorHead* error) {
    if (error->error_code == kBadWindow && error->request_code == kSendEvent) return 0;
    return earlier_error_handler != nullptr ? earlier_error_handler(display, error) : 0;
}

}  // namespace

bool x11_on_connection_lost(XConnectionLost handler) {
    // Only the library SDL already loaded: a Wayland window never needs Xlib.
    void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!lib) return false;
    using SetIOErrorHandler = XConnectionLost (*)(XConnectionLost);
    auto set = reinterpret_cast<SetIOErrorHandler>(dlsym(lib, "XSetIOErrorHandler"));
    if (set) set(handler);
    using SetErrorHandler = XErrorHandler (*)(XErrorHandler);
    auto set_errors = reinterpret_cast<SetErrorHandler>(dlsym(lib, "XSetErrorHandler"));
    if (set_errors) {
        const XErrorHandler earlier = set_errors(pass_over_lost_wakeups);
        if (earlier != pass_over_lost_wakeups) earlier_error_handler = earlier;
    }
    return set != nullptr;
}

}  // namespace pc::detail
