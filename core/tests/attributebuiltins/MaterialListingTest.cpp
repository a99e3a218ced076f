// The material listing: groups in order, only-set selection, shared value texts, and getMaterial's
// three materials.
#include "util/materials/MaterialListing.h"
#include "MaterialShapeFixture.h"

#include "shape/Shape.h"
#include "testsupport/RuleRunner.h"
#include "util/materials/BuiltinMaterial.h"
#include "util/materials/Shader.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"
#include "values/Array.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace materialtest;

using Texts = std::vector<std::wstring>;

// The vector starts with a "stale" entry, so a listing that appended instead of replacing would
// show up as an extra first text. The result is flat: a name at each even index and its value
// right after it.
Texts listed(const util::Material& m, bool onlySet) {
    std::vector<std::shared_ptr<const std::wstring>> out{std::make_shared<const std::wstring>(L"stale")};
    m.listAttributes(onlySet, out);
    Texts texts;
    for (const auto& t : out)
        texts.push_back(*t);
    return texts;
}

TEST(MaterialListing, EveryAttributeInGroupOrder) {
    const Texts all = listed(plain(), false);
    ASSERT_EQ(all.size(), 164u);
    // Scalars, elements, strings, textures, then the shader.
    EXPECT_EQ(Texts(all.begin(), all.begin() + 4), (Texts{L"bumpValue", L"1", L"metallic", L"0"}));
    // Each attribute takes two slots, so index 12 is the name of the seventh scalar and the
    // elements start at 14. Index 14 + 2 * 3 = 20 is then the fourth element's name.
    EXPECT_EQ(all[12], L"shininess");
    EXPECT_EQ(all[14], L"ambient.b");
    EXPECT_EQ(all[14 + 2 * 3], L"bumpmap.rw");
    EXPECT_EQ(Texts(all.begin() + 14 + 2 * 8, all.begin() + 14 + 2 * 11),
              (Texts{L"color.b", L"1", L"color.g", L"1", L"color.r", L"1"}));
    // The elements fill slots 14 to 137, which is 62 pairs. Two string pairs follow at 138, ten
    // texture pairs at 142 and the shader pair at 162, giving 164 texts.
    EXPECT_EQ(Texts(all.begin() + 138, all.begin() + 142),
              (Texts{L"name", L"TownforgeMaterial", L"opacitymap.mode", L"blend"}));
    EXPECT_EQ(Texts(all.begin() + 142, all.begin() + 148), (Texts{L"bumpmap", L"", L"colormap", L"", L"dirtmap", L""}));
    EXPECT_EQ(Texts(all.end() - 2, all.end()), (Texts{L"shader", L"TownforgeShader"}));
    for (std::size_t i = 0; i < all.size(); i += 2)
        EXPECT_NE(all[i], L"color.a"); // listed as opacity

    EXPECT_TRUE(listed(plain(), true).empty());
}

TEST(MaterialListing, OnlySetListsTheFlaggedElements) {
    util::Material m = plain();
    // The texture is set before the colour, yet the colour is listed first: the order comes from
    // the groups, not from the order of the setter calls.
    m.setTexture(key(25), util::emptyTexture(), L"wall.png");
    m.setFloatArrayItem(key(8), 1, 0.5);
    EXPECT_EQ(listed(m, true), (Texts{L"color.g", L"0.5", L"colormap", L"wall.png"}));
    // A value set to its default still counts as set.
    util::Material d = plain();
    d.setFloat(key(6), 1.0);
    EXPECT_EQ(listed(d, true), (Texts{L"shininess", L"1"}));
    util::Material s = plain();
    s.setShaderName(L"MyShader");
    EXPECT_EQ(listed(s, true), (Texts{L"shader", L"MyShader"}));
    EXPECT_EQ(listed(s, false).back(), L"MyShader");
}

TEST(MaterialListing, ZeroAndOneAreSharedTexts) {
    // Comparing the returned pointers checks identity, not text. Zero of either sign and one yield
    // a shared object, while each call for 0.5 makes its own, so code must compare other numbers
    // by dereferencing.
    EXPECT_EQ(util::formatMaterialNumber(0.0), util::formatMaterialNumber(-0.0));
    EXPECT_EQ(util::formatMaterialNumber(1.0), util::formatMaterialNumber(1.0));
    EXPECT_EQ(*util::formatMaterialNumber(1.0), L"1");
    EXPECT_EQ(*util::formatMaterialNumber(0.5), L"0.5");
    EXPECT_NE(util::formatMaterialNumber(0.5), util::formatMaterialNumber(0.5));
    EXPECT_EQ(*util::formatMaterialNumber(0.5), *util::makeNumberString(0.5));
}

struct Machine : MaterialShape {
    using MaterialShape::MaterialShape;
    // Copies the texts out of the returned array and checks its shape on the way: two columns of
    // name and value, or zero columns when nothing is listed.
    Texts get(std::int32_t selector, std::int32_t mode) {
        const vm::StringArrayRef a = p().getMaterial(selector, mode);
        Texts texts;
        for (const auto& t : a->getData())
            texts.push_back(*t);
        EXPECT_EQ(a->getColumns(), texts.empty() ? 0u : 2u);
        return texts;
    }
};

// The mesh sets only shininess and the shape only color.r, so each selector's result shows which
// material it read. USED yields both values, combined from the two.
TEST(GetMaterial, UsedShapeAndGeometry) {
    enum { USED, SHAPE, GEOMETRY };
    enum { CHANGED, ALL };
    util::Material mesh = plain();
    mesh.setFloat(key(6), 4.0);
    util::Material own = plain();
    own.setFloatArrayItem(key(8), 0, 0.25);
    Machine m(own, &mesh);
    EXPECT_EQ(m.get(USED, CHANGED), (Texts{L"shininess", L"4", L"color.r", L"0.25"}));
    EXPECT_EQ(m.get(SHAPE, CHANGED), (Texts{L"color.r", L"0.25"}));
    EXPECT_EQ(m.get(GEOMETRY, CHANGED), (Texts{L"shininess", L"4"}));
    EXPECT_EQ(m.get(SHAPE, ALL).size(), 164u);
    // A selector outside the three known ones gives an empty array, even when all attributes are
    // asked for.
    EXPECT_TRUE(m.get(5, ALL).empty());
    EXPECT_TRUE(m.get(-1, CHANGED).empty());

    // Without a mesh: the shape's material is the one in use; the geometry has no own values.
    Machine bare(own, nullptr);
    EXPECT_EQ(bare.get(USED, CHANGED), (Texts{L"color.r", L"0.25"}));
    EXPECT_TRUE(bare.get(GEOMETRY, CHANGED).empty());
    EXPECT_EQ(bare.get(GEOMETRY, ALL).size(), 164u);
}

} // namespace
