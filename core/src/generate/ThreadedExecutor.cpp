#include "generate/ThreadedExecutor.h"

#include "util/LookFor.h"
#include "util/RuntimeErrorST.h"
#include "util/common/MappedListRoom.h"

#include <algorithm>
#include <chrono>
#include <iostream>

namespace util {

namespace {

// How long a taker looks for commands before it sleeps on the queue: the phases of one large
// tree's derivation come about this far apart. Waking the sleeping workers for each phase was a
// tenth of the driving thread's time on such a tree, and the last of them started late.
constexpr std::chrono::microseconds TAKER_LINGER{200};
// How long a thread tries for a queue's lock before it sleeps on it: when the pumps of a request
// end together, every worker hands its command back into one queue at once, and a sleeper among
// them took tens of microseconds to be woken in turn while the request's thread waited.
constexpr std::chrono::microseconds QUEUE_LOCK_SPIN{50};

std::function<void(std::size_t)>& threadStartHook() {
    static std::function<void(std::size_t)> hook;
    return hook;
}

} // namespace

ThreadedExecutor::ThreadCache::~ThreadCache() = default;
ThreadedExecutor::Command::~Command() = default;

void ThreadedExecutor::CommandQueue::push(Command* const* first, std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex, std::defer_lock);
    util::lockSpinningFirst(lock, QUEUE_LOCK_SPIN);
    if (capacity != 0)
        changed.wait(lock, [&] { return commands.size() + count <= capacity; });
    // Only a queue that was empty can have a taker waiting: a wake-up per push was most of the
    // driver's time in rounds of small batches.
    const bool wasEmpty = commands.empty();
    commands.insert(commands.end(), first, first + count);
    filled.store(!commands.empty(), std::memory_order_release);
    lock.unlock();
    if (wasEmpty || capacity != 0)
        changed.notify_all();
}

void ThreadedExecutor::CommandQueue::popAll(std::vector<Command*>& out) {
    util::lookFor(TAKER_LINGER, [this] { return filled.load(std::memory_order_acquire); });
    std::unique_lock<std::mutex> lock(mutex, std::defer_lock);
    util::lockSpinningFirst(lock, QUEUE_LOCK_SPIN);
    changed.wait(lock, [&] { return !commands.empty(); });
    out.insert(out.end(), commands.begin(), commands.end());
    commands.clear();
    filled.store(false, std::memory_order_relaxed);
    lock.unlock();
    if (capacity != 0)
        changed.notify_all(); // room for waiting pushers
}

void ThreadedExecutor::CommandQueue::takeAll(std::vector<Command*>& out) {
    std::unique_lock<std::mutex> lock(mutex, std::defer_lock);
    util::lockSpinningFirst(lock, QUEUE_LOCK_SPIN);
    if (commands.empty())
        return;
    out.insert(out.end(), commands.begin(), commands.end());
    commands.clear();
    filled.store(false, std::memory_order_relaxed);
    lock.unlock();
    if (capacity != 0)
        changed.notify_all();
}

std::size_t ThreadedExecutor::CommandQueue::size() const {
    std::lock_guard<std::mutex> lock(mutex);
    return commands.size();
}

void ThreadedExecutor::setThreadStartHook(std::function<void(std::size_t)> hook) {
    threadStartHook() = std::move(hook);
}

ThreadedExecutor::ThreadedExecutor(std::size_t workerCount) : workers(workerCount) {
    std::size_t started = 0;
    try {
        for (; started < workerCount; ++started) {
            WorkerEntry& entry = workers[started];
            entry.queue = std::make_unique<CommandQueue>(0);
            entry.pending = std::make_unique<std::atomic<std::int64_t>>(0);
            entry.shutdown = std::make_unique<ShutdownCmd>();
            if (threadStartHook())
                threadStartHook()(started);
            entry.thread = SizedThread(WORKER_STACK_BYTES, [this, &entry] { runWorker(entry); });
        }
    } catch (...) {
        // A joinable thread must not be destroyed: stop the ones already running first.
        for (std::size_t i = 0; i < started; ++i)
            stopWorker(workers[i]);
        throw;
    }
    pendingSnapshot.resize(workerCount, 0);
}

