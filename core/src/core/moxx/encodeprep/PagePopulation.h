#pragma once

#include <cstddef>

// A large list that one thread is about to fill has its fresh pages faulted in by several threads
// first: zeroing them is the kernel's work, which one thread would otherwise do alone, fault by
// fault, while it fills the list.

// The runs populatePageRun splits [data, data + bytes) into; 0 when the range is too small to pay.
std::size_t pageRunCount(const void* data, std::size_t bytes);

// Faults in run r of the range (writable, contents unchanged); a kernel without the request
// leaves the faults to the first writes.
void populatePageRun(const void* data, std::size_t bytes, std::size_t r);

// Hands the allocator's free pages back to the system, in every thread's heap (glibc; nothing
// elsewhere). What the workers allocated and the fetch freed stays in their heaps otherwise,
// resident under the fetch's fresh lists, which come from elsewhere.
void returnFreeHeapPages();
