/*
 * Checks a guard that lets one thread build a static value while others wait, tracked by an atomic
 * word going from 0 through BUILDING to BUILT. The constructor claims the word or waits, and the
 * claiming guard's destructor marks it built.
 */
#include "util/common/StaticInitGuard.h"
#include "util/StackTrace.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using util::StaticInitGuard;

std::atomic<int> builds{0};

const std::vector<int>& slowTable() {
    // Static, so that calls from different threads share one word. The guard is constructed before
    // the table is reached, so later threads wait in the guard.
    static std::atomic<std::int32_t> word{0};
    StaticInitGuard guard(&word);
    static const std::vector<int> table = [] {
        ++builds;
        // Keeps the build open long enough for the other threads to arrive during it.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        return std::vector<int>(100, 7);
    }();
    return table;
}

TEST(StaticInitGuard, RacingThreadsShareOneBuild) {
    // Sized up front, so each thread writes its own element and nothing is reallocated.
    std::vector<const std::vector<int>*> seen(16);
    std::vector<std::thread> threads;
    for (int i = 0; i < 16; ++i)
        threads.emplace_back([&seen, i] { seen[i] = &slowTable(); });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(builds.load(), 1);
    for (auto* p : seen) {
        EXPECT_EQ(p, seen[0]);
        EXPECT_EQ(p->size(), 100u);
    }
}

TEST(StaticInitGuard, ReentrantCallDoesNotWaitForItself) {
    std::atomic<std::int32_t> word{0};
    {
        StaticInitGuard outer(&word);
        EXPECT_EQ(word.load(), StaticInitGuard::BUILDING);
        {
            StaticInitGuard inner(&word); // would poll forever if it waited
        }
        // The inner guard did not claim the word, so its end must not mark the build finished.
        EXPECT_EQ(word.load(), StaticInitGuard::BUILDING);
    }
    EXPECT_EQ(word.load(), StaticInitGuard::BUILT);
}

TEST(StaticInitGuard, BuiltWordIsLeftAlone) {
    std::atomic<std::int32_t> word{StaticInitGuard::BUILT};
    { StaticInitGuard guard(&word); }
    EXPECT_EQ(word.load(), StaticInitGuard::BUILT);
}

TEST(StaticInitGuard, WaiterReturnsOnlyAfterTheBuild) {
    std::atomic<std::int32_t> word{0};
    std::atomic<bool> done{false};
    // Claims the word before the waiter starts; deleting it later is what ends the build.
    auto* builder = new StaticInitGuard(&word);
    std::thread waiter([&] {
        StaticInitGuard guard(&word);
        EXPECT_EQ(word.load(), StaticInitGuard::BUILT);
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(done.load());
    delete builder;
    waiter.join();
    EXPECT_TRUE(done.load());
}

TEST(StackTrace, FixedText) {
    EXPECT_EQ(util::StackTrace::instance().getText(), "<Stacktrace not available>");
}

} // namespace
