// Polling and the pump: the back end delivers input to the devices, and a
// program that polls again and again waiting for input rests until
// something can have changed for it. The clock's waits and the devices'
// polls pump through here, so that the clock and the display never call
// each other.
#include "pc/events.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "internal/backend.h"
#include "internal/devices.h"
#include "pc/input.h"

namespace pc {
namespace detail {
namespace {

constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();

struct Events {
    bool arrived = false;              // something new since the last idle poll
    bool polled_empty = false;         // the last idle poll found nothing, and the program did nothing since
    uint64_t next_change_us = kNever;  // the earliest change of a clock the program read since its last rest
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
    Events& e = events();
    if (e.arrived) {
        e.arrived = false;
        e.polled_empty = false;
        return;
    }
    // A single poll that finds nothing may come from a program between two
    // pieces of work looking for a key; only the second in a row waits.
    const uint64_t now = backend().now_us();
    uint64_t until = now;
    if (std::exchange(e.polled_empty, true))
        until = std::min(std::exchange(e.next_change_us, kNever), now + kLongestRestUs);
    backend().idle(until);
    // A signal that came during the rest is taken before the program goes on.
    take_outside_end_if_asked();
}

void clock_read(uint64_t at_us) { events().next_change_us = std::min(events().next_change_us, at_us); }

void program_busy() { events().polled_empty = false; }

void window_close_requested() { ++events().close_requests; }

void reset_events() { events() = {}; }

}  // namespace detail

void pump() {
    detail::program_busy();
    detail::pump_events();
    detail::present_if_due();
}

int take_close_requests() {
    const int n = detail::events().close_requests;
    detail::events().close_requests = 0;
    return n;
}

}  // namespace pc
