/*
 * Tests the shape helpers: placement matrices, world bounding boxes, rule names and signatures,
 * and the combination of two materials. Placement tests start from a unit cube with default
 * placement and change one or two fields, so the expected matrix can be worked out by hand. Rule
 * tests build a small constant pool in memory and query it by index, including indices that name
 * no rule. Out parameters such as the matrix and the box are reused between calls, so each call
 * has to replace the earlier content.
 */
#include "GeometryTestSupport.h"

#include "moxx/ShapeUtils.h"
#include "rules/LBC.h"
#include "testsupport/CapturingLogHandler.h"
#include "util/materials/SimpleTexture.h"
#include "util/math/RotationMatrix.h"
#include "vm/ShapePlacement.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace geotest;
using namespace ShapeUtilsValues;

// Vertices 0 to 3 lie at y 0 and 4 to 7 at y 1. The corners of each face are ordered so that its
// normal points out of the cube.
Mesh unitCube() {
    Mesh::VertexList v{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}};
    Mesh mesh("cube", v,
              {polygon({0, 1, 2, 3}), polygon({7, 6, 5, 4}), polygon({3, 2, 6, 7}), polygon({2, 1, 5, 6}),
               polygon({1, 0, 4, 5}), polygon({0, 3, 7, 4})});
    mesh.updateFaceNormals();
    return mesh;
}

ShapePlacement plainShape() {
    ShapePlacement shape;
    shape.geometry = geometryOf({unitCube()});
    return shape;
}

// Matrices are stored column by column: elements 0 to 2 are the image of the x axis, and the
// translation sits in elements 12 to 14.
std::vector<double> identity() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// The size check ends only this helper, which keeps the loop within bounds while the calling test
// goes on. A tolerance of 0 demands equal values.
void expectNear(const std::vector<double>& got, const std::vector<double>& expected, double tolerance) {
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], expected[i], tolerance) << "element " << i;
}

TEST(ShapeUtils, PlacementMatrices) {
    std::vector<double> m;
    const ShapePlacement plain = plainShape();
    getGeometryToWorldTrafo(plain, m);
    EXPECT_EQ(m, identity());
    getObjectToWorldTrafo(plain, m);
    EXPECT_EQ(m, identity());

    ShapePlacement moved = plainShape();
    moved.originPosition = {10, 0, 0};
    // The three functions have the same signature, so one loop can show that the origin position
    // enters all of them.
    for (auto trafo : {&getGeometryToWorldTrafo, &getPivotToWorldTrafo, &getObjectToWorldTrafo}) {
        trafo(moved, m);
        EXPECT_EQ(m[12], 10.0);
    }

    // The geometry's x axis goes to -z.
    ShapePlacement turned = plainShape();
    // The placement holds both the angles and the rotation matrix made from them, so a test that
    // sets one has to set the other to match.
    turned.originOrientation = {0, 90, 0};
    util::createRotationMatrixF(turned.originRotation, 0.f, 90.f, 0.f);
    getObjectToWorldTrafo(turned, m);
    // Element 2 is the z part of the image of the x axis; the tolerance covers the float rounding
    // of a 90 degree rotation.
    EXPECT_NEAR(m[2], -1.0, 1e-6);
    getGeometryToWorldTrafo(turned, m);
    EXPECT_NEAR(m[2], -1.0, 1e-6);
    double point[3] = {1, 0, 0}, out[3];
    moxx::ShapeUtils::transformPoint(m, point, out);
    EXPECT_NEAR(out[2], -1.0, 1e-6);

    // A flat scope still gives an invertible matrix.
    ShapePlacement flat = plainShape();
    // A scale of 0 would make the matrix singular, so the y scale becomes 1e-5. The expected value
    // is the float constant widened to double, since the double 1e-5 is a different number.
    flat.scopeSize = {2, 0, 3};
    getGeometryToWorldTrafo(flat, m);
    EXPECT_EQ(m[0], 2.0);
    EXPECT_EQ(m[5], static_cast<double>(1e-5f));
    EXPECT_EQ(m[10], 3.0);
    // A size too close to zero is enlarged but keeps its sign: -1e-7 becomes -1e-5.
    flat.scopeSize = {-1e-7f, 1, 1};
    getGeometryToWorldTrafo(flat, m);
    EXPECT_EQ(m[0], -static_cast<double>(1e-5f));

    // Pivot and scope translations add up.
    ShapePlacement pivoted = plainShape();
    pivoted.pivotPosition = {1, 0, 0};
    pivoted.scopeTranslation = {0, 2, 0};
    getGeometryToWorldTrafo(pivoted, m);
    // Pivot (1, 0, 0) plus scope translation (0, 2, 0) puts (1, 2, 0) into elements 12 to 14.
    expectNear(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 0, 1}, 0);
    getPivotToWorldTrafo(pivoted, m);
    EXPECT_EQ(m[12], 1.0);
    // The pivot matrix leaves the scope translation out, so y stays 0.
    EXPECT_EQ(m[13], 0.0);
}

TEST(ShapeUtils, WorldBoundingBox) {
    std::vector<double> box;
    ShapePlacement shape = plainShape();
    shape.scopeTranslation = {1, 2, 3};
    getBoundingBoxWorld(shape, box);
    // The box is the minimum followed by the maximum: the unit cube moved by (1, 2, 3) spans (1,
    // 2, 3) to (2, 3, 4).
    EXPECT_EQ(box, (std::vector<double>{1, 2, 3, 2, 3, 4}));

    testsupport::CapturingLogHandler log;
    ShapePlacement hollow;
    hollow.geometry = geometryOf({Mesh("nothing")});
    getBoundingBoxWorld(hollow, box);
    // With no vertex to extend it, the box keeps its inverted start values, minimum above maximum,
    // by which a caller can recognise an empty result.
    const double big = std::numeric_limits<double>::max();
    EXPECT_EQ(box, (std::vector<double>{big, big, big, -big, -big, -big}));
    EXPECT_EQ(log.messages(),
              std::vector<std::wstring>{L"ShapeUtils::getBoundingBoxWorld() : mesh with no vertices encountered, "
                                        L"ignoring."});
}

