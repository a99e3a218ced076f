// roofShed and roofRidge from assembled rules on flat faces in the x-z plane (facing +y): the
// refusals, the slopes and heights, edge selection, the ridge split, walls along holes and
// between neighbours, and the frame when a mesh of edges comes first.
#include "RoofTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace {

using namespace rooftest;

using testsupport::startRule;

std::string shed(double angle) {
    return number(angle) + "    invokestatic builtin:roofShed(D)V\n";
}
std::string shedOnEdge(double angle, double edge) {
    return number(angle) + number(edge) + "    invokestatic builtin:roofShed(DD)V\n";
}
std::string shedBy(int type, double value, double edge) {
    return byValue(type) + number(value) + number(edge) +
           "    invokestatic builtin:roofShed(Lcom/vorn/rx/RoofValueType;DD)V\n";
}
std::string ridge(int type, double value) {
    return byValue(type) + number(value) + "    invokestatic builtin:roofRidge(Lcom/vorn/rx/RoofValueType;D)V\n";
}

TEST(ShedRidgeRoof, RefusalsWarnAndLeaveTheShape) {
    struct Case {
        std::string code;
        std::wstring message;
        bool edgesOnly = false;
    };
    const Case cases[] = {
        {shed(0), L"[Method: 'Start'] roofShed(): Failed (angle too small)."},
        {shed(90), L"[Method: 'Start'] roofShed(): Failed (angle too large)."},
        {ridge(0, 95), L"[Method: 'Start'] roofRidge(): Failed (angle too large)."},
        {ridge(0, 0), L"[Method: 'Start'] roofRidge(): Failed (angle too small)."},
        {shedBy(1, 0, 0), L"[Method: 'Start'] roofShed(): Failed (height too small)."},
        {ridge(0, 30), L"[Method: 'Start'] roofRidge(): Failed (no faces).", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(text(c.message));
        auto r = startRule(c.code);
        Mesh m = rectangle(10, 6);
        if (c.edgesOnly) {
            m.edges = {Mesh::Polygon(0, 1, V3(0, 1, 0))};
            m.faces.clear();
        }
        putMeshes(r->shape, {m});
        CoreGeometry* before = r->shape.geometry.get();
        Processor& p = r->run("Start");
        ASSERT_EQ(p.error, 0) << text(p.errorText);
        ASSERT_EQ(p.lumoErrors.size(), 1u);
        EXPECT_EQ(p.lumoErrors[0]->getMessage(), c.message);
        EXPECT_EQ(p.shapeStack.back()->geometry.get(), before);
    }
}

TEST(ShedRidgeRoof, SlopesHeightsAndTheRisingSide) {
    const double tan30 = std::tan(30.0 * M_PI / 180.0);
    struct Case {
        const char* name;
        std::string code;
        float height; // of the roof's highest point
        float highX;  // x of a highest point (the rectangle is 10 along x, 6 along z)
    };
    const Case cases[] = {
        // Edge 0 runs along z at x = 0: the roof rises away from it...
        {"shed 30", shed(30), static_cast<float>(10 * tan30), 10},
        // ...or towards it.
        {"shed -30", shed(-30), static_cast<float>(10 * tan30), 0},
        {"shed by height", shedBy(1, 2.5, 0), 2.5f, 10},
        // Edge 5 of a quad is edge 1 (along x at z = 6): the roof rises across the 6 depth.
        {"shed on edge 5", shedOnEdge(30, 5), static_cast<float>(6 * tan30), -1},
        // The ridge runs along the scope's x axis over the middle of the 6 depth.
        {"ridge 30", ridge(0, 30), static_cast<float>(3 * tan30), -1},
        {"ridge by height", ridge(1, 2), 2.f, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = startRule(c.code);
        putMeshes(r->shape, {rectangle(10, 6)});
        Processor& p = r->run("Start");
        ASSERT_EQ(p.error, 0) << text(p.errorText);
        EXPECT_TRUE(p.lumoErrors.empty());
        const Shape& s = *p.shapeStack.back();
        EXPECT_EQ(s.geometry->name, "Roof");
        const V3 top = highest(s);
        EXPECT_NEAR(top.y, c.height, 1e-4);
        if (c.highX >= 0) {
            EXPECT_NEAR(top.x, c.highX, 1e-4);
        }
        EXPECT_NEAR(s.scopeSize.y, c.height, 1e-4);
    }
}

TEST(ShedRidgeRoof, EdgeIndicesWrapAroundTheFace) {
    auto verticesFor = [](const std::string& code) {
        auto r = startRule(code);
        putMeshes(r->shape, {rectangle(10, 6)});
        Processor& p = r->run("Start");
        EXPECT_EQ(p.error, 0) << text(p.errorText);
        std::vector<V3> v = objectVertices(*p.shapeStack.back());
        std::sort(v.begin(), v.end(),
                  [](const V3& a, const V3& b) { return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z); });
        return v;
    };
    const std::vector<V3> edge1 = verticesFor(shedOnEdge(30, 1));
    const std::vector<V3> edge5 = verticesFor(shedOnEdge(30, 5));
    const std::vector<V3> edge3 = verticesFor(shedOnEdge(30, 3));
    const std::vector<V3> edgeMinus1 = verticesFor(shedOnEdge(30, -1));
    ASSERT_EQ(edge1.size(), edge5.size());
    ASSERT_EQ(edge3.size(), edgeMinus1.size());
    for (std::size_t i = 0; i < edge1.size(); ++i)
        EXPECT_NEAR((edge1[i] - edge5[i]).length(), 0.f, 1e-4);
    for (std::size_t i = 0; i < edge3.size(); ++i)
        EXPECT_NEAR((edge3[i] - edgeMinus1[i]).length(), 0.f, 1e-4);
}

// The ridge splits the face into two roof planes; the gable walls at both ends carry the ridge
// point, the eaves need none.
TEST(ShedRidgeRoof, RidgeSplitsTheFaceAndItsEndWalls) {
    auto r = startRule(ridge(0, 30));
    putMeshes(r->shape, {rectangle(10, 6)});
    Processor& p = r->run("Start");
    ASSERT_EQ(p.error, 0) << text(p.errorText);
    const Mesh& m = *p.shapeStack.back()->geometry->meshes[0];
    std::size_t gables = 0, sloped = 0;
    for (const Mesh::Polygon& f : m.faces) {
        gables += (f.vertexIndices.size() == 3 && std::fabs(f.normal.y) < 1e-4f) ? 1 : 0;
        const float ny = std::fabs(f.normal.y);
        sloped += (ny > 0.1f && ny < 0.99f) ? 1 : 0;
    }
    EXPECT_EQ(gables, 2u);
    EXPECT_EQ(sloped, 2u);
    EXPECT_EQ(m.faces.size(), 5u);
}

TEST(ShedRidgeRoof, HolesGetWallsAndNeighboursShareNone) {
    {
        // A 10 x 10 square with a 2 x 2 hole: base and hole reversed, roof and its hole, three
        // walls of the outline (none along edge 0, which stays on the face) and four of the hole.
        Mesh m = meshOf({{0, 0, 0}, {0, 0, 10}, {10, 0, 10}, {10, 0, 0}, {4, 0, 4}, {6, 0, 4}, {6, 0, 6}, {4, 0, 6}},
                        {face({0, 1, 2, 3}), face({4, 5, 6, 7})}, {0, 1, Mesh::HOLE_END});
        auto r = startRule(shed(30));
        putMeshes(r->shape, {m});
        Processor& p = r->run("Start");
        ASSERT_EQ(p.error, 0) << text(p.errorText);
        const Mesh& out = *p.shapeStack.back()->geometry->meshes[0];
        EXPECT_EQ(out.faces.size(), 11u);
        EXPECT_EQ(out.holes.size(), 6u); // the base's and the roof's
    }
    {
        // Two 10 x 5 rectangles sharing the edge z = 5: both sheds rise along x alike, so their
        // walls on the shared edge cancel.
        Mesh m = meshOf({{0, 0, 0}, {0, 0, 5}, {10, 0, 5}, {10, 0, 0}, {0, 0, 10}, {10, 0, 10}},
                        {face({0, 1, 2, 3}), face({1, 4, 5, 2})});
        auto r = startRule(shed(30));
        putMeshes(r->shape, {m});
        Processor& p = r->run("Start");
        ASSERT_EQ(p.error, 0) << text(p.errorText);
        EXPECT_EQ(faceCount(*p.shapeStack.back()), 2u + 2u + 4u);
    }
}

// A mesh of edges ahead of the faces must not leave the result frame without a normal.
TEST(ShedRidgeRoof, LeadingMeshOfEdgesTakesTheFrameOfTheFirstFace) {
    Mesh edges("e", {{0, 0, 0}, {0, 0, 3}}, {Mesh::Polygon(0, 1, V3(0, 1, 0))}, {}, coloured(0.5));
    auto alone = startRule(shed(30));
    putMeshes(alone->shape, {rectangle(10, 6)});
    Processor& a = alone->run("Start");
    ASSERT_EQ(a.error, 0) << text(a.errorText);
    auto both = startRule(shed(30));
    putMeshes(both->shape, {edges, rectangle(10, 6)});
    Processor& b = both->run("Start");
    ASSERT_EQ(b.error, 0) << text(b.errorText);
    const Shape& sa = *a.shapeStack.back();
    const Shape& sb = *b.shapeStack.back();
    EXPECT_EQ(sb.geometry->meshes.size(), 2u);
    EXPECT_NEAR((sa.scopeRotation - sb.scopeRotation).length(), 0.f, 1e-5);
    EXPECT_NEAR(highest(sa).y, highest(sb).y, 1e-4);
}

} // namespace