bool ThreadedExecutor::stopWorker(WorkerEntry& entry) {
    try {
        Command* shutdown = entry.shutdown.get();
        entry.queue->push(&shutdown, 1);
        if (entry.thread.isCurrent())
            throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
        entry.thread.join();
        return true;
    } catch (...) {
        return false;
    }
}

ThreadedExecutor::~ThreadedExecutor() {
    bool failed = false;
    for (WorkerEntry& entry : workers)
        if (entry.thread.joinable() && !stopWorker(entry))
            failed = true;
    if (failed) {
        std::cerr << "Exception in ThreadedExecutor::~ThreadedExecutor()." << std::endl;
        // A thread that could not be joined may still use its queue and counter: leave them to it.
        for (WorkerEntry& entry : workers)
            if (entry.thread.joinable()) {
                entry.thread.detach();
                (void)entry.queue.release();
                (void)entry.pending.release();
                (void)entry.shutdown.release();
            }
    }
}

void ThreadedExecutor::runWorker(WorkerEntry& entry) {
    const util::ListsMappedHere mapped;
    bool ownShutdown = false;
    try {
        std::vector<Command*> batch;
        std::vector<Command*> done;
        while (!ownShutdown) {
            batch.clear();
            entry.queue->popAll(batch);
            done.clear();
            std::int64_t counted = 0;
            std::int64_t timedCount = 0;
            const auto started = std::chrono::steady_clock::now();
            for (Command* command : batch) {
                if (command == entry.shutdown.get()) {
                    ownShutdown = true;
                    continue;
                }
                ++counted;
                if (command->timed)
                    ++timedCount;
                if (!ownShutdown) {
                    try {
                        command->execute();
                    } catch (...) {
                        command->failure = std::current_exception();
                    }
                }
                done.push_back(command);
            }
            if (timedCount == counted && counted > 0)
                recordBatchTime(std::chrono::steady_clock::now() - started, counted);
            if (!done.empty())
                completed.push(done.data(), done.size());
            // Release: a driver that reads zero may reuse this worker's cache on its own thread.
            entry.pending->fetch_sub(counted, std::memory_order_release);
        }
    } catch (...) {
    }
    if (!ownShutdown)
        broken.store(true, std::memory_order_release);
}

void ThreadedExecutor::recordBatchTime(std::chrono::steady_clock::duration elapsed, std::int64_t commandCount) {
    const std::int64_t perCommand =
        std::max<std::int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count() / commandCount, 1);
    const std::int64_t previous = nanosPerCommand.load(std::memory_order_relaxed);
    // An average over the last batches or so, so that one slow or preempted batch does not decide alone.
    const std::int64_t next = previous == 0 ? perCommand : (previous * 7 + perCommand) / 8;
    nanosPerCommand.store(std::max<std::int64_t>(next, 1), std::memory_order_relaxed);
}

void ThreadedExecutor::runInline(std::vector<Command*>& commands, const std::vector<ThreadCache*>& caches) {
    // Timed as well, so that the prediction follows commands that grow costlier while they run here;
    // without workers nothing predicts, and a clock read per single run was a measurable share.
    const bool timed = !workers.empty() && !commands.empty();
    const auto started = timed ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point();
    for (Command* command : commands) {
        command->threadCache = caches.at(0);
        command->failure = nullptr;
        command->execute();
    }
    if (timed)
        recordBatchTime(std::chrono::steady_clock::now() - started, static_cast<std::int64_t>(commands.size()));
}

bool ThreadedExecutor::cheaperInline(std::int64_t nanos, std::size_t n) {
    return nanos > 0 && static_cast<std::int64_t>(n) < (BATCH_WORK_NANOS + nanos - 1) / nanos;
}

