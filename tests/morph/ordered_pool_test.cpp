// The ordered pool: items in order whatever the workers' speed, the items in
// hand bounded by the budget, fewer threads than asked for, and every way
// a run can end joining its workers before it returns.
#include "morph/ordered_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using morph::PoolRun;
using morph::PoolSettings;
using morph::RunInOrder;

// A maker that takes a little time, more for some items than others, so
// that workers finish out of order.
auto Uneven(std::atomic<int>& made) {
    return [&made](int) {
        return [&made](size_t i) {
            std::this_thread::sleep_for(std::chrono::microseconds((i * 7919) % 5 * 200));
            ++made;
            return static_cast<int>(i) * 3;
        };
    };
}

TEST(OrderedPool, HandsEveryItemOnceInOrderWhateverTheWorkers) {
    struct Case {
        int workers;
        size_t count;
    } cases[] = {{1, 0}, {1, 1}, {1, 40}, {2, 40}, {8, 3}, {8, 200}};
    for (const Case& c : cases) {
        std::atomic<int> made{0};
        std::vector<int> seen;
        PoolSettings s;
        s.workers = c.workers;
        const PoolRun run = RunInOrder(c.count, s, Uneven(made), [&](size_t i, int& item) {
            EXPECT_EQ(item, static_cast<int>(i) * 3);
            seen.push_back(static_cast<int>(i));
            return true;
        });
        ASSERT_EQ(seen.size(), c.count) << c.workers << " workers, " << c.count << " items";
        for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], static_cast<int>(i));
        EXPECT_EQ(made.load(), static_cast<int>(c.count));
        EXPECT_EQ(run.taken, c.count);
        EXPECT_FALSE(run.stopped);
        // Never more threads than items or than asked for.
        EXPECT_LE(run.workers, std::max<int>(1, static_cast<int>(c.count)));
        EXPECT_LE(run.workers, c.workers);
    }
}

TEST(OrderedPool, ItemsInHandStayWithinTheBudgetInBytes) {
    constexpr size_t kLargest = size_t{8192} * 8192 * 3;
    struct Case {
        int workers;
        size_t item_bytes, worker_bytes, budget;
        int plan_workers;
        size_t window;  // items in hand at most
    } cases[] = {
        {4, 0, 0, 1000, 4, 8},      // no size given: two a worker
        {4, 100, 0, 1000, 4, 8},    // the budget holds more than that
        {8, 300, 0, 1000, 3, 3},    // the budget holds three items: three workers
        {8, 5000, 0, 1000, 1, 1},   // not even one: one at a time all the same
        {8, 100, 300, 1000, 2, 4},  // two workers' own memory and four items fit
        // The largest full-size frames and many processors.
        {255, kLargest, 3 * kLargest, morph::kPoolBudgetBytes, 2, 4},
        // Frames of a video on the same machine.
        {16, 1920 * 1080 * 3, 3 * 1920 * 1080 * 3, morph::kPoolBudgetBytes, 16, 32},
    };
    for (const Case& c : cases) {
        PoolSettings s;
        s.workers = c.workers;
        s.item_bytes = c.item_bytes;
        s.worker_bytes = c.worker_bytes;
        s.budget_bytes = c.budget;
        const morph::PoolPlan plan = morph::PlanPool(s);
        EXPECT_EQ(plan.workers, c.plan_workers) << c.workers << " workers, " << c.item_bytes << " bytes";
        EXPECT_EQ(plan.window, c.window) << c.workers << " workers, " << c.item_bytes << " bytes";
        EXPECT_LE(plan.workers * c.worker_bytes + plan.window * c.item_bytes,
                  std::max(c.budget, c.worker_bytes + c.item_bytes));
        std::atomic<int> started{0}, most{0};
        std::atomic<size_t> taken{0};
        const auto start = [&](int) {
            return [&](size_t) {
                // Begun and not yet taken: the items this one joins in hand.
                const int in_hand = ++started - static_cast<int>(taken.load());
                int was = most.load();
                while (in_hand > was && !most.compare_exchange_weak(was, in_hand)) {
                }
                std::this_thread::sleep_for(std::chrono::microseconds(300));
                return 0;
            };
        };
        const PoolRun run = RunInOrder(60, s, start, [&](size_t, int&) {
            ++taken;
            return true;
        });
        EXPECT_EQ(run.taken, 60u);
        EXPECT_LE(most.load(), static_cast<int>(c.window)) << c.workers << " workers, " << c.item_bytes;
        EXPECT_LE(run.workers, plan.workers);
    }
}

TEST(OrderedPool, GoesOnWithTheThreadsThatCouldBeMade) {
    for (const int can_make : {0, 1, 3}) {
        int tries = 0;
        PoolSettings s;
        s.workers = 6;
        s.start_thread = [&](std::function<void()> body) {
            if (tries++ >= can_make)
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            return std::thread(std::move(body));
        };
        std::vector<std::thread::id> makers;
        std::mutex lock;
        const auto start = [&](int) {
            return [&](size_t i) {
                std::lock_guard held(lock);
                makers.push_back(std::this_thread::get_id());
                return static_cast<int>(i);
            };
        };
        std::vector<int> seen;
        const PoolRun run = RunInOrder(30, s, start, [&](size_t, int& item) {
            seen.push_back(item);
            return true;
        });
        EXPECT_EQ(run.asked, 6);
        // The calling thread makes items beside the threads there are.
        EXPECT_EQ(run.workers, can_make + 1);
        ASSERT_EQ(seen.size(), 30u) << can_make;
        for (int i = 0; i < 30; ++i) EXPECT_EQ(seen[i], i);
        // With no thread at all, the caller made every item itself.
        if (can_make == 0) {
            for (const std::thread::id& id : makers) EXPECT_EQ(id, std::this_thread::get_id());
        }
    }
}

TEST(OrderedPool, EveryWayOutJoinsTheWorkersAndGivesTheFailureBackOnce) {
    enum class End { TakerStops, MakerThrows, TakerThrows };
    for (const int workers : {1, 4}) {
        for (const End end : {End::TakerStops, End::MakerThrows, End::TakerThrows}) {
            std::atomic<int> alive{0};
            PoolSettings s;
            s.workers = workers;
            const auto start = [&](int) {
                ++alive;
                // Lives as long as the worker's maker: gone once the worker is.
                struct Leaving {
                    std::atomic<int>& alive;
                    ~Leaving() { --alive; }
                };
                std::shared_ptr<Leaving> leaving(new Leaving{alive});
                return [&, leaving](size_t i) {
                    if (end == End::MakerThrows && i == 7) throw std::runtime_error("maker");
                    return static_cast<int>(i);
                };
            };
            size_t taken = 0;
            const auto take = [&](size_t i, int&) {
                ++taken;
                if (end == End::TakerThrows && i == 5) throw std::runtime_error("taker");
                return !(end == End::TakerStops && i == 5);
            };
            std::string caught;
            try {
                const PoolRun run = RunInOrder(1000, s, start, take);
                EXPECT_TRUE(run.stopped);
                EXPECT_EQ(run.taken, 6u);
            } catch (const std::runtime_error& e) {
                caught = e.what();
            }
            EXPECT_EQ(alive.load(), 0) << workers << " workers: a worker outlived the run";
            EXPECT_EQ(caught, end == End::MakerThrows ? "maker" : end == End::TakerThrows ? "taker" : "");
            EXPECT_LE(taken, end == End::MakerThrows ? 7u : 6u);
        }
    }
}

}  // namespace
