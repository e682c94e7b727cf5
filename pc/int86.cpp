#include "pc/int86.h"

#include <string>

#include "pc/display.h"
#include "pc/input.h"

namespace pc {
namespace {

bool open_plain_screen(std::string& why) { return display_open(320, 200, 1, "", why); }

struct VideoState {
    ModeScreen screen{open_plain_screen, display_close};
    int mode = kTextMode;
    std::string failure;
};

VideoState& video_state() {
    static VideoState v;
    return v;
}

uint16_t low(uint16_t r) { return r & 0xFF; }
uint16_t high(uint16_t r) { return r >> 8; }
uint16_t with_low(uint16_t r, int v) { return static_cast<uint16_t>((r & 0xFF00) | (v & 0xFF)); }

// INT 10h: set mode (AH=00h) and get mode (AH=0Fh). Mode 13h opens the
// screen; a screen that cannot be opened leaves the mode as it was.
bool video(Regs& r) {
    VideoState& v = video_state();
    switch (high(r.ax)) {
        case 0x00: {
            const int mode = low(r.ax) & 0x7F;
            if (mode == kMode13) {
                v.failure.clear();
                if (v.screen.open(v.failure)) v.mode = kMode13;
            } else {
                v.screen.close();
                v.mode = mode;
            }
            return true;
        }
        case 0x0F:
            r.ax = static_cast<uint16_t>(((v.mode == kMode13 ? 40 : 80) << 8) | v.mode);
            r.bx &= 0x00FF;  // page 0
            return true;
        default:
            return false;
    }
}

// INT 16h: read a key (AH=00h), is a key waiting (AH=01h, zero flag set
// when not), shift state (AH=02h).
bool keyboard(Regs& r, uint16_t& flags) {
    switch (high(r.ax)) {
        case 0x00:
            r.ax = kb_read();
            return true;
        case 0x01:
            if (kb_hit()) {
                r.ax = kb_peek();
            } else {
                flags |= kFlagZero;
            }
            return true;
        case 0x02:
            r.ax = with_low(r.ax, kb_shift_state());
            return true;
        default:
            return false;
    }
}

// INT 33h: reset (0), show (1), hide (2), buttons and position (3), motion
// counters (0Bh). Reading the buttons takes in no events: the keyboard
// read before it in a poll does.
bool mouse(Regs& r) {
    switch (r.ax) {
        case 0x0000:
            r.ax = static_cast<uint16_t>(mouse_reset());
            r.bx = r.ax == 0xFFFF ? 2 : 0;
            return true;
        case 0x0001:
            mouse_show();
            return true;
        case 0x0002:
            mouse_hide();
            return true;
        case 0x0003: {
            const MouseState m = mouse_state_unpolled();
            r.bx = static_cast<uint16_t>(m.buttons);
            r.cx = static_cast<uint16_t>(m.x);
            r.dx = static_cast<uint16_t>(m.y);
            return true;
        }
        case 0x000B: {
            int dx = 0, dy = 0;
            mouse_motion(dx, dy);
            r.cx = static_cast<uint16_t>(static_cast<int16_t>(dx));
            r.dx = static_cast<uint16_t>(static_cast<int16_t>(dy));
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

uint16_t int86(int number, const Regs& in, Regs& out) {
    Regs r = in;
    uint16_t flags = 0;
    bool answered = false;
    switch (number) {
        case 0x10:
            answered = video(r);
            break;
        case 0x16:
            answered = keyboard(r, flags);
            break;
        case 0x33:
            answered = mouse(r);
            break;
        default:
            break;
    }
    if (!answered) {
        r = in;
        flags = kFlagCarry;
    }
    out = r;
    return flags;
}

ModeScreen install_mode_screen(const ModeScreen& screen) {
    const ModeScreen before = video_state().screen;
    video_state().screen = screen;
    return before;
}

int current_video_mode() { return video_state().mode; }

const std::string& mode_set_failure() { return video_state().failure; }

void reset_video_mode() {
    VideoState& v = video_state();
    v.screen.close();
    v.mode = kTextMode;
    v.failure.clear();
}

}  // namespace pc
