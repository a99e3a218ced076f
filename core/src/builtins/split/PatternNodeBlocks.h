#pragma once

#include <cstddef>

// Memory for split pattern nodes. A rule run builds its patterns node by node, several nodes for
// every split, and frees them when it ends: the blocks of freed nodes stay with the thread that
// freed them, a few hundred of each size, for the next nodes it makes. Under the address
// sanitizer every node has a block of its own, so that it finds uses after free.
namespace patternblocks {

void* take(std::size_t size);
void give(void* block, std::size_t size) noexcept;

} // namespace patternblocks
