#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

namespace testsupport {

// Runs the pieces 0..count-1 on the given number of threads, in no particular order; returns
// when all ran. Stands in for the request's workers where a split result is compared with the
// serial one.
inline void runPiecesOnThreads(std::size_t count, const std::function<void(std::size_t)>& run, int threadCount) {
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back([&] {
            for (std::size_t i = next++; i < count; i = next++)
                run(i);
        });
    for (std::thread& thread : threads)
        thread.join();
}

} // namespace testsupport
