// Timer, delays and the vertical retrace, from a monotonic clock (or the
// headless back end's virtual clock).
#pragma once
#include <cstdint>

namespace pc {

constexpr double kTickHz = 1193182.0 / 16962.0;  // the player's sped-up timer, about 70.34
constexpr int kRetraceHz = 70;                   // both display modes run at 70 Hz

uint64_t now_us();           // microseconds since the layer started (a poll does not rest for it)
uint32_t ticks();            // kTickHz ticks since the layer started
void delay_ms(int ms);       // waits, pumping the window meanwhile
int64_t calendar_seconds();  // seconds since 1970 (time of day)
void wait_retrace();         // until the next vertical retrace begins
void wait_retrace_end();     // until the current retrace (if any) is over
bool in_retrace();

// The tick count at a moment of the clock, and the first moment of tick
// `n`: ticks_at(tick_start(n)) is n, and a microsecond earlier it is less.
uint64_t ticks_at(uint64_t us);
uint64_t tick_start(uint64_t n);
// The first moment after `us` at which in_retrace changes.
uint64_t retrace_change_after(uint64_t us);

}  // namespace pc
