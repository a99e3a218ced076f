#pragma once

#include "util/NativeStack.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace util {

// Runs batches of commands on a fixed set of worker threads, each with its own queue, and hands
// finished commands back through one completion queue to the single thread that drives the
// executor. With no workers every command runs inline on the driving thread.
class ThreadedExecutor {
public:
    // Scratch state of one thread, owned by the caller of execute.
    class ThreadCache {
    public:
        ThreadCache() = default;
        ThreadCache(const ThreadCache&) = delete;
        ThreadCache& operator=(const ThreadCache&) = delete;
        virtual ~ThreadCache();
    };

    class Command {
    public:
        Command() = default;
        Command(const Command&) = delete;
        Command& operator=(const Command&) = delete;
        virtual ~Command();
        // True: done, to be reported. A worker reports every command, whatever it returns.
        virtual bool execute() = 0;

        // Set by the executor right before the command runs; not owned.
        ThreadCache* threadCache = nullptr;
        // False for commands of a different grain (whole derivations) that must not move the
        // measured time per command.
        bool timed = true;
        // What escaped execute() on a worker; the driver rethrows it once all its commands are
        // back. Inline runs let failures out instead.
        std::exception_ptr failure;
    };

    // Returns false; the destructor queues one per worker to end it.
    class ShutdownCmd final : public Command {
    public:
        bool execute() override { return false; }
    };

    // A blocking first-in-first-out queue of command pointers; capacity 0 is unbounded.
    class CommandQueue {
    public:
        explicit CommandQueue(std::uint64_t capacity = 0) : capacity(capacity) {}
        // Appends commands[first, first + count) at the back, waiting for room when bounded.
        void push(Command* const* commands, std::size_t count);
        // Waits until something is queued, then moves everything to the end of out. Looks for a
        // while before it sleeps.
        void popAll(std::vector<Command*>& out);
        // Moves whatever is queued to the end of out, without waiting.
        void takeAll(std::vector<Command*>& out);
        std::size_t size() const;

    private:
        mutable std::mutex mutex;
        std::condition_variable changed;
        std::deque<Command*> commands;
        // Whether commands holds any, for a taker that looks without the lock.
        std::atomic<bool> filled{false};
        std::uint64_t capacity;
    };

    // Starts workerCount threads. When one cannot be started, the started ones are stopped and
    // joined and the thread library's error passes on.
    explicit ThreadedExecutor(std::size_t workerCount);
    // Stops and joins every worker, one after the other; never throws.
    ~ThreadedExecutor();
    ThreadedExecutor(const ThreadedExecutor&) = delete;
    ThreadedExecutor& operator=(const ThreadedExecutor&) = delete;

    // Hands commands to the workers (or runs them inline) and returns, in commands, commands
    // that have finished. caches holds at least max(1, worker count) entries; entry i serves
    // worker i, entry 0 also inline runs. While the workers are idle, a batch whose predicted
    // work (measured time per command times count) is below the cost of a hand-over runs inline.
    // An empty vector waits for outstanding commands; util::RuntimeErrorST when nothing is
    // outstanding (the wait would never end).
    void execute(std::vector<Command*>& commands, const std::vector<ThreadCache*>& caches);
    // Hands one command to the least loaded worker, never inline; it comes back through execute
    // like any other. util::RuntimeErrorST without workers.
    void submit(Command* command, const std::vector<ThreadCache*>& caches);
    // Hands others to the workers, runs here on this thread and returns once every command handed
    // out is back. For commands that take their items from one shared source: what could not be
    // handed out is left to here. Nothing else may be out on the executor. With oneEach, others[i]
    // goes to worker i (a worker that finished its command quickly could get a second one).
    void runAlongside(Command& here, const std::vector<Command*>& others, const std::vector<ThreadCache*>& caches,
                      bool oneEach = false);
    // Moves the finished commands that wait to the end of commands, without waiting for more.
    void collectFinished(std::vector<Command*>& commands);
    // True when no finished command waits; otherwise destroys the waiting ones and says false.
    bool isClear();

