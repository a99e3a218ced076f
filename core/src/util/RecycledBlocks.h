#pragma once

#include <cstddef>

// Memory for objects made and freed by the thousand on one thread (meshes and their texture-set
// lists, geometries, components, shape trees and their contexts): the blocks of freed objects up
// to 4 KiB stay with the thread that freed them, a few hundred small and a few dozen large ones
// per size, for the next objects it makes; a block may be freed on any thread. The general
// allocator keeps only a handful of blocks per size at hand, merges every further freed block with
// its neighbours and, before each request above 1 KiB, every small block freed since the last one:
// a derivation paid that for every face piece and every initial shape. Under the address sanitizer
// every object has a block of its own, so that it finds uses after free.
namespace util::recycledblocks {

// A block of at least size bytes; give it back with the same size.
void* take(std::size_t size);
void give(void* block, std::size_t size) noexcept;

// For std::allocate_shared and for containers of those objects.
template <typename T> struct Allocator {
    using value_type = T;
    Allocator() = default;
    template <typename U> Allocator(const Allocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "recycled blocks have the heap's alignment");
        return static_cast<T*>(take(n * sizeof(T)));
    }
    void deallocate(T* block, std::size_t n) noexcept { give(block, n * sizeof(T)); }
    template <typename U> bool operator==(const Allocator<U>&) const noexcept { return true; }
};

} // namespace util::recycledblocks
