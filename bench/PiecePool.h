#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace bench {

// Threads that stay up between calls, as a request's workers do, for the meshes' shared steps:
// run(count, piece) runs piece(0) ... piece(count - 1) on them and on the calling thread, and
// returns once no thread is left inside it.
class PiecePool {
public:
    using Piece = std::function<void(std::size_t)>;
    using RunPieces = std::function<void(std::size_t, const Piece&)>;

    explicit PiecePool(std::size_t threads);
    ~PiecePool();
    PiecePool(const PiecePool&) = delete;
    PiecePool& operator=(const PiecePool&) = delete;

    void run(std::size_t count, const Piece& piece);
    // run, as the meshes' shared steps take it.
    RunPieces runPieces();

private:
    void serve();

    std::vector<std::thread> workers;
    std::mutex lock;
    std::condition_variable wake, finished;
    const Piece* current = nullptr;
    std::size_t total = 0;
    std::atomic<std::size_t> next{0};
    std::size_t inside = 0;
    std::uint64_t round = 0;
    bool stopping = false;
};

} // namespace bench
