// The texture-coordinate builtins on the current shape: projections set up per set and applied,
// and the in-place edits of one set.
#include "PlacementFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace shapetest;
using placement::Running;
using UV = util::Vector2<float>;

constexpr std::int32_t ABS = 0, REL = 1, FLT = 2, RATIO = 3;
constexpr std::int32_t SCOPE_XY = 0;

// The unit box as geometry of a shape whose scope is 10 x 4 x 2, placed by a turned pivot and
// scope: scope-space positions are the corners times the size.
std::unique_ptr<Running> boxShape() {
    auto r = std::make_unique<Running>();
    Shape& s = r->shape();
    s.setGeometry(geometryOf(box({0, 0, 0}, {1, 1, 1})));
    s.scopeSize = {10.f, 4.f, 2.f};
    // The pivot and the rotations pull scope space and object space apart, so a projection that
    // worked in the wrong space would miss the expected coordinates.
    s.pivotPosition = {3.f, 1.f, -2.f};
    s.pivotOrientation = {0.f, 30.f, 0.f};
    s.scopeTranslation = {1.f, 2.f, 3.f};
    s.scopeRotation = {10.f, 20.f, 30.f};
    return r;
}

struct Corner {
    V3 scope;  // scope-space position
    V3 object; // object-space position
    UV uv;
};

// Every face corner of every mesh with its coordinate in the set.
std::vector<Corner> corners(const Shape& shape, std::size_t set) {
    // The right-hand matrix applies first: mesh coordinates go to the unit scope, and the size
    // matrix then stretches them to lengths.
    Matrix<float> toScope = shape.getSizeMatrix();
    toScope *= shape.geometry->getGeometryToScopeTrafo();
    const Matrix<float> toObject = objectTransform(shape);
    std::vector<Corner> out;
    for (const auto& mesh : shape.geometry->meshes)
        for (const Mesh::Polygon& f : mesh->faces) {
            // A face without coordinates in the set would skip the loop below and go unnoticed, so
            // the count is checked here.
            EXPECT_EQ(f.uvIndices[set].size(), f.vertexIndices.size());
            for (std::size_t c = 0; c < f.uvIndices[set].size(); ++c) {
                const V3& p = mesh->vertices[f.vertexIndices[c]];
                out.push_back(
                    {toScope.transformPoint(p), toObject.transformPoint(p), mesh->uvSets[set][f.uvIndices[set][c]]});
            }
        }
    return out;
}

// A 1 x 1 quad in a 10 x 4 scope with the given coordinates in set 0.
std::unique_ptr<Running> texturedQuad(const std::vector<UV>& uvs) {
    auto r = std::make_unique<Running>();
    auto mesh = meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {face({0, 1, 2, 3})});
    mesh->uvSets[0] = uvs;
    mesh->faces[0].uvIndices.edit(0) = {0, 1, 2, 3};
    r->shape().setGeometry(geometryOf(std::move(mesh)));
    r->shape().scopeSize = {10.f, 4.f, 0.f};
    return r;
}

// The reference points into the shape's present geometry. An editing builtin may swap that for a
// private copy, so fetch it again after each edit.
const std::vector<UV>& set0(Running& r) {
    return r.shape().geometry->meshes[0]->uvSets[0];
}

