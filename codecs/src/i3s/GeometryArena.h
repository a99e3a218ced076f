#pragma once

#include <cstddef>
#include <vector>

namespace i3s {

// Bump storage for the packed geometry a layer keeps until finish, in chunks mapped on their
// own. Kept out of the heap, the long-lived blocks neither pin the heap's top nor leave the
// encode calls' short-lived memory to grow around them. Nothing is freed before the arena.
class GeometryArena {
public:
    GeometryArena() = default;
    GeometryArena(const GeometryArena&) = delete;
    GeometryArena& operator=(const GeometryArena&) = delete;
    ~GeometryArena();

    // Room for size bytes aligned to 8; a request past the chunk size gets a chunk of its own.
    void* allocate(std::size_t size);
    std::size_t mappedBytes() const { return mapped; }

private:
    struct Chunk {
        void* base;
        std::size_t size;
    };
    std::vector<Chunk> chunks;
    char* next = nullptr;
    std::size_t left = 0;
    std::size_t mapped = 0;
};

} // namespace i3s
