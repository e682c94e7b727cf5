// Ends that come from outside the program: the window system went away, or
// SIGTERM or SIGHUP asked the program to stop. The program names its own way
// out; the layer takes it from the poll that notices.
#pragma once

namespace pc {

enum class OutsideCause { DisplayLost, Signal };
struct OutsideEnd {
    OutsideCause cause = OutsideCause::DisplayLost;
    int signal = 0;  // SIGTERM or SIGHUP when the cause is a signal
};

// The conventional status for such an end: 1 for a lost display, 128 and
// the signal's number for a signal (143 for SIGTERM, 129 for SIGHUP).
int exit_status(const OutsideEnd& end);

// The program's way out. It must not return: it throws to where the program
// ends itself, or ends the process. After a lost display the window is
// already gone, let go without a word to the dead connection, and closing
// the display does nothing more; after a signal the window is still there,
// to be closed as usual. Without a way out, or when it returns, the layer
// ends the process with exit_status.
using OutsideEndHandler = void (*)(const OutsideEnd& end);
void set_outside_end_handler(OutsideEndHandler handler);

// SIGTERM and SIGHUP only mark the request, all a signal handler can safely
// do; the next poll of the program takes the way out.
void catch_end_signals();

// True once the connection to the display was lost.
bool display_lost();

// Ends the process with `status`, standard output and error written out.
// After a lost display the exit handlers are skipped: those of the window
// system's libraries would wait on the dead connection for ever.
[[noreturn]] void end_process(int status);

}  // namespace pc
