#include "util/Sanitizers.h"
#include "util/common/MappedListRoom.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

constexpr std::size_t MIB = std::size_t(1) << 20;

// Runs body on a thread of its own, so that mapping there leaves the test thread as it was.
template <typename Body> void onFreshThread(bool mapped, Body body) {
    std::thread([&] {
        if (mapped) {
            const util::ListsMappedHere here;
            body();
        } else {
            body();
        }
    }).join();
}

// Room is never below the count asked for; lists under 1 MiB, and every list on a thread that
// does not map its lists, get exactly that, on either side of the sizes that are given a mapping
// of their own.
TEST(MappedListRoom, ReservesAtLeastTheCount) {
    const std::size_t counts[] = {0, 1, MIB / 4 - 1, MIB / 4, 8 * MIB, 9 * MIB};
    for (const bool mapped : {false, true}) {
        onFreshThread(mapped, [&] {
            EXPECT_EQ(util::listsMappedOnThisThread(), mapped);
            for (const std::size_t count : counts) {
                std::vector<std::uint32_t> list;
                util::reserveMapped(list, count);
                EXPECT_GE(list.capacity(), count) << count;
                if (!mapped || count * sizeof(std::uint32_t) < MIB) {
                    EXPECT_EQ(list.capacity(), count) << count << " mapped " << mapped;
                }
            }
        });
    }
    EXPECT_FALSE(util::listsMappedOnThisThread());
    {
        const util::ListsMappedHere outer;
        {
            const util::ListsMappedHere inner;
        }
        EXPECT_TRUE(util::listsMappedOnThisThread());
    }
    EXPECT_FALSE(util::listsMappedOnThisThread());
}

// The sanitizers bring allocators of their own, which glibc's counts do not see.
#if defined(__GLIBC__) && !defined(MOX_ADDRESS_SANITIZER) && !defined(MOX_THREAD_SANITIZER)
// Once a freed 32 MiB block has raised glibc's mapping threshold, a 2 MiB list would come from the
// heap, which keeps its pages after the free; reserved here it is a mapping of its own, gone with
// the list.
TEST(MappedListRoom, LargeListIsMappedAndUnmappedPastARaisedThreshold) {
    // Through a volatile pointer, so that the pair is not optimised away.
    onFreshThread(true, [] {
        void* volatile raising = std::malloc(32 * MIB - 4096);
        std::free(raising);
        const std::size_t before = mallinfo2().hblkhd;
        {
            std::vector<std::uint32_t> list;
            util::reserveMapped(list, MIB / 2);
            list.assign(MIB / 2, 7u);
            EXPECT_GE(mallinfo2().hblkhd, before + 32 * MIB);
        }
        EXPECT_EQ(mallinfo2().hblkhd, before);
    });
}
#endif

} // namespace
