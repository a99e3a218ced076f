// Interned names: one object per text and thread, freed and forgotten whichever thread lets the
// last handle go.
#include "core/moxx/encodeprep/EncodePreparatorImpl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(InternedNames, OneObjectPerTextOnAThreadAndTheirOwnOnAnother) {
    const InternedName wall = internName(L"Wall");
    EXPECT_EQ(internName(L"Wall"), wall);
    EXPECT_NE(internName(L"Window"), wall);
    EXPECT_EQ(*internName(L"Window"), L"Window");

    InternedName elsewhere;
    std::thread([&] { elsewhere = internName(L"Wall"); }).join();
    ASSERT_TRUE(elsewhere);
    EXPECT_EQ(*elsewhere, L"Wall");
    EXPECT_NE(elsewhere, wall);
    // The other thread's table outlives the thread while its name is held.
    elsewhere.reset();
}

TEST(InternedNames, ANameReleasedOnAnotherThreadIsMadeAgainWithItsText) {
    InternedName name = internName(L"Released elsewhere");
    std::thread([held = std::move(name)]() mutable { held.reset(); }).join();

    // A handle made after the release is a new object with the same text, shared again on this
    // thread.
    const InternedName again = internName(L"Released elsewhere");
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, L"Released elsewhere");
    EXPECT_EQ(internName(L"Released elsewhere"), again);
}

TEST(InternedNames, ThreadsInternAndReleaseEachOthersNamesSideBySide) {
    constexpr int THREADS = 8;
    constexpr int ROUNDS = 2000;
    std::vector<std::vector<InternedName>> made(THREADS);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back([&, t] {
            for (int r = 0; r < ROUNDS; ++r) {
                const std::wstring text = L"name " + std::to_wstring(r % 16);
                InternedName name = internName(text);
                if (*name != text || internName(text) != name)
                    ++wrong;
                made[t].push_back(std::move(name));
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    threads.clear();
    // Each thread lets go of the names another thread made, while the makers intern the same texts
    // again.
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back([&, t] {
            std::vector<InternedName> theirs = std::move(made[(t + 1) % THREADS]);
            for (int r = 0; r < ROUNDS; ++r) {
                theirs[static_cast<std::size_t>(r)].reset();
                const std::wstring text = L"name " + std::to_wstring(r % 16);
                if (*internName(text) != text)
                    ++wrong;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
