// One ordered pool for every run that renders frames side by side: workers
// make items ahead of the one being handed on, and the calling thread takes
// them strictly in order. What is made and not yet taken is bounded by a
// budget in bytes as well as by the number of workers, so a run of huge
// frames on many processors never queues gigabytes. However the run ends
// (the taker stops it, a worker or the taker throws, a thread cannot be
// made), every worker is stopped and joined before the pool returns, and an
// exception from either side reaches the caller once, after the join.
#pragma once
#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace morph {

// The items in hand (made and not yet taken, those being made included) and
// the workers' own working memory stay within this together: room for two
// workers of the largest full-size run (8192x8192: three working pictures
// each and four frames in hand, about 2.0 GB), and for as many workers as a
// machine has processors at the sizes of video.
constexpr size_t kPoolBudgetBytes = size_t{2} << 30;

struct PoolSettings {
    int workers = 1;          // threads asked for
    size_t item_bytes = 0;    // the memory one item holds
    size_t worker_bytes = 0;  // the memory a worker keeps besides its items
    size_t budget_bytes = kPoolBudgetBytes;
    // Starts a thread; throws (std::system_error) when none can be made.
    // Empty: std::thread itself. Tests put a failing one in its place.
    std::function<std::thread(std::function<void()>)> start_thread;
};

struct PoolRun {
    int asked = 0;         // workers the run would have used
    int workers = 0;       // makers that ran: the threads started and the calling thread
    size_t taken = 0;      // items handed to the taker
    bool stopped = false;  // the taker asked to stop
};

// How many workers a run uses and how many items may be in hand at once:
// two items for each worker, fewer workers and items when the budget holds
// fewer, never less than one of each.
struct PoolPlan {
    int workers = 1;
    size_t window = 2;
};
inline PoolPlan PlanPool(const PoolSettings& s) {
    PoolPlan plan;
    plan.workers = std::max(1, s.workers);
    // Each worker keeps its own memory and the item it is making.
    const size_t per_worker = s.worker_bytes + s.item_bytes;
    if (per_worker > 0)
        plan.workers = static_cast<int>(
            std::clamp<size_t>(s.budget_bytes / per_worker, 1, static_cast<size_t>(plan.workers)));
    plan.window = static_cast<size_t>(plan.workers) * 2;
    if (s.item_bytes > 0) {
        const size_t working = static_cast<size_t>(plan.workers) * s.worker_bytes;
        const size_t left = s.budget_bytes > working ? s.budget_bytes - working : 0;
        plan.window = std::clamp<size_t>(left / s.item_bytes, 1, plan.window);
    }
    return plan;
}

// Makes items 0..count-1 and hands each to `take` in order. `start(k)` is
// called once on worker k's own thread and gives that worker's maker,
// `make(i)`, which keeps the worker's working state from item to item.
// `take(i, item)` (the item as an lvalue, its to keep or move from)
// returns false to stop the run. The calling thread is one of the makers:
// while the item it takes next is not made yet, it makes the next one due
// (as maker asked - 1) rather than wait, so only asked - 1 threads are
// started; when fewer can be made, it works beside those there are, or
// alone.
template <typename Start, typename Take>
PoolRun RunInOrder(size_t count, const PoolSettings& settings, Start start, Take take) {
    using Make = std::invoke_result_t<Start&, int>;
    using Item = std::invoke_result_t<Make&, size_t>;
    const PoolPlan plan = PlanPool(settings);
    const size_t window = plan.window;
    PoolRun run;
    run.asked = static_cast<int>(
        std::min<size_t>({static_cast<size_t>(plan.workers), window, std::max<size_t>(1, count)}));
    if (count == 0) return run;

    std::mutex mutex;
    // Each side is woken only for what it waits for: the taker when the item
    // it takes next is made, a worker when the window has room again. Waking
    // every thread for every item costs a switch of processor each, which
    // at a few hundred microseconds an item is a good part of the work.
    std::condition_variable made, room;
    std::vector<std::optional<Item>> ring(window);  // item i waits in ring[i % window]
    size_t next_to_make = 0, next_to_take = 0;
    bool stop = false;
    std::exception_ptr failure;

    auto fail = [&](std::exception_ptr e) {
        std::lock_guard lock(mutex);
        if (!failure) failure = e;
        stop = true;
        made.notify_all();
        room.notify_all();
    };
    auto work = [&](int k) {
        try {
            Make make = start(k);
            for (;;) {
                size_t i;
                {
                    std::unique_lock lock(mutex);
                    room.wait(lock, [&] {
                        return stop || next_to_make >= count || next_to_make < next_to_take + window;
                    });
                    if (stop || next_to_make >= count) return;
                    i = next_to_make++;
                }
                Item item = make(i);
                std::lock_guard lock(mutex);
                ring[i % window].emplace(std::move(item));
                if (i == next_to_take) made.notify_one();
            }
        } catch (...) {
            fail(std::current_exception());
        }
    };

    std::vector<std::thread> threads;
    // However the taking ends, the workers are stopped and waited for.
    struct Joiner {
        std::vector<std::thread>& threads;
        std::mutex& mutex;
        std::condition_variable& room;
        bool& stop;
        ~Joiner() {
            {
                std::lock_guard lock(mutex);
                stop = true;
            }
            room.notify_all();
            for (std::thread& t : threads) t.join();
        }
    };
    {
        Joiner joiner{threads, mutex, room, stop};
        for (int k = 0; k + 1 < run.asked; ++k) {
            try {
                std::function<void()> body = [&work, k] { work(k); };
                threads.push_back(settings.start_thread ? settings.start_thread(std::move(body))
                                                        : std::thread(std::move(body)));
            } catch (...) {
                break;  // fewer threads than asked for: those there are do the work
            }
        }
        run.workers = static_cast<int>(threads.size()) + 1;
        // The calling thread's own maker, kept from item to item like a
        // worker's; made only when first needed. Gone before the pool returns.
        std::optional<Make> own;
        for (size_t i = 0; i < count; ++i) {
            std::optional<Item> item;
            {
                std::unique_lock lock(mutex);
                while (!ring[i % window].has_value() && !failure) {
                    if (next_to_make >= count || next_to_make >= next_to_take + window) {
                        made.wait(lock);
                        continue;
                    }
                    const size_t j = next_to_make++;
                    lock.unlock();
                    try {
                        if (!own) own.emplace(start(run.asked - 1));
                        Item mine = (*own)(j);
                        lock.lock();
                        ring[j % window].emplace(std::move(mine));
                    } catch (...) {
                        fail(std::current_exception());
                        lock.lock();
                    }
                }
                if (failure) break;
                item = std::move(ring[i % window]);
                ring[i % window].reset();
            }
            ++run.taken;
            bool go_on = false;
            try {
                go_on = take(i, *item);
            } catch (...) {
                fail(std::current_exception());
                break;
            }
            // Only now is the item out of hand: the one being taken
            // counts against the window too.
            item.reset();
            {
                std::lock_guard lock(mutex);
                next_to_take = i + 1;
            }
            room.notify_all();
            if (!go_on) {
                run.stopped = true;
                break;
            }
        }
    }
    if (failure) std::rethrow_exception(failure);
    return run;
}

}  // namespace morph
