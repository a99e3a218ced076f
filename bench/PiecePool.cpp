/*
 * Shares the pieces of one call at a time between standing threads and the caller. run publishes
 * the piece and count under the lock, starts a new round and wakes the threads; run and serve then
 * draw indices from one atomic counter, so no index runs twice. run waits until nobody is inside,
 * so the piece need only live as long as the call.
 */
#include "PiecePool.h"

namespace bench {

PiecePool::PiecePool(std::size_t threads) {
    for (std::size_t t = 0; t < threads; ++t)
        workers.emplace_back([this] { serve(); });
}

PiecePool::~PiecePool() {
    {
        const std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    wake.notify_all();
    for (std::thread& worker : workers)
        worker.join();
}

void PiecePool::run(std::size_t count, const Piece& piece) {
    {
        const std::lock_guard<std::mutex> guard(lock);
        current = &piece;
        total = count;
        next = 0;
        ++round;
    }
    wake.notify_all();
    for (std::size_t i = next++; i < count; i = next++)
        piece(i);
    std::unique_lock<std::mutex> guard(lock);
    // No thread joins the call from here on; those inside may still run their last pieces.
    current = nullptr;
    finished.wait(guard, [&] { return inside == 0; });
}

PiecePool::RunPieces PiecePool::runPieces() {
    return [this](std::size_t count, const Piece& piece) { run(count, piece); };
}

void PiecePool::serve() {
    std::uint64_t seen = 0;
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
        // The round check keeps a thread from joining one call twice; the null check sends a
        // thread that wakes after the call has closed back to sleep.
        wake.wait(guard, [&] { return stopping || (round != seen && current != nullptr); });
        if (stopping)
            return;
        seen = round;
        const Piece& piece = *current;
        const std::size_t count = total;
        ++inside;
        guard.unlock();
        for (std::size_t i = next++; i < count; i = next++)
            piece(i);
        guard.lock();
        if (--inside == 0)
            finished.notify_all();
    }
}

} // namespace bench