TEST(TextureCoordBuiltins, ScopeSelectorsTileTheirAxesWithOffsetsAndWFactor) {
    // (x, y, z) in scope space -> (a, b, c): u from a, v from b, c fed into u.
    const std::function<V3(const V3&)> axes[] = {
        [](const V3& p) { return V3(p.x, p.y, p.z); },  [](const V3& p) { return V3(p.x, p.z, p.y); },
        [](const V3& p) { return V3(p.y, p.x, -p.z); }, [](const V3& p) { return V3(p.y, p.z, p.x); },
        [](const V3& p) { return V3(p.z, p.x, p.y); },  [](const V3& p) { return V3(p.z, p.y, -p.x); },
    };
    // Offsets are reduced to less than one tile and keep their sign: 3.3 leaves 0.8 of a 2.5 tile,
    // and -0.7 stays. For selector 0 the corner (10, 4, 2) gives u = (10 - 0.5 x 2 - 0.8) / 2.5 =
    // 3.28 and v = (4 + 0.7) / 0.8 = 5.875. Selectors 2 and 5 are the ones that take the depth
    // axis negated.
    const double U = 2.5, V = 0.8, uOffset = 3.3, vOffset = -0.7, w = 0.5;
    for (std::int32_t selector = 0; selector < 6; ++selector) {
        SCOPED_TRACE(selector);
        auto r = boxShape();
        r->p().setupProjection(1.0, selector, ABS, U, ABS, V, ABS, uOffset, ABS, vOffset, w);
        r->p().projectUV(1.0);
        EXPECT_EQ(r->errors(), "");
        for (const Corner& c : corners(r->shape(), 1)) {
            const V3 abc = axes[selector](c.scope);
            EXPECT_NEAR(c.uv.x, (abc.x - w * abc.z - std::fmod(uOffset, U)) / U, 2e-5);
            EXPECT_NEAR(c.uv.y, (abc.y - std::fmod(vOffset, V)) / V, 2e-5);
        }
    }
}

TEST(TextureCoordBuiltins, SizeAndOffsetKindsGiveTheTileAndItsShift) {
    // No geometry is needed here, as the matrix itself is read. A floating size is rounded to a
    // whole number of tiles: 10 / 3 rounds to 3, so the tile is 10 / 3. A floating offset of 1.5
    // then grows by the same ratio, (10 / 3) / 3, to 5 / 3, which leaves m(0, 0) = 0.3 and m(0, 3)
    // = -0.5.
    struct Case {
        std::int32_t uKind;
        double u;
        std::int32_t offsetKind;
        double offset;
        double tile, shift; // U and the reduced offset u0
    } cases[] = {
        {ABS, 2.0, ABS, 0.0, 2.0, 0.0},
        {FLT, 3.0, ABS, 0.0, 10.0 / 3.0, 0.0}, // three whole tiles over 10
        {FLT, 30.0, ABS, 0.0, 10.0, 0.0},      // no whole tile: the whole size
        {REL, 0.5, ABS, 0.0, 5.0, 0.0},
        {ABS, 0.0, ABS, 0.0, 1e-8, 0.0}, // kept away from 0
        {ABS, -1e-9, ABS, 0.0, -1e-8, 0.0},
        {ABS, 4.0, ABS, 9.0, 4.0, 1.0},              // offsets are reduced to one tile
        {ABS, 4.0, ABS, -9.0, 4.0, -1.0},            // on their own side
        {ABS, 4.0, REL, 0.25, 4.0, 2.5},             // relative to the scope size
        {FLT, 3.0, FLT, 1.5, 10.0 / 3.0, 5.0 / 3.0}, // floating: times U / u
        {ABS, 4.0, FLT, 1.5, 4.0, 1.5},
        {ABS, 4.0, RATIO, 1.5, 4.0, 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.uKind) + " " + std::to_string(c.u) + " offset " + std::to_string(c.offsetKind));
        Running r;
        r.shape().scopeSize = {10.f, 4.f, 2.f};
        r.p().setupProjection(0.0, SCOPE_XY, c.uKind, c.u, ABS, 1.0, c.offsetKind, c.offset, ABS, 0.0);
        ASSERT_EQ(r.shape().projectionMatrices.size(), 1u);
        const Matrix<float>& m = r.shape().projectionMatrices[0];
        // The scale is one over the tile, so a tile of 0 would give infinity; the smallest tile of
        // 1e-8 still gives a finite 1e8.
        for (float e : m.m)
            EXPECT_TRUE(std::isfinite(e));
        EXPECT_FLOAT_EQ(m(0, 0), static_cast<float>(1.0 / c.tile));
        EXPECT_NEAR(m(0, 3), -c.shift / c.tile, 1e-6);
        EXPECT_EQ(m(2, 2), 0.f);
    }
}

