#include "pc/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

#include "pc/display.h"
#include "state.h"

namespace pc {
namespace detail {

void advance_virtual(uint64_t us) { state().virtual_us += us; }

}  // namespace detail

namespace {

constexpr uint64_t kFrameUs = 1000000 / kRetraceHz;
constexpr uint64_t kRetraceUs = 1400;           // the short part of a frame in which the beam returns
constexpr int64_t kHeadlessEpoch = 1767225600;  // the virtual calendar starts on 1 January 2026

uint64_t real_us() {
    static const auto start = std::chrono::steady_clock::now();
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
            .count());
}

// Waits until the clock reaches `target`, keeping the window alive.
void wait_until(uint64_t target) {
    auto& s = detail::state();
    while (now_us() < target) {
        pump();
        if (s.headless) {
            detail::advance_virtual(std::min<uint64_t>(1000, target - now_us()));
        } else {
            const uint64_t left = target - now_us();
            std::this_thread::sleep_for(std::chrono::microseconds(std::min<uint64_t>(left, 2000)));
        }
    }
    pump();
}

}  // namespace

uint64_t now_us() {
    const auto& s = detail::state();
    return s.headless ? s.virtual_us : real_us();
}

uint32_t ticks() { return static_cast<uint32_t>(static_cast<double>(now_us()) * kTickHz / 1e6); }

void delay_ms(int ms) {
    if (ms > 0) wait_until(now_us() + static_cast<uint64_t>(ms) * 1000);
}

int64_t calendar_seconds() {
    const auto& s = detail::state();
    if (s.headless) return kHeadlessEpoch + static_cast<int64_t>(s.virtual_us / 1000000);
    return static_cast<int64_t>(std::time(nullptr));
}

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
