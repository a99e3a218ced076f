#pragma once

#include <cstddef>
#include <cstdint>

// Memory for shapes: blocks cut in order from 64 KiB slabs, each thread cutting from a slab of its
// own. A derivation makes and frees shapes by the hundred thousand; from the general allocator
// each is a block too large for its quick lists, so every free merges neighbours under the lock of
// the heap it came from (about half of a large tree's time, and what threads wait on). A block may
// be freed on any thread; a slab is empty when its last block is freed, and its blocks are not
// reused before. The thread that empties it, whose core read its blocks last, keeps a few empty
// slabs to cut from next, leaves a bounded number more waiting for it (and, once it ends or too
// many wait, for any thread), and gives the others back to the general allocator.
namespace shapeslabs {

void* allocate(std::size_t size);
void release(void* block) noexcept;

// Whether shapes come from slabs: not under the address sanitizer, which is to see each shape's
// own block.
bool pooled();
// The slabs that hold shapes or are cut from, over all threads (kept empty slabs not counted).
std::size_t liveSlabs();
// The slab this thread cuts from, null when it has none.
const void* cuttingSlab();

// The size of a slab: a block lies in the slab at s when its address is within [s, s + slabBytes()).
std::size_t slabBytes();
// The slabs this thread took to cut from since restartCutLog (past a bound, only the later ones),
// as addresses in the order it took them; one may appear twice. A slab another thread took since
// is still listed: the list says where this thread's shapes may lie, not whose a slab is now.
const std::uintptr_t* cutLog(std::size_t& count);
// Starts the list over with the slab the thread cuts from now.
void restartCutLog();

// The thread that cut the block, as an opaque token; null for a block of the general allocator.
// Reads the block's header and its slab's.
const void* slabOwnerOf(const void* block);
// This thread's token as slabOwnerOf gives it.
const void* thisThreadToken();

} // namespace shapeslabs
