#include "util/RecycledBlocks.h"

#include "util/Sanitizers.h"

#include <cstdint>
#include <new>

namespace util::recycledblocks {

#if defined(MOX_ADDRESS_SANITIZER)

void* take(std::size_t size) {
    return ::operator new(size);
}

void give(void* block, std::size_t) noexcept {
    ::operator delete(block);
}

#else

namespace {

// Blocks come in steps of 16 bytes up to SMALL_BYTES and of 256 bytes up to MAX_BLOCK_BYTES, a
// few hundred small and a few dozen large ones per size; larger blocks and blocks beyond the count
// go to the heap.
constexpr std::size_t SMALL_STEP = 16;
constexpr std::size_t SMALL_BYTES = 512;
constexpr std::size_t LARGE_STEP = 256;
constexpr std::size_t MAX_BLOCK_BYTES = 4096;
constexpr std::uint32_t MAX_SMALL_BLOCKS = 256;
constexpr std::uint32_t MAX_LARGE_BLOCKS = 32;
constexpr std::size_t SMALL_CLASSES = SMALL_BYTES / SMALL_STEP + 1;
constexpr std::size_t CLASSES = SMALL_CLASSES + (MAX_BLOCK_BYTES - SMALL_BYTES) / LARGE_STEP;

constexpr std::size_t sizeClass(std::size_t size) {
    if (size <= SMALL_BYTES)
        return size == 0 ? 1 : (size + SMALL_STEP - 1) / SMALL_STEP;
    return SMALL_CLASSES + (size - SMALL_BYTES - 1) / LARGE_STEP;
}

constexpr std::size_t classBytes(std::size_t c) {
    return c < SMALL_CLASSES ? c * SMALL_STEP : SMALL_BYTES + (c - SMALL_CLASSES + 1) * LARGE_STEP;
}

constexpr std::uint32_t classLimit(std::size_t c) {
    return c < SMALL_CLASSES ? MAX_SMALL_BLOCKS : MAX_LARGE_BLOCKS;
}

static_assert(sizeClass(MAX_BLOCK_BYTES) == CLASSES - 1 && classBytes(CLASSES - 1) == MAX_BLOCK_BYTES);
static_assert(classBytes(sizeClass(SMALL_BYTES + 1)) >= SMALL_BYTES + 1 && sizeClass(SMALL_BYTES) == SMALL_CLASSES - 1);

// One list per size, linked through the first word of each kept block. Trivially constructed and
// destroyed, so that reaching it costs no guard; the blocks go back to the heap through Release.
struct Lists {
    void* heads[CLASSES];
    std::uint32_t counts[CLASSES];
};
enum class State : std::uint8_t { NONE, KEEPING, GONE };

thread_local Lists lists;
thread_local State state = State::NONE;

struct Release {
    ~Release() {
        state = State::GONE;
        for (std::size_t c = 0; c < CLASSES; ++c) {
            while (void* block = lists.heads[c]) {
                lists.heads[c] = *static_cast<void**>(block);
                ::operator delete(block);
            }
            lists.counts[c] = 0;
        }
    }
};

// False once the thread's lists are released (an object freed late in the thread's exit).
bool ready() {
    if (state == State::NONE) {
        thread_local Release release;
        state = State::KEEPING;
    }
    return state == State::KEEPING;
}

} // namespace

void* take(std::size_t size) {
    if (size > MAX_BLOCK_BYTES)
        return ::operator new(size);
    const std::size_t c = sizeClass(size);
    if (void* block = lists.heads[c]) {
        lists.heads[c] = *static_cast<void**>(block);
        --lists.counts[c];
        return block;
    }
    // The full step, so that the block serves every size of its class.
    return ::operator new(classBytes(c));
}

void give(void* block, std::size_t size) noexcept {
    if (block == nullptr)
        return;
    const std::size_t c = sizeClass(size);
    if (size > MAX_BLOCK_BYTES || lists.counts[c] >= classLimit(c) || !ready()) {
        ::operator delete(block);
        return;
    }
    *static_cast<void**>(block) = lists.heads[c];
    lists.heads[c] = block;
    ++lists.counts[c];
}

#endif

} // namespace util::recycledblocks