TEST(TextureCoordBuiltins, SetupUVFeedsDepthIntoUAndSetupProjectionDoesNot) {
    // Left to its defaults, setupUV subtracts the full depth from u, while setupProjection uses a
    // depth weight of 0. At the corner (10, 4, 2) with a tile of 2, the first gives u = (10 - 2) /
    // 2 = 4 and the second 10 / 2 = 5.
    auto withW = boxShape();
    withW->p().setupUV(0.0, 2.0, 4.0);
    withW->p().projectUV(0.0);
    for (const Corner& c : corners(withW->shape(), 0)) {
        EXPECT_NEAR(c.uv.x, (c.scope.x - c.scope.z) / 2.f, 2e-5);
        EXPECT_NEAR(c.uv.y, c.scope.y / 4.f, 2e-5);
    }
    auto without = boxShape();
    without->p().setupProjection(0.0, SCOPE_XY, ABS, 2.0, ABS, 4.0);
    without->p().projectUV(0.0);
    for (const Corner& c : corners(without->shape(), 0))
        EXPECT_NEAR(c.uv.x, c.scope.x / 2.f, 2e-5);
}

TEST(TextureCoordBuiltins, ProjectionOfASetNeverSetUpUsesObjectSpaceAndUnsharesCorners) {
    auto r = boxShape();
    r->p().setupUV(1.0, 2.0, 2.0);
    r->p().projectUV(3.0);
    // Using set 3 grows the list to four matrices, and the sets that were never set up get the
    // identity. Set 1 is left out of the loop below because it has a real projection. The identity
    // is applied to object-space positions, with the depth still taken off u, so u = x - z and v =
    // y.
    ASSERT_EQ(r->shape().projectionMatrices.size(), 4u);
    for (std::size_t i : {0u, 2u, 3u})
        for (int e = 0; e < 16; ++e)
            EXPECT_EQ(r->shape().projectionMatrices[i][e], Matrix<float>()[e]);
    const std::vector<Corner> all = corners(r->shape(), 3);
    ASSERT_EQ(all.size(), 24u);
    for (const Corner& c : all) {
        EXPECT_NEAR(c.uv.x, c.object.x - c.object.z, 1e-4);
        EXPECT_NEAR(c.uv.y, c.object.y, 1e-4);
    }
    // Eight shared box corners got one coordinate per face corner.
    EXPECT_EQ(r->shape().geometry->meshes[0]->uvSets[3].size(), 24u);

    // A shape without faces keeps its projection list: nothing is checked or grown.
    Running empty;
    empty.shape().setGeometry(geometryOf(std::make_unique<Mesh>("none")));
    empty.p().projectUV(12.0);
    EXPECT_TRUE(empty.shape().projectionMatrices.empty());
    EXPECT_EQ(empty.errors(), "");
}

TEST(TextureCoordBuiltins, EveryBuiltinChecksTheSetUnderItsLabel) {
    // The label belongs to the message, not always to the function called: setupProjection reports
    // as setupUV and bakeUV as projectUV. The set number is rounded before it is checked and
    // printed, so 12.4 also shows as 12.000000.
    const std::pair<const char*, std::function<void(Processor&)>> calls[] = {
        {"setupUV", [](Processor& p) { p.setupProjection(12.4, 0, ABS, 1.0, ABS, 1.0); }},
        {"setupUV", [](Processor& p) { p.setupUV(12.0, 1.0, 1.0, 1.0); }},
        {"projectUV", [](Processor& p) { p.projectUV(12.0); }},
        {"projectUV", [](Processor& p) { p.bakeUV(12.0); }},
        {"tileUV", [](Processor& p) { p.tileUV(12.0, ABS, 1.0, ABS, 0.0); }},
        {"offsetUV", [](Processor& p) { p.offsetUV(12.0, 1.0, 1.0); }},
        {"translateUV", [](Processor& p) { p.translateUV(12.0, 1.0, 1.0); }},
        {"scaleUV", [](Processor& p) { p.scaleUV(12.0, 2.0, 2.0); }},
        {"rotateUV", [](Processor& p) { p.rotateUV(12.0, 90.0); }},
        {"deleteUV", [](Processor& p) { p.deleteUV(12.0); }},
        {"normalizeUV", [](Processor& p) { p.normalizeUV(12.0, 1, 0); }},
    };
    for (const auto& [label, call] : calls) {
        auto r = texturedQuad({{0, 0}, {2, 0}, {2, 3}, {0, 3}});
        const std::vector<UV> before = set0(*r);
        call(r->p());
        // Comparing the whole string also proves that a call reports just once. The index is
        // refused before anything is written, so neither the coordinates nor the list of
        // projections may change.
        EXPECT_EQ(r->errors(), std::string("[Method: 'Lot$Building'] ") + label +
                                   ": invalid uvset index 12.000000, ignoring operation");
        EXPECT_EQ(set0(*r), before) << label;
        EXPECT_TRUE(r->shape().projectionMatrices.empty()) << label;
    }
}

