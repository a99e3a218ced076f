/*
 * Lends executors out and keeps the returned ones idle for the next request that wants the same
 * worker count. Ownership moves with the pointer: to the caller on acquire, back to the pool on
 * release. Broken executors are deleted on either path instead of being lent again. One mutex
 * guards both the pool pointer and the map inside it.
 */
#include "generate/ThreadedExecutor.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace util {

namespace {

// Idle executors by worker count; owns every executor it holds.
class ExecutorPool {
public:
    ExecutorPool() = default;
    ExecutorPool(const ExecutorPool&) = delete;
    ExecutorPool& operator=(const ExecutorPool&) = delete;
    ~ExecutorPool() {
        for (auto& [count, stack] : idle)
            for (ThreadedExecutor* executor : stack)
                delete executor;
    }

    std::map<std::size_t, std::vector<ThreadedExecutor*>> idle;
};

// The pool is made on first use under this lock and taken out of it at shutdown; the lock is
// also the pool's own.
struct PoolHolder {
    std::mutex mutex;
    std::unique_ptr<ExecutorPool> pool;
};

// A local static is constructed on the first call, and the language makes that safe when several
// threads arrive at once.
PoolHolder& holder() {
    static PoolHolder instance;
    return instance;
}

} // namespace

ThreadedExecutor* acquireExecutor(std::size_t workerCount) {
    // Collected under the lock but deleted after it, so other threads do not wait for these
    // destructors.
    std::vector<ThreadedExecutor*> brokenOnes;
    ThreadedExecutor* result = nullptr;
    {
        PoolHolder& h = holder();
        std::lock_guard<std::mutex> lock(h.mutex);
        if (!h.pool)
            h.pool = std::make_unique<ExecutorPool>();
        auto found = h.pool->idle.find(workerCount);
        if (found != h.pool->idle.end()) {
            std::vector<ThreadedExecutor*>& stack = found->second;
            while (!stack.empty() && result == nullptr) {
                // The last one returned is tried first. With idle executors A, B and B broken, B
                // moves to brokenOnes and A is returned; were A broken too, a new one would be
                // made below.
                ThreadedExecutor* candidate = stack.back();
                stack.pop_back();
                if (candidate->isBroken())
                    brokenOnes.push_back(candidate);
                else
                    result = candidate;
            }
        }
        if (result == nullptr)
            result = new ThreadedExecutor(workerCount);
    }
    for (ThreadedExecutor* executor : brokenOnes)
        delete executor;
    return result;
}

void releaseExecutor(ThreadedExecutor* executor) {
    if (executor == nullptr)
        return;
    if (executor->isBroken()) {
        delete executor;
        return;
    }
    PoolHolder& h = holder();
    std::lock_guard<std::mutex> lock(h.mutex);
    // A release after destroyExecutorPool starts a new pool, which then needs its own destruction.
    if (!h.pool)
        h.pool = std::make_unique<ExecutorPool>();
    h.pool->idle[executor->getWorkerCount()].push_back(executor);
}

void destroyExecutorPool() {
    // Moving the pool out under the lock leaves the holder empty, and the idle executors are then
    // deleted without holding it. Executors still lent out are not affected.
    std::unique_ptr<ExecutorPool> pool;
    {
        PoolHolder& h = holder();
        std::lock_guard<std::mutex> lock(h.mutex);
        pool = std::move(h.pool);
    }
    pool.reset();
}

// Counts idle executors only. One that broke while idle is included until an acquire discards it.
std::size_t pooledExecutorCount(std::size_t workerCount) {
    PoolHolder& h = holder();
    std::lock_guard<std::mutex> lock(h.mutex);
    if (!h.pool)
        return 0;
    auto found = h.pool->idle.find(workerCount);
    return found == h.pool->idle.end() ? 0 : found->second.size();
}

} // namespace util
