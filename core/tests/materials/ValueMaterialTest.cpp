/*
 * Exercises util::Material: which values it reads, which elements it flags as set, and how its own
 * value set is shared and replaced. The tests write through key indices, then read back either the
 * values a reader would see or the per-element flags kept beside the material's own values. The
 * address of ownValues() serves as identity: equal addresses mean two materials hold one interned
 * set, so a write must move the written material to another set and leave the old one as it was.
 * Nearly every test starts from the process-wide default shader, so the last test, which replaces
 * that shader, has to put it back.
 */
#include "util/materials/BuiltinMaterial.h"
#include "util/materials/Material.h"
#include "util/materials/SimpleTexture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

using util::coreShaderKeyIndexTable;
using util::Material;

std::uint64_t key(std::size_t row) {
    return coreShaderKeyIndexTable[row];
}
// Rows of the core key table, not key indices: the diffuse map is row 25 here but key 24 of the
// core shader. They go through key() before reaching a method that takes a key index;
// setCoreElement is the one called here with the bare row.
constexpr std::size_t AMBIENT = 7, DIFFUSE = 8, DIFFUSE_MAP = 25, BUMP_MAP = 24, NAME = 21;

// Follows whatever default shader is installed at the time of the call, so its result changes
// after installDefaultShader.
Material fresh() {
    return Material(util::Shader::getEmptyShader());
}

// Copies the run out, so the result stays usable after a later write moves the material to another
// value set. A key without floats gives an empty vector, which fails a comparison where a null
// pointer would crash the test.
std::vector<double> floatRun(const Material& m, std::uint64_t k) {
    std::uint64_t n = 0;
    const double* run = m.findFloats(k, &n);
    return run ? std::vector<double>(run, run + n) : std::vector<double>();
}

// Looks in the material's own values only, with one byte per element: 1 where the element counts
// as set, 0 where it was merely filled in to complete the run.
std::vector<std::uint8_t> ownFlags(const Material& m, std::uint64_t k) {
    std::uint64_t n = 0;
    const std::uint8_t* run = m.ownValues().getSetFlags().lookup(k, &n);
    return run ? std::vector<std::uint8_t>(run, run + n) : std::vector<std::uint8_t>();
}

// Each call makes a separate record, even for a name used before; the ordering test depends on
// that.
std::shared_ptr<const util::Texture> texture(const std::wstring& name) {
    return std::make_shared<const util::SimpleTexture>(name, 1, 1, 1, new std::uint8_t[1]{7});
}

TEST(ValueMaterial, FreshMaterialReadsTheDefaultsAndHasNothingSet) {
    const Material m = fresh();
    EXPECT_EQ(m.getShader().getName(), L"TownforgeShader");
    EXPECT_EQ(m.color_r(), 1.0);
    EXPECT_EQ(m.ambient_g(), 0.0);
    EXPECT_EQ(m.dirtmap_su(), 1.0);
    EXPECT_EQ(m.specularmap_rw(), 0.0);
    EXPECT_EQ(*m.findString(key(NAME)), L"TownforgeMaterial");

    std::vector<std::size_t> a, b, c, d;
    // Asks about two plain float keys, two elements of the diffuse colour, a string key and one
    // texture element. All four result lists stay empty because a value that comes from the
    // defaults does not count as set.
    m.getSetPositions({key(0), key(2)}, {{key(DIFFUSE), 0}, {key(DIFFUSE), 2}}, {key(NAME)}, {{key(DIFFUSE_MAP), 1}}, a,
                      b, c, d);
    EXPECT_TRUE(a.empty() && b.empty() && c.empty() && d.empty());
}

TEST(ValueMaterial, ItemWriteKeepsTheOtherElementsAndFlagsOne) {
    Material m = fresh();
    // The own set has no diffuse run yet, so the default {1, 1, 1} is taken over first and then
    // element 1 is replaced. The flags {0, 1, 0} keep the taken-over elements distinguishable from
    // the written one.
    m.setFloatArrayItem(key(DIFFUSE), 1, 0.25);
    EXPECT_EQ(floatRun(m, key(DIFFUSE)), (std::vector<double>{1.0, 0.25, 1.0}));
    EXPECT_EQ(ownFlags(m, key(DIFFUSE)), (std::vector<std::uint8_t>{0, 1, 0}));
}