TEST(TextureCoordBuiltins, TileUVNormalisesThenScalesByTheTileCount) {
    // The corner at (3, 5) is the maximum of the set, so normalising takes it to 1 and scaling
    // leaves the tile count itself. A relative 0.5 gives 1 / 0.5 = 2 tiles, and an absolute 1 in v
    // gives 4 / 1 = 4. An absolute size of 0 skips its axis, which keeps the old value, such as 5
    // in v. A RATIO in u against an unset v ends at 0.
    struct Case {
        std::int32_t uKind;
        double u;
        std::int32_t vKind;
        double v;
        UV farCorner; // the coordinate of the corner that started at (3, 5)
    } cases[] = {
        {REL, 0.5, ABS, 0.0, {2.f, 5.f}},                                     // v is left alone
        {RATIO, 1.0, ABS, 0.0, {0.f, 5.f}}, {ABS, 2.5, ABS, 0.0, {4.f, 5.f}}, // 10 / 2.5 over the unwarped width
        {FLT, 3.0, ABS, 0.0, {3.f, 5.f}},                                     // rint(10 / 3)
        {FLT, 30.0, ABS, 0.0, {1.f, 5.f}},                                    // rint(1 / 3) = 0 counts as one
        {ABS, 0.0, ABS, 1.0, {3.f, 4.f}},                                     // only v, over the height 4
        {ABS, 5.0, REL, 0.25, {2.f, 4.f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.uKind) + " " + std::to_string(c.u) + " " + std::to_string(c.v));
        auto r = texturedQuad({{1, 1}, {3, 1}, {3, 5}, {1, 5}});
        r->p().tileUV(0.0, c.uKind, c.u, c.vKind, c.v);
        EXPECT_EQ(r->errors(), "");
        EXPECT_NEAR(set0(*r)[2].x, c.farCorner.x, 1e-5);
        EXPECT_NEAR(set0(*r)[2].y, c.farCorner.y, 1e-5);
    }
}

TEST(TextureCoordBuiltins, TileUVStopsEarlyOrReportsWhyItCannotNormalise) {
    // Both sizes unset: not even the set is checked.
    auto unset = texturedQuad({{1, 1}, {3, 1}, {3, 5}, {1, 5}});
    // 5e-9 is small enough to count as unset, so the call returns before it looks at the illegal
    // set 12.
    unset->p().tileUV(12.0, ABS, 0.0, ABS, 5e-9);
    EXPECT_EQ(unset->errors(), "");
    EXPECT_EQ(set0(*unset)[2], UV(3, 5));

    // Set 2 is a legal index but has no coordinates; this is reported apart from an illegal index.
    auto empty = texturedQuad({{1, 1}, {3, 1}, {3, 5}, {1, 5}});
    empty->p().tileUV(2.0, ABS, 1.0, ABS, 1.0);
    EXPECT_EQ(empty->errors(), "[Method: 'Lot$Building'] tileUV: uvset 2 empty, ignoring operation.");

    // All u values are 1, so there is no width to divide by. The v range would allow normalising,
    // yet v is not changed either.
    auto flat = texturedQuad({{1, 1}, {1, 1}, {1, 5}, {1, 5}});
    flat->p().tileUV(0.0, ABS, 1.0, ABS, 1.0);
    EXPECT_EQ(
        flat->errors(),
        "[Method: 'Lot$Building'] tileUV failed (normalize): Cannot normalize UVs, delta u is too small: 0.000000");
    EXPECT_EQ(set0(*flat)[2], UV(1, 5));
}

