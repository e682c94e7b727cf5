#include "pc/input_queue.h"

namespace pc {

size_t events_for_one_poll(std::span<const QueuedInput> queued) {
    size_t kept = 0;                       // through the last event the poll keeps
    bool seen = false;                     // it keeps an event besides quiet ones
    InputKind changes = InputKind::Quiet;  // the direction of its button changes, Quiet for none
    int changed = 0;                       // the buttons it changed
    for (size_t i = 0; i < queued.size(); ++i) {
        const QueuedInput& e = queued[i];
        if (e.kind == InputKind::Quiet) continue;
        const bool change = e.kind == InputKind::ButtonDown || e.kind == InputKind::ButtonUp;
        if (!seen) {
            seen = true;
            kept = i + 1;
            if (!change) return kept;
            changes = e.kind;
            changed = e.buttons;
        } else if (e.kind == InputKind::Motion) {
            // Kept only when a further change follows it.
        } else if (e.kind == changes && (e.buttons & changed) == 0) {
            kept = i + 1;
            changed |= e.buttons;
        } else {
            break;
        }
    }
    return seen ? kept : queued.size();
}

}  // namespace pc
