#include "i3s/GeometryArena.h"

#include <sys/mman.h>

#include <new>

namespace i3s {

namespace {

constexpr std::size_t CHUNK = std::size_t{4} << 20;
constexpr std::size_t ALIGN = 8;

} // namespace

GeometryArena::~GeometryArena() {
    for (const Chunk& c : chunks)
        ::munmap(c.base, c.size);
}

void* GeometryArena::allocate(std::size_t size) {
    size = (size + ALIGN - 1) & ~(ALIGN - 1);
    if (size == 0)
        size = ALIGN;
    if (size > left) {
        const std::size_t chunk = size > CHUNK ? size : CHUNK;
        void* base = ::mmap(nullptr, chunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED)
            throw std::bad_alloc();
        chunks.push_back({base, chunk});
        mapped += chunk;
        // A chunk of its own for a large request keeps the current chunk's remainder in use.
        if (chunk != CHUNK)
            return base;
        next = static_cast<char*>(base);
        left = chunk;
    }
    void* out = next;
    next += size;
    left -= size;
    return out;
}

} // namespace i3s