std::size_t ThreadedExecutor::minimumBatch(std::int64_t nanos, std::size_t n) {
    if (nanos <= 0 || n == 0)
        return 1;
    const std::int64_t batch = (BATCH_WORK_NANOS + nanos - 1) / nanos;
    return static_cast<std::size_t>(std::clamp<std::int64_t>(batch, 1, static_cast<std::int64_t>(n)));
}

std::vector<std::size_t> ThreadedExecutor::planDistribution(const std::vector<std::int64_t>& pending, std::size_t n,
                                                            std::size_t minBatch) {
    std::vector<std::size_t> plan(pending.size(), 0);
    if (pending.empty())
        return plan;
    std::int64_t sum = 0;
    for (std::int64_t count : pending)
        sum += count;
    const std::int64_t level =
        std::max((static_cast<std::int64_t>(n) + sum) / static_cast<std::int64_t>(pending.size()) + 1,
                 static_cast<std::int64_t>(minBatch));
    std::size_t placed = 0;
    for (std::size_t i = 0; i < pending.size() && placed < n; ++i) {
        if (pending[i] >= level)
            continue;
        const std::size_t k = std::min(static_cast<std::size_t>(level - pending[i]), n - placed);
        plan[i] = k;
        placed += k;
    }
    return plan;
}

void ThreadedExecutor::execute(std::vector<Command*>& commands, const std::vector<ThreadCache*>& caches) {
    const std::size_t workerCount = workers.size();
    const std::size_t n = commands.size();
    if (n != 0) {
        if (workerCount == 0 || (workersIdle && n == 1)) {
            runInline(commands, caches);
            return;
        }
        std::int64_t sum = 0;
        for (std::size_t i = 0; i < workerCount; ++i) {
            pendingSnapshot[i] = workers[i].pending->load(std::memory_order_acquire);
            sum += pendingSnapshot[i];
        }
        if (sum == 0 && (n == 1 || cheaperInline(nanosPerCommand.load(std::memory_order_relaxed), n))) {
            runInline(commands, caches);
            workersIdle = true;
            return;
        }
        const std::vector<std::size_t> plan =
            planDistribution(pendingSnapshot, n, minimumBatch(nanosPerCommand.load(std::memory_order_relaxed), n));
        std::size_t next = 0;
        for (std::size_t i = 0; i < workerCount; ++i) {
            const std::size_t k = plan[i];
            if (k == 0)
                continue;
            for (std::size_t c = next; c < next + k; ++c) {
                commands[c]->threadCache = caches.at(i);
                commands[c]->failure = nullptr;
            }
            workers[i].pending->fetch_add(static_cast<std::int64_t>(k), std::memory_order_relaxed);
            workers[i].queue->push(commands.data() + next, k);
            next += k;
        }
        workersIdle = false;
        commands.clear();
    }
    // Waiting with nothing handed out and nothing finished would never end.
    if (outstandingCount() == 0 && completed.size() == 0)
        throw RuntimeErrorST("ThreadedExecutor::execute() : no command is outstanding, nothing to wait for!");
    completed.popAll(commands);
}

void ThreadedExecutor::submit(Command* command, const std::vector<ThreadCache*>& caches) {
    if (workers.empty())
        throw RuntimeErrorST("ThreadedExecutor::submit() : no worker to hand the command to!");
    std::size_t best = 0;
    std::int64_t least = workers[0].pending->load(std::memory_order_acquire);
    for (std::size_t i = 1; i < workers.size() && least > 0; ++i) {
        const std::int64_t pending = workers[i].pending->load(std::memory_order_acquire);
        if (pending < least) {
            least = pending;
            best = i;
        }
    }
    submitTo(best, command, caches);
}

