/*
 * Splits address ranges into runs and asks the Linux kernel through madvise to fault their pages
 * in ahead of the writes. Runs are cut at multiples of runBytes in the address space, not counted
 * from the start of the data, so the first and last may be partial. pageRunCount and
 * populatePageRun must therefore get the same data, bytes and runBytes. Where MADV_POPULATE_WRITE
 * is not defined, the count is 0 and the populate calls do nothing.
 */
#include "util/common/PagePopulation.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace util {

namespace {
constexpr std::uintptr_t PAGE = 4096;

// The mask works only for a power of two. With data at 0x180000 and runs of 0x100000, run 0 starts
// at 0x100000, before the data, and run 1 at 0x200000.
std::uintptr_t runStart(std::uintptr_t data, std::size_t r, std::size_t runBytes) {
    return (data & ~(static_cast<std::uintptr_t>(runBytes) - 1)) + r * runBytes;
}

// Faults in the pages [first, last), page-aligned; advice only: a refusal leaves the faults to the
// writes.
void populateSpan(std::uintptr_t first, std::uintptr_t last) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    // Rounding inward can put first past last in a range smaller than a page; the unsigned length
    // would then wrap to a huge value.
    if (last > first)
        (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
    (void)first;
    (void)last;
#endif
}
} // namespace

std::size_t pageRunCount(const void* data, std::size_t bytes, std::size_t runBytes) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    // Below two runs the hand-over costs more than the faults.
    if (data == nullptr || bytes < 2 * runBytes)
        return 0;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    // Rounds up from the start of run 0: 0x200000 bytes at 0x180000 end at 0x380000 and touch
    // three runs, though they are only two runs long.
    return static_cast<std::size_t>((begin + bytes - runStart(begin, 0, runBytes) + runBytes - 1) / runBytes);
#else
    (void)data;
    (void)bytes;
    (void)runBytes;
    return 0;
#endif
}

void populatePageRun(const void* data, std::size_t bytes, std::size_t r, std::size_t runBytes) {
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    // Only the pages wholly inside the range: its neighbours' contents are not ours to fault.
    populateSpan(std::max((begin + PAGE - 1) & ~(PAGE - 1), runStart(begin, r, runBytes)),
                 std::min((begin + bytes) & ~(PAGE - 1), runStart(begin, r + 1, runBytes)));
}

void populatePages(const void* data, std::size_t bytes) {
    if (data == nullptr)
        return;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    populateSpan((begin + PAGE - 1) & ~(PAGE - 1), (begin + bytes) & ~(PAGE - 1));
}

void populatePagesTouched(const void* data, std::size_t bytes) {
    if (data == nullptr || bytes == 0)
        return;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    populateSpan(begin & ~(PAGE - 1), (begin + bytes + PAGE - 1) & ~(PAGE - 1));
}

void populatePagesInRuns(const std::vector<PageRange>& ranges,
                         const std::function<void(std::size_t, const std::function<void(std::size_t)>&)>& runPieces) {
    // Pairs of range index and run index. One flat list lets a single runPieces call spread the
    // runs of all ranges together.
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        const std::size_t count = pageRunCount(ranges[i].data, ranges[i].bytes, LIST_PAGE_RUNS);
        for (std::size_t r = 0; r < count; ++r)
            runs.emplace_back(i, r);
    }
    if (runs.empty())
        return;
    // The piece refers to runs and ranges by reference, which holds only because runPieces returns
    // after the last piece has run.
    runPieces(runs.size(), [&](std::size_t k) {
        const PageRange& range = ranges[runs[k].first];
        populatePageRun(range.data, range.bytes, runs[k].second, LIST_PAGE_RUNS);
    });
}

} // namespace util
