// innerRect and innerRectangle from assembled rules on faces in the x-z plane (facing +y): the
// rectangles against a grid search with Boost.Geometry, the remainders by area, the alignments,
// the reports and the parts' repeat flags.
#include "../poly2d/Poly2dTestSupport.h"
#include "SetbackRules.h"

#include "builtins/innerrect/InnerRectangles.h"
#include "util/mesh/CoreGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace setbacktest;
using poly2dtest::BPoint;
using poly2dtest::BPolygon;
namespace bg = boost::geometry;

std::string innerRectangleCall(const std::string& alignment, const std::vector<Part>& parts) {
    return "    getstatic enum:AlignmentMode." + alignment + "\n" + patternCode("InnerRectangle", parts) +
           call("innerRectangle(Lcom/vorn/rx/AlignmentMode;Lcom/vorn/rx/SplitNode;)V");
}

const std::vector<Part> BOTH = {{"shape", 0, false, PART_A}, {"remainder", 0, false, PART_B}};

// The plane points (x, -z) of the successor's pivot-frame faces.
std::vector<poly2dtest::P2> planeCorners(const Shape& s) {
    std::vector<poly2dtest::P2> out;
    for (const util::Mesh& m : pivotMeshes(s))
        for (const util::Mesh::Polygon& f : m.faces)
            for (std::uint32_t v : f.vertexIndices)
                out.emplace_back(m.vertices[v].x, -m.vertices[v].z);
    return out;
}

double ringArea(const Ring& r) {
    double sum = 0;
    for (std::size_t i = 0; i < r.size(); ++i) {
        const auto& [x0, y0] = r[i];
        const auto& [x1, y1] = r[(i + 1) % r.size()];
        sum += x0 * y1 - x1 * y0;
    }
    return std::fabs(sum) / 2;
}

BPolygon boostOf(const std::vector<Ring>& rings) {
    std::vector<poly2dtest::Ring> converted;
    for (const Ring& r : rings) {
        converted.emplace_back();
        for (const auto& [x, y] : r)
            converted.back().emplace_back(static_cast<float>(x), static_cast<float>(y));
    }
    return poly2dtest::toBoost(converted[0], {converted.begin() + 1, converted.end()});
}

Ring turnedRing(const Ring& r, double degrees) {
    const double a = degrees * M_PI / 180.0;
    Ring out;
    for (const auto& [x, y] : r)
        out.emplace_back(x * std::cos(a) - y * std::sin(a), x * std::sin(a) + y * std::cos(a));
    return out;
}