// The ambient key has three elements, and an array write leaves exactly three whatever it is
// given. Surplus values are cut off. Missing ones come from the material's own run if it has one,
// else they are 0: {0.1, 0.2} becomes {0.1, 0.2, 0.9} over an own {0.7, 0.8, 0.9}, but {0.1, 0.2,
// 0} on a fresh material.
TEST(ValueMaterial, ArraysAreFittedToTheKey) {
    struct Case {
        std::vector<double> given;
        bool ownFirst;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {{0.1, 0.2}, false, {0.1, 0.2, 0.0}},
        {{0.1, 0.2}, true, {0.1, 0.2, 0.9}},
        {{0.1, 0.2, 0.3, 0.4}, false, {0.1, 0.2, 0.3}},
        {{}, true, {0.7, 0.8, 0.9}},
    };
    for (const Case& c : cases) {
        Material m = fresh();
        if (c.ownFirst)
            m.setFloatArray(key(AMBIENT), {0.7, 0.8, 0.9});
        m.setFloatArray(key(AMBIENT), c.given);
        EXPECT_EQ(floatRun(m, key(AMBIENT)), c.expected);
        // Unlike an item write, an array write flags the whole run, including elements it only
        // filled in, and does so even for an empty array.
        EXPECT_EQ(ownFlags(m, key(AMBIENT)), (std::vector<std::uint8_t>{1, 1, 1}));
    }
}

TEST(ValueMaterial, EmptyTextureArrayWritesTwoEmptyTextures) {
    Material m = fresh();
    m.setTextureArray(key(DIFFUSE_MAP), {}, {});
    std::uint64_t n = 0;
    const auto* textures = m.ownValues().getTextures().lookup(key(DIFFUSE_MAP), &n);
    // Has to stop the test on failure, since the next lines index the run up to element 1.
    ASSERT_EQ(n, 2u);
    EXPECT_EQ(textures[0], util::emptyTexture());
    EXPECT_EQ(textures[1], util::emptyTexture());
    EXPECT_EQ(m.stringElement(key(DIFFUSE_MAP), 1), L"");
    EXPECT_EQ(ownFlags(m, key(DIFFUSE_MAP)), (std::vector<std::uint8_t>{1, 1}));
}

TEST(ValueMaterial, ApplyingNothingKeepsTheOwnHandle) {
    Material m = fresh();
    m.setFloat(key(0), 0.5);
    const util::detail::MaterialContainer empty(m.getShader());
    const Material same = m.applyValues(util::MaterialContainerFlyweight(empty));
    // With nothing to apply, the result must hold the very same interned set, not an equal copy.
    EXPECT_EQ(&same.ownValues(), &m.ownValues());

    util::detail::MaterialContainer values(m.getShader());
    // A bare container has no defaults to fill from, so the elements around the written one become
    // 0 instead of the shader's 1. That is why the merged green below reads 0.
    values.setItem(key(DIFFUSE), 2, 0.125);
    const Material merged = m.applyValues(util::MaterialContainerFlyweight(values));
    EXPECT_EQ(merged.color_b(), 0.125);
    // A key the own values lack comes over whole, unflagged elements included.
    EXPECT_EQ(merged.color_g(), 0.0);
    EXPECT_EQ(floatRun(merged, key(0)), (std::vector<double>{0.5}));
    // Applying values touches the own set alone; the fallback stays the same object.
    EXPECT_EQ(&merged.fallbackValues(), &m.fallbackValues());
}

TEST(ValueMaterial, KeyIndexAtTheKeyCountIsRefused) {
    Material m = fresh();
    const void* before = &m.ownValues();
    // Key indices run from 0 to count - 1, so the count itself is the smallest index that has to
    // be refused.
    const std::uint64_t count = m.getShader().definition().getKeyCount();
    try {
        m.setFloatArray(count, {1.0});
        // Reached only if the write did not throw. The try block is used instead of EXPECT_THROW
        // because the message is checked as well.
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "invalid shader key index");
    }
    EXPECT_THROW(m.setFloatArrayItem(count, 0, 1.0), std::invalid_argument);
    // A refused write must not have moved the material to another value set on its way to the
    // exception.
    EXPECT_EQ(&m.ownValues(), before);
}

