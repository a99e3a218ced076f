#include "generate/ThreadedExecutor.h"
#include "util/RuntimeErrorST.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

using util::ThreadedExecutor;

namespace {

// Scratch of one thread; commands write it without locks, so a cache used by two threads at
// once shows up under the thread sanitizer.
class CountingCache final : public ThreadedExecutor::ThreadCache {
public:
    int runs = 0;
};

// A gate that commands wait on until the test opens it.
class Gate {
public:
    void open() {
        std::lock_guard<std::mutex> lock(mutex);
        opened = true;
        changed.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return opened; });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool opened = false;
};

std::atomic<int> destroyedCommands{0};

// Records where it ran; optionally waits on a gate or throws.
class RecordingCommand final : public ThreadedExecutor::Command {
public:
    explicit RecordingCommand(Gate* gate = nullptr, bool throws = false) : gate(gate), throws(throws) {}
    ~RecordingCommand() override { ++destroyedCommands; }

    bool execute() override {
        if (gate != nullptr)
            gate->wait();
        ranOn = std::this_thread::get_id();
        ranWith = threadCache;
        ++static_cast<CountingCache*>(threadCache)->runs;
        ++executions;
        if (throws)
            throw std::runtime_error("command failed");
        return true;
    }

    Gate* gate;
    bool throws;
    std::thread::id ranOn;
    ThreadedExecutor::ThreadCache* ranWith = nullptr;
    int executions = 0;
};

struct Caches {
    explicit Caches(std::size_t n) {
        for (std::size_t i = 0; i < std::max<std::size_t>(n, 1); ++i)
            owned.push_back(std::make_unique<CountingCache>());
        for (auto& c : owned)
            pointers.push_back(c.get());
    }
    std::vector<std::unique_ptr<CountingCache>> owned;
    std::vector<ThreadedExecutor::ThreadCache*> pointers;
};

std::vector<std::unique_ptr<RecordingCommand>> makeCommands(std::size_t n, Gate* gate = nullptr) {
    std::vector<std::unique_ptr<RecordingCommand>> commands;
    for (std::size_t i = 0; i < n; ++i)
        commands.push_back(std::make_unique<RecordingCommand>(gate));
    return commands;
}

std::vector<ThreadedExecutor::Command*> pointersOf(const std::vector<std::unique_ptr<RecordingCommand>>& commands) {
    std::vector<ThreadedExecutor::Command*> out;
    for (auto& c : commands)
        out.push_back(c.get());
    return out;
}

// Hands the commands over and collects until all of them are back, the way a driver does.
std::vector<ThreadedExecutor::Command*> runAll(ThreadedExecutor& executor,
                                               std::vector<ThreadedExecutor::Command*> batch, const Caches& caches) {
    const std::size_t total = batch.size();
    std::vector<ThreadedExecutor::Command*> back;
    executor.execute(batch, caches.pointers);
    back.insert(back.end(), batch.begin(), batch.end());
    while (back.size() < total) {
        batch.clear();
        executor.execute(batch, caches.pointers);
        back.insert(back.end(), batch.begin(), batch.end());
    }
    return back;
}

// Runs a round of n commands on the workers and waits until every worker has lowered its
// counter (a worker reports its batch before it does).
void runRoundAndSettle(ThreadedExecutor& executor, std::size_t n, const Caches& caches) {
    auto commands = makeCommands(n);
    runAll(executor, pointersOf(commands), caches);
    while (executor.outstandingCount() != 0)
        std::this_thread::yield();
}

} // namespace

TEST(ThreadedExecutor, NoWorkersRunsInlineInOrderWithCacheZero) {
    ThreadedExecutor executor(0);
    Caches caches(0);
    auto commands = makeCommands(3);
    auto batch = pointersOf(commands);
    const auto passed = batch;
    executor.execute(batch, caches.pointers);
    EXPECT_EQ(batch, passed);
    for (auto& c : commands) {
        EXPECT_EQ(c->ranOn, std::this_thread::get_id());
        EXPECT_EQ(c->ranWith, caches.pointers[0]);
    }
    EXPECT_EQ(caches.owned[0]->runs, 3);
    EXPECT_TRUE(executor.isClear());
}

TEST(ThreadedExecutor, InlineFailurePassesOut) {
    ThreadedExecutor executor(0);
    Caches caches(0);
    RecordingCommand failing(nullptr, true);
    std::vector<ThreadedExecutor::Command*> batch{&failing};
    EXPECT_THROW(executor.execute(batch, caches.pointers), std::runtime_error);
}

