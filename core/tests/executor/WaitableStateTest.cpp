#include "util/WaitableState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace {

using std::chrono::microseconds;

// Waiters that look for a while and waiters that sleep at once both get the state, whether it was
// set before they came or while they wait; a state set once stays as it was.
TEST(WaitableState, WaitersGetTheFirstStateSet) {
    struct Row {
        microseconds lookFor;
        bool setBeforeWaiting;
    };
    const Row rows[] = {{microseconds(0), true}, {microseconds(200), true}, {microseconds(0), false},
                        {microseconds(200), false}, {microseconds(50'000), false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.lookFor.count() << " us, set before: " << row.setBeforeWaiting);
        auto state = std::make_shared<util::WaitableState>();
        if (row.setBeforeWaiting) {
            EXPECT_TRUE(state->set(7));
        }
        std::vector<std::future<std::uint32_t>> waiters;
        std::vector<std::thread> threads;
        for (int t = 0; t < 3; ++t) {
            std::packaged_task<std::uint32_t()> task([state, lookFor = row.lookFor] { return state->wait(lookFor); });
            waiters.push_back(task.get_future());
            threads.emplace_back(std::move(task));
        }
        // Long enough for waiters without a look to be asleep when it is set.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(state->set(9), !row.setBeforeWaiting);
        const std::uint32_t expected = row.setBeforeWaiting ? 7 : 9;
        bool allWoken = true;
        for (auto& waiter : waiters) {
            const bool woken = waiter.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
            allWoken = allWoken && woken;
            if (woken) {
                EXPECT_EQ(waiter.get(), expected);
            }
        }
        EXPECT_TRUE(allWoken) << "a sleeping waiter was not woken";
        for (std::thread& thread : threads)
            if (allWoken)
                thread.join();
            else
                thread.detach(); // the state lives on in the waiters' copies
        EXPECT_FALSE(state->set(11));
        EXPECT_EQ(state->wait(microseconds(0)), expected);
    }
}

// Setters racing each other: exactly one wins, and every waiter, looking or asleep, sees its value.
TEST(WaitableState, RacingSettersLeaveOneState) {
    for (int round = 0; round < 50; ++round) {
        util::WaitableState state;
        std::atomic<int> wins{0};
        std::vector<std::uint32_t> seen(4, 0);
        std::vector<std::thread> threads;
        for (int w = 0; w < 4; ++w)
            threads.emplace_back([&, w] { seen[w] = state.wait(microseconds(w % 2 == 0 ? 0 : 100)); });
        for (std::uint32_t value = 1; value <= 4; ++value)
            threads.emplace_back([&, value] {
                if (state.set(value))
                    wins.fetch_add(1);
            });
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(wins.load(), 1);
        const std::uint32_t final = state.wait(microseconds(0));
        EXPECT_GE(final, 1u);
        EXPECT_LE(final, 4u);
        for (std::uint32_t value : seen)
            EXPECT_EQ(value, final);
    }
}

} // namespace
