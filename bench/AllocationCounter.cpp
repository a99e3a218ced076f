// Counts the global operator new of the benchmark program, so that benchmarks can report
// allocations per item. The array and nothrow forms call this one; the default deletes free().
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// One counter per thread slot, each on its own cache line: a single shared counter is written by
// every allocating worker and would itself limit how the benchmarks scale with workers.
constexpr std::size_t SLOTS = 64;

struct alignas(64) Slot {
    std::atomic<std::uint64_t> count{0};
};

Slot slots[SLOTS];
std::atomic<std::size_t> nextSlot{0};

} // namespace

void* operator new(std::size_t size) {
    thread_local const std::size_t slot = nextSlot.fetch_add(1, std::memory_order_relaxed) % SLOTS;
    slots[slot].count.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

std::uint64_t bench::allocationCount() {
    std::uint64_t sum = 0;
    for (const Slot& slot : slots)
        sum += slot.count.load(std::memory_order_relaxed);
    return sum;
}