TEST(ThreadedExecutor, DistributionPlanFillsTheLeastLoadedUpToTheLevel) {
    struct Case {
        std::vector<std::int64_t> pending;
        std::size_t n;
        std::vector<std::size_t> expected;
    };
    const std::vector<Case> cases = {
        {{0, 0}, 5, {3, 2}},       // level 3
        {{2, 0, 1}, 4, {1, 3, 0}}, // level 3: worker 2 is already full after worker 1
        {{0, 0, 0, 0}, 1, {1, 0, 0, 0}},
        {{5, 0}, 2, {0, 2}}, // level 4: the busy worker is skipped
        {{0}, 7, {7}},
        {{3, 3, 3}, 3, {2, 1, 0}}, // level 5: the first worker is topped up first
    };
    for (const Case& c : cases) {
        const auto plan = ThreadedExecutor::planDistribution(c.pending, c.n);
        EXPECT_EQ(plan, c.expected) << "n = " << c.n;
        std::size_t placed = 0;
        for (std::size_t k : plan)
            placed += k;
        EXPECT_EQ(placed, c.n);
    }
}

TEST(ThreadedExecutor, MinimumBatchKeepsCheapCommandsTogether) {
    struct Case {
        std::vector<std::int64_t> pending;
        std::size_t n;
        std::size_t minBatch;
        std::vector<std::size_t> expected;
    };
    const std::vector<Case> cases = {
        {{0, 0, 0, 0, 0, 0, 0, 0}, 6, 6, {6, 0, 0, 0, 0, 0, 0, 0}}, // one worker takes the whole batch
        {{0, 0, 0, 0}, 10, 4, {4, 4, 2, 0}},
        {{3, 0}, 4, 5, {2, 2}},       // the busy worker is topped up to the batch size first
        {{0, 0}, 5, 2, {3, 2}},       // below the common level the batch size changes nothing
        {{0, 0, 0}, 7, 1, {3, 3, 1}}, // 1: the plain plan
    };
    for (const Case& c : cases) {
        const auto plan = ThreadedExecutor::planDistribution(c.pending, c.n, c.minBatch);
        EXPECT_EQ(plan, c.expected) << "n = " << c.n << ", minBatch = " << c.minBatch;
    }
    // From the measured time per command: enough commands for BATCH_WORK_NANOS, at most n.
    const std::int64_t work = ThreadedExecutor::BATCH_WORK_NANOS;
    EXPECT_EQ(ThreadedExecutor::minimumBatch(0, 50), 1u); // nothing measured yet
    EXPECT_EQ(ThreadedExecutor::minimumBatch(work, 50), 1u);
    EXPECT_EQ(ThreadedExecutor::minimumBatch(work * 10, 50), 1u);
    EXPECT_EQ(ThreadedExecutor::minimumBatch(work / 4, 50), 4u);
    EXPECT_EQ(ThreadedExecutor::minimumBatch(work / 4 + 1, 50), 4u); // rounded up: 3.99 commands need 4
    EXPECT_EQ(ThreadedExecutor::minimumBatch(1, 50), 50u);
}

// Commands that each take longer than a hand-over are still spread once their time is measured.
TEST(ThreadedExecutor, CostlyCommandsStillSpreadAfterMeasuring) {
    class SlowCommand final : public ThreadedExecutor::Command {
    public:
        bool execute() override {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ranOn = std::this_thread::get_id();
            return true;
        }
        std::thread::id ranOn;
    };
    ThreadedExecutor executor(2);
    Caches caches(2);
    for (int round = 0; round < 2; ++round) {
        std::vector<SlowCommand> commands(4);
        std::vector<ThreadedExecutor::Command*> batch;
        for (auto& c : commands)
            batch.push_back(&c);
        EXPECT_EQ(runAll(executor, batch, caches).size(), 4u);
        EXPECT_NE(commands[0].ranOn, commands[3].ranOn) << "round " << round;
    }
}

TEST(ThreadedExecutor, TwoIdleWorkersTakeThreeAndTwo) {
    ThreadedExecutor executor(2);
    Caches caches(2);
    auto commands = makeCommands(5);
    const auto back = runAll(executor, pointersOf(commands), caches);
    EXPECT_EQ(back.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(commands[i]->ranWith, caches.pointers[i < 3 ? 0 : 1]) << i;
        EXPECT_NE(commands[i]->ranOn, std::this_thread::get_id());
        EXPECT_EQ(commands[i]->ranOn, commands[i < 3 ? 0 : 3]->ranOn);
    }
    EXPECT_NE(commands[0]->ranOn, commands[3]->ranOn);
}