TEST(TextureCoordBuiltins, NormalizeUVMapsTheRuleModesAndTypes) {
    // Normalising subtracts the minimum and divides by the range, 2 in u and 4 in v. The uniform
    // mode divides both by the larger range to keep the proportions, so (3, 5) becomes (2 / 4, 4 /
    // 4) = (0.5, 1). With a single face, both types must agree.
    struct Case {
        std::int32_t mode; // "u" 0, "uv" 1, "uvUniform" 2, "v" 3
        UV farCorner;      // of (3, 5), the set spanning u 1..3 and v 1..5
    } cases[] = {{0, {1.f, 5.f}}, {1, {1.f, 1.f}}, {2, {0.5f, 1.f}}, {3, {3.f, 1.f}}};
    for (const Case& c : cases) {
        for (std::int32_t type : {0, 1}) {
            SCOPED_TRACE(std::to_string(c.mode) + " type " + std::to_string(type));
            auto r = texturedQuad({{1, 1}, {3, 1}, {3, 5}, {1, 5}});
            r->p().normalizeUV(0.0, c.mode, type);
            EXPECT_EQ(r->errors(), "");
            // The coordinate is looked up through the face's own indices, so the check does not
            // depend on where in the set it is stored.
            const UV& uv = set0(*r)[r->shape().geometry->meshes[0]->faces[0].uvIndices[0][2]];
            EXPECT_FLOAT_EQ(uv.x, c.farCorner.x);
            EXPECT_FLOAT_EQ(uv.y, c.farCorner.y);
        }
    }

    // The types differ when u has no width: the collective one reports an error, while the one per
    // face passes over the face in silence and leaves it as it was, v included.
    auto collective = texturedQuad({{2, 1}, {2, 1}, {2, 5}, {2, 5}});
    collective->p().normalizeUV(0.0, 1, 0);
    EXPECT_EQ(collective->errors(), "[Method: 'Lot$Building'] normalizeUV failed: Cannot normalize UVs, delta u is "
                                    "too small: 0.000000");
    auto perFace = texturedQuad({{2, 1}, {2, 1}, {2, 5}, {2, 5}});
    perFace->p().normalizeUV(0.0, 1, 1);
    EXPECT_EQ(perFace->errors(), "");
    EXPECT_EQ(set0(*perFace)[2], UV(2, 5));
}

