// Ends from outside: a request marked by a signal handler or by the back end
// that lost its display, taken by the program's own way out.
#include "pc/leave.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "internal/devices.h"

namespace pc {
namespace {

// The signal asked for, 0 when none: all the handler touches.
volatile std::sig_atomic_t asked_signal = 0;

struct Leaving {
    OutsideEndHandler handler = nullptr;
    bool lost = false;   // the display connection is dead
    bool taken = false;  // a way out from outside is under way
    int status = 0;      // and the status it ends with
};

Leaving& leaving() {
    static Leaving l;
    return l;
}

void on_end_signal(int sig) { asked_signal = sig; }

[[noreturn]] void take(const OutsideEnd& end) {
    Leaving& l = leaving();
    l.taken = true;
    l.status = exit_status(end);
    if (l.handler != nullptr) l.handler(end);
    end_process(l.status);
}

}  // namespace

namespace detail {

void take_outside_end_if_asked() {
    const int sig = asked_signal;
    // A second signal while the program is on its way out changes nothing.
    if (sig == 0 || leaving().taken) return;
    asked_signal = 0;
    take({OutsideCause::Signal, sig});
}

void display_connection_lost(bool unwinds) {
    Leaving& l = leaving();
    l.lost = true;
    // The connection died under a way out already under way (its window
    // being closed): what that way out has not done yet cannot be done.
    if (l.taken) end_process(l.status);
    if (!unwinds) {
        std::fprintf(stderr, "%s: lost the connection to the display\n", program_invocation_short_name);
        end_process(exit_status({}));
    }
    take({OutsideCause::DisplayLost});
}

void reset_outside_ends() {
    asked_signal = 0;
    leaving() = {};
}

}  // namespace detail

int exit_status(const OutsideEnd& end) { return end.cause == OutsideCause::Signal ? 128 + end.signal : 1; }

void set_outside_end_handler(OutsideEndHandler handler) { leaving().handler = handler; }

void catch_end_signals() {
    struct sigaction action {};
    action.sa_handler = on_end_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
}

bool display_lost() { return leaving().lost; }

void end_process(int status) {
    std::fflush(nullptr);
    if (leaving().lost) _exit(status);
    std::exit(status);
}

}  // namespace pc
