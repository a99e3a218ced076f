/*
 * Checks that equal texts share one handle within a pool, also while threads create and drop them
 * at the same time. Comparing handles shows the sharing, and get() shows that the text behind a
 * handle is still the right one.
 */
#include "resources/InternedString.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using resources::InternedPath;
using resources::InternedString;

TEST(InternedStrings, EmptyTextsAreOneHandle) {
    EXPECT_EQ(InternedString(), InternedString(std::wstring()));
    EXPECT_EQ(InternedString(), resources::emptyInterned<InternedString>());
    EXPECT_TRUE(InternedString().get().empty());
    InternedString moved(L"gone");
    InternedString target(std::move(moved));
    EXPECT_EQ(target.get(), L"gone");
    target = InternedString();
    EXPECT_TRUE(target.get().empty());
}

TEST(InternedStrings, EqualTextsAreOneHandleOnEveryThread) {
    constexpr int SHARED = 40;
    std::vector<InternedString> held;
    for (int s = 0; s < SHARED; ++s)
        held.emplace_back(L"shared/" + std::to_wstring(s));
    // One counter per thread, so no lock is needed; they are read only after the joins.
    std::vector<int> mismatches(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 4000; ++i) {
                // Texts every thread makes and drops at once, texts of its own, and held ones.
                const std::wstring passing = L"passing/" + std::to_wstring(i % 7);
                // Built from an lvalue here and from a temporary next; both ways must reach the
                // same handle.
                const InternedString a(passing);
                const InternedString b{std::wstring(passing)};
                const InternedString own(L"own/" + std::to_wstring(t) + L"/" + std::to_wstring(i));
                const InternedString shared(L"shared/" + std::to_wstring(i % SHARED));
                InternedString copy = shared;
                // Assignment lets go of the shared text and takes on the passing one, so handle
                // release is exercised too.
                copy = a;
                if (!(a == b) || a.get() != passing || !(shared == held[static_cast<std::size_t>(i % SHARED)]) ||
                    !(copy == a) || own.get() != L"own/" + std::to_wstring(t) + L"/" + std::to_wstring(i))
                    ++mismatches[static_cast<std::size_t>(t)];
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(mismatches[static_cast<std::size_t>(t)], 0) << "thread " << t;
    // A text whose every handle went is interned again with its value.
    EXPECT_EQ(InternedString(L"passing/3").get(), L"passing/3");
    // held has kept this text alive throughout, so the lookup must find the existing handle.
    EXPECT_EQ(InternedString(L"shared/5"), held[5]);
}

TEST(InternedStrings, PoolsKeepTheirOwnHandles) {
    const InternedPath path(L"/x/a.png");
    const InternedString text(L"/x/a.png");
    EXPECT_EQ(path.get(), text.get());
    EXPECT_NE(&path.get(), &text.get());
    // Comparing addresses proves that one stored text is reused; path keeps it alive after the
    // temporary handle is gone.
    EXPECT_EQ(&InternedPath(L"/x/a.png").get(), &path.get());
}

} // namespace
