#include "ui_events.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pc/headless.h"
#include "pc/key_words.h"

namespace fuzz {
namespace {

namespace hl = pc::headless;

// The keys the programs give a meaning to, beyond the characters.
constexpr std::array<uint16_t, 24> kKeys = {
    pc::kKeyEscape,   pc::kKeyEnter,   pc::kKeyTab,   pc::kKeyBackspace,
    pc::kKeySpace,    pc::kKeyUp,      pc::kKeyDown,  pc::kKeyLeft,
    pc::kKeyRight,    pc::kKeyHome,    pc::kKeyEnd,   pc::kKeyPageUp,
    pc::kKeyPageDown, pc::kKeyDelete,  pc::kKeyF1,    pc::kKeyF2,
    pc::kKeyF3,       pc::kKeyF10,     pc::kKeyMinus, pc::kKeyPlus,
    pc::kKeyPadMinus, pc::kKeyPadPlus, 0x2C1A,        0x1519,  // Ctrl+Z, Ctrl+Y
};

// SDL's scan codes and modifier bits, as a window delivers them.
constexpr int kHostA = 4, kHostLast = 82, kHostF12 = 69;
constexpr int kHostShift = 0x0001, kHostCtrl = 0x0040, kHostAlt = 0x0100;

class Reader {
  public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool more() const { return at_ < size_; }
    uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }

  private:
    const uint8_t* data_;
    size_t size_, at_ = 0;
};

char Printable(uint8_t b) { return static_cast<char>(' ' + b % 95); }

int Scale(uint8_t b, int extent) { return b * (extent - 1) / 255; }

int Buttons(uint8_t b) { return 1 + b % 3; }

// Every event queued in this process, said at its end for the summary of
// fuzz/run.sh: an input holds from one to hundreds of them. Said every so
// many inputs too, as a run ended by a finding or an interrupt leaves
// without its exit.
unsigned long long total_events = 0;
unsigned long long inputs = 0;
constexpr unsigned long long kSayEvery = 1000;

void SayTotal() { std::fprintf(stderr, "stat::ui_events: %llu\n", total_events); }

}  // namespace

Queued QueueEvents(const uint8_t* data, size_t size, const Surface& surface, size_t max_events) {
    static const bool said_at_exit = std::atexit(SayTotal) == 0;
    static_cast<void>(said_at_exit);
    Reader in(data, size);
    Queued queued;
    size_t& events = queued.events;
    while (in.more() && events < max_events) {
        const uint8_t head = in.next();
        const auto kind = static_cast<EventKind>((head & 0x7F) % static_cast<int>(EventKind::Count));
        if ((head & 0x80) == 0 && kind != EventKind::Wait) hl::wait(20);
        ++events;
        switch (kind) {
            case EventKind::Key:
                hl::key(kKeys[in.next() % kKeys.size()]);
                break;
            case EventKind::Character:
                hl::type(std::string(1, Printable(in.next())));
                break;
            case EventKind::HostKey: {
                const int scancode = kHostA + in.next() % (kHostLast - kHostA + 1);
                const uint8_t m = in.next();
                int mods = (m & 1 ? kHostShift : 0) | (m & 2 ? kHostCtrl : 0) | (m & 4 ? kHostAlt : 0);
                // Ctrl+F12 saves a screenshot where the process started,
                // outside the run's directory by design.
                if (scancode == kHostF12) mods &= ~kHostCtrl;
                // Ctrl with a letter, Enter and the like gives a control
                // character: the player's lock.
                if ((mods & kHostCtrl) != 0) queued.ctrl_letter = true;
                hl::host_key(scancode, mods, (m & 8) != 0);
                hl::host_key_up(scancode, 0);  // the modifiers let go with it
                break;
            }
            case EventKind::Move: {
                const int x = Scale(in.next(), surface.width);
                hl::move(x, Scale(in.next(), surface.height));
                break;
            }
            case EventKind::Press:
                hl::press(Buttons(in.next()));
                break;
            case EventKind::Release:
                hl::release(Buttons(in.next()));
                break;
            case EventKind::Click: {
                const int x = Scale(in.next(), surface.width);
                const int y = Scale(in.next(), surface.height);
                hl::click(x, y, Buttons(in.next()));
                break;
            }
            case EventKind::ClickSpot: {
                const uint8_t which = in.next();
                if (surface.spots.empty()) break;
                const Spot s = surface.spots[which % surface.spots.size()];
                hl::click(s.x, s.y, which >= 192 ? 2 : 1);
                break;
            }
            case EventKind::Drag: {
                const int x0 = Scale(in.next(), surface.width), y0 = Scale(in.next(), surface.height);
                const int x1 = Scale(in.next(), surface.width), y1 = Scale(in.next(), surface.height);
                const int buttons = Buttons(in.next());
                hl::move(x0, y0);
                hl::press(buttons);
                constexpr int kSteps = 4;
                for (int k = 1; k <= kSteps; ++k) {
                    hl::wait(10);
                    hl::move(x0 + (x1 - x0) * k / kSteps, y0 + (y1 - y0) * k / kSteps);
                }
                hl::wait(10);
                hl::release(buttons);
                break;
            }
            case EventKind::Wait: {
                // Mostly short pauses, now and then seconds: a show's hold or a fade.
                const int v = in.next();
                hl::wait(v < 224 ? v * 4 : (v - 223) * 250);
                break;
            }
            case EventKind::CloseWindow:
                hl::close_window();
                break;
            case EventKind::Text: {
                const int n = 1 + in.next() % 8;
                std::string text;
                for (int k = 0; k < n; ++k) text += Printable(in.next());
                hl::type(text);
                break;
            }
            case EventKind::Count:
                break;
        }
    }
    total_events += events;
    if (++inputs % kSayEvery == 0) SayTotal();
    return queued;
}

void QueueEscape(int times) {
    for (int k = 0; k < times; ++k) {
        hl::wait(50);
        hl::key(pc::kKeyEscape);
    }
}

}  // namespace fuzz
