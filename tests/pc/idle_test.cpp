// A program waiting for input rests instead of polling: through the headless
// back end, whose virtual clock runs to where a rest ends, every pump of a
// wait is seen and timed.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "pc/clock.h"
#include "pc/display.h"
#include "pc/headless.h"
#include "pc/input.h"

namespace {

namespace hl = pc::headless;

constexpr uint64_t kSecond = 1000000;

class Idle : public ::testing::Test {
  protected:
    void SetUp() override {
        hl::enable();
        std::string why;
        ASSERT_TRUE(pc::display_open(320, 200, 1, "test", why)) << why;
        hl::on_pump([this] { pumps.push_back(pc::now_us()); });
    }
    void TearDown() override { hl::disable(); }
    // Pumps seen in [from, to) of the virtual clock.
    size_t pumps_between(uint64_t from, uint64_t to) const {
        size_t n = 0;
        for (uint64_t t : pumps) n += t >= from && t < to;
        return n;
    }
    std::vector<uint64_t> pumps;
};

// Each way of waiting for input with nothing to wait for but input.
struct InputWait {
    const char* name;
    void (*poll)();
};
const InputWait kInputWaits[] = {
    {"kb_hit", [] { static_cast<void>(pc::kb_hit()); }},
    {"mouse_state", [] { static_cast<void>(pc::mouse_state()); }},
    {"con_kbhit", [] { static_cast<void>(pc::con_kbhit()); }},
};

TEST_F(Idle, AProgramWaitingOnlyForInputWakesAtMostTwentyTimesASecondAndTakesInputAtOnce) {
    for (const InputWait& w : kInputWaits) {
        SCOPED_TRACE(w.name);
        pumps.clear();
        const uint64_t start = pc::now_us();
        hl::wait(3000);
        hl::key(0x011B);
        while (!pc::kb_hit()) w.poll();
        // The key came in the poll that was due with it, not a rest later.
        EXPECT_EQ(pc::now_us() - start, 3 * kSecond);
        EXPECT_EQ(pc::kb_read(), 0x011B);
        EXPECT_LE(pumps_between(start, start + 3 * kSecond), 60u);
        EXPECT_GE(pumps_between(start, start + 3 * kSecond), 30u);  // a signal is taken within a rest
        for (size_t i = 1; i < pumps.size(); ++i) EXPECT_LE(pumps[i] - pumps[i - 1], 100000u);
    }
}

TEST_F(Idle, APollBetweenPiecesOfWorkDoesNotRest) {
    // The virtual clock lets a millisecond run for each look that does not
    // rest; a rest would run to the next change of a clock or 100 ms.
    const uint64_t start = pc::now_us();
    static_cast<void>(pc::ticks());  // a clock read, a tick from changing
    for (int frame = 0; frame < 100; ++frame) {
        pc::pump();  // the work of a frame, shown
        EXPECT_FALSE(pc::kb_hit());
    }
    EXPECT_EQ(pc::now_us() - start, 100 * 1000u);
    for (int step = 0; step < 10; ++step) {
        pc::delay_ms(3);  // a timed step
        EXPECT_FALSE(pc::kb_hit());
    }
    EXPECT_EQ(pc::now_us() - start, 140 * 1000u);
}

TEST_F(Idle, APollingWaitOnTheTickCountEndsOnTheTickAndRestsBetweenTicks) {
    const uint32_t t0 = pc::ticks();
    const uint64_t start = pc::now_us();
    while (pc::ticks() - t0 < 35) static_cast<void>(pc::kb_hit());
    EXPECT_EQ(pc::now_us(), pc::tick_start(t0 + 35));
    // One rest a tick and the poll that wakes from it.
    EXPECT_LE(pumps_between(start, pc::now_us() + 1), 2u * 35 + 2);
}

TEST_F(Idle, APollingWaitOnTheCalendarEndsOnTheSecond) {
    pc::delay_ms(300);
    const int64_t s0 = pc::calendar_seconds();
    const uint64_t start = pc::now_us();
    while (pc::calendar_seconds() - s0 < 2) static_cast<void>(pc::mouse_state());
    EXPECT_EQ(pc::now_us(), 2 * kSecond);
    EXPECT_LE(pumps_between(start, pc::now_us() + 1), 40u);
}

TEST_F(Idle, APollingWaitOnTheRetraceSeesItBeginAndEnd) {
    pc::delay_ms(5);
    for (bool want : {true, false, true}) {
        while (pc::in_retrace() != want) static_cast<void>(pc::kb_hit());
        const uint64_t now = pc::now_us();
        EXPECT_EQ(now, pc::retrace_change_after(now - 1)) << "late for retrace " << want;
    }
}

TEST(TickClock, EachTickStartsAtTheFirstMicrosecondOfItsCount) {
    std::mt19937_64 random(21);
    std::vector<uint64_t> counts = {0, 1, 2, 69, 70, 71, 4294967295u, 4294967296u};
    for (int i = 0; i < 2000; ++i) counts.push_back(random() % (uint64_t{1} << 40));
    for (uint64_t n : counts) {
        const uint64_t at = pc::tick_start(n);
        ASSERT_EQ(pc::ticks_at(at), n) << n;
        if (at > 0) {
            ASSERT_LT(pc::ticks_at(at - 1), n) << n;
        }
    }
}

TEST(RetraceClock, TheNextChangeIsTheFirstMomentInRetraceDiffers) {
    // A plain walk over two frames, microsecond by microsecond.
    const auto in_retrace_at = [](uint64_t us) { return us % (1000000 / pc::kRetraceHz) < 1400; };
    for (uint64_t us = 0; us < 2 * 14285 + 10; ++us) {
        uint64_t next = us + 1;
        while (in_retrace_at(next) == in_retrace_at(us)) ++next;
        ASSERT_EQ(pc::retrace_change_after(us), next) << us;
    }
}

}  // namespace