TEST(InnerRectangle, ContainedNoSmallerThanTheGridSearchAndTheRemainderKeepsTheRest) {
    struct Case {
        const char* name;
        std::vector<Ring> rings;
    };
    const std::vector<Case> cases = {
        {"L", {{{0, 0}, {6, 0}, {6, 2}, {2, 2}, {2, 5}, {0, 5}}}},
        {"U", {{{0, 0}, {9, 0}, {9, 6}, {7, 6}, {7, 2}, {2, 2}, {2, 6}, {0, 6}}}},
        {"off-centre hole", {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{6, 2}, {6, 8}, {8, 8}, {8, 2}}}},
        {"rectangle turned 30 degrees", {turnedRing({{0, 0}, {8, 0}, {8, 3}, {0, 3}}, 30.0)}},
        {"chevron", {{{0, 0}, {4, 2}, {8, 0}, {8, 5}, {4, 7}, {0, 5}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = runnerOn(innerRectangleCall("scope", BOTH), {footprint(c.rings)});
        Processor& p = r->run("Start");
        ASSERT_EQ(p.error, 0) << text(p.errorText);
        EXPECT_TRUE(messages(p).empty());
        const auto rects = marked(p, MARK_A);
        const auto rests = marked(p, MARK_B);
        ASSERT_EQ(rects.size(), 1u);
        ASSERT_EQ(rests.size(), 1u);
        EXPECT_EQ(rects[0]->geometry->name, "InnerRectangle");
        EXPECT_EQ(rests[0]->geometry->name, "Remainder");
        const auto corners = planeCorners(*rects[0]);
        ASSERT_EQ(corners.size(), 4u);
        double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
        for (const auto& q : corners) {
            x0 = std::min<double>(x0, q.x), x1 = std::max<double>(x1, q.x);
            y0 = std::min<double>(y0, q.y), y1 = std::max<double>(y1, q.y);
        }
        const BPolygon poly = boostOf(c.rings);
        const poly2dtest::GridRectangle grid = poly2dtest::largestGridRectangle(poly);
        const double area = pivotArea(*rects[0]);
        EXPECT_NEAR(area, (x1 - x0) * (y1 - y0), 1e-3);
        EXPECT_GE(area, (grid.width - grid.cellWidth) * (grid.height - grid.cellHeight));
        BPolygon shrunk;
        bg::convert(bg::model::box<BPoint>(BPoint(x0 + 2e-3, y0 + 2e-3), BPoint(x1 - 2e-3, y1 - 2e-3)), shrunk);
        EXPECT_TRUE(bg::within(shrunk, poly));
        double faceArea = ringArea(c.rings[0]);
        for (std::size_t h = 1; h < c.rings.size(); ++h)
            faceArea -= ringArea(c.rings[h]);
        EXPECT_NEAR(area + pivotArea(*rests[0]), faceArea, 1e-3 * faceArea);
    }
}

TEST(InnerRectangle, SquaresByBothBuiltinsAndAlignments) {
    const std::vector<Ring> square = {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}};
    const std::vector<Ring> diamond = {{{2, 0}, {4, 2}, {2, 4}, {0, 2}}};
    {
        // A rectangle covering the face leaves no remainder.
        auto r = runnerOn(innerRectangleCall("scope", BOTH), {footprint(square)});
        Processor& p = r->run("Start");
        ASSERT_EQ(marked(p, MARK_A).size(), 1u);
        EXPECT_NEAR(pivotArea(*marked(p, MARK_A)[0]), 16.0, 1e-3);
        EXPECT_TRUE(marked(p, MARK_B).empty());
    }
    {
        auto r = runnerOn(call("innerRect()V"), {footprint(square)});
        Processor& p = r->run("Start");
        const Shape& s = *p.shapeStack.back();
        EXPECT_EQ(s.geometry->name, "InnerRect");
        ASSERT_EQ(s.geometry->meshes.size(), 1u);
        EXPECT_NEAR(pivotArea(s), 16.0, 1e-3);
    }
    struct Case {
        const char* alignment;
        double area;
    };
    // Scope: the axis-parallel square through the edge midpoints; edge: the face itself.
    for (const Case& c : {Case{"scope", 4.0}, Case{"edge", 8.0}}) {
        SCOPED_TRACE(c.alignment);
        auto r = runnerOn(innerRectangleCall(c.alignment, BOTH), {footprint(diamond)});
        Processor& p = r->run("Start");
        ASSERT_EQ(p.error, 0) << text(p.errorText);
        ASSERT_EQ(marked(p, MARK_A).size(), 1u);
        EXPECT_NEAR(pivotArea(*marked(p, MARK_A)[0]), c.area, 2e-3);
        if (std::string(c.alignment) == "edge") {
            // Its first edge nearest to the face's first edge, (2, 0) to (4, 2).
            const auto corners = planeCorners(*marked(p, MARK_A)[0]);
            EXPECT_NEAR(corners[0].x, 2.f, 1e-2);
            EXPECT_NEAR(corners[0].y, 0.f, 1e-2);
            EXPECT_NEAR(corners[1].x, 4.f, 1e-2);
            EXPECT_NEAR(corners[1].y, 2.f, 1e-2);
            EXPECT_TRUE(marked(p, MARK_B).empty());
        } else {
            ASSERT_EQ(marked(p, MARK_B).size(), 1u);
            EXPECT_NEAR(pivotArea(*marked(p, MARK_B)[0]), 4.0, 2e-3);
        }
    }
}

// innerRect cuts concave and holed faces into convex pieces and keeps the largest of their
// rectangles: inside the face, away from the hole, no smaller than the smaller piece's best.
TEST(InnerRectangle, InnerRectKeepsTheLargestRectangleOfTheConvexPieces) {
    struct Case {
        const char* name;
        std::vector<Ring> rings;
        double atLeast;
    };
    const std::vector<Case> cases = {
        {"L", {{{0, 0}, {6, 0}, {6, 2}, {2, 2}, {2, 5}, {0, 5}}}, 10.0},
        {"hole", {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{6, 2}, {6, 8}, {8, 8}, {8, 2}}}, 20.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = runnerOn(call("innerRect()V"), {footprint(c.rings)});
        Processor& p = r->run("Start");
        ASSERT_EQ(p.error, 0) << text(p.errorText);
        EXPECT_TRUE(messages(p).empty());
        const Shape& s = *p.shapeStack.back();
        EXPECT_EQ(s.geometry->name, "InnerRect");
        const auto corners = planeCorners(s);
        ASSERT_EQ(corners.size(), 4u);
        EXPECT_GE(pivotArea(s), c.atLeast - 1e-3);
        poly2dtest::Ring shrunk;
        const float cx = (corners[0].x + corners[2].x) / 2, cy = (corners[0].y + corners[2].y) / 2;
        for (const auto& q : corners)
            shrunk.emplace_back(cx + (q.x - cx) * 0.999f, cy + (q.y - cy) * 0.999f);
        if (util::Polygon2d(shrunk).getSignedArea() < 0)
            std::reverse(shrunk.begin(), shrunk.end());
        EXPECT_TRUE(bg::within(poly2dtest::toBoost(shrunk), boostOf(c.rings)));
    }
}

// The rectangle is found in the projection onto the dominant scope plane; the attribute transfer
// of that frame carries the face's heights back, so it lies on the tilted face with an
// axis-parallel projection. innerRect works in the face's own plane: the whole square.
TEST(InnerRectangle, TiltedFacesProjectOntoTheDominantPlane) {
    // A 4 x 4 square turned 30 degrees about x: z = -v cos 30, y = v sin 30.
    util::Mesh tilted("m");
    const float c = std::cos(static_cast<float>(M_PI / 6)), s = std::sin(static_cast<float>(M_PI / 6));
    for (const auto& [u, v] : Ring{{0, 0}, {4, 0}, {4, 4}, {0, 4}})
        tilted.vertices.emplace_back(static_cast<float>(u), static_cast<float>(v) * s, static_cast<float>(-v) * c);
    tilted.faces.emplace_back(util::Mesh::IndexList{0, 1, 2, 3});
    tilted.updateFaceNormals();
    auto r = runnerOn(innerRectangleCall("scope", BOTH), {tilted});
    Processor& p = r->run("Start");
    ASSERT_EQ(p.error, 0) << text(p.errorText);
    ASSERT_EQ(marked(p, MARK_A).size(), 1u);
    EXPECT_TRUE(marked(p, MARK_B).empty());
    for (const util::Mesh& m : pivotMeshes(*marked(p, MARK_A)[0]))
        for (const auto& v : m.vertices)
            EXPECT_NEAR(v.y, -v.z * s / c, 1e-3) << v.x << " " << v.z;
    EXPECT_NEAR(pivotArea(*marked(p, MARK_A)[0]), 16.0, 1e-2);
    auto q = runnerOn(call("innerRect()V"), {tilted});
    Processor& pq = q->run("Start");
    EXPECT_EQ(pq.shapeStack.back()->geometry->name, "InnerRect");
    EXPECT_NEAR(pivotArea(*pq.shapeStack.back()), 16.0, 1e-3);
}

TEST(InnerRectangle, ReportsAndParts) {
    const util::Mesh twoCorners = [] {
        util::Mesh m("m");
        m.vertices = {{0, 0, 0}, {1, 0, 0}};
        m.faces.emplace_back(util::Mesh::IndexList{0, 1});
        return m;
    }();
    {
        // Only invalid faces: the geometry stays and innerRect does not report a failure.
        auto r = runnerOn(call("innerRect()V"), {twoCorners});
        Processor& p = r->run("Start");
        const auto m = messages(p);
        ASSERT_EQ(m.size(), 1u);
        EXPECT_NE(text(m[0]).find("innerRectangle() failed (invalid Polygon - only 2 vertices)."), std::string::npos);
        EXPECT_EQ(p.shapeStack.back()->geometry->name, "g");
    }
    {
        // A remainder part only: the face less its rectangle, no rectangle successor.
        auto r = runnerOn(innerRectangleCall("scope", {{"remainder", 0, false, PART_B}}),
                          {footprint({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{6, 2}, {6, 8}, {8, 8}, {8, 2}}})});
        Processor& p = r->run("Start");
        EXPECT_TRUE(messages(p).empty());
        EXPECT_TRUE(marked(p, MARK_A).empty());
        ASSERT_EQ(marked(p, MARK_B).size(), 1u);
        EXPECT_NEAR(pivotArea(*marked(p, MARK_B)[0]), 88.0 - 60.0, 1e-2);
    }
    // Two faces: one successor per face with the repeat flag, one for both without.
    const util::Mesh twoFaces = [] {
        util::Mesh a = footprint({{{0, 0}, {2, 0}, {2, 2}, {0, 2}}});
        const util::Mesh b = footprint({{{5, 0}, {8, 0}, {8, 2}, {5, 2}}});
        a.append(b, true);
        return a;
    }();
    for (const bool repeat : {true, false}) {
        SCOPED_TRACE(repeat);
        auto r = runnerOn(innerRectangleCall("scope", {{"shape", 0, repeat, PART_A}}), {twoFaces});
        Processor& p = r->run("Start");
        const auto rects = marked(p, MARK_A);
        ASSERT_EQ(rects.size(), repeat ? 2u : 1u);
        double total = 0;
        for (const Shape* s : rects)
            total += pivotArea(*s);
        EXPECT_NEAR(total, 10.0, 1e-3);
    }
}

