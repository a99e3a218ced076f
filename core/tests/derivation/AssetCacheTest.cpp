/*
 * Checks a cache keyed by project and name whose entries carry content, an error and a warning.
 * One cache is filled step by step, so later checks depend on the earlier insertions and their
 * order.
 */
#include "vm/AssetCache.h"

#include "moxx/AssetError.h"
#include "moxx/URI.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<moxx::AssetError> problem(std::int32_t level, const wchar_t* name) {
    return std::make_shared<moxx::AssetError>(level, name, moxx::URI::create(), L"m");
}

TEST(AssetCache, FirstInsertionWinsAndProblemsAreCollectedInOrder) {
    AssetCache<int> cache;
    EXPECT_EQ(cache.find(L"", L"a"), nullptr);
    AssetCache<int>::Entry ok;
    ok.content = 1;
    const auto& stored = cache.insert(L"", L"a", ok);
    EXPECT_EQ(stored.content, 1);

    AssetCache<int>::Entry both;
    both.error = problem(0, L"b");
    both.warning = problem(1, L"b");
    cache.insert(L"", L"b", both);
    AssetCache<int>::Entry warned;
    warned.warning = problem(1, L"c");
    cache.insert(L"proj", L"c", warned);
    // A second resolution of a present key is dropped, with its problems.
    AssetCache<int>::Entry loser;
    // The key already holds content 1, so insert must hand back that stored entry and not the one
    // passed in.
    loser.error = problem(0, L"a");
    loser.content = 2;
    EXPECT_EQ(cache.insert(L"", L"a", loser).content, 1);
    // The project is part of the key.
    EXPECT_EQ(cache.find(L"", L"c"), nullptr);
    ASSERT_NE(cache.find(L"proj", L"c"), nullptr);

    // The list starts with one problem to show that collecting appends. For "b" the error is taken
    // and its warning is left out, hence three entries and not four.
    std::vector<std::shared_ptr<moxx::AssetError>> errors{problem(1, L"before")};
    cache.collectErrors(errors);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[1], both.error);
    EXPECT_EQ(errors[2], warned.warning);
}

} // namespace
