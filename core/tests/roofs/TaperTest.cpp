// taper from assembled rules: the pyramid's layout and scope, flat and downward pyramids, the
// apex texture coordinate and the choice of the first face.
#include "RoofTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace rooftest;

using testsupport::startRule;

std::string taper(double height) {
    return number(height) + "    invokestatic builtin:taper(D)V\n";
}

// The layout stays the same for each height, even 0: the four corners plus the apex as vertex 4,
// and the quad followed by one triangle per side.
TEST(Taper, QuadPyramidUpFlatAndDown) {
    struct Case {
        double height;
        float apexY;
    };
    for (const Case c : {Case{2, 2.f}, Case{0, 0.f}, Case{-2, -2.f}}) {
        SCOPED_TRACE(c.height);
        auto r = startRule(taper(c.height));
        putMeshes(r->shape, {rectangle(10, 6)});
        Processor& p = r->run("Start");
        ASSERT_EQ(p.error, 0) << text(p.errorText);
        const Shape& s = *p.shapeStack.back();
        EXPECT_EQ(s.geometry->name, "from taper");
        ASSERT_EQ(s.geometry->meshes.size(), 1u);
        const Mesh& m = *s.geometry->meshes[0];
        ASSERT_EQ(m.vertices.size(), 5u);
        ASSERT_EQ(m.faces.size(), 5u);
        EXPECT_EQ(m.faces[0].vertexIndices.size(), 4u);
        for (std::size_t f = 1; f < 5; ++f)
            EXPECT_EQ(m.faces[f].vertexIndices.size(), 3u);
        // The scope height keeps its sign: a taper of -2 must give -2, not 2.
        EXPECT_NEAR(s.scopeSize.y, c.height, 1e-5);
        const std::vector<V3> v = objectVertices(s);
        // The apex stands over the middle of the rectangle, so half of 10 and half of 6 give (5,
        // height, 3).
        EXPECT_NEAR((v[4] - V3(5.f, c.apexY, 3.f)).length(), 0.f, 1e-4);
        // The base faces away from the apex: down for the upward pyramid, up for the downward one.
        V3 baseNormal = toObject(s).cofactorMatrix().transformDirection(m.faces[0].normal);
        // The cofactor matrix gives a normal its right direction under uneven scaling but can
        // change its length, so it is normalized before y is compared with 1 or -1.
        baseNormal.normalize();
        // With height 0 the apex lies in the base plane, so there is no side for the base to face
        // away from.
        if (c.height != 0) {
            EXPECT_NEAR(baseNormal.y, c.height > 0 ? -1.f : 1.f, 1e-5);
        }
    }
}

TEST(Taper, ApexTextureCoordinateIsTheMean) {
    Mesh m = rectangle(10, 6);
    m.allocateUVSets();
    // The corners average to ((0+1+1+0)/4, (0+0+1+2)/4) = (0.5, 0.75). The last one, at (0, 2),
    // keeps the mean apart from the middle of the bounding box, (0.5, 1).
    m.uvSets[0] = {{0, 0}, {1, 0}, {1, 1}, {0, 2}};
    m.faces[0].uvIndices.edit(0) = {0, 1, 2, 3};
    auto r = startRule(taper(2));
    putMeshes(r->shape, {m});
    Processor& p = r->run("Start");
    ASSERT_EQ(p.error, 0) << text(p.errorText);
    const Mesh& out = *p.shapeStack.back()->geometry->meshes[0];
    ASSERT_EQ(out.uvSets.size(), Mesh::UV_SET_COUNT);
    ASSERT_EQ(out.uvSets[0].size(), 5u);
    EXPECT_FLOAT_EQ(out.uvSets[0][4].x, 0.5f);
    EXPECT_FLOAT_EQ(out.uvSets[0][4].y, 0.75f);
    for (std::size_t s = 1; s < Mesh::UV_SET_COUNT; ++s)
        EXPECT_TRUE(out.uvSets[s].empty());
    EXPECT_EQ(out.faces[0].uvIndices[0].size(), 4u);
    // Side j takes corner j, the next corner and the apex. The modulo closes the ring, so side 3
    // has {3, 0, 4}.
    for (std::uint32_t j = 0; j < 4; ++j)
        EXPECT_EQ(out.faces[1 + j].uvIndices[0], (Mesh::IndexList{j, (j + 1) % 4, 4}));
}

// Only the first face that is not a hole is tapered; without one the shape stays.
TEST(Taper, FirstFaceOnlyOrNone) {
    // The triangle leads the face list although the quad uses the lower vertex indices, so the
    // order of the faces decides.
    Mesh two = meshOf({{0, 0, 0}, {0, 0, 6}, {10, 0, 6}, {10, 0, 0}, {0, 5, 0}, {0, 5, 6}, {10, 5, 6}},
                      {face({4, 5, 6}), face({0, 1, 2, 3})});
    auto r = startRule(taper(1));
    putMeshes(r->shape, {two});
    Processor& p = r->run("Start");
    ASSERT_EQ(p.error, 0) << text(p.errorText);
    const Mesh& out = *p.shapeStack.back()->geometry->meshes[0];
    // Three corners and the apex, then the base and three sides. Tapering the quad instead would
    // give five of each.
    EXPECT_EQ(out.vertices.size(), 4u);
    EXPECT_EQ(out.faces.size(), 4u);

    Mesh edgesOnly = rectangle(10, 6);
    edgesOnly.edges = {Mesh::Polygon(0, 1, V3(0, 1, 0))};
    edgesOnly.faces.clear();
    auto none = startRule(taper(1));
    putMeshes(none->shape, {edgesOnly});
    // Kept to compare identity: a refusal adds one warning, leaves error at 0 and keeps the very
    // same geometry object on the stack.
    CoreGeometry* before = none->shape.geometry.get();
    Processor& q = none->run("Start");
    ASSERT_EQ(q.error, 0) << text(q.errorText);
    ASSERT_EQ(q.lumoErrors.size(), 1u);
    EXPECT_EQ(q.lumoErrors[0]->getMessage(), L"[Method: 'Start'] taper(): Taper failed (no faces).");
    EXPECT_EQ(q.shapeStack.back()->geometry.get(), before);
}

} // namespace