// Every kind of write moves only the written material; sharers keep the old value set.
TEST(ValueMaterial, WritesLeaveSharersUnchanged) {
    const auto t = texture(L"t.png");
    // The lambdas capture nothing, so each converts to a plain function pointer, and the generic
    // texture parameter takes its type from that pointer. A failure prints the position in this
    // list, which tells which write broke.
    const std::vector<void (*)(Material&, const std::shared_ptr<const util::Texture>&)> writes = {
        [](Material& m, const auto&) { m.setFloat(key(0), 0.3); },
        [](Material& m, const auto&) { m.setString(key(NAME), L"n"); },
        [](Material& m, const auto&) { m.setInt(key(0), 3); },
        [](Material& m, const auto&) { m.setBool(key(0), 1); },
        [](Material& m, const auto&) { m.setFloatArray(key(AMBIENT), {0.5}); },
        [](Material& m, const auto&) { m.setFloatArrayItem(key(AMBIENT), 2, 0.5); },
        [](Material& m, const auto& tex) { m.setTexture(key(BUMP_MAP), tex, L"u"); },
        [](Material& m, const auto& tex) { m.setTextureArray(key(DIFFUSE_MAP), {tex}, {L"u"}); },
        [](Material& m, const auto& tex) { m.setTextureArrayItem(key(DIFFUSE_MAP), 1, tex, L"u"); },
        [](Material& m, const auto&) { m.setBlindData(L"blind", &m); },
        [](Material& m, const auto&) { m.setShaderName(L"Other"); },
    };
    for (std::size_t i = 0; i < writes.size(); ++i) {
        Material original = fresh();
        // Gives the shared set some content of its own, so that a write reaching into it would be
        // noticed.
        original.setFloatArray(key(DIFFUSE), {0.1, 0.2, 0.3});
        const Material sharer = original;
        const auto* shared = &sharer.ownValues();
        // A set changed in place would keep its address, so the hash and the diffuse values are
        // compared too.
        const std::size_t hash = shared->getHash();
        writes[i](original, t);
        EXPECT_NE(&original.ownValues(), shared) << i;
        EXPECT_EQ(&sharer.ownValues(), shared) << i;
        EXPECT_EQ(shared->getHash(), hash) << i;
        EXPECT_EQ(floatRun(sharer, key(DIFFUSE)), (std::vector<double>{0.1, 0.2, 0.3})) << i;
        EXPECT_EQ(sharer.getShader().getName(), L"TownforgeShader") << i;
        EXPECT_EQ(sharer.findBlindData(L"blind"), nullptr) << i;
    }
}

// Materials sorted by value keep one order whatever addresses their textures were given, so
// lists that follow the material order are the same in every process run.
TEST(ValueMaterial, OrderOfTexturedMaterialsDoesNotFollowAddresses) {
    std::vector<std::wstring> names;
    for (int i = 0; i < 12; ++i)
        names.push_back(L"t" + std::to_wstring(i) + L".png");
    // Builds the same twelve materials in the same order each time; only the order in which the
    // textures are allocated differs. In reverse, n = 0 creates texture 11 first. If addresses
    // took part in the comparison, the two calls could sort differently.
    const auto sortedNames = [&](bool reverseAllocation) {
        std::vector<std::shared_ptr<const util::Texture>> textures(names.size());
        std::vector<std::unique_ptr<char[]>> padding;
        for (std::size_t n = 0; n < names.size(); ++n) {
            const std::size_t i = reverseAllocation ? names.size() - 1 - n : n;
            // Blocks of 48, 96, 144 and more bytes, held until the function returns, spread the
            // textures over the heap.
            padding.push_back(std::make_unique<char[]>(48 * (n + 1)));
            textures[i] = texture(names[i]);
        }
        std::vector<Material> materials;
        for (std::size_t i = 0; i < names.size(); ++i) {
            materials.push_back(fresh());
            materials.back().setTexture(key(DIFFUSE_MAP), textures[i], names[i]);
        }
        std::sort(materials.begin(), materials.end(),
                  [](const Material& a, const Material& b) { return a.ownValues() < b.ownValues(); });
        std::vector<std::wstring> order;
        for (const Material& m : materials)
            order.push_back(m.getMaterialTextureWithFallback(key(DIFFUSE_MAP), 0)->getName());
        return order;
    };
    EXPECT_EQ(sortedNames(false), sortedNames(true));

    // Two records of one name are different textures: they order, one way only.
    const auto a = texture(L"same.png"), b = texture(L"same.png"), c = texture(L"other.png");
    EXPECT_EQ(util::compareTextures(a.get(), a.get()), 0);
    // Swapping the arguments must flip the sign, or a sort would have no consistent order. A
    // result of 0 would make two distinct textures count as one.
    EXPECT_EQ(util::compareTextures(a.get(), b.get()), -util::compareTextures(b.get(), a.get()));
    EXPECT_NE(util::compareTextures(a.get(), b.get()), 0);
    // "other.png" orders before "same.png", and a null pointer orders before a texture.
    EXPECT_EQ(util::compareTextures(c.get(), a.get()), -1);
    EXPECT_EQ(util::compareTextures(nullptr, c.get()), -1);
    EXPECT_EQ(util::compareTextures(c.get(), nullptr), 1);
}

