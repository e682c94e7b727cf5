// The timer, delays and the vertical retrace, on the back end's clock.
#include "pc/clock.h"

#include "internal/backend.h"
#include "pc/display.h"

namespace pc {
namespace {

constexpr uint64_t kFrameUs = 1000000 / kRetraceHz;
constexpr uint64_t kRetraceUs = 1400;  // the short part of a frame in which the beam returns

// Waits until the clock reaches `target`, keeping the window alive.
void wait_until(uint64_t target) {
    for (uint64_t now = now_us(); now < target; now = now_us()) {
        pump();
        const uint64_t after = now_us();
        if (after < target) detail::backend().sleep(target - after);
    }
    pump();
}

}  // namespace

uint64_t now_us() { return detail::backend().now_us(); }

uint32_t ticks() { return static_cast<uint32_t>(static_cast<double>(now_us()) * kTickHz / 1e6); }

void delay_ms(int ms) {
    if (ms > 0) wait_until(now_us() + static_cast<uint64_t>(ms) * 1000);
}

int64_t calendar_seconds() { return detail::backend().calendar_seconds(); }

bool in_retrace() { return now_us() % kFrameUs < kRetraceUs; }

void wait_retrace() {
    const uint64_t now = now_us();
    wait_until(now - now % kFrameUs + kFrameUs);
}

void wait_retrace_end() {
    const uint64_t now = now_us();
    if (now % kFrameUs < kRetraceUs) wait_until(now - now % kFrameUs + kRetraceUs);
}

}  // namespace pc
