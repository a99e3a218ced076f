#pragma once

// Stand-ins for the request's workers in tests of code that runs its work as pieces: each runs
// the pieces in an order or on threads a writer must not depend on.

#include "moxx/EncodeTasks.h"
#include "testsupport/PiecesOnThreads.h"

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace codecstest {

// Runs the pieces last first, so that no piece may lean on the one before; counts its runs.
class BackwardTasks final : public moxx::EncodeTasks {
public:
    void run(std::size_t count, const std::function<void(std::size_t)>& piece) override {
        ++runs;
        for (std::size_t i = count; i-- > 0;)
            piece(i);
    }
    int runs = 0;
};

// Every other piece on a thread of its own, the rest here, in index order.
class ThreadedTasks final : public moxx::EncodeTasks {
public:
    void run(std::size_t count, const std::function<void(std::size_t)>& piece) override {
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < count; i += 2)
            threads.emplace_back([&piece, i] { piece(i); });
        for (std::size_t i = 1; i < count; i += 2)
            piece(i);
        for (std::thread& thread : threads)
            thread.join();
    }
    bool runsOnWorkers() const override { return true; }
};

// Keeps what it is handed to let go of later until the test lets go of it, on a thread of its
// own; run runs the pieces here and counts its runs.
class LaterTasks final : public moxx::EncodeTasks {
public:
    void run(std::size_t count, const std::function<void(std::size_t)>& piece) override {
        ++runs;
        for (std::size_t i = 0; i < count; ++i)
            piece(i);
    }
    bool runsOnWorkers() const override { return true; }
    bool releasesLater() const override { return true; }
    void releaseLater(std::shared_ptr<void> held) override { kept.push_back(std::move(held)); }
    void letGo() {
        std::thread([this] { kept.clear(); }).join();
    }
    std::vector<std::shared_ptr<void>> kept;
    int runs = 0;
};

// Started pieces run on a thread of their own, last first, while the caller goes on; run runs
// them here. Counts the runs of each kind.
class StartingTasks final : public moxx::EncodeTasks {
public:
    ~StartingTasks() override { finishStarted(); }
    void run(std::size_t count, const std::function<void(std::size_t)>& piece) override {
        ++runs;
        for (std::size_t i = count; i-- > 0;)
            piece(i);
    }
    bool start(std::size_t count, const std::function<void(std::size_t)>& piece) override {
        ++starts;
        worker = std::thread([count, &piece] {
            for (std::size_t i = count; i-- > 0;)
                piece(i);
        });
        return true;
    }
    void finishStarted() override {
        if (worker.joinable())
            worker.join();
    }
    bool runsOnWorkers() const override { return true; }
    int runs = 0;
    int starts = 0;

private:
    std::thread worker;
};

// Started pieces taken by a given number of threads while the caller goes on, the ones left at
// finishStarted run here, as the request's workers take them; run runs them here.
class ThreadsStartingTasks final : public moxx::EncodeTasks {
public:
    explicit ThreadsStartingTasks(int threads) : threadCount(threads) {}
    ~ThreadsStartingTasks() override { finishStarted(); }
    void run(std::size_t count, const std::function<void(std::size_t)>& piece) override {
        for (std::size_t i = 0; i < count; ++i)
            piece(i);
    }
    bool start(std::size_t count, const std::function<void(std::size_t)>& piece) override {
        ++starts;
        startedCount = count;
        startedPiece = &piece;
        next = 0;
        for (int t = 0; t < threadCount; ++t)
            threads.emplace_back([this] { takePieces(); });
        return true;
    }
    void finishStarted() override {
        if (startedPiece == nullptr)
            return;
        takePieces();
        for (std::thread& thread : threads)
            thread.join();
        threads.clear();
        startedPiece = nullptr;
    }
    bool runsOnWorkers() const override { return threadCount > 0; }
    int starts = 0;

private:
    void takePieces() {
        for (std::size_t i = next++; i < startedCount; i = next++)
            (*startedPiece)(i);
    }
    int threadCount;
    std::size_t startedCount = 0;
    const std::function<void(std::size_t)>* startedPiece = nullptr;
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
};

// The pieces on a given number of threads, in no particular order; as the request's workers do,
// a failed piece ends no thread and the lowest-numbered failure is thrown here once all ran.
class ThreadCountTasks final : public moxx::EncodeTasks {
public:
    explicit ThreadCountTasks(int threads) : threads(threads) {}
    void run(std::size_t count, const std::function<void(std::size_t)>& piece) override {
        std::vector<std::exception_ptr> failures(count);
        testsupport::runPiecesOnThreads(
            count,
            [&](std::size_t i) {
                try {
                    piece(i);
                } catch (...) {
                    failures[i] = std::current_exception();
                }
            },
            threads);
        for (const std::exception_ptr& failure : failures)
            if (failure)
                std::rethrow_exception(failure);
    }
    bool runsOnWorkers() const override { return threads > 0; }

private:
    int threads;
};

} // namespace codecstest
