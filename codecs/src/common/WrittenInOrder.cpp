#include "common/WrittenInOrder.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

namespace common {

namespace {

enum : std::uint32_t { PENDING, MADE, FAILED, SKIPPED };

// Which started pieces a thread has taken, how each ended, and what a failed one threw.
struct StartedPieces {
    explicit StartedPieces(std::size_t count)
        : taken(new std::atomic<bool>[count]), states(new std::atomic<std::uint32_t>[count]), failures(count) {
        for (std::size_t i = 0; i < count; ++i) {
            taken[i].store(false, std::memory_order_relaxed);
            states[i].store(PENDING, std::memory_order_relaxed);
        }
    }
    // Whether this thread is the first to take piece i.
    bool take(std::size_t i) { return !taken[i].exchange(true, std::memory_order_acq_rel); }
    void settle(std::size_t i, std::uint32_t state) {
        states[i].store(state, std::memory_order_release);
        states[i].notify_one();
    }
    // Makes piece i, keeping what it throws; MADE or FAILED.
    std::uint32_t make(std::size_t i, const std::function<void(std::size_t)>& makePiece) {
        try {
            makePiece(i);
            return MADE;
        } catch (...) {
            failures[i] = std::current_exception();
            return FAILED;
        }
    }
    void waitFor(std::size_t i) const { states[i].wait(PENDING, std::memory_order_acquire); }
    std::uint32_t state(std::size_t i) const { return states[i].load(std::memory_order_acquire); }

    const std::unique_ptr<std::atomic<bool>[]> taken;
    const std::unique_ptr<std::atomic<std::uint32_t>[]> states;
    std::vector<std::exception_ptr> failures;
};

// With started pieces the calling thread only writes, in order, and makes a piece itself only
// when it reaches one that no worker has taken: making a piece there held up the writes of the
// pieces made meanwhile.
bool writeAsStarted(moxx::EncodeTasks& tasks, std::size_t count, const std::function<void(std::size_t)>& make,
                    const std::function<void(std::size_t)>& write) {
    StartedPieces pieces(count);
    // Makes piece i unless another thread has taken it.
    const auto makeOnce = [&](std::size_t i) {
        if (!pieces.take(i))
            return false;
        pieces.settle(i, pieces.make(i, make));
        return true;
    };
    const std::function<void(std::size_t)> piece = [&](std::size_t i) { makeOnce(i); };
    if (!tasks.start(count, piece))
        return false;
    std::exception_ptr writeFailure;
    try {
        for (std::size_t i = 0; i < count; ++i) {
            if (!makeOnce(i))
                pieces.waitFor(i);
            if (pieces.state(i) != MADE)
                break;
            write(i);
        }
    } catch (...) {
        writeFailure = std::current_exception();
    }
    tasks.finishStarted();
    for (const std::exception_ptr& failure : pieces.failures)
        if (failure)
            std::rethrow_exception(failure);
    if (writeFailure)
        std::rethrow_exception(writeFailure);
    return true;
}

// A thread that took piece i waits for write(i - held) before making it. The writes it waits for
// always come, however the pieces are taken: the calling thread waits only for pieces below the
// ones it has written, and makes each it reaches untaken.
bool writeHeldAsStarted(moxx::EncodeTasks& tasks, std::size_t count, std::size_t held,
                        const std::function<void(std::size_t)>& make, const std::function<void(std::size_t)>& write) {
    StartedPieces pieces(count);
    // Pieces written so far; set past every piece once the writes have ended.
    std::atomic<std::size_t> written{0};
    const auto makeOnce = [&](std::size_t i) {
        if (!pieces.take(i))
            return false;
        std::uint32_t state = MADE;
        if (i >= held) {
            for (std::size_t now = written.load(std::memory_order_acquire); now <= i - held;
                 now = written.load(std::memory_order_acquire))
                written.wait(now, std::memory_order_acquire);
            if (written.load(std::memory_order_acquire) > count)
                state = SKIPPED;
        }
        if (state == MADE)
            state = pieces.make(i, make);
        pieces.settle(i, state);
        return true;
    };
    const std::function<void(std::size_t)> piece = [&](std::size_t i) { makeOnce(i); };
    if (!tasks.start(count, piece))
        return false;
    std::exception_ptr failure;
    try {
        for (std::size_t i = 0; i < count; ++i) {
            if (!makeOnce(i))
                pieces.waitFor(i);
            if (pieces.state(i) != MADE) {
                failure = pieces.failures[i];
                break;
            }
            write(i);
            written.store(i + 1, std::memory_order_release);
            written.notify_all();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    written.store(count + 1, std::memory_order_release);
    written.notify_all();
    tasks.finishStarted();
    if (failure)
        std::rethrow_exception(failure);
    return true;
}

} // namespace

void makeAndWriteHeldInOrder(moxx::EncodeTasks& tasks, std::size_t count, std::size_t held,
                             const std::function<void(std::size_t)>& make,
                             const std::function<void(std::size_t)>& write) {
    held = std::max<std::size_t>(held, 1);
    if (count > held && writeHeldAsStarted(tasks, count, held, make, write))
        return;
    for (std::size_t first = 0; first < count; first += held)
        makeAndWriteInOrder(
            tasks, std::min(held, count - first), [&](std::size_t i) { make(first + i); },
            [&](std::size_t i) { write(first + i); });
}

void makeAndWriteInOrder(moxx::EncodeTasks& tasks, std::size_t count, const std::function<void(std::size_t)>& make,
                         const std::function<void(std::size_t)>& write) {
    if (count > 1 && writeAsStarted(tasks, count, make, write))
        return;
    const std::thread::id caller = std::this_thread::get_id();
    const std::unique_ptr<std::atomic<bool>[]> made(new std::atomic<bool>[count]);
    for (std::size_t i = 0; i < count; ++i)
        made[i].store(false, std::memory_order_relaxed);
    // Only the calling thread reads or changes these.
    std::size_t written = 0;
    std::exception_ptr writeFailure;
    const auto writeMade = [&] {
        if (writeFailure)
            return;
        try {
            while (written < count && made[written].load(std::memory_order_acquire))
                write(written++);
        } catch (...) {
            writeFailure = std::current_exception();
        }
    };
    tasks.run(count, [&](std::size_t i) {
        const bool here = std::this_thread::get_id() == caller;
        if (here)
            writeMade();
        make(i);
        made[i].store(true, std::memory_order_release);
        if (here)
            writeMade();
    });
    writeMade();
    if (writeFailure)
        std::rethrow_exception(writeFailure);
}

} // namespace common
