#pragma once

#include "generate/LeafOrder.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

namespace shapetreetest {

// A chunk runner on `threads` fresh threads that take chunks from a shared counter; counts its
// calls in `calls`.
inline ChunkRunner chunksOnThreads(int threads, std::size_t& calls) {
    return [threads, &calls](std::size_t count, const std::function<void(std::size_t)>& work) {
        ++calls;
        std::atomic<std::size_t> next{0};
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&] {
                for (std::size_t c = next++; c < count; c = next++)
                    work(c);
            });
        for (std::thread& thread : pool)
            thread.join();
    };
}

} // namespace shapetreetest
