#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace util {

// A large list that one thread is about to fill has its fresh pages faulted in by several threads
// first: zeroing them is the kernel's work, which one thread would otherwise do alone, fault by
// fault, while it fills the list.

// Whole huge pages per run, so that no two runs fault the same one of a list advised to them.
constexpr std::size_t HUGE_PAGE_RUNS = std::size_t(8) << 20;

// The runs of runBytes (a power of two, a multiple of the page) populatePageRun splits
// [data, data + bytes) into; 0 when the range spans fewer than two runs and would not pay.
std::size_t pageRunCount(const void* data, std::size_t bytes, std::size_t runBytes = HUGE_PAGE_RUNS);

// Faults in run r of the range (writable, contents unchanged); a kernel without the request
// leaves the faults to the first writes.
void populatePageRun(const void* data, std::size_t bytes, std::size_t r, std::size_t runBytes = HUGE_PAGE_RUNS);

// Faults in the pages wholly inside [data, data + bytes) (writable, contents unchanged), as
// populatePageRun does for a run.
void populatePages(const void* data, std::size_t bytes);
// Faults in every page a byte of [data, data + bytes) lies in, for room whose first and last pages
// may hold bytes written already (their contents are kept).
void populatePagesTouched(const void* data, std::size_t bytes);

// Bytes per run of populatePagesInRuns, for lists without huge pages: 256 faults of 4 KiB a run.
constexpr std::size_t LIST_PAGE_RUNS = std::size_t(1) << 20;

// Reserved room that is about to be filled: its first byte and the bytes the fill writes.
struct PageRange {
    const void* data;
    std::size_t bytes;
};

// Faults in the pages of the ranges of two runs or more in runs of LIST_PAGE_RUNS, side by side on
// runPieces (which runs run(0) ... run(count - 1) and returns when all ran).
void populatePagesInRuns(const std::vector<PageRange>& ranges,
                         const std::function<void(std::size_t, const std::function<void(std::size_t)>&)>& runPieces);

} // namespace util