TEST(TextureCoordBuiltins, EditsChangeEveryCoordinateOfOnlyTheirOwnCopy) {
    auto r = texturedQuad({{1, 0}, {0, 2}, {1, 1}, {0, 0}});
    r->shape().geometry->meshes[0]->uvSets[0].push_back({4, 4}); // referenced by no face
    // The copy shares the geometry, so the first edit has to move the current shape to a copy of
    // its own.
    const Shape sibling(r->shape(), false);
    const CoreGeometry* shared = sibling.geometry.get();

    // A turn by 90 degrees maps (u, v) to (-v, u). The spare coordinate (4, 4) becomes (-4, 4),
    // scaling makes it (-8, 12), and the two shifts take it to (-7, 11). It changes although no
    // face uses it, because the edits walk the set and not the faces.
    r->p().rotateUV(0.0, 90.0);
    const std::vector<UV>& rotated = set0(*r);
    EXPECT_NEAR(rotated[0].x, 0.f, 1e-6);
    EXPECT_NEAR(rotated[0].y, 1.f, 1e-6);
    EXPECT_NEAR(rotated[1].x, -2.f, 1e-6);
    EXPECT_NEAR(rotated[1].y, 0.f, 1e-6);
    r->p().scaleUV(0.0, 2.0, 3.0);
    r->p().offsetUV(0.0, 0.5, -1.0);
    r->p().translateUV(0.0, 0.5, 0.0);
    EXPECT_NEAR(set0(*r)[4].x, -4.f * 2.f + 1.f, 1e-5);
    EXPECT_NEAR(set0(*r)[4].y, 4.f * 3.f - 1.f, 1e-5);

    r->p().deleteUV(0.0);
    EXPECT_TRUE(set0(*r).empty());
    // The face's indices have to go together with the coordinates, or they would point into an
    // empty set.
    EXPECT_TRUE(r->shape().geometry->meshes[0]->faces[0].uvIndices[0].empty());
    EXPECT_EQ(r->errors(), "");

    // The sibling's geometry was never written.
    EXPECT_EQ(sibling.geometry.get(), shared);
    EXPECT_EQ(shared->meshes[0]->uvSets[0], (std::vector<UV>{{1, 0}, {0, 2}, {1, 1}, {0, 0}, {4, 4}}));
}

} // namespace

namespace {

// The rows through the rule machine's dispatch: enum constants and argument order reach the bodies.
TEST(TextureCoordBuiltins, RowsRunFromRuleCode) {
    // Operands are pushed in argument order: set, axes, a kind and value each for the u size, v
    // size, u offset and v offset, then the depth weight. The last call creates the successor that
    // is examined below.
    const std::string code =
        "    dconst_0\n    getstatic enum:PrjAxesSelector.scope$zx\n"
        "    getstatic enum:Scale.ABS\n    ldc2_w 2.0\n    getstatic enum:Scale.REL\n    dconst_1\n"
        "    getstatic enum:Scale.ABS\n    ldc2_w 0.5\n    getstatic enum:Scale.ABS\n    dconst_0\n"
        "    dconst_0\n"
        "    invokestatic builtin:setupProjection(DLcom/vorn/rx/PrjAxesSelector;Lcom/vorn/rx/Scale;"
        "DLcom/vorn/rx/Scale;DLcom/vorn/rx/Scale;DLcom/vorn/rx/Scale;DD)V\n"
        "    dconst_0\n    invokestatic builtin:bakeUV(D)V\n"
        "    dconst_0\n    getstatic enum:UvNormalizeMode.v\n"
        "    getstatic enum:UvNormalizeType.collectiveAllFaces\n"
        "    invokestatic builtin:normalizeUV(DLcom/vorn/rx/UvNormalizeMode;Lcom/vorn/rx/UvNormalizeType;)V\n"
        "    iconst_0\n    dconst_0\n    iconst_3\n    invokestatic builtin:_$createShape(I)V\n";
    testsupport::RuleRunner r(
        "class R\ncompiler-version 1.16\npool rule:Start()V\nmethod Start ()V\n  is-rule\n  code\n" + code +
        "    return\n  end\nend\n");
    r.shape.setGeometry(geometryOf(box({0, 0, 0}, {1, 1, 1})));
    r.shape.scopeSize = {10.f, 4.f, 2.f};
    const Processor& p = r.run("Start");
    ASSERT_EQ(p.error, 0) << std::string(p.errorText.begin(), p.errorText.end());
    ASSERT_EQ(p.successors.size(), 1u);
    // scope$zx: u from z over tiles of 2 shifted by 0.5, v from x over the relative tile 1 x 10,
    // then v normalised over its range 0 ... 1 (already there).
    for (const Corner& c : corners(*p.successors[0], 0)) {
        EXPECT_NEAR(c.uv.x, (c.scope.z - 0.5f) / 2.f, 1e-5);
        EXPECT_NEAR(c.uv.y, c.scope.x / 10.f, 1e-5);
    }
}

} // namespace