TEST(ValueMaterial, TextureItemFlagsExactlyTheWrittenElement) {
    Material m = fresh();
    const auto t = texture(L"dirt.png");
    m.setTextureArrayItem(key(DIFFUSE_MAP), 1, t, L"dirt.png");
    EXPECT_EQ(ownFlags(m, key(DIFFUSE_MAP)), (std::vector<std::uint8_t>{0, 1}));
    EXPECT_EQ(m.getMaterialTextureWithFallback(key(DIFFUSE_MAP), 1), t);
    EXPECT_EQ(m.getMaterialTextureWithFallback(key(DIFFUSE_MAP), 0), util::emptyTexture());
    EXPECT_EQ(m.stringElement(key(DIFFUSE_MAP), 1), L"dirt.png");

    // The texture and its string belong together, so clearing the element has to empty both.
    m.clearTextureArrayItem(key(DIFFUSE_MAP), 1);
    EXPECT_EQ(m.getMaterialTextureWithFallback(key(DIFFUSE_MAP), 1), util::emptyTexture());
    EXPECT_EQ(m.stringElement(key(DIFFUSE_MAP), 1), L"");
}

// A scalar write of a key with several elements makes the key's whole run: the other elements
// keep their values, and element reads and item writes stay inside the run.
TEST(ValueMaterial, ScalarWriteOfAnArrayKeyMakesTheWholeRun) {
    Material m = fresh();
    m.setFloat(key(DIFFUSE), 0.5);
    EXPECT_EQ(floatRun(m, key(DIFFUSE)), (std::vector<double>{0.5, 1.0, 1.0}));
    EXPECT_EQ(ownFlags(m, key(DIFFUSE)), (std::vector<std::uint8_t>{1, 0, 0}));
    m.setFloatArrayItem(key(DIFFUSE), 2, 0.25);
    EXPECT_EQ(m.color_b(), 0.25);
    EXPECT_EQ(ownFlags(m, key(DIFFUSE)), (std::vector<std::uint8_t>{1, 0, 1}));

    Material t = fresh();
    t.setTexture(key(DIFFUSE_MAP), texture(L"c.png"), L"c.png");
    std::uint64_t n = 0;
    // Called for the count alone. A texture key carries a run of strings beside its textures, and
    // both must have the key's two elements even though only one was written.
    t.findStringArray(key(DIFFUSE_MAP), &n);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(t.stringElement(key(DIFFUSE_MAP), 0), L"c.png");
    EXPECT_EQ(t.stringElement(key(DIFFUSE_MAP), 1), L"");
    EXPECT_EQ(ownFlags(t, key(DIFFUSE_MAP)), (std::vector<std::uint8_t>{1, 0}));
}

TEST(ValueMaterial, ElementSetterOfAShaderWithFewerElementsIsRefused) {
    util::Shader small(util::detail::ShaderContainer(L"Small"));
    // Enough keys that the ambient colour's index exists, with one element each.
    for (std::uint64_t i = 0; i <= key(AMBIENT); ++i)
        small.addKey(L"k" + std::to_wstring(i), util::SKT_FLOAT, 1);
    Material m(small);
    try {
        // Takes the row of the core table and lands on this shader's key at the same index. That
        // key exists but has one element, so element 2 is out of range and must be refused just
        // like a bad key index.
        m.setCoreElement(AMBIENT, 2, 0.5);
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "invalid shader key index");
    }
    m.setCoreElement(AMBIENT, 0, 0.5);
    // Reads by index too: none of this shader's keys is named after the ambient colour.
    EXPECT_EQ(m.ambient_r(), 0.5);
}

} // namespace

TEST(ValueMaterial, NewMaterialsOfTheDefaultShaderFollowItsReplacement) {
    const Material before = fresh();
    Material renamed = fresh();
    renamed.setShaderName(L"Other");
    // A copy, because getEmptyShader() gives a different shader once another default is installed.
    const util::Shader original = util::Shader::getEmptyShader();
    util::Shader::installDefaultShader(renamed.getShader());
    const Material after = fresh();
    EXPECT_EQ(after.getShader().getName(), L"Other");
    // A material without own values holds the interned empty set of its shader, so interning a new
    // empty set for the replaced default must give the same address.
    EXPECT_EQ(&after.ownValues(),
              &util::MaterialContainerFlyweight(util::detail::MaterialContainer(util::Shader::getEmptyShader())).get());
    EXPECT_EQ(before.getShader().getName(), L"TownforgeShader");
    // The default is process-wide and other tests expect TownforgeShader. The checks above are
    // EXPECTs, so this line is reached even when one of them fails.
    util::Shader::installDefaultShader(original);
    EXPECT_EQ(fresh().getShader().getName(), L"TownforgeShader");
    EXPECT_EQ(&fresh().ownValues(), &before.ownValues());
}