TEST(ThreadedExecutor, SingleCommandRunsInlineWhileWorkersAreIdle) {
    ThreadedExecutor executor(3);
    Caches caches(3);
    // After a distributed round the counters are read once more, then the idle flag holds.
    runRoundAndSettle(executor, 4, caches);
    for (int round = 0; round < 2; ++round) {
        RecordingCommand single;
        std::vector<ThreadedExecutor::Command*> batch{&single};
        executor.execute(batch, caches.pointers);
        ASSERT_EQ(batch.size(), 1u);
        EXPECT_EQ(batch[0], &single);
        EXPECT_EQ(single.ranOn, std::this_thread::get_id());
        EXPECT_EQ(single.ranWith, caches.pointers[0]);
    }
    EXPECT_TRUE(executor.isClear());
}

// Once commands are measured as cheap, a small batch for idle workers is less work than a
// hand-over and runs on the calling thread; a submitted command goes to a worker all the same.
TEST(ThreadedExecutor, CheapBatchRunsInlineOnceMeasuredButSubmittedOnesGoOut) {
    ThreadedExecutor executor(3);
    Caches caches(3);
    // The measure is the wall time per command of the batches, which a loaded machine (the
    // sanitizers' tests side by side) can make long for a few rounds: measured rounds until the
    // small batch runs here, far fewer than allowed wherever the commands are cheap.
    bool inlined = false;
    for (int round = 0; round < 200 && !inlined; ++round) {
        runRoundAndSettle(executor, 30, caches);
        auto batch = makeCommands(4);
        std::vector<ThreadedExecutor::Command*> handed = pointersOf(batch);
        executor.execute(handed, caches.pointers);
        ASSERT_EQ(handed.size(), 4u);
        inlined = std::all_of(batch.begin(), batch.end(), [&](const auto& c) {
            return c->ranOn == std::this_thread::get_id() && c->ranWith == caches.pointers[0];
        });
        while (executor.outstandingCount() != 0)
            std::this_thread::yield();
    }
    EXPECT_TRUE(inlined);

    RecordingCommand submitted;
    executor.submit(&submitted, caches.pointers);
    std::vector<ThreadedExecutor::Command*> back;
    executor.execute(back, caches.pointers);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0], &submitted);
    EXPECT_NE(submitted.ranOn, std::this_thread::get_id());
    EXPECT_TRUE(executor.isClear());

    ThreadedExecutor none(0);
    EXPECT_THROW(none.submit(&submitted, caches.pointers), util::RuntimeErrorST);
}

TEST(ThreadedExecutor, WaitingWithNothingOutstandingFailsInsteadOfHanging) {
    for (std::size_t workers : {0u, 2u}) {
        ThreadedExecutor executor(workers);
        Caches caches(workers);
        std::vector<ThreadedExecutor::Command*> none;
        EXPECT_THROW(executor.execute(none, caches.pointers), util::RuntimeErrorST) << workers;
    }
}

TEST(ThreadedExecutor, ClearCheckDestroysLeftoversOnce) {
    ThreadedExecutor executor(2);
    Caches caches(2);
    EXPECT_TRUE(executor.isClear());
    destroyedCommands = 0;
    // Six commands on two idle workers: worker 0 takes four (held at the gate), worker 1 two.
    Gate gate;
    std::vector<ThreadedExecutor::Command*> batch;
    for (int i = 0; i < 6; ++i)
        batch.push_back(new RecordingCommand(i < 4 ? &gate : nullptr));
    executor.execute(batch, caches.pointers);
    ASSERT_EQ(batch.size(), 2u);
    for (auto* c : batch)
        delete c;
    // A driver that stops here leaves the other four to the next clear check.
    gate.open();
    while (executor.outstandingCount() != 0)
        std::this_thread::yield();
    EXPECT_EQ(destroyedCommands.load(), 2);
    EXPECT_FALSE(executor.isClear());
    EXPECT_EQ(destroyedCommands.load(), 6);
    EXPECT_TRUE(executor.isClear());
}

// Finished commands of an earlier driver still wait in the completion queue: runAlongside must
// not count them as its own and return while its command still runs on a worker.
TEST(ThreadedExecutor, RunAlongsideWaitsForItsOwnCommandsNotLeftovers) {
    ThreadedExecutor executor(2);
    Caches caches(2);
    RecordingCommand leftoverA, leftoverB;
    executor.submit(&leftoverA, caches.pointers);
    executor.submit(&leftoverB, caches.pointers);
    while (executor.outstandingCount() != 0)
        std::this_thread::yield();
    Gate gate;
    RecordingCommand own(&gate);
    RecordingCommand here;
    CountingCache hereCache; // a worker may run own with cache 0 meanwhile
    here.threadCache = &hereCache;
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate.open();
    });
    executor.runAlongside(here, {&own}, caches.pointers);
    EXPECT_EQ(own.executions, 1);
    opener.join();
    EXPECT_EQ(here.executions, 1);
    EXPECT_TRUE(executor.isClear());
}

