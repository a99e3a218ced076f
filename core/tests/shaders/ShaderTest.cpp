/*
 * Checks shaders as handles on shared definitions: equal names and key sequences lead to one
 * entry, and a change through one handle leaves the other handles as they were. The tests take the
 * address of the definition before and after a step, so an unchanged address means that the handle
 * still stands on the same entry. Key indices follow the order in which keys were added, while key
 * names are listed in name order. The last test rebuilds the cached hash from the definition's
 * members.
 */
#include "util/materials/Shader.h"

#include <boost/container_hash/hash.hpp>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using util::Shader;
using util::detail::ShaderContainer;

Shader makeShader(const std::wstring& name) {
    return Shader(ShaderContainer(name));
}

// Gives an address for identity checks only: two shaders share a definition exactly when the
// addresses match.
const void* entryOf(const Shader& s) {
    return &s.definition();
}

TEST(Shader, EqualSequencesShareOneEntryAndOtherOrdersDoNot) {
    // Each build starts under another name and is renamed before its keys are added, so the
    // comparison covers the whole sequence of changes and not just equal constructor arguments.
    auto build = [](const std::wstring& name, bool swapped) {
        Shader s = makeShader(L"start");
        s.setName(name);
        if (swapped) {
            s.addKey(L"b", util::SKT_STRING, 1);
            s.addKey(L"a", util::SKT_FLOAT, 3);
        } else {
            s.addKey(L"a", util::SKT_FLOAT, 3);
            s.addKey(L"b", util::SKT_STRING, 1);
        }
        return s;
    };
    const Shader one = build(L"S", false);
    const Shader two = build(L"S", false);
    EXPECT_EQ(entryOf(one), entryOf(two));
    EXPECT_TRUE(one == two);

    const Shader otherOrder = build(L"S", true);
    EXPECT_NE(entryOf(one), entryOf(otherOrder));
    // The index is the position of adding: "b" came first here and has index 0, but came after "a"
    // in `one` and has index 1 there.
    EXPECT_EQ(otherOrder.getKeyIndex(L"b"), 0u);
    EXPECT_EQ(one.getKeyIndex(L"b"), 1u);

    const Shader otherName = build(L"T", false);
    EXPECT_NE(entryOf(one), entryOf(otherName));
    // A strict order between different entries.
    EXPECT_NE(one < otherName, otherName < one);
    // Both handles stand on one entry, so neither may come before the other.
    EXPECT_FALSE(one < two);
}

TEST(Shader, ReAddingAKeyOfTheSameKindReturnsItsIndex) {
    Shader s = makeShader(L"S");
    EXPECT_EQ(s.addKey(L"x", util::SKT_FLOAT, 3), 0u);
    EXPECT_EQ(s.addKey(L"y", util::SKT_TEXTURE, 2), 1u);
    const void* before = entryOf(s);
    // "x" gets its old index 0 and not the next free one, 2; kind and count must both match the
    // first adding.
    EXPECT_EQ(s.addKey(L"x", util::SKT_FLOAT, 3), 0u);
    EXPECT_EQ(entryOf(s), before);
    EXPECT_EQ(s.definition().getKeyCount(), 2u);
}

TEST(Shader, RejectedChangesLeaveTheShaderAsItWas) {
    Shader s = makeShader(L"S");
    s.addKey(L"x", util::SKT_FLOAT, 3);
    const void* before = entryOf(s);
    struct Case {
        std::wstring name;
        util::ShaderKeyType kind;
        std::uint64_t count;
        const char* message;
        bool runtimeError;
    };
    const Case cases[] = {
        {L"x", util::SKT_FLOAT, 1, "tried to add an existing key with non-matching type/size", true},
        {L"x", util::SKT_STRING, 3, "tried to add an existing key with non-matching type/size", true},
        {L"z", util::SKT_FLOAT, 0, "support for dynamic arrays as shader key type is not yet implemented!", false},
    };
    // std::invalid_argument is a logic_error and no runtime_error, so each exception reaches
    // exactly one handler, and the flag of the case tells which one it must be.
    for (const Case& c : cases) {
        try {
            s.addKey(c.name, c.kind, c.count);
            ADD_FAILURE() << c.message;
        } catch (const std::invalid_argument& e) {
            EXPECT_FALSE(c.runtimeError);
            EXPECT_STREQ(e.what(), c.message);
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(c.runtimeError);
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(entryOf(s), before);
    }
    try {
        s.getKeyIndex(L"gr\u00fcn");
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        // The message is UTF-8: the one wide character U+00FC becomes the two bytes C3 BC. The
        // escape \xbc ends before the n, which is no hex digit.
        EXPECT_STREQ(e.what(), "unknown shader key: gr\xc3\xbcn");
    }
    EXPECT_FALSE(s.hasKey(L"z"));
}

TEST(Shader, KeyNamesComeInNameOrder) {
    Shader s = makeShader(L"S");
    s.addKey(L"b", util::SKT_FLOAT, 1);
    s.addKey(L"a", util::SKT_FLOAT, 1);
    s.addKey(L"B", util::SKT_FLOAT, 1);
    // Names compare by character code, so the capital B (66) comes before a (97) and b (98),
    // whatever the order of adding.
    EXPECT_EQ(s.getKeyNames(), (std::vector<std::wstring>{L"B", L"a", L"b"}));
}

TEST(Shader, RenamingToTheSameNameKeepsTheEntryAndCopiesShareKeys) {
    Shader s = makeShader(L"S");
    s.addKey(L"k", util::SKT_FLOAT, 1);
    const void* before = entryOf(s);
    s.setName(L"S");
    EXPECT_EQ(entryOf(s), before);

    Shader renamed = s;
    renamed.setName(L"R");
    EXPECT_NE(entryOf(renamed), before);
    EXPECT_EQ(s.getName(), L"S");
    // The rename shares the key map and list of the original.
    EXPECT_TRUE(renamed.definition().sharesKeysWith(s.definition()));

    Shader extended = s;
    // Adding a key to a copy moves only that copy to another definition; `s` keeps the one without
    // "m".
    extended.addKey(L"m", util::SKT_STRING, 1);
    EXPECT_FALSE(s.hasKey(L"m"));
    EXPECT_TRUE(extended.hasKey(L"m"));
}

// The cached hash is Boost's own 64-bit hash of the members, combined from seed 0.
TEST(Shader, HashIsBoostsHashOfTheMembers) {
    Shader s = makeShader(L"Sh\u00e4der");
    s.addKey(L"beta", util::SKT_TEXTURE, 2);
    s.addKey(L"alpha", util::SKT_FLOAT, 3);

    const ShaderContainer& c = s.definition();
    std::size_t expected = 0;
    boost::hash_combine(expected, c.getName());
    // The map and the list are each hashed as a range first, and that single result is combined;
    // feeding their elements straight into `expected` would give another value.
    boost::hash_combine(expected, boost::hash_range(c.getKeyIndexMap().begin(), c.getKeyIndexMap().end()));
    // The pairs fix the types that are hashed: the kind as a 32-bit integer and the count as a
    // 64-bit one.
    std::vector<std::pair<std::int32_t, std::uint64_t>> list;
    for (const auto& [kind, count] : c.getKeyList())
        list.emplace_back(kind, count);
    boost::hash_combine(expected, boost::hash_range(list.begin(), list.end()));
    boost::hash_combine(expected, c.getKeyCount());
    EXPECT_EQ(c.getHash(), expected);
}

} // namespace
