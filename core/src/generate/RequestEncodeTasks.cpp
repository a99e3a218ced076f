/*
 * Spreads the numbered pieces of an encoding job over whatever the context offers: the look-ahead
 * window, the workers of the executor or the calling thread. Blocking work goes through run; start
 * and finishStarted bracket work that proceeds in the window meanwhile, and neither run nor start
 * is allowed in between.
 */
#include "generate/RequestEncodeTasks.h"

#include "generate/GenerateContextImpl.h"
#include "generate/LookAheadWindow.h"
#include "generate/ThreadedExecutor.h"

#include <exception>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

void RequestEncodeTasks::run(std::size_t count, const std::function<void(std::size_t)>& piece) {
    if (started)
        throw std::logic_error("RequestEncodeTasks::run : a started run is not finished");
    if (count == 0)
        return;
    // Workers must never see a failure: each is kept with its piece and the first passes on here.
    std::vector<std::exception_ptr> failures(count);
    const std::function<void(std::size_t)> guarded = [&](std::size_t i) {
        try {
            piece(i);
        } catch (...) {
            // Each piece writes only its own slot, so the pieces need no lock.
            failures[i] = std::current_exception();
        }
    };
    if (LookAheadWindow* window = context.lookAheadWindow())
        window->runPieces(count, guarded);
    else if (count > 1 && executorHasWorkers())
        util::forEachIndex(*context.executor, count, guarded);
    else
        for (std::size_t i = 0; i < count; ++i)
            guarded(i);
    // First means lowest index, not earliest: if pieces 5 and 2 fail in that order, the failure of
    // 2 is thrown.
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

bool RequestEncodeTasks::start(std::size_t count, const std::function<void(std::size_t)>& piece) {
    if (started)
        throw std::logic_error("RequestEncodeTasks::start : a started run is not finished");
    LookAheadWindow* window = context.lookAheadWindow();
    // False means that no piece has run and finishStarted has nothing to wait for.
    if (window == nullptr || count == 0)
        return false;
    startedFailures.assign(count, nullptr);
    // Captures piece by reference, so the caller must keep it alive until finishStarted returns.
    startedPiece = [this, &piece](std::size_t i) {
        try {
            piece(i);
        } catch (...) {
            startedFailures[i] = std::current_exception();
        }
    };
    window->startPieces(count, startedPiece);
    started = true;
    return true;
}

void RequestEncodeTasks::finishStarted() {
    if (!started)
        return;
    started = false;
    context.lookAheadWindow()->finishPieces();
    // Moved out before rethrowing, so the object is ready for another start even after a failure.
    std::vector<std::exception_ptr> failures = std::move(startedFailures);
    startedFailures.clear();
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

bool RequestEncodeTasks::runsOnWorkers() const {
    return context.lookAheadWindow() != nullptr || executorHasWorkers();
}

bool RequestEncodeTasks::releasesLater() const {
    return context.lookAheadWindow() != nullptr;
}

void RequestEncodeTasks::releaseLater(std::shared_ptr<void> held) {
    // Without a window, held is simply let go when this call ends.
    if (LookAheadWindow* window = context.lookAheadWindow())
        window->releaseLater(std::move(held));
}

bool RequestEncodeTasks::executorHasWorkers() const {
    const util::ThreadedExecutor* executor = context.executor;
    return executor != nullptr && executor->getWorkerCount() > 0 && !executor->isBroken();
}
