// The timer, delays and the vertical retrace, on the back end's clock. Each
// reading the program takes tells the polls when it changes next, so that a
// program polling until the clock reaches a value rests until then.
#include "pc/clock.h"

#include "internal/backend.h"
#include "internal/devices.h"
#include "pc/events.h"

namespace pc {
namespace {

constexpr uint64_t kFrameUs = 1000000 / kRetraceHz;
constexpr uint64_t kRetraceUs = 1400;  // the short part of a frame in which the beam returns
constexpr int64_t kSecondUs = 1000000;

uint64_t clock_now() { return detail::backend().now_us(); }

// Waits until the clock reaches `target`, keeping the window alive.
void wait_until(uint64_t target) {
    for (uint64_t now = clock_now(); now < target; now = clock_now()) {
        pump();
        const uint64_t after = clock_now();
        if (after < target) detail::backend().sleep(target - after);
    }
    pump();
}

}  // namespace

uint64_t ticks_at(uint64_t us) { return static_cast<uint64_t>(static_cast<double>(us) * kTickHz / 1e6); }

uint64_t tick_start(uint64_t n) {
    // The division is rounded, so the exact moment is found by a step or two
    // either way on the count itself.
    uint64_t us = static_cast<uint64_t>(static_cast<double>(n) * 1e6 / kTickHz);
    while (us > 0 && ticks_at(us - 1) >= n) --us;
    while (ticks_at(us) < n) ++us;
    return us;
}

uint64_t retrace_change_after(uint64_t us) {
    const uint64_t phase = us % kFrameUs;
    return us - phase + (phase < kRetraceUs ? kRetraceUs : kFrameUs);
}

// Changing every microsecond, it is no moment to rest until: a program
// waits on it with delay_ms.
uint64_t now_us() { return clock_now(); }

uint32_t ticks() {
    const uint64_t count = ticks_at(clock_now());
    detail::clock_read(tick_start(count + 1));
    return static_cast<uint32_t>(count);
}

void delay_ms(int ms) {
    detail::program_busy();
    if (ms > 0) wait_until(clock_now() + static_cast<uint64_t>(ms) * 1000);
}

int64_t calendar_seconds() {
    const int64_t us = detail::backend().calendar_us();
    const int64_t seconds = us >= 0 ? us / kSecondUs : -((-us + kSecondUs - 1) / kSecondUs);
    detail::clock_read(clock_now() + static_cast<uint64_t>((seconds + 1) * kSecondUs - us));
    return seconds;
}

bool in_retrace() {
    const uint64_t now = clock_now();
    detail::clock_read(retrace_change_after(now));
    return now % kFrameUs < kRetraceUs;
}

void wait_retrace() {
    detail::program_busy();
    const uint64_t now = clock_now();
    wait_until(now - now % kFrameUs + kFrameUs);
}

void wait_retrace_end() {
    detail::program_busy();
    const uint64_t now = clock_now();
    if (now % kFrameUs < kRetraceUs) wait_until(now - now % kFrameUs + kRetraceUs);
}

}  // namespace pc
