#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace i3s {

// Bump storage for the packed geometry a layer keeps until finish, in chunks mapped on their
// own. Kept out of the heap, the long-lived blocks neither pin the heap's top nor leave the
// encode calls' short-lived memory to grow around them. Nothing is freed before the arena.
//
// The chunks are pages of an unnamed file below the temporary directory, so that what waits
// for finish spills out of the process's memory: a chunk filled is dropped from the mapping
// (its bytes stay in the file and come back when read), and the layer writer drops what it has
// read back after each node. Without such a file (no temporary directory, no room for a chunk
// on its disk) the chunks are anonymous memory, held until the arena goes.
class GeometryArena {
public:
    GeometryArena() = default;
    GeometryArena(const GeometryArena&) = delete;
    GeometryArena& operator=(const GeometryArena&) = delete;
    ~GeometryArena();

    // Room for size bytes aligned to 8; a request past the chunk size gets a chunk of its own.
    void* allocate(std::size_t size);
    // Fills size bytes at `at`, which allocate handed out. A spilled chunk is written through its
    // file rather than its mapping: the pages go to the page cache without a fault each and are
    // not made part of the process's memory.
    void write(void* at, const void* data, std::size_t size);
    struct Piece {
        const void* data;
        std::size_t size;
    };
    // Fills the pieces end to end from `at` in one write: the page cache keeps a large write in
    // large pages, which cost far less to fill, to read back and to free than one page each.
    void write(void* at, const Piece* pieces, std::size_t count);
    // Drops the file-backed pages from the process's memory once the file-backed pages the
    // process holds have grown by RESIDENT_SPILL_LIMIT since the arena began (a cheap check
    // otherwise); their bytes are read back from the file when next touched. Pieces may call it
    // side by side while nothing is allocated.
    //
    // allocate and write may be called from several threads at once: the workers freeze the
    // blocks they prepared while the encoder's thread freezes its own.
    void dropResident();
    // Drops them whatever is resident.
    void dropAllResident();
    // Takes the spill files from an arena that maps and writes nothing more, a hold for each:
    // a file is closed, and its pages freed once the arena's mappings are gone too, when its hold
    // goes (none without spill files). Their length is what frees slowly; the chunks go to the
    // files in turn, so that holds dropped side by side free about as much each.
    std::vector<std::shared_ptr<void>> takeSpillFiles();
    static constexpr std::size_t SPILL_FILES = 8;
    static constexpr std::size_t RESIDENT_SPILL_LIMIT = std::size_t{32} << 20;
    std::size_t mappedBytes() const { return mapped; }
    // Bytes whose chunks live in the spill files: also the files' length together.
    std::size_t spilledBytes() const { return spilled.load(std::memory_order_acquire); }

private:
    struct Chunk {
        void* base;
        std::size_t size;
        bool fileBacked;
        std::size_t file; // in spillFiles
        std::size_t fileOffset;
    };
    // A chunk of size bytes (a multiple of the page size), from a spill file when it can be.
    Chunk mapChunk(std::size_t size);
    void dropChunk(const Chunk& chunk) const;

    // Guards the chunks and the filling; the writes themselves run outside it.
    std::mutex filling;
    // Shared by the writes through the spill files, taken alone when the files are taken.
    std::shared_mutex spillFilesInUse;
    std::vector<Chunk> chunks;
    char* next = nullptr;
    std::size_t left = 0;
    std::size_t mapped = 0;
    std::atomic<std::size_t> spilled{0};
    // The chunk being filled, and the chunks of single large requests not dropped yet.
    std::size_t current = static_cast<std::size_t>(-1);
    std::vector<std::size_t> writtenOwnChunks;
    std::vector<int> spillFiles;
    std::vector<std::size_t> fileLengths;
    std::size_t nextFile = 0;
    // /proc/self/statm, open while there are spill files to watch.
    int statmFile = -1;
    std::atomic<bool> dropping{false};
    // The process's file-backed resident bytes when the spill files were made.
    std::size_t sharedAtStart = 0;
    bool spillTried = false;
};

} // namespace i3s