    std::size_t getWorkerCount() const { return workers.size(); }
    // Commands handed to workers and not yet reported back.
    std::int64_t outstandingCount() const;
    // A worker thread ended other than on its own shutdown command: not to be lent again.
    bool isBroken() const { return broken.load(std::memory_order_acquire); }

    // How many of n new commands each worker gets for the given pending counts: the least
    // loaded first, up to the common level (n + sum) / workers + 1, or up to minBatch when that
    // is higher, so that no worker is woken for fewer commands than are worth the hand-over.
    static std::vector<std::size_t> planDistribution(const std::vector<std::int64_t>& pending, std::size_t n,
                                                     std::size_t minBatch = 1);
    // The fewest commands worth handing to one worker, from the measured time per command: a
    // worker batch should carry at least BATCH_WORK_NANOS of work (waking a thread and reporting
    // back costs tens of microseconds, more on a loaded machine). 1 while nothing is measured.
    static std::size_t minimumBatch(std::int64_t nanosPerCommand, std::size_t n);
    // Whether n commands of the measured time each are less work than one hand-over; false
    // while nothing is measured.
    static bool cheaperInline(std::int64_t nanosPerCommand, std::size_t n);
    static constexpr std::int64_t BATCH_WORK_NANOS = 100000;

    // Rule recursion is bounded by the native stack too (util::nativeStackBelow): workers get a
    // known size instead of whatever the platform gives a new thread.
    static constexpr std::size_t WORKER_STACK_BYTES = std::size_t(8) << 20;

    // Test hook: called with the index of each worker thread before it starts; a throw stands
    // for a thread that cannot be started.
    static void setThreadStartHook(std::function<void(std::size_t)> hook);

private:
    struct WorkerEntry {
        SizedThread thread;
        std::unique_ptr<CommandQueue> queue;
        std::unique_ptr<std::atomic<std::int64_t>> pending;
        // The command that ends this worker; owned by the destructor once queued.
        std::unique_ptr<ShutdownCmd> shutdown;
    };

    void runWorker(WorkerEntry& entry);
    void submitTo(std::size_t worker, Command* command, const std::vector<ThreadCache*>& caches);
    // Folds a finished batch's time per command into nanosPerCommand.
    void recordBatchTime(std::chrono::steady_clock::duration elapsed, std::int64_t commandCount);
    void runInline(std::vector<Command*>& commands, const std::vector<ThreadCache*>& caches);
    // Queues a shutdown command for the worker and joins it; false when that failed.
    bool stopWorker(WorkerEntry& entry);

    std::vector<Command*> completedScratch;
    std::vector<std::int64_t> pendingSnapshot;
    bool workersIdle = true;
    std::vector<WorkerEntry> workers;
    CommandQueue completed;
    // Smoothed wall time per command measured over the batches of workers and of inline runs, 0
    // until the first batch is done. Written by every worker; a lost update only delays the
    // average.
    std::atomic<std::int64_t> nanosPerCommand{0};
    std::atomic<bool> broken{false};
};

// work(0) ... work(count - 1), each once, on the executor's workers and this thread, taken from a
// shared counter; returns when all are done. Nothing else may be out on the executor; work must
// not throw.
void forEachIndex(ThreadedExecutor& executor, std::size_t count, const std::function<void(std::size_t)>& work);
// work() once on each of the executor's workers and once on this thread; returns when all are
// done. Nothing else may be out on the executor; work must not throw.
void onEveryThread(ThreadedExecutor& executor, const std::function<void()>& work);

// The process-wide pool of idle executors, keyed by worker count.
// An executor with exactly that many workers: the most recently returned one, or a new one.
ThreadedExecutor* acquireExecutor(std::size_t workerCount);
// Back into the pool under its worker count; a broken executor is destroyed instead.
void releaseExecutor(ThreadedExecutor* executor);
// Destroys the pool and every executor in it (shutdown; the next acquire makes a new pool).
void destroyExecutorPool();
// The number of idle executors the pool holds for that worker count.
std::size_t pooledExecutorCount(std::size_t workerCount);

} // namespace util
