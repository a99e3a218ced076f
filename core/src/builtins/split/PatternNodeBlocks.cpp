#include "builtins/split/PatternNodeBlocks.h"

#include "shape/ShapeSlabs.h"

#include <new>
#include <utility>
#include <vector>

namespace {

// Sizes above this (none of the node kinds) and blocks beyond the count go to the heap.
constexpr std::size_t MAX_BLOCK_BYTES = 512;
constexpr std::size_t MAX_BLOCKS_PER_SIZE = 256;

class BlockLists {
public:
    BlockLists() = default;
    BlockLists(const BlockLists&) = delete;
    BlockLists& operator=(const BlockLists&) = delete;
    ~BlockLists();

    void* take(std::size_t size) {
        for (List& list : lists)
            if (list.size == size && !list.blocks.empty()) {
                void* block = list.blocks.back();
                list.blocks.pop_back();
                return block;
            }
        return nullptr;
    }

    // False when the block is not kept.
    bool keep(void* block, std::size_t size) noexcept {
        for (List& list : lists)
            if (list.size == size) {
                if (list.blocks.size() >= MAX_BLOCKS_PER_SIZE)
                    return false;
                list.blocks.push_back(block); // within the reserved capacity
                return true;
            }
        try {
            List list{size, {}};
            list.blocks.reserve(MAX_BLOCKS_PER_SIZE);
            list.blocks.push_back(block);
            lists.push_back(std::move(list));
            return true;
        } catch (...) {
            return false;
        }
    }

private:
    struct List {
        std::size_t size;
        std::vector<void*> blocks;
    };
    std::vector<List> lists;
};

thread_local BlockLists threadLists;
// Trivially destroyed, so that a node freed late in the thread's exit still finds out.
thread_local bool listsGone = false;

BlockLists::~BlockLists() {
    listsGone = true;
    for (List& list : lists)
        for (void* block : list.blocks)
            ::operator delete(block);
}

bool pooledSize(std::size_t size) {
    return size <= MAX_BLOCK_BYTES && shapeslabs::pooled() && !listsGone;
}

} // namespace

void* patternblocks::take(std::size_t size) {
    if (pooledSize(size))
        if (void* block = threadLists.take(size))
            return block;
    return ::operator new(size);
}

void patternblocks::give(void* block, std::size_t size) noexcept {
    if (block == nullptr)
        return;
    if (pooledSize(size) && threadLists.keep(block, size))
        return;
    ::operator delete(block);
}
