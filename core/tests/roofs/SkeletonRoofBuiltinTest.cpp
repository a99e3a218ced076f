// roofHip and roofGable over the straight skeleton, from assembled rules: the refusals and their
// texts, the limits of the slope, the layout of the result, gable walls between neighbours,
// holes, and the frame when the first mesh has no face.
#include "RoofTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace rooftest;

using testsupport::startRule;

std::string hip(double angle) {
    return number(angle) + "    invokestatic builtin:roofHip(D)V\n";
}
std::string gableBy(int type, double value) {
    return byValue(type) + number(value) + "    invokestatic builtin:roofGable(Lcom/vorn/rx/RoofValueType;D)V\n";
}
std::string gable(double angle) {
    return number(angle) + "    invokestatic builtin:roofGable(D)V\n";
}

TEST(SkeletonRoof, RefusalsWarnTwiceAndLeaveTheShape) {
    Mesh edgesOnly = rectangle(10, 6);
    edgesOnly.edges = {Mesh::Polygon(0, 1, V3(0, 1, 0))};
    edgesOnly.faces.clear();
    // A square whose hole has two corners.
    Mesh twoCornerHole = meshOf({{0, 0, 0}, {0, 0, 10}, {10, 0, 10}, {10, 0, 0}, {4, 0, 4}, {6, 0, 6}},
                                {face({0, 1, 2, 3}), face({4, 5})}, {0, 1, Mesh::HOLE_END});
    struct Case {
        std::string code;
        Mesh mesh;
        std::wstring first, second;
    };
    const Case cases[] = {
        {hip(90), rectangle(10, 6), L"roofHip(): Roof2 failed (angle 90.000000 to large).",
         L"roofHip(): roofHip failed."},
        {hip(0), rectangle(10, 6), L"roofHip(): Roof2 failed (angle 0.000000 to small).",
         L"roofHip(): roofHip failed."},
        {gableBy(1, 0), rectangle(10, 6), L"roofGable(): Roof2 failed (height 0.000000 to small).",
         L"roofGable(): roofGable failed."},
        {gable(30), edgesOnly, L"roofGable(): Roof2 failed (no faces).", L"roofGable(): roofGable failed."},
        {hip(30), twoCornerHole, L"roofHip(): Roof2 failed (invalid Polygon - only 2 vertices).",
         L"roofHip(): roofHip failed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(text(c.first));
        auto r = startRule(c.code);
        putMeshes(r->shape, {c.mesh});
        CoreGeometry* before = r->shape.geometry.get();
        Processor& p = r->run("Start");
        ASSERT_EQ(p.error, 0) << text(p.errorText);
        // The hole repair may report first.
        const std::size_t n = p.lumoErrors.size();
        ASSERT_GE(n, 2u);
        EXPECT_EQ(p.lumoErrors[n - 2]->getMessage(), L"[Method: 'Start'] " + c.first);
        EXPECT_EQ(p.lumoErrors[n - 1]->getMessage(), L"[Method: 'Start'] " + c.second);
        EXPECT_EQ(p.shapeStack.back()->geometry.get(), before);
    }
}

TEST(SkeletonRoof, SlopeLimitsAndHeights) {
    struct Case {
        const char* name;
        std::string code;
        double top; // of a 10 x 6 rectangle's roof
    };
    const double degree = M_PI / 180.0;
    const Case cases[] = {
        {"hip 89.9", hip(89.9), 3.0 * std::tan(89.9 * degree)},
        {"hip 0.1", hip(0.1), 3.0 * std::tan(0.1 * degree)},
        {"gable by height 2.5", gableBy(1, 2.5), 2.5},
        {"gable by height 1000", gableBy(1, 1000), 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = startRule(c.code);
        Processor& p = runOn(r, {rectangle(10, 6)});
        ASSERT_EQ(p.error, 0) << text(p.errorText);
        EXPECT_TRUE(p.lumoErrors.empty());
        const Shape& s = *p.shapeStack.back();
        EXPECT_EQ(s.geometry->name, "Roof");
        EXPECT_NEAR(highest(s).y, c.top, 1e-4 * c.top + 1e-5);
        EXPECT_NEAR(s.scopeSize.y, c.top, 1e-4 * c.top + 1e-5);
    }
}

// One outer face: the reversed quad first, on vertices of its own, then the roof faces; the scope
// stands on the face's normal and boxes the roof.
TEST(SkeletonRoof, QuadLayoutAndScope) {
    auto r = startRule(hip(30));
    Processor& p = runOn(r, {rectangle(10, 6)});
    ASSERT_EQ(p.error, 0) << text(p.errorText);
    const Shape& s = *p.shapeStack.back();
    ASSERT_EQ(s.geometry->meshes.size(), 1u);
    const Mesh& m = *s.geometry->meshes[0];
    ASSERT_EQ(m.faces.size(), 5u); // base, two trapezoids, two triangles
    ASSERT_EQ(m.faces[0].vertexIndices.size(), 4u);
    for (const std::uint32_t i : m.faces[0].vertexIndices)
        EXPECT_LT(i, 4u);
    for (std::size_t f = 1; f < m.faces.size(); ++f)
        for (const std::uint32_t i : m.faces[f].vertexIndices)
            EXPECT_GE(i, 4u);
    EXPECT_LT(V3::dot(m.faces[0].normal, V3(0, 1, 0)), -0.999f);
    EXPECT_NEAR(s.scopeSize.x, 10.f, 1e-4);
    EXPECT_NEAR(s.scopeSize.z, 6.f, 1e-4);
    EXPECT_NEAR(s.scopeSize.y, 3.0 * std::tan(30.0 * M_PI / 180.0), 1e-4);
    const Matrix<float> rotation = Matrix<float>::makeRotation(s.scopeRotation);
    EXPECT_NEAR((rotation.transformDirection(V3(0, 1, 0)) - V3(0, 1, 0)).length(), 0.f, 1e-5);
}

// Two 10 x 5 rectangles side by side along x: each gable roof puts a wall on the shared 5 edge;
// the two walls cancel and the remaining faces share merged vertices.
TEST(SkeletonRoof, NeighboursGableWallsCancel) {
    Mesh pair = meshOf({{0, 0, 0}, {0, 0, 5}, {10, 0, 5}, {10, 0, 0}, {20, 0, 5}, {20, 0, 0}},
                       {face({0, 1, 2, 3}), face({3, 2, 4, 5})});
    auto r = startRule(gable(30));
    Processor& p = runOn(r, {pair});
    ASSERT_EQ(p.error, 0) << text(p.errorText);
    const Mesh& m = *p.shapeStack.back()->geometry->meshes[0];
    EXPECT_EQ(verticalFaces(m), 2u);
    EXPECT_EQ(m.faces.size(), 2u + 4u + 2u); // bases, slopes, the two outer walls
}

// A face with a hole keeps the hole for its base, also among several outer faces, and the roof
// covers the ring between outline and hole.
TEST(SkeletonRoof, HolesStayWithTheirBase) {
    const Mesh::VertexList square{{0, 0, 0}, {0, 0, 10}, {10, 0, 10}, {10, 0, 0},
                                  {4, 0, 4}, {6, 0, 4},  {6, 0, 6},   {4, 0, 6}};
    Mesh holed = meshOf(square, {face({0, 1, 2, 3}), face({4, 5, 6, 7})}, {0, 1, Mesh::HOLE_END});
    Mesh holedAndNeighbour = holed;
    holedAndNeighbour.vertices.insert(holedAndNeighbour.vertices.end(), {{20, 0, 10}, {20, 0, 0}});
    holedAndNeighbour.faces.push_back(face({3, 2, 8, 9}));
    holedAndNeighbour.updateFaceNormals();
    for (const Mesh& input : {holed, holedAndNeighbour}) {
        SCOPED_TRACE(input.faces.size());
        auto r = startRule(hip(30));
        Processor& p = runOn(r, {input});
        ASSERT_EQ(p.error, 0) << text(p.errorText);
        const Mesh& m = *p.shapeStack.back()->geometry->meshes[0];
        const Mesh::HoleMap holes(m.holes);
        ASSERT_NE(holes.find(0), nullptr);
        ASSERT_EQ(holes.find(0)->size(), 1u);
        const Mesh::Polygon& hole = m.faces[holes.find(0)->front()];
        EXPECT_EQ(hole.vertexIndices.size(), 4u);
        EXPECT_GT(hole.normal.y, 0.999f); // reversed with its outer face
        // Seen from above the roof covers the ring between outline and hole.
        double covered = 0.0;
        for (std::size_t f = 0; f < m.faces.size(); ++f)
            if (m.faces[f].normal.y > 1e-3f && holes.findOuterFace(static_cast<std::uint32_t>(f)) == Mesh::HOLE_END)
                covered += Mesh::computeFaceArea(m.vertices, m.faces[f], m.faces[f].normal) * m.faces[f].normal.y;
        EXPECT_NEAR(covered, input.faces.size() == 2 ? 96.0 : 196.0, 1e-3);
    }
}

// A mesh of edges ahead of the faces: the frame still comes from the first outer face, and every
// output mesh gets it.
TEST(SkeletonRoof, LeadingMeshOfEdgesTakesTheFrameOfTheFirstFace) {
    Mesh edges("e", {{0, 0, 0}, {0, 0, 3}}, {Mesh::Polygon(0, 1, V3(0, 1, 0))}, {}, coloured(0.5));
    auto alone = startRule(hip(30));
    Processor& a = runOn(alone, {rectangle(10, 6)});
    ASSERT_EQ(a.error, 0) << text(a.errorText);
    auto both = startRule(hip(30));
    Processor& b = runOn(both, {edges, rectangle(10, 6)});
    ASSERT_EQ(b.error, 0) << text(b.errorText);
    EXPECT_TRUE(b.lumoErrors.empty());
    const Shape& sa = *a.shapeStack.back();
    const Shape& sb = *b.shapeStack.back();
    ASSERT_EQ(sb.geometry->meshes.size(), 2u);
    EXPECT_TRUE(sb.geometry->meshes[0]->faces.empty());
    EXPECT_NEAR((sa.scopeRotation - sb.scopeRotation).length(), 0.f, 1e-5);
    EXPECT_NEAR(highest(sa).y, highest(sb).y, 1e-4);
}

} // namespace

namespace {

// The even flag selects the levelled roof: on a tapering quad the plain hip has a sloping ridge
// the levelled one has not.
TEST(SkeletonRoof, EvenFlagLevelsTheRidge) {
    const Mesh taperingQuad = meshOf({{0, 0, 0}, {0, 0, 10}, {12, 0, 7}, {12, 0, 3}}, {face({0, 1, 2, 3})});
    auto ridgeSpread = [&](const std::string& even) {
        auto r = startRule(number(30) + number(0) + even + "    invokestatic builtin:roofHip(DDZ)V\n");
        Processor& p = runOn(r, {taperingQuad});
        EXPECT_EQ(p.error, 0) << text(p.errorText);
        EXPECT_TRUE(p.lumoErrors.empty());
        float low = 1e9f, high = -1e9f; // heights of the ridge points, off the outline
        for (const V3& v : objectVertices(*p.shapeStack.back()))
            if (v.y > 1e-3f) {
                low = std::min(low, v.y);
                high = std::max(high, v.y);
            }
        return high - low;
    };
    EXPECT_GT(ridgeSpread("    iconst_0\n"), 0.1f);
    EXPECT_NEAR(ridgeSpread("    iconst_1\n"), 0.f, 1e-4);
}

} // namespace
