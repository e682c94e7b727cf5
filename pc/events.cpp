// Polling: the back end delivers input to the devices, and a poll that finds
// nothing new lets the back end rest.
#include "internal/backend.h"
#include "internal/devices.h"
#include "pc/input.h"

namespace pc {
namespace detail {
namespace {

struct Events {
    bool arrived = false;  // something new since the last idle poll
    int close_requests = 0;
};

Events& events() {
    static Events e;
    return e;
}

}  // namespace

// Every poll passes here, so a signal's request is taken within one poll.
bool pump_events() {
    const bool any = backend().pump();
    if (any) events().arrived = true;
    take_outside_end_if_asked();
    return any;
}

void idle_poll() {
    pump_events();
    present_if_due();
    if (events().arrived) {
        events().arrived = false;
        return;
    }
    backend().idle();
}

void window_close_requested() { ++events().close_requests; }

void reset_events() { events() = {}; }

}  // namespace detail

int take_close_requests() {
    const int n = detail::events().close_requests;
    detail::events().close_requests = 0;
    return n;
}

}  // namespace pc
