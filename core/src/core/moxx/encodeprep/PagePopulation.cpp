#include "core/moxx/encodeprep/PagePopulation.h"

#include <algorithm>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
constexpr std::uintptr_t PAGE = 4096;
// Whole huge pages per run, so that no two runs fault the same one.
constexpr std::uintptr_t RUN_BYTES = std::uintptr_t(8) << 20;
// Below this the hand-over costs more than the faults.
constexpr std::size_t MIN_BYTES = std::size_t(16) << 20;

std::uintptr_t runStart(std::uintptr_t data, std::size_t r) {
    return (data & ~(RUN_BYTES - 1)) + r * RUN_BYTES;
}
} // namespace

std::size_t pageRunCount(const void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    if (data == nullptr || bytes < MIN_BYTES)
        return 0;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    return static_cast<std::size_t>((begin + bytes - runStart(begin, 0) + RUN_BYTES - 1) / RUN_BYTES);
#else
    (void)data;
    (void)bytes;
    return 0;
#endif
}

void populatePageRun(const void* data, std::size_t bytes, std::size_t r) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    // Only the pages wholly inside the range: its neighbours' contents are not ours to fault.
    const std::uintptr_t first = std::max((begin + PAGE - 1) & ~(PAGE - 1), runStart(begin, r));
    const std::uintptr_t last = std::min((begin + bytes) & ~(PAGE - 1), runStart(begin, r + 1));
    if (last <= first)
        return;
    // Advice only: a refusal leaves the faults to the writes.
    (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
    (void)r;
#endif
}

void returnFreeHeapPages() {
#if defined(__GLIBC__)
    (void)malloc_trim(0);
#endif
}
