// The interface harnesses' input: bytes read as a stream of what a user
// does (keys, typed characters, the mouse, the window's close, pauses),
// queued on the headless back end before the program runs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace fuzz {

struct Spot {
    int x, y;
};

// The program's screen as the mouse sees it, and places worth a click (its
// buttons, menus and fields), which a byte picks where two would be needed
// to aim at them.
struct Surface {
    int width = 320, height = 200;
    std::span<const Spot> spots;
};

// What a byte of the stream starts; the bytes after it are its operands.
// A first byte with its top bit clear waits a moment first, as a hand
// does, so that entry fields, which drop keys already waiting, take it.
enum class EventKind : uint8_t {
    Key,        // a BIOS key word from a table of the keys that do something
    Character,  // a printable character, as the US keyboard types it
    HostKey,    // a host key with Shift, Ctrl or Alt (never Ctrl+F12)
    Move,       // the pointer to (x, y)
    Press,      // buttons go down: 1 left, 2 right, 3 both
    Release,    // and up
    Click,      // at (x, y)
    ClickSpot,  // at one of the surface's spots
    Drag,       // press at one place, move in steps, release at another
    Wait,       // virtual time passes
    CloseWindow,
    Text,  // a few printable characters in one go
    Count
};

struct Queued {
    size_t events = 0;
    // A host key with Ctrl was among them: the player takes one that gives
    // a control character (Ctrl and a letter, Ctrl+Enter) as a lock on the
    // show, which then yields only to the same key or the window's close.
    bool ctrl_letter = false;
};

// Queues the events of `data` (at most `max_events`).
Queued QueueEvents(const uint8_t* data, size_t size, const Surface& surface, size_t max_events);

// The way out appended to every input: the keys and clicks that leave the
// program from wherever the input left it.
void QueueEscape(int times);

}  // namespace fuzz
