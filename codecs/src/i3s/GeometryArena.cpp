#include "i3s/GeometryArena.h"

#include <boost/filesystem/operations.hpp>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace i3s {

namespace {

constexpr std::size_t CHUNK = std::size_t{4} << 20;
constexpr std::size_t ALIGN = 8;

std::size_t pageSize() {
    static const std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

// An unnamed file below the temporary directory (gone with its descriptor); -1 when none can
// be made.
int openSpillFile() {
    boost::system::error_code error;
    const std::string folder = boost::filesystem::temp_directory_path(error).string();
    if (error)
        return -1;
#if defined(O_TMPFILE)
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
#endif
    // Where the file system has no unnamed files: a fresh name, removed at once.
    std::string pattern = folder + "/mox-geometry-XXXXXX";
    const int named = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (named >= 0)
        ::unlink(pattern.c_str());
    return named;
}

// The process's resident file-backed and shared bytes (the third field of /proc/self/statm, read
// through a descriptor kept open: the check runs once per node and more); none when it cannot be
// read.
std::optional<std::size_t> residentSharedBytes(int statm) {
    if (statm < 0)
        return std::nullopt;
    char text[128];
    ssize_t n = 0;
    do
        n = ::pread(statm, text, sizeof text - 1, 0);
    while (n < 0 && errno == EINTR);
    if (n <= 0)
        return std::nullopt;
    text[n] = '\0';
    unsigned long size = 0, resident = 0, shared = 0;
    if (std::sscanf(text, "%lu %lu %lu", &size, &resident, &shared) != 3)
        return std::nullopt;
    return static_cast<std::size_t>(shared) * pageSize();
}

} // namespace

GeometryArena::~GeometryArena() {
    for (const Chunk& c : chunks)
        ::munmap(c.base, c.size);
    for (const int fd : spillFiles)
        ::close(fd);
    if (statmFile >= 0)
        ::close(statmFile);
}

std::vector<std::shared_ptr<void>> GeometryArena::takeSpillFiles() {
    // Owns the descriptor alone: never copied, so that it is closed once.
    struct SpillFile {
        explicit SpillFile(int fd) : fd(fd) {}
        SpillFile(const SpillFile&) = delete;
        SpillFile& operator=(const SpillFile&) = delete;
        ~SpillFile() { ::close(fd); }
        int fd;
    };
    const std::unique_lock<std::shared_mutex> files(spillFilesInUse);
    const std::lock_guard<std::mutex> lock(filling);
    std::vector<std::shared_ptr<void>> holds;
    for (const int fd : spillFiles)
        holds.push_back(std::make_shared<SpillFile>(fd));
    spillFiles.clear();
    return holds;
}

GeometryArena::Chunk GeometryArena::mapChunk(std::size_t size) {
    if (!spillTried) {
        spillTried = true;
        for (std::size_t i = 0; i < SPILL_FILES; ++i) {
            const int fd = openSpillFile();
            if (fd < 0)
                break;
            spillFiles.push_back(fd);
        }
        fileLengths.assign(spillFiles.size(), 0);
        if (!spillFiles.empty())
            statmFile = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
        sharedAtStart = residentSharedBytes(statmFile).value_or(0);
    }
    if (!spillFiles.empty()) {
        const std::size_t file = nextFile++ % spillFiles.size();
        const int fd = spillFiles[file];
        const std::size_t offset = fileLengths[file];
        // The blocks are reserved on the disk first: a write into a mapped page that the file
        // system cannot back would end the process.
        int reserved = 0;
        do
            reserved = ::posix_fallocate(fd, static_cast<off_t>(offset), static_cast<off_t>(size));
        while (reserved == EINTR);
        if (reserved == 0) {
            void* base = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, static_cast<off_t>(offset));
            if (base != MAP_FAILED) {
                fileLengths[file] += size;
                // After the descriptors and the check's start: dropResident reads them once it sees
                // spilled bytes.
                spilled.store(spilled.load(std::memory_order_relaxed) + size, std::memory_order_release);
                return {base, size, true, file, offset};
            }
        }
    }
    void* base = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        throw std::bad_alloc();
    return {base, size, false, 0, 0};
}

void GeometryArena::dropChunk(const Chunk& chunk) const {
    // Shared file pages keep their bytes in the file; only the process's mapping of them goes.
    if (chunk.fileBacked)
        ::madvise(chunk.base, chunk.size, MADV_DONTNEED);
}

