#include "shape/ShapeSlabs.h"

#include "util/Sanitizers.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>

namespace shapeslabs {

#if defined(MOX_ADDRESS_SANITIZER)

// The address sanitizer sees each shape's own block, so that it finds uses after free.
void* allocate(std::size_t size) {
    return ::operator new(size);
}
void release(void* block) noexcept {
    ::operator delete(block);
}
bool pooled() {
    return false;
}
std::size_t liveSlabs() {
    return 0;
}
const void* cuttingSlab() {
    return nullptr;
}
std::size_t slabBytes() {
    return 0;
}
const std::uintptr_t* cutLog(std::size_t& count) {
    count = 0;
    return nullptr;
}
void restartCutLog() {}
const void* slabOwnerOf(const void*) {
    return nullptr;
}
const void* thisThreadToken() {
    return nullptr;
}

#else

namespace {

constexpr std::size_t SLAB_BYTES = 64 * 1024;
constexpr std::size_t ALIGNMENT = alignof(std::max_align_t);

constexpr std::size_t roundUp(std::size_t size) {
    return (size + ALIGNMENT - 1) / ALIGNMENT * ALIGNMENT;
}

struct Slab {
    // The blocks cut and not yet freed, plus CUTTING less the blocks cut while a thread still
    // cuts from it: the count reaches zero only once the thread has left and every block is back.
    std::atomic<std::size_t> holds;
    // The state of the thread that cuts from it; once emptied, of the thread that emptied it
    // (null if that thread was ending), which cuts from it again first. Another thread that takes
    // it becomes its origin.
    const void* origin;
};
constexpr std::size_t CUTTING = std::size_t(1) << 40;
constexpr std::size_t FIRST_BLOCK = roundUp(sizeof(Slab));

// Before each block: its slab, null for a block from the general allocator.
struct alignas(ALIGNMENT) BlockHeader {
    Slab* slab;
};

// Empty slabs of its own a thread keeps for its next ones. A freed 64 KiB block makes glibc merge
// every small free block of its heap first, and so does a new one (the small allocations after it
// then miss their quick lists); a tree's slabs are freed together, and the next tree needs as many
// again: a facade building's tree and the copies made beside it fill about 45. The 4 MiB kept
// would otherwise stay in the heap's free lists.
constexpr std::size_t SPARE_SLABS = 64;

// Slabs a thread's cut log lists at most; once full, it keeps the later half (64 MiB of slabs).
constexpr std::size_t CUT_LOG_SLABS = 1024;

// Trivially destructible, so that it is still usable while the thread's other objects go.
struct Cutter {
    Slab* slab;
    std::byte* next;
    std::byte* end;
    std::size_t cut;
    bool closed;
    std::size_t spareCount;
    Slab* spares[SPARE_SLABS];
    std::size_t loggedCount;
    std::uintptr_t logged[CUT_LOG_SLABS];
};
constinit thread_local Cutter cutter{};
// On a line of its own: every thread writes it, and read-mostly statics beside it (the default
// geometry's guard, read by every root shape) made each reader wait for the line.
struct alignas(64) SlabCount {
    std::atomic<std::size_t> value{0};
};
SlabCount slabCount;

// Empty slabs past a thread's own spares, each waiting for the thread that emptied it: the threads
// that free a tree are not the ones that made each part of it, so a thread's spares fill up while
// another's run dry, and what one gave back to the general allocator another took again from fresh
// pages (a page fault every 64 shapes, after the allocator had handed the pages back to the
// system). The thread that emptied a slab read every block of it last, so its core holds the
// lines: a slab sent back to the thread that had cut it made that thread's next blocks wait on
// another core's lines (a large tree's rule runs at 8 workers took about 1.4 times the CPU they
// take now). A thread that takes another's slab does the same, so it does so only as a last
// resort.
constexpr std::size_t SHARED_SPARE_SLABS = 512;
struct SharedSpares {
    struct Entry {
        Slab* slab;
        const void* origin; // beside the slab, so that a search reads no slab; null once its thread ended
    };
    std::mutex lock;
    std::size_t count = 0;
    Entry slabs[SHARED_SPARE_SLABS];
};
SharedSpares& sharedSpares() {
    static SharedSpares* const spares = new SharedSpares; // never destroyed: threads may end after it
    return *spares;
}

bool keepShared(Slab* slab) noexcept {
    SharedSpares& shared = sharedSpares();
    std::lock_guard<std::mutex> hold(shared.lock);
    if (shared.count == SHARED_SPARE_SLABS)
        return false;
    shared.slabs[shared.count++] = {slab, slab->origin};
    return true;
}

// Past this many waiting a thread takes another live thread's slab rather than a new one: a new
// slab is the faster one, its memory no other core's, but slabs waiting for threads that need
// fewer would add to what a request holds (4 MiB here; 16 MiB raised the budgeted OBJ export's
// peak by about 5 % of its budget).
constexpr std::size_t FOREIGN_TAKE_FROM = 64;

// The index past the last entry of the origin, 0 for none.
std::size_t lastOf(const SharedSpares& shared, const void* origin) noexcept {
    std::size_t i = shared.count;
    while (i > 0 && shared.slabs[i - 1].origin != origin)
        --i;
    return i;
}

// The slab of the given origin given up last, else the last of an ended thread, else (with many
// waiting) the slab given up last, else null.
Slab* takeShared(const void* origin) noexcept {
    SharedSpares& shared = sharedSpares();
    std::lock_guard<std::mutex> hold(shared.lock);
    if (shared.count == 0)
        return nullptr;
    std::size_t i = lastOf(shared, origin);
    if (i == 0)
        i = lastOf(shared, nullptr);
    if (i == 0 && shared.count <= FOREIGN_TAKE_FROM)
        return nullptr;
    if (i == 0)
        i = shared.count;
    Slab* taken = shared.slabs[i - 1].slab;
    shared.slabs[i - 1] = shared.slabs[--shared.count];
    return taken;
}

// Out of line: the thread's state is reached through a call here, which would otherwise be made
// on every free.
[[gnu::noinline]] void slabEmptied(Slab* slab) noexcept;

void dropHolds(Slab* slab, std::size_t count) noexcept {
    if (slab->holds.fetch_sub(count, std::memory_order_acq_rel) == count)
        slabEmptied(slab);
}

void leaveSlab(Cutter& state) noexcept {
    if (state.slab == nullptr)
        return;
    dropHolds(state.slab, CUTTING - state.cut);
    state.slab = nullptr;
}

// Gives up the thread's slab and its spares when the thread ends; shapes made later take their
// blocks from the general allocator, and slabs emptied later go back to it at once.
struct CutterCloser {
    bool armed = false;
    ~CutterCloser() {
        leaveSlab(cutter);
        cutter.closed = true;
        // Its slabs that wait for it are any thread's now.
        {
            SharedSpares& shared = sharedSpares();
            std::lock_guard<std::mutex> hold(shared.lock);
            for (std::size_t i = 0; i < shared.count; ++i)
                if (shared.slabs[i].origin == &cutter)
                    shared.slabs[i].origin = nullptr;
        }
        while (cutter.spareCount > 0)
            ::operator delete(cutter.spares[--cutter.spareCount]);
    }
};
thread_local CutterCloser closer;

void slabEmptied(Slab* slab) noexcept {
    slabCount.value.fetch_sub(1, std::memory_order_relaxed);
    Cutter& state = cutter;
    slab->origin = state.closed ? nullptr : &state;
    if (state.closed || state.spareCount == SPARE_SLABS) {
        if (!keepShared(slab))
            ::operator delete(slab);
        return;
    }
    closer.armed = true; // the first use registers its destructor
    state.spares[state.spareCount++] = slab;
}

[[gnu::noinline]] void takeNewSlab(Cutter& state) {
    leaveSlab(state);
    closer.armed = true; // the first use registers its destructor
    // The slab freed last is the one most likely still in the caches.
    Slab* slab = nullptr;
    if (state.spareCount > 0)
        slab = state.spares[--state.spareCount];
    else if (Slab* shared = takeShared(&state))
        slab = shared;
    else
        slab = new (::operator new(SLAB_BYTES)) Slab{{0}, &state};
    slab->holds.store(CUTTING, std::memory_order_relaxed);
    slab->origin = &state;
    state.slab = slab;
    if (state.loggedCount == CUT_LOG_SLABS) {
        std::copy(state.logged + CUT_LOG_SLABS / 2, state.logged + CUT_LOG_SLABS, state.logged);
        state.loggedCount = CUT_LOG_SLABS / 2;
    }
    state.logged[state.loggedCount++] = reinterpret_cast<std::uintptr_t>(slab);
    auto* memory = reinterpret_cast<std::byte*>(slab);
    slabCount.value.fetch_add(1, std::memory_order_relaxed);
    state.next = memory + FIRST_BLOCK;
    state.end = memory + SLAB_BYTES;
    state.cut = 0;
}

} // namespace

void* allocate(std::size_t size) {
    const std::size_t need = sizeof(BlockHeader) + roundUp(size);
    Cutter& state = cutter;
    if (state.closed || need > SLAB_BYTES - FIRST_BLOCK) {
        auto* header = static_cast<BlockHeader*>(::operator new(need));
        header->slab = nullptr;
        return header + 1;
    }
    if (state.slab == nullptr || static_cast<std::size_t>(state.end - state.next) < need)
        takeNewSlab(state);
    auto* header = reinterpret_cast<BlockHeader*>(state.next);
    header->slab = state.slab;
    state.next += need;
    ++state.cut;
    return header + 1;
}

void release(void* block) noexcept {
    if (block == nullptr)
        return;
    BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
    if (header->slab == nullptr)
        ::operator delete(header);
    else
        dropHolds(header->slab, 1);
}

bool pooled() {
    return true;
}

std::size_t liveSlabs() {
    return slabCount.value.load(std::memory_order_relaxed);
}

const void* cuttingSlab() {
    return cutter.slab;
}

std::size_t slabBytes() {
    return SLAB_BYTES;
}

const std::uintptr_t* cutLog(std::size_t& count) {
    count = cutter.loggedCount;
    return cutter.logged;
}

void restartCutLog() {
    Cutter& state = cutter;
    state.loggedCount = 0;
    if (state.slab != nullptr)
        state.logged[state.loggedCount++] = reinterpret_cast<std::uintptr_t>(state.slab);
}

const void* slabOwnerOf(const void* block) {
    const BlockHeader* header = static_cast<const BlockHeader*>(block) - 1;
    return header->slab != nullptr ? header->slab->origin : nullptr;
}

const void* thisThreadToken() {
    return &cutter;
}

#endif

} // namespace shapeslabs
