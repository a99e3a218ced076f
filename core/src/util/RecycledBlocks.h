#pragma once

#include <cstddef>

// Memory for small objects made and freed by the thousand on one thread: the blocks of freed
// objects stay with the thread that freed them, a few hundred of each size, for the next objects
// it makes. The general allocator keeps only a handful of blocks per size at hand and merges every
// further freed block with its neighbours, which a derivation pays for on every face piece. Under
// the address sanitizer every object has a block of its own, so that it finds uses after free.
namespace util::recycledblocks {

// A block of at least size bytes; give it back with the same size.
void* take(std::size_t size);
void give(void* block, std::size_t size) noexcept;

// For std::allocate_shared of objects made once per initial shape.
template <typename T> struct Allocator {
    using value_type = T;
    Allocator() = default;
    template <typename U> Allocator(const Allocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(take(n * sizeof(T))); }
    void deallocate(T* block, std::size_t n) noexcept { give(block, n * sizeof(T)); }
    template <typename U> bool operator==(const Allocator<U>&) const noexcept { return true; }
};

} // namespace util::recycledblocks
