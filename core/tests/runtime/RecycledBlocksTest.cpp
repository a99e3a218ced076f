#include "util/RecycledBlocks.h"
#include "util/Sanitizers.h"

#include <gtest/gtest.h>

#include <malloc.h>

namespace {

namespace blocks = util::recycledblocks;

#if !defined(MOX_ADDRESS_SANITIZER)

// A block given back is taken again for every size of its class, and only for those: one class
// further up would write past its end. The rows straddle both steps' bounds and the largest kept
// size.
TEST(RecycledBlocks, AGivenBlockServesExactlyItsClass) {
    struct Row {
        std::size_t given;
        std::size_t sameClass;
        std::size_t nextClass;
    };
    const Row rows[] = {{0, 16, 17}, {1, 16, 17}, {17, 32, 33}, {500, 512, 513}, {513, 768, 769}, {3900, 4096, 4097}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.given);
        void* block = blocks::take(row.given);
        blocks::give(block, row.given);
        // Still kept, so the heap cannot hand it out for the larger size.
        void* larger = blocks::take(row.nextClass);
        EXPECT_NE(larger, block);
        void* again = blocks::take(row.sameClass);
        EXPECT_EQ(again, block);
        EXPECT_GE(malloc_usable_size(again), row.sameClass);
        blocks::give(again, row.sameClass);
        blocks::give(larger, row.nextClass);
    }
}

#endif

} // namespace
