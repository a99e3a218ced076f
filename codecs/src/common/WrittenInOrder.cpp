#include "common/WrittenInOrder.h"

#include <atomic>
#include <exception>
#include <memory>
#include <thread>

namespace common {

void makeAndWriteInOrder(moxx::EncodeTasks& tasks, std::size_t count, const std::function<void(std::size_t)>& make,
                         const std::function<void(std::size_t)>& write) {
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
