#pragma once

#include "generate/ThreadedExecutor.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

class GenerateContextImpl;
class ShapeTree;

// Derives the trees of the initial shapes after the one the encoders are at, each whole on one
// worker with an inline executor of its own, at most `depth` shapes ahead, so that memory stays
// bounded by the window and not by the request. Only the request's thread calls it; trees reach
// the encoders through it in the order they ask, so nothing they see depends on timing. With
// "cacheShapeTree", shapes whose tree the cache holds, or whose cache key an earlier shape in the
// window shares, are not derived ahead: the cache answers them at their turn as before.
class LookAheadWindow {
public:
    LookAheadWindow(GenerateContextImpl& context, util::ThreadedExecutor& executor, std::size_t depth);
    // Stops the look-ahead and waits for the derivations still running.
    ~LookAheadWindow();
    LookAheadWindow(const LookAheadWindow&) = delete;
    LookAheadWindow& operator=(const LookAheadWindow&) = delete;

    // The tree of initial shape i: the one derived ahead, else derived on the calling thread
    // (also when no worker has started on it yet; while a worker derives it, this thread
    // derives later shapes of the window that no worker has started on). Before that the window moves on to
    // i + 1 ... i + depth; derivations for shapes before i are dropped. The failure of shape i's
    // derivation passes on here, at its turn; a later call for i derives it again.
    std::unique_ptr<ShapeTree> derive(std::size_t i);
    // No derivation starts any more, here or on a worker; the ones running finish.
    void stop();

private:
    class Job;
    class WorkerScratch;

    void fill(std::size_t from, std::size_t to);
    bool worthDerivingAhead(std::size_t j, std::size_t from) const;
    Job* find(std::size_t i) const;
    // Derives the first shape after i in the window that no worker has started on, on this
    // thread; false when there is none.
    bool deriveUnclaimedAhead(std::size_t i);
    // Waits for one batch of finished jobs and lets go of the ones no longer wanted.
    void collectSome();
    void releaseUnwanted();
    std::unique_ptr<ShapeTree> deriveHere(std::size_t i);

    GenerateContextImpl& context;
    util::ThreadedExecutor& executor;
    std::size_t depth;
    std::size_t nextAhead = 0;
    std::vector<std::unique_ptr<Job>> jobs;
    std::vector<std::unique_ptr<WorkerScratch>> scratch;
    std::vector<util::ThreadedExecutor::ThreadCache*> scratchPointers;
    std::unique_ptr<util::ThreadedExecutor> here;
    std::size_t outstanding = 0;
    std::atomic<bool> stopped{false};
};
