// How much of the input waiting since the last poll one poll takes. A mouse
// driver reports the buttons as they are: two pressed together are down
// together. A back end's queue is split so that a poll shows that, yet never
// passes over a state the program must see: a quick click is pressed in one
// poll and released in a later one, and a key is a poll of its own. Both back
// ends split their queues with this one rule.
#pragma once
#include <cstddef>
#include <span>

namespace pc {

enum class InputKind {
    Motion,      // the pointer moved, or was put somewhere by an event that changes no button
    ButtonDown,  // the buttons of `buttons` went down
    ButtonUp,    // the buttons of `buttons` went up
    Key,         // a key went down
    Close,       // the user asked to close the window
    Quiet,       // nothing a poll reports: the window resized or uncovered, a key let go
};

struct QueuedInput {
    InputKind kind = InputKind::Quiet;
    int buttons = 0;  // of a button event, never 0: bit 0 left, bit 1 right, bit 2 middle
};

// How many of `queued`, taken in order from the front, one poll delivers: at
// least one when anything waits. A poll keeps one event the program sees,
// except that a poll starting with a button change also keeps the further
// changes of the same direction, each button changing once at most, with the
// motion between them. So buttons pressed together are down together, while
// a release of a button pressed in the poll waits (a quick click is not lost),
// motion after a press waits (the press is seen where it happened), and a key
// or a close request is a poll of its own. Quiet events go with the poll of
// the next event kept after them; a queue of nothing else is taken whole.
size_t events_for_one_poll(std::span<const QueuedInput> queued);

// How many waiting events a back end looks at for one poll: buttons pressed
// together are a few events apart, not more.
constexpr size_t kPollLookahead = 64;

}  // namespace pc
