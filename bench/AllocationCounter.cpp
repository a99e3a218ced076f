// Counts the global operator new of the benchmark program, so that benchmarks can report
// allocations per item. The array and nothrow forms call this one; the default deletes free().
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::uint64_t> allocations{0};

} // namespace

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

std::uint64_t bench::allocationCount() {
    return allocations.load(std::memory_order_relaxed);
}
