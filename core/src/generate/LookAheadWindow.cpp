#include "generate/LookAheadWindow.h"

#include "generate/GenerateContextImpl.h"
#include "generate/ShapeTree.h"
#include "mox/Cache.h"
#include "moxx/InitialShape.h"

#include <algorithm>
#include <cwchar>
#include <exception>

// Each worker derives whole trees with machines and scratch of its own: an executor without
// workers runs every wave of the tree on that worker.
class LookAheadWindow::WorkerScratch final : public util::ThreadedExecutor::ThreadCache {
public:
    util::ThreadedExecutor inlineExecutor{0};
};

// One derivation ahead. Whoever claims it first derives it: a worker, or the request's thread
// when the shape's turn comes before a worker got to it. It comes back through the executor
// either way; until then it is not destroyed.
class LookAheadWindow::Job final : public util::ThreadedExecutor::Command {
public:
    Job(LookAheadWindow& window, std::size_t index) : window(window), index(index) { timed = false; }

    bool execute() override {
        if (!claim() || window.stopped.load(std::memory_order_acquire))
            return true;
        tree = deriveShapeTreeOn(window.context, index, static_cast<WorkerScratch*>(threadCache)->inlineExecutor);
        return true;
    }

    bool claim() {
        bool expected = false;
        return claimed.compare_exchange_strong(expected, true, std::memory_order_acq_rel);
    }

    LookAheadWindow& window;
    const std::size_t index;
    // Written by the worker, read by the request's thread once the job is back.
    std::unique_ptr<ShapeTree> tree;
    // The request's thread only: whether the executor has handed it back, whether its tree is
    // still to be taken, and what deriving it on the request's thread gave.
    bool back = false;
    bool wanted = true;
    bool derivedHere = false;
    std::exception_ptr hereFailure;

private:
    std::atomic<bool> claimed{false};
};

LookAheadWindow::LookAheadWindow(GenerateContextImpl& context, util::ThreadedExecutor& executor, std::size_t depth)
    : context(context), executor(executor), depth(depth), here(std::make_unique<util::ThreadedExecutor>(0)) {
    for (std::size_t w = 0; w < executor.getWorkerCount(); ++w) {
        scratch.push_back(std::make_unique<WorkerScratch>());
        scratchPointers.push_back(scratch.back().get());
    }
}

LookAheadWindow::~LookAheadWindow() {
    stop();
    try {
        while (outstanding > 0)
            collectSome();
    } catch (...) {
        // Nothing more can come back: the jobs stay with the executor rather than be destroyed
        // under a worker.
        for (auto& job : jobs)
            if (!job->back)
                (void)job.release();
    }
}

void LookAheadWindow::stop() {
    stopped.store(true, std::memory_order_release);
}

std::unique_ptr<ShapeTree> LookAheadWindow::derive(std::size_t i) {
    for (auto& job : jobs)
        if (job->index <= i)
            job->wanted = job->wanted && job->index == i;
    releaseUnwanted();
    nextAhead = std::max(nextAhead, i + 1);
    if (!stopped.load(std::memory_order_relaxed))
        fill(i, std::min(i + depth + 1, context.getInitialShapeCount()));

    Job* job = find(i);
    if (job == nullptr)
        return deriveHere(i);
    if (job->derivedHere) {
        job->wanted = false;
        if (job->hereFailure)
            std::rethrow_exception(job->hereFailure);
        return std::move(job->tree);
    }
    job->wanted = false;
    if (job->claim())
        return deriveHere(i); // no worker has started on it
    // Rather than sleep while a worker derives shape i, derive the next shapes no worker has
    // started on.
    while (!job->back && !job->derivedHere) {
        if (!deriveUnclaimedAhead(i))
            collectSome();
    }
    if (job->derivedHere) {
        if (job->hereFailure)
            std::rethrow_exception(job->hereFailure);
        return std::move(job->tree);
    }
    if (job->failure) {
        std::exception_ptr failure = job->failure;
        job->failure = nullptr;
        std::rethrow_exception(failure);
    }
    if (job->tree)
        return std::move(job->tree);
    return deriveHere(i); // dropped by stop()
}

void LookAheadWindow::fill(std::size_t from, std::size_t to) {
    for (; nextAhead < to; ++nextAhead) {
        if (!worthDerivingAhead(nextAhead, from))
            continue;
        jobs.push_back(std::make_unique<Job>(*this, nextAhead));
        executor.submit(jobs.back().get(), scratchPointers);
        ++outstanding;
    }
}

bool LookAheadWindow::worthDerivingAhead(std::size_t j, std::size_t from) const {
    const moxx::InitialShape* shape = context.getInitialShape(j);
    if (shape == nullptr)
        return false;
    mox::Cache* cache = context.getCache();
    if (!context.cacheShapeTree || cache == nullptr)
        return true;
    const wchar_t* key = shape->getCacheKey();
    if (cache->getTransientBlob(mox::CT_SHAPETREE, key) != nullptr) {
        cache->releaseTransientBlob(mox::CT_SHAPETREE, key);
        return false;
    }
    for (std::size_t k = from; k < j; ++k) {
        const moxx::InitialShape* earlier = context.getInitialShape(k);
        if (earlier != nullptr && std::wcscmp(earlier->getCacheKey(), key) == 0)
            return false;
    }
    return true;
}

bool LookAheadWindow::deriveUnclaimedAhead(std::size_t i) {
    for (const auto& job : jobs) {
        if (job->index <= i || !job->wanted || job->derivedHere || !job->claim())
            continue;
        job->derivedHere = true;
        try {
            job->tree = deriveHere(job->index);
        } catch (...) {
            job->hereFailure = std::current_exception();
        }
        return true;
    }
    return false;
}

LookAheadWindow::Job* LookAheadWindow::find(std::size_t i) const {
    for (const auto& job : jobs)
        if (job->index == i && job->wanted)
            return job.get();
    return nullptr;
}

void LookAheadWindow::collectSome() {
    std::vector<util::ThreadedExecutor::Command*> finished;
    executor.execute(finished, scratchPointers);
    for (util::ThreadedExecutor::Command* command : finished) {
        static_cast<Job*>(command)->back = true;
        --outstanding;
    }
}

void LookAheadWindow::releaseUnwanted() {
    jobs.erase(std::remove_if(jobs.begin(), jobs.end(), [](const auto& job) { return job->back && !job->wanted; }),
               jobs.end());
}

std::unique_ptr<ShapeTree> LookAheadWindow::deriveHere(std::size_t i) {
    return deriveShapeTreeOn(context, i, *here);
}
