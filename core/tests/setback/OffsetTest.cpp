// offset by rule: the threshold, faces with holes in one engine call, the kept classes, what is
// dropped and reported, the hole-structure report, and random footprints against CGAL's interior
// offset polygons.
#include "SetbackRules.h"

#include "util/mesh/CoreGeometry.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/create_offset_polygons_2.h>
#include <CGAL/random_polygon_2.h>

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace setbacktest;
using util::Mesh;

std::string offsetBy(double d) {
    return doubles({d}) + call("offset(D)V");
}

std::string offsetKeeping(double d, const std::string& selector) {
    return doubles({d}) + "    getstatic enum:OffsetSelector." + selector + "\n" +
           call("offset(DLcom/vorn/rx/OffsetSelector;)V");
}

const Ring SQUARE{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
const Ring HOLE{{4, 4}, {4, 6}, {6, 6}, {6, 4}};

struct Outcome {
    bool replaced;
    double area;
    std::vector<std::wstring> messages;
    util::Vector3<float> scopeSize;
};

Outcome run(const std::string& code, const std::vector<Mesh>& meshes) {
    auto r = runnerOn(code, meshes);
    Processor& p = r->run("Start");
    EXPECT_EQ(p.error, 0) << text(p.errorText);
    const Shape& s = *p.shapeStack.back();
    return {s.geometry->name == "Offset Polygons", pivotArea(s), messages(p), s.scopeSize};
}

TEST(Offset, DistancesBelowTheToleranceDoNothing) {
    const Outcome small = run(offsetBy(0.0005), {rectangle(10, 10)});
    EXPECT_FALSE(small.replaced);
    EXPECT_TRUE(small.messages.empty());
    const Outcome least = run(offsetBy(0.0008), {rectangle(10, 10)});
    EXPECT_TRUE(least.replaced);
    EXPECT_TRUE(least.messages.empty());
    const Outcome zero = run(offsetKeeping(0, "inside"), {rectangle(10, 10)});
    EXPECT_FALSE(zero.replaced);
    EXPECT_NEAR(zero.area, 100.0, 1e-3);
}

// The hole is offset with its face; border and inside faces tile the face, the inside alone is
// the 8 x 8 square less the grown hole, and the scope is refitted to what is kept.
TEST(Offset, FaceWithHoleInOneCallAndTheKeptClasses) {
    const Mesh holed = footprint({SQUARE, HOLE});
    const Outcome all = run(offsetKeeping(-1, "all"), {holed});
    EXPECT_TRUE(all.replaced);
    EXPECT_NEAR(all.area, 96.0, 1e-3);
    const Outcome inside = run(offsetKeeping(-1, "inside"), {holed});
    EXPECT_NEAR(inside.area, 64.0 - 16.0, 1e-3);
    EXPECT_NEAR(inside.scopeSize.x, 8.f, 1e-4);
    EXPECT_NEAR(inside.scopeSize.z, 8.f, 1e-4);
    const Outcome border = run(offsetKeeping(-1, "border"), {holed});
    EXPECT_NEAR(border.area, 96.0 - 48.0, 1e-3);
    const Outcome plain = run(offsetBy(-1), {holed});
    EXPECT_NEAR(plain.area, 96.0, 1e-3);
    EXPECT_NEAR(plain.scopeSize.x, 10.f, 1e-4);
}

TEST(Offset, DroppedMeshesAndFacesAreReported) {
    Mesh edges("edges");
    edges.vertices = {{0, 0, 0}, {1, 0, 0}};
    edges.edges = {Mesh::Polygon(0, 1, util::Vector3<float>(0, 1, 0))};
    Mesh withShort = rectangle(10, 10);
    withShort.faces.emplace_back(Mesh::IndexList{0, 1});
    const Outcome o = run(offsetBy(-1), {edges, withShort});
    EXPECT_TRUE(o.replaced);
    EXPECT_EQ(o.messages, (std::vector<std::wstring>{
                              L"[Method: 'Start'] offset(): offset operation failed (no faces found).",
                              L"[Method: 'Start'] offset(): offsetPolygons failed (invalid Polygon - only 2 vertices).",
                          }));
    auto r = runnerOn(offsetBy(-1), {edges, withShort});
    Processor& p = r->run("Start");
    EXPECT_EQ(p.shapeStack.back()->geometry->meshes.size(), 1u);
}

// A crossing outline has no offset: the face is dropped, and with nothing left the shape keeps its
// geometry and the rule is told.
TEST(Offset, NothingProducedKeepsTheShape) {
    const Outcome o = run(offsetBy(-1), {footprint({{{0, 0}, {10, 10}, {10, 0}, {0, 10}}})});
    EXPECT_FALSE(o.replaced);
    EXPECT_EQ(o.messages, (std::vector<std::wstring>{
                              L"[Method: 'Start'] offset(): offsetPolygons failed (polygon is complex).",
                              L"[Method: 'Start'] offset(): Rule 'Start()V': offset failed.",
                          }));
    const Outcome empty = run(offsetBy(-1), {Mesh("nothing")});
    EXPECT_EQ(empty.messages, (std::vector<std::wstring>{
                                  L"[Method: 'Start'] offset(): offsetPolygons failed (empty geometry).",
                                  L"[Method: 'Start'] offset(): Rule 'Start()V': offset failed.",
                              }));
}

// A hole running the same way as its face is inverted and reported as an error, with the mesh's
// name when it has one.
TEST(Offset, HoleRepairsAreReportedAsErrors) {
    const Ring wrongWay{{4, 4}, {6, 4}, {6, 6}, {4, 6}};
    for (const std::string name : {"block", ""}) {
        SCOPED_TRACE(name);
        auto r = runnerOn(offsetBy(-1), {footprint({SQUARE, wrongWay}, true, name)});
        Processor& p = r->run("Start");
        ASSERT_EQ(p.error, 0) << text(p.errorText);
        ASSERT_FALSE(p.lumoErrors.empty());
        EXPECT_EQ(p.lumoErrors[0]->getLevel(), 0);
        const std::wstring shown = name.empty() ? L"" : std::wstring(name.begin(), name.end()) + L")";
        EXPECT_EQ(p.lumoErrors[0]->getMessage(), L"[Method: 'Start'] offset(): Mesh '" + shown +
                                                     L"' contained: 1 hole(s) with wrong vertex order (inverted); ");
        EXPECT_NEAR(pivotArea(*p.shapeStack.back()), 96.0, 1e-3);
    }
}

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using CgalPoint = Kernel::Point_2;
using CgalRing = CGAL::Polygon_2<Kernel>;

// Random footprints, tilted out of the ground plane: the inside faces of offset(-d, inside) have the
// area of CGAL's interior offset polygons of the same outline.
TEST(Offset, InsideFacesMatchCGALsInteriorOffsetPolygons) {
    std::mt19937 random(36);
    std::uniform_int_distribution<int> coordinate(0, 40);
    int compared = 0;
    for (int round = 0; round < 12; ++round) {
        std::vector<CgalPoint> points;
        while (points.size() < 8 + static_cast<std::size_t>(round % 5)) {
            const CgalPoint p(coordinate(random), coordinate(random));
            if (std::find(points.begin(), points.end(), p) == points.end())
                points.push_back(p);
        }
        CgalRing ring;
        CGAL::random_polygon_2(points.size(), std::back_inserter(ring), points.begin());
        if (ring.is_clockwise_oriented())
            ring.reverse_orientation();
        Ring corners;
        for (const auto& p : ring.vertices())
            corners.emplace_back(p.x(), p.y());
        Mesh tilted = footprint({corners});
        for (auto& v : tilted.vertices)
            v.y = 0.3f * v.x; // the plane y = 0.3 x: lengths along x grow by sqrt(1.09)
        tilted.updateFaceNormals();
        CgalRing stretched;
        for (const auto& p : ring.vertices())
            stretched.push_back(CgalPoint(p.x() * std::sqrt(1.09), p.y()));
        double theirs = 0.0;
        for (const auto& q : CGAL::create_interior_skeleton_and_offset_polygons_2(1.5, stretched))
            theirs += std::abs(q->area());
        auto r = runnerOn(offsetKeeping(-1.5, "inside"), {tilted});
        Processor& p = r->run("Start");
        ASSERT_EQ(p.error, 0) << text(p.errorText);
        if (!p.lumoErrors.empty())
            continue; // the engine refused the outline
        EXPECT_NEAR(pivotArea(*p.shapeStack.back()), theirs, 1e-3 * std::max(1.0, theirs)) << round;
        ++compared;
    }
    EXPECT_GE(compared, 10);
}

} // namespace
