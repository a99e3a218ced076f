/*
 * Pins down when a cached material edit may be reused and how long its result lives. A caller
 * first assigns the key, made of the start material, attribute name and value, then calls find,
 * and on a miss insert, which stores under that same key. The tests cover the role of the fallback
 * within and across derivations, which results are held for good, and eviction; the last one
 * shares a cache between two rule runs.
 */
#include "vm/MaterialEditCache.h"
#include "testsupport/RuleRunner.h"
#include "util/materials/BuiltinMaterial.h"
#include "util/materials/SimpleTexture.h"

#include <gtest/gtest.h>

namespace {

util::Material defaultMaterial() {
    return util::Material(util::emptyMaterialContainer(), util::emptyMaterialContainer());
}

// The material with colour element r set to value.
util::Material withRed(double value) {
    // setCoreElement takes the row, 8 for the colour, whereas setTexture further down takes a key
    // looked up in the table.
    util::Material m = defaultMaterial();
    m.setCoreElement(8, 0, value);
    return m;
}

TEST(MaterialEditCache, HitsHandOutTheStoredResultAndIgnoreTheFallback) {
    NumberEditCache cache;
    const util::Material start = defaultMaterial();
    cache.assign(start, L"material.color.r", 0.5);
    // A miss leaves the assigned key in place, so insert can follow without another assign.
    EXPECT_EQ(cache.find(), nullptr);
    const util::Material* stored = cache.insert(withRed(0.5));
    cache.assign(start, L"material.color.r", 0.5);
    ASSERT_EQ(cache.find(), stored);
    EXPECT_TRUE(stored->getOwnValues() == withRed(0.5).getOwnValues());
    // Same own values, another fallback: the same entry.
    const util::Material otherFallback(start.getOwnValues(), withRed(0.9).getOwnValues());
    cache.assign(otherFallback, L"material.color.r", 0.5);
    EXPECT_EQ(cache.find(), stored);
    // Value and name are both part of the key, so changing either one misses.
    cache.assign(start, L"material.color.r", 0.25);
    EXPECT_EQ(cache.find(), nullptr);
    cache.assign(start, L"material.color.g", 0.5);
    EXPECT_EQ(cache.find(), nullptr);
}

TEST(MaterialEditCache, NumberResultsAreHeldForGoodUnlessTheyHoldATextureOrTheLimitIsReached) {
    NumberEditCache cache;
    const util::Material start = defaultMaterial();
    // Value sets are interned, so a set already held elsewhere would spoil the check before the
    // insert; 0.375 appears in no other edit here.
    const util::Material red = withRed(0.375);
    ASSERT_FALSE(red.ownValues().isLifelong());
    cache.assign(start, L"material.color.r", 0.375);
    EXPECT_TRUE(cache.insert(red)->ownValues().isLifelong());
    // A result that holds an image stays counted, and so is freed with its last holder.
    util::Material textured = withRed(0.625);
    textured.setTexture(util::coreShaderKeyIndexTable[25], std::make_shared<const util::SimpleTexture>(), L"a.png");
    cache.assign(start, L"material.color.r", 0.625);
    EXPECT_FALSE(cache.insert(textured)->ownValues().isLifelong());
    // Text edits (texture names) are never held.
    TextEditCache texts;
    // This result holds no texture, so it is the kind of cache, not the content, that leaves it
    // counted.
    const util::Material green = [] {
        util::Material m = defaultMaterial();
        m.setCoreElement(8, 1, 0.125);
        return m;
    }();
    texts.assign(start, L"material.map", L"b.png");
    EXPECT_FALSE(texts.insert(green)->ownValues().isLifelong());
    // Past the limit, new results are counted again.
    for (std::size_t i = 0; i <= util::EDITED_VALUES_KEPT; ++i) {
        cache.assign(start, L"material.color.r", 1.0 + static_cast<double>(i));
        cache.insert(withRed(1.0 + static_cast<double>(i)));
    }
    cache.assign(start, L"material.color.r", -1.0);
    EXPECT_FALSE(cache.insert(withRed(-1.0))->ownValues().isLifelong());
}

// An edit kept from an earlier derivation serves a later one only where it gives what the later
// one would compute: with another fallback it misses, and the new result replaces it.
TEST(MaterialEditCache, EditsOfAnEarlierDerivationHitOnlyWithTheirFallback) {
    NumberEditCache cache;
    const util::Material start = defaultMaterial();
    // Equal own values and a different fallback: within one derivation this would hit, across
    // derivations it must not.
    const util::Material otherFallback(start.getOwnValues(), withRed(0.9).getOwnValues());
    cache.assign(start, L"material.color.r", 0.5);
    cache.insert(withRed(0.5));
    cache.startNextDerivation();

    cache.assign(start, L"material.color.r", 0.5);
    const util::Material* kept = cache.find();
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->getOwnValues() == withRed(0.5).getOwnValues());
    cache.startNextDerivation();