// A compiled rule whose constant pool holds the given rule methods at indices 1, 2, ... and an
// int constant after them.
std::unique_ptr<LBC> ruleFile(const std::vector<LBC::RuleMethod>& methods) {
    auto lbc = std::make_unique<LBC>();
    // The null entry occupies index 0, so the first rule gets index 1.
    lbc->entries.push_back(nullptr);
    for (const LBC::RuleMethod& m : methods)
        lbc->entries.push_back(new LBC::CPEntry(LBC::CPEntry::RULE_CALL, new LBC::RuleMethod(m)));
    lbc->entries.push_back(new LBC::CPEntry(LBC::CPEntry::INT_CONSTANT, new std::int32_t(7)));
    return lbc;
}

// The two lists run in parallel, one entry per local, and the arguments come first; the last
// parameter says how many of the locals are arguments.
LBC::RuleMethod method(const wchar_t* name, std::vector<std::int32_t> kinds, std::vector<std::int32_t> elements,
                       std::int32_t arguments) {
    LBC::RuleMethod m;
    m.name = name;
    m.localKinds = std::move(kinds);
    m.localElementKinds = std::move(elements);
    m.argumentCount = arguments;
    return m;
}

TEST(ShapeUtils, RuleNames) {
    // An element kind of -1 gives the lower-case letter of the kind, another one the upper-case
    // letter of the element kind: 1 gives f, 2 gives s, and 2 with element kind 2 gives S. The
    // count 3 cuts off the fourth local, hence "(fsS)".
    const auto lbc = ruleFile({method(L"Default$Lot", {1, 2, 2, 1}, {-1, -1, 2, -1}, 3),
                               method(L"Default$imp$Lot", {}, {}, 0), method(L"plain", {0, 2}, {-1, 0}, 2),
                               // An argument count beyond the kinds the method has.
                               method(L"Default$Broken", {1}, {}, 5)});
    struct Case {
        std::int32_t index;
        const wchar_t *name, *styled, *parameters, *signature;
    };
    // The plain name drops the part up to the first $, and the styled one keeps it; a further $
    // turns into a dot. For the fourth rule the count of 5 is limited to the single kind present,
    // giving "(f)". Index 5 is the int constant after the four rules.
    const Case cases[] = {
        {1, L"Lot", L"Default$Lot", L"(fsS)", L"Default$Lot(fsS)"},
        {2, L"imp.Lot", L"Default$imp.Lot", L"()", L"Default$imp.Lot()"},
        {3, L"plain", L"plain", L"(bB)", L"plain(bB)"},
        {4, L"Broken", L"Default$Broken", L"(f)", L"Default$Broken(f)"},
        // No rule: index 0, negative, beyond the pool, or an entry of another kind.
        {0, L"", L"", L"", L""},
        {-3, L"", L"", L"", L""},
        {99, L"", L"", L"", L""},
        {5, L"", L"", L"", L""},
    };
    for (const Case& c : cases) {
        // Adds the index to failure messages, as all cases share the same four checks.
        SCOPED_TRACE(c.index);
        EXPECT_EQ(getRuleName(*lbc, c.index), c.name);
        EXPECT_EQ(getStyledRuleName(*lbc, c.index), c.styled);
        EXPECT_EQ(getRuleParameters(*lbc, c.index), c.parameters);
        EXPECT_EQ(getStyledRuleSignature(*lbc, c.index), c.signature);
    }
}

TEST(ShapeUtils, CombinedMaterialsKeepTheFirstsOwnValuesOverTheSecond) {
    util::Material colour(util::Shader::getEmptyShader());
    colour.setDiffuseColor({0.5, 0.25, 0.125});
    util::Material texture(util::Shader::getEmptyShader());
    auto pixels = std::make_shared<util::SimpleTexture>(L"memory://c.png", 1, 1, 3, new std::uint8_t[3]{});
    texture.setTexture(util::coreShaderKeyIndexTable[25], pixels, L"memory://c.png");
    texture.setDiffuseColor({1, 1, 1});

    const auto combined = moxx::ShapeUtils::combineMaterials(*extensionMaterial(colour), *extensionMaterial(texture));
    const util::Material& values = dynamic_cast<const MaterialImpl&>(*combined).getValues();
    // Both materials set a diffuse colour. Element 1 is 0.25 in the first and 1 in the second, so
    // 0.25 shows that the first one wins.
    EXPECT_EQ(values.floatElement(util::coreShaderKeyIndexTable[8], 1), 0.25);
    // The first material sets no texture, so the second one's is taken over as the same object.
    EXPECT_EQ(values.getMaterialTextureWithFallback(util::coreShaderKeyIndexTable[25], 0).get(), pixels.get());

    // Nothing of its own: the second material's values unchanged.
    const auto second = extensionMaterial(texture);
    const auto same =
        moxx::ShapeUtils::combineMaterials(*extensionMaterial(util::Material(util::Shader::getEmptyShader())), *second);
    // Comparing the own values, not just the resolved ones, also shows that combining adds no
    // entries.
    EXPECT_TRUE(dynamic_cast<const MaterialImpl&>(*same).getValues().getOwnValues() == texture.getOwnValues());
}

} // namespace