void ThreadedExecutor::submitTo(std::size_t worker, Command* command, const std::vector<ThreadCache*>& caches) {
    command->threadCache = caches.at(worker);
    command->failure = nullptr;
    workers[worker].pending->fetch_add(1, std::memory_order_relaxed);
    workers[worker].queue->push(&command, 1);
    workersIdle = false;
}

void ThreadedExecutor::runAlongside(Command& here, const std::vector<Command*>& others,
                                    const std::vector<ThreadCache*>& caches, bool oneEach) {
    std::size_t handed = 0;
    try {
        for (Command* command : others) {
            if (oneEach && handed < workers.size())
                submitTo(handed, command, caches);
            else
                submit(command, caches);
            ++handed;
        }
    } catch (...) {
        // here takes what the workers could not be given
    }
    here.execute();
    const auto handedEnd = others.begin() + static_cast<std::ptrdiff_t>(handed);
    std::size_t out = handed;
    while (out > 0) {
        std::vector<Command*> back;
        try {
            execute(back, caches);
        } catch (...) {
            break; // a broken executor: nothing more comes back
        }
        // Leftovers of an earlier user of the executor are not ours to count.
        for (Command* command : back)
            out -= static_cast<std::size_t>(std::find(others.begin(), handedEnd, command) != handedEnd);
    }
}

void ThreadedExecutor::collectFinished(std::vector<Command*>& commands) {
    completed.takeAll(commands);
}

std::int64_t ThreadedExecutor::outstandingCount() const {
    std::int64_t outstanding = 0;
    for (const WorkerEntry& entry : workers)
        if (entry.pending)
            outstanding += entry.pending->load(std::memory_order_acquire);
    return outstanding;
}

bool ThreadedExecutor::isClear() {
    if (completed.size() == 0)
        return true;
    completedScratch.clear();
    completed.popAll(completedScratch);
    for (Command* command : completedScratch)
        delete command;
    completedScratch.clear();
    return false;
}

namespace {

// Takes indices from a shared counter until none is left.
class IndexCmd final : public ThreadedExecutor::Command {
public:
    IndexCmd(std::atomic<std::size_t>& next, std::size_t count, const std::function<void(std::size_t)>& work)
        : next(next), count(count), work(work) {
        timed = false;
    }
    bool execute() override {
        for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1))
            work(i);
        return true;
    }

private:
    std::atomic<std::size_t>& next;
    std::size_t count;
    const std::function<void(std::size_t)>& work;
};

// Runs work once.
class OnceCmd final : public ThreadedExecutor::Command {
public:
    explicit OnceCmd(const std::function<void()>& work) : work(work) { timed = false; }
    bool execute() override {
        work();
        return true;
    }

private:
    const std::function<void()>& work;
};

} // namespace

void onEveryThread(ThreadedExecutor& executor, const std::function<void()>& work) {
    std::vector<std::unique_ptr<OnceCmd>> helpers;
    std::vector<ThreadedExecutor::Command*> others;
    for (std::size_t i = 0; i < executor.getWorkerCount(); ++i) {
        helpers.push_back(std::make_unique<OnceCmd>(work));
        others.push_back(helpers.back().get());
    }
    OnceCmd here(work);
    executor.runAlongside(here, others, std::vector<ThreadedExecutor::ThreadCache*>(executor.getWorkerCount()), true);
}

void forEachIndex(ThreadedExecutor& executor, std::size_t count, const std::function<void(std::size_t)>& work) {
    std::atomic<std::size_t> next{0};
    std::vector<std::unique_ptr<IndexCmd>> helpers;
    std::vector<ThreadedExecutor::Command*> others;
    for (std::size_t i = 0; i + 1 < count && i < executor.getWorkerCount(); ++i) {
        helpers.push_back(std::make_unique<IndexCmd>(next, count, work));
        others.push_back(helpers.back().get());
    }
    IndexCmd here(next, count, work);
    executor.runAlongside(here, others, std::vector<ThreadedExecutor::ThreadCache*>(executor.getWorkerCount()));
}

} // namespace util