    cache.assign(otherFallback, L"material.color.r", 0.5);
    EXPECT_EQ(cache.find(), nullptr);
    const util::Material mine(withRed(0.5).getOwnValues(), otherFallback.getFallbackValues());
    cache.insert(mine);
    // The new result took the place of the old entry, as both have the same key.
    EXPECT_EQ(cache.size(), 1u);
    // Made in this derivation now: it hits whatever the fallback, as before.
    cache.assign(start, L"material.color.r", 0.5);
    const util::Material* hit = cache.find();
    ASSERT_NE(hit, nullptr);
    // The hit carries the fallback it was inserted with, not the one of the material looked up.
    EXPECT_TRUE(hit->getFallbackValues() == otherFallback.getFallbackValues());
}

TEST(MaterialEditCache, TheSixtyFifthEditEvictsTheLeastRecentlyUsed) {
    NumberEditCache cache;
    const util::Material start = defaultMaterial();
    // Fills the cache with values 0 to 63. The stored result is irrelevant here, only the keys
    // matter.
    for (int i = 0; i < 64; ++i) {
        cache.assign(start, L"material.opacity", i);
        cache.insert(start);
    }
    // Looking up edit 0 makes it the most recent, so edit 1 is evicted next.
    cache.assign(start, L"material.opacity", 0);
    ASSERT_NE(cache.find(), nullptr);
    cache.assign(start, L"material.opacity", 64);
    cache.insert(start);
    // The size stays at 64: adding edit 64 pushed out edit 1, while edit 2, the next oldest, is
    // still found below.
    EXPECT_EQ(cache.size(), 64u);
    cache.assign(start, L"material.opacity", 0);
    EXPECT_NE(cache.find(), nullptr);
    cache.assign(start, L"material.opacity", 1);
    EXPECT_EQ(cache.find(), nullptr);
    cache.assign(start, L"material.opacity", 2);
    EXPECT_NE(cache.find(), nullptr);
}

TEST(MaterialEditCache, SetOnTwoShapesEndsWithOneInternedMaterial) {
    const std::string S = "Ljava/lang/String;";
    testsupport::RuleRunner r("class R\ncompiler-version 1.16\npool rule:Start()V\nmethod Start ()V\n  is-rule\n"
                              "  code\n    ldc \"material.color.g\"\n    ldc2_w 0.5\n    invokestatic builtin:set(" +
                              S +
                              "D)V\n    iconst_0\n    bipush 2\n    invokestatic builtin:_$createShape(I)V\n"
                              "    return\n  end\nend\n");
    // Both runs receive this one content, so the edit made by the first is there for the second.
    ProcRunCache worker;
    const Processor& first = r.run("Start", "()V", &worker.content);
    ASSERT_EQ(first.error, 0);
    // Copied before the second run, as first only refers to what the runner returned.
    const util::Material once = first.successors.back()->material;
    EXPECT_EQ(worker.content.materialEdits.number.size(), 1u);
    const Processor& second = r.run("Start", "()V", &worker.content);
    ASSERT_EQ(second.error, 0);
    EXPECT_TRUE(second.successors.back()->material.getOwnValues() == once.getOwnValues());
    EXPECT_EQ(second.successors.back()->material.color_g(), 0.5);
    // Still one entry: the second run made the same edit from the same start and added no key.
    EXPECT_EQ(worker.content.materialEdits.number.size(), 1u);
}

} // namespace