TEST(InnerRectangle, EdgeDirectionsFoldAndShareNearlyEqualAngles) {
    // Edges at 10 degrees (length 5) and 10.05 degrees (length 7): one entry, the longer edge's
    // turn onto an axis (180 - 10.05 folded into a quarter turn); an edge at 100 degrees folds onto
    // the same entry.
    const auto at = [](double degrees, double length) {
        const double a = degrees * M_PI / 180.0;
        return poly2dtest::P2(static_cast<float>(length * std::cos(a)), static_cast<float>(length * std::sin(a)));
    };
    util::Polygon2d ring({{0, 0}, at(10, 5)});
    const auto plus = [](poly2dtest::P2 a, poly2dtest::P2 b) { return poly2dtest::P2(a.x + b.x, a.y + b.y); };
    const poly2dtest::P2 second = plus(ring.points[1], at(10.05, 7));
    ring.points.push_back(second);
    ring.points.push_back(plus(second, at(100.0, 3)));
    innerrect::Angles angles;
    innerrect::collectEdgeDirections(ring, angles, 2.0);
    ASSERT_FALSE(angles.empty());
    EXPECT_NEAR(angles[0].first, 79.95 * M_PI / 180.0, 1e-4);
    EXPECT_NEAR(angles[0].second, 7.0, 1e-4);
    for (std::size_t i = 1; i < angles.size(); ++i)
        EXPECT_GT(std::fabs(angles[i].first - angles[0].first), 0.0017) << i;
}

} // namespace
