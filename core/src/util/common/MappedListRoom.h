#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace util {

// Room for a large list that is made, filled and freed within one step of work, so that its
// pages go back to the system when it is freed. glibc serves a request from the allocating
// thread's heap unless it exceeds the heap's mapping threshold, which rises with every mapped
// block freed (up to 32 MiB on 64-bit), and a heap keeps freed pages resident for its later
// requests: lists freed by one worker stayed held beside the lists the next fetch gave other
// workers. Room past the threshold's ceiling comes from a mapping of its own instead, unmapped
// on free; the pages past the list's end are never touched and never resident.

// The bytes to ask for a list of `bytes`: bytes itself below 1 MiB or without glibc.
std::size_t mappedListBytes(std::size_t bytes);

// Whether reserveMapped maps on this thread: only on a request's worker threads, whose heaps are
// the ones left holding freed pages. A thread working alone reuses its heap's freed pages for its
// next lists, and fresh mappings would only cost it page faults. Defined in the core only.
bool listsMappedOnThisThread();

// While it lives, reserveMapped maps on the thread that made it: a worker's whole life, a
// request's calling thread while the request has workers.
class ListsMappedHere {
public:
    ListsMappedHere();
    ~ListsMappedHere();
    ListsMappedHere(const ListsMappedHere&) = delete;
    ListsMappedHere& operator=(const ListsMappedHere&) = delete;

private:
    bool before;
};

// Reserves room for count elements as mappedListBytes decides on a thread that maps its lists
// (list.reserve(count) at least).
template <typename T> void reserveMapped(std::vector<T>& list, std::size_t count) {
    if (!listsMappedOnThisThread()) {
        list.reserve(count);
        return;
    }
    list.reserve(std::max(count, mappedListBytes(count * sizeof(T)) / sizeof(T)));
}

} // namespace util