void GeometryArena::dropResident() {
    if (spilled.load(std::memory_order_acquire) == 0)
        return;
    const std::optional<std::size_t> shared = residentSharedBytes(statmFile);
    if (shared && *shared < sharedAtStart + RESIDENT_SPILL_LIMIT)
        return;
    // Pieces that find the limit passed at once drop it once: the others' walks over the same
    // page tables would only contend with the one that frees them.
    if (dropping.exchange(true, std::memory_order_acquire))
        return;
    dropAllResident();
    dropping.store(false, std::memory_order_release);
}

void GeometryArena::dropAllResident() {
    const std::lock_guard<std::mutex> lock(filling);
    for (const Chunk& c : chunks)
        dropChunk(c);
}

void* GeometryArena::allocate(std::size_t size) {
    const std::lock_guard<std::mutex> lock(filling);
    size = (size + ALIGN - 1) & ~(ALIGN - 1);
    if (size == 0)
        size = ALIGN;
    if (size > left) {
        // The frozen blocks are written once, as they move in, and read only when the layer is
        // written: a chunk left behind is dropped for good.
        for (const std::size_t index : writtenOwnChunks)
            dropChunk(chunks[index]);
        writtenOwnChunks.clear();
        const std::size_t page = pageSize();
        const std::size_t chunk = size > CHUNK ? (size + page - 1) / page * page : CHUNK;
        chunks.push_back(mapChunk(chunk));
        mapped += chunk;
        void* base = chunks.back().base;
        // A chunk of its own for a large request keeps the current chunk's remainder in use.
        if (chunk != CHUNK) {
            writtenOwnChunks.push_back(chunks.size() - 1);
            return base;
        }
        if (current < chunks.size())
            dropChunk(chunks[current]);
        current = chunks.size() - 1;
        next = static_cast<char*>(base);
        left = chunk;
    }
    void* out = next;
    next += size;
    left -= size;
    return out;
}

void GeometryArena::write(void* at, const void* data, std::size_t size) {
    const Piece piece{data, size};
    write(at, &piece, 1);
}

void GeometryArena::write(void* at, const Piece* pieces, std::size_t count) {
    char* target = static_cast<char*>(at);
    std::size_t size = 0;
    for (std::size_t p = 0; p < count; ++p)
        size += pieces[p].size;
    int file = -1;
    off_t offset = 0;
    // Held through the write: a descriptor taken and closed meanwhile could name another file.
    const std::shared_lock<std::shared_mutex> files(spillFilesInUse);
    {
        const std::lock_guard<std::mutex> lock(filling);
        // The chunk being filled is among the last: its own for a large request, and others'
        // chunks may have followed it.
        for (auto c = chunks.rbegin(); c != chunks.rend(); ++c) {
            char* base = static_cast<char*>(c->base);
            if (target < base || target >= base + c->size)
                continue;
            // A worker still preparing a shape when the request was cancelled may come after the
            // files were taken at finish: its bytes then go through the mapping.
            if (c->fileBacked && c->file < spillFiles.size()) {
                file = spillFiles[c->file];
                offset = static_cast<off_t>(c->fileOffset + static_cast<std::size_t>(target - base));
            }
            break;
        }
    }
    // What the file took, from the first piece on; the rest goes through the mapping below.
    std::size_t done = 0;
    if (file >= 0 && size > 0) {
        std::vector<iovec> vectors;
        vectors.reserve(count);
        for (std::size_t p = 0; p < count; ++p)
            if (pieces[p].size > 0)
                vectors.push_back({const_cast<void*>(pieces[p].data), pieces[p].size});
        std::size_t first = 0;
        while (done < size) {
            const int vectorCount = static_cast<int>(std::min<std::size_t>(vectors.size() - first, IOV_MAX));
            const ssize_t n = ::pwritev(file, vectors.data() + first, vectorCount, offset + static_cast<off_t>(done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
            // A short write: on from where it ended.
            for (std::size_t taken = static_cast<std::size_t>(n); taken > 0;) {
                iovec& v = vectors[first];
                const std::size_t step = std::min(taken, v.iov_len);
                v.iov_base = static_cast<char*>(v.iov_base) + step;
                v.iov_len -= step;
                taken -= step;
                if (v.iov_len == 0)
                    ++first;
            }
        }
    }
    std::size_t placed = 0;
    for (std::size_t p = 0; p < count; ++p) {
        const std::size_t written = std::max(done, placed) - placed;
        if (written < pieces[p].size)
            std::memcpy(target + placed + written, static_cast<const char*>(pieces[p].data) + written,
                        pieces[p].size - written);
        placed += pieces[p].size;
    }
}

} // namespace i3s