// Each worker and the calling thread run the work once, whatever else the executor ran before.
TEST(ThreadedExecutor, OnEveryThreadRunsOncePerThread) {
    for (std::size_t workers : {0u, 1u, 4u}) {
        util::ThreadedExecutor executor(workers);
        for (int again = 0; again < 3; ++again) {
            std::mutex lock;
            std::vector<std::thread::id> ran;
            util::onEveryThread(executor, [&] {
                std::lock_guard<std::mutex> hold(lock);
                ran.push_back(std::this_thread::get_id());
            });
            EXPECT_EQ(ran.size(), workers + 1) << workers;
            EXPECT_EQ(std::set<std::thread::id>(ran.begin(), ran.end()).size(), workers + 1) << workers;
            EXPECT_EQ(std::count(ran.begin(), ran.end(), std::this_thread::get_id()), 1) << workers;
            EXPECT_TRUE(executor.isClear());
        }
    }
}

TEST(ThreadedExecutor, WorkerFailureComesBackWithTheCommand) {
    ThreadedExecutor executor(2);
    Caches caches(2);
    RecordingCommand a, failing(nullptr, true), c;
    const auto back = runAll(executor, {&a, &failing, &c}, caches);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_FALSE(a.failure);
    EXPECT_FALSE(c.failure);
    ASSERT_TRUE(failing.failure);
    try {
        std::rethrow_exception(failing.failure);
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "command failed");
    }
    EXPECT_FALSE(executor.isBroken());
    // The workers are alive: the next request on this executor finishes.
    auto next = makeCommands(8);
    EXPECT_EQ(runAll(executor, pointersOf(next), caches).size(), 8u);
    for (auto& command : next)
        EXPECT_EQ(command->executions, 1);
}

TEST(ThreadedExecutor, DestructionRunsQueuedWorkFirst) {
    Gate gate;
    auto commands = makeCommands(6, &gate);
    Caches caches(2);
    {
        auto executor = std::make_unique<ThreadedExecutor>(2);
        // One quick command lets execute return while the gated ones are still queued or running.
        RecordingCommand quick;
        auto batch = pointersOf(commands);
        batch.push_back(&quick);
        std::thread opener([&] { gate.open(); });
        executor->execute(batch, caches.pointers);
        executor.reset();
        opener.join();
    }
    for (auto& command : commands)
        EXPECT_EQ(command->executions, 1);
}

TEST(ThreadedExecutor, ThreadThatCannotStartStopsTheStartedOnes) {
    ThreadedExecutor::setThreadStartHook([](std::size_t i) {
        if (i == 2)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    });
    EXPECT_THROW(ThreadedExecutor executor(4), std::system_error);
    ThreadedExecutor::setThreadStartHook(nullptr);
    ThreadedExecutor working(4);
    EXPECT_EQ(working.getWorkerCount(), 4u);
}

TEST(ExecutorPool, LendsByCountAndNeverTwiceAtOnce) {
    ThreadedExecutor* a = util::acquireExecutor(2);
    ThreadedExecutor* b = util::acquireExecutor(2);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->getWorkerCount(), 2u);
    ThreadedExecutor* other = util::acquireExecutor(3);
    EXPECT_EQ(other->getWorkerCount(), 3u);
    util::releaseExecutor(a);
    util::releaseExecutor(b);
    util::releaseExecutor(other);
    EXPECT_EQ(util::pooledExecutorCount(2), 2u);
    EXPECT_EQ(util::pooledExecutorCount(3), 1u);
    // The most recently returned one comes back first.
    EXPECT_EQ(util::acquireExecutor(2), b);
    EXPECT_EQ(util::pooledExecutorCount(2), 1u);
    util::releaseExecutor(b);
    util::destroyExecutorPool();
    EXPECT_EQ(util::pooledExecutorCount(2), 0u);
}

TEST(ExecutorPool, ConcurrentRequestsGetTheirOwnExecutors) {
    std::set<ThreadedExecutor*> seen;
    std::mutex seenMutex;
    std::vector<std::thread> requests;
    Gate allHold;
    std::atomic<int> holding{0};
    for (int r = 0; r < 4; ++r)
        requests.emplace_back([&] {
            ThreadedExecutor* e = util::acquireExecutor(1);
            {
                std::lock_guard<std::mutex> lock(seenMutex);
                seen.insert(e);
            }
            if (++holding == 4)
                allHold.open();
            allHold.wait();
            Caches caches(1);
            auto work = makeCommands(3);
            runAll(*e, pointersOf(work), caches);
            util::releaseExecutor(e);
        });
    for (auto& t : requests)
        t.join();
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(util::pooledExecutorCount(1), 4u);
    util::destroyExecutorPool();
}
