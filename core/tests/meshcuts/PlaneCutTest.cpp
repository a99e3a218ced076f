// Cuts of whole meshes: caps, the other side, material ranges, hole tables, and the plane
// operations on the cut, checked against CGAL and Boost.Geometry where they can judge.
#include "CutsTestSupport.h"

#include "util/mesh/PrimitiveMeshes.h"
#include "util/RuntimeErrorST.h"
#include "util/meshcuts/MeshCuts.h"

#include <boost/dynamic_bitset.hpp>
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

namespace cutstest {
namespace {

std::size_t countFaces(const Mesh& m) {
    return m.faces.size();
}

TEST(PlaneCut, CubeHalvesAreClosedOutwardBoxesOfHalfVolume) {
    for (int axis = 0; axis < 3; ++axis) {
        SCOPED_TRACE(axis);
        Mesh m = cube();
        std::unique_ptr<Mesh> other;
        m.cutByAxisPlane(axis, 0.5f, true, &other, true);
        ASSERT_TRUE(other);
        for (const Mesh* side : {&m, other.get()}) {
            EXPECT_EQ(countFaces(*side), 6u);
            EXPECT_EQ(side->vertices.size(), 8u);
            const SolidVerdict v = judgeSolid(*side);
            ASSERT_TRUE(v.built);
            EXPECT_TRUE(v.closed);
            EXPECT_TRUE(v.outward);
            EXPECT_NEAR(v.volume, 0.5, 1e-6);
        }
        // The kept side lies at coordinates up to the value.
        EXPECT_LE(m.getBoundingBox().max[axis], 0.5f);
        EXPECT_GE(other->getBoundingBox().min[axis], 0.5f);
    }
}

TEST(PlaneCut, CapsAreWholeLoopsNotTriangles) {
    Mesh m = cube();
    m.cutByAxisPlane(1, 0.5f, true, nullptr, false);
    std::size_t quads = 0;
    for (const Mesh::Polygon& f : m.faces)
        quads += f.vertexIndices.size() == 4 ? 1 : 0;
    EXPECT_EQ(quads, 6u);
}

// Closed meshes cut by three tilted planes, compared with CGAL's clip of the same meshes.
TEST(PlaneCut, TrimsMatchCGALClipVolumes) {
    struct Case {
        const char* name;
        Mesh mesh;
    };
    std::vector<Case> cases;
    cases.push_back({"cube", cube()});
    cases.push_back({"cylinder", util::CylinderMesh("c", 24)});
    cases.push_back({"sphere", util::SphereMesh("s", {16, 8})});
    // The sample L footprint extruded by 1, outward faces.
    Mesh::VertexList l{{0, 0, 0}, {1, 0, 0}, {1, 0, 0.4f}, {0.4f, 0, 0.4f}, {0.4f, 0, 1}, {0, 0, 1}};
    for (std::size_t i = 0; i < 6; ++i)
        l.push_back(l[i] + V3(0, 1, 0));
    Mesh::PolygonList lFaces{face({0, 1, 2, 3, 4, 5}), face({11, 10, 9, 8, 7, 6})};
    for (std::uint32_t i = 0; i < 6; ++i)
        lFaces.push_back(face({i, i + 6, (i + 1) % 6 + 6, (i + 1) % 6}));
    cases.push_back({"extruded L", meshOf(l, lFaces)});
    for (Case& c : cases) {
        // Centred on (0.5, 0.5, 0.5) like the cube, so that every plane cuts every mesh.
        const util::AABB<float> box = c.mesh.getBoundingBox();
        const V3 centre = (box.min + box.max) * 0.5f;
        c.mesh.transform(translation(0.5f - centre.x, 0.5f - centre.y, 0.5f - centre.z));
    }
    const std::vector<util::Plane> planes = {{V3(0.6f, 0.8f, 0.f), -0.3f}, {V3(0.f, -0.6f, 0.8f), 0.45f},
                                             {V3(-0.48f, 0.6f, -0.64f), 0.7f}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double expected = cgalClippedVolume(c.mesh, planes);
        ASSERT_GT(expected, 0.0);
        Mesh m = c.mesh;
        for (const util::Plane& p : planes) {
            std::vector<float> d;
            m.computePlaneDistances(d, p, 8e-4f);
            Mesh::CutOptions options;
            options.closeCut = true;
            options.removeSmallFaces = true;
            m.cutByDistances(d, options);
        }
        const SolidVerdict v = judgeSolid(m);
        ASSERT_TRUE(v.built);
        EXPECT_TRUE(v.closed);
        EXPECT_TRUE(v.outward);
        EXPECT_NEAR(v.volume, expected, 1e-4 * expected);
    }
}

TEST(PlaneCut, TrimByPlaneKeepsTheNonNegativeSide) {
    Mesh whole = cube();
    whole.trimByPlane({V3(0, 1, 0), 1.f}); // y + 1 >= 0 everywhere
    EXPECT_EQ(whole.faces.size(), 6u);
    Mesh none = cube();
    none.trimByPlane({V3(0, 1, 0), -2.f});
    EXPECT_TRUE(none.faces.empty());
    EXPECT_TRUE(none.vertices.empty());
    Mesh half = cube();
    half.trimByPlane({V3(0, -1, 0), 0.25f}); // keeps y <= 0.25, open at the top
    EXPECT_EQ(half.faces.size(), 5u);
    EXPECT_FLOAT_EQ(half.getBoundingBox().max.y, 0.25f);
}

TEST(PlaneCut, FacesInOrTouchingTheCut) {
    // Two squares: one lying in the plane z = 0, one standing on it along an edge.
    Mesh m = meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}},
                    {face({0, 1, 2, 3}), face({1, 0, 4, 5})});
    std::vector<float> d;
    m.computePlaneDistances(d, {V3(0, 0, 1), 0.f}, 8e-4f);
    std::unique_ptr<Mesh> other;
    Mesh::CutOptions options;
    options.other = &other;
    options.keepOther = true;
    EXPECT_TRUE(m.cutByDistances(d, options));
    ASSERT_EQ(m.faces.size(), 1u);
    EXPECT_EQ(m.faces[0].vertexIndices.size(), 4u);
    EXPECT_TRUE(other->faces.empty());
}

TEST(PlaneCut, AllOnTheNegativeSideMovesToTheOtherMesh) {
    Mesh m = cube();
    m.material = coloured(0.3);
    std::vector<float> d;
    m.computeAxisDistances(0, -1.f, d);
    std::unique_ptr<Mesh> other;
    Mesh::CutOptions options;
    options.other = &other;
    options.keepOther = true;
    EXPECT_FALSE(m.cutByDistances(d, options));
    EXPECT_TRUE(m.faces.empty());
    ASSERT_TRUE(other);
    EXPECT_EQ(other->faces.size(), 6u);
    EXPECT_TRUE(other->faceRangeStarts.empty());
    EXPECT_TRUE(other->material.ownValues() == m.material.ownValues());
}

TEST(PlaneCut, BothSidesKeepTheirMaterialRanges) {
    // Three squares in a row along x, each of its own material; the cut goes through the middle.
    Mesh row = meshOf({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {3, 1, 0}},
                      {face({0, 1, 5, 4}), face({1, 2, 6, 5}), face({2, 3, 7, 6})});
    const util::Material a = coloured(0.1), b = coloured(0.2), c = coloured(0.3);
    row.faceRangeMaterials = {a, b, c};
    row.faceRangeStarts = {0, 1, 2};
    std::vector<float> d;
    row.computeAxisDistances(0, 1.5f, d);
    std::unique_ptr<Mesh> other;
    Mesh::CutOptions options;
    options.other = &other;
    options.keepOther = true;
    options.mergeVertices = true;
    ASSERT_TRUE(row.cutByDistances(d, options));
    ASSERT_EQ(row.faces.size(), 2u);
    EXPECT_TRUE(row.getFaceMaterial(0).ownValues() == a.ownValues());
    EXPECT_TRUE(row.getFaceMaterial(1).ownValues() == b.ownValues());
    ASSERT_EQ(other->faces.size(), 2u);
    EXPECT_TRUE(other->getFaceMaterial(0).ownValues() == b.ownValues());
    EXPECT_TRUE(other->getFaceMaterial(1).ownValues() == c.ownValues());
}

TEST(PlaneCut, TextureModeCutsAlongU) {
    Mesh m = meshOf({{0, 0, 0}, {4, 0, 0}, {4, 1, 0}, {0, 1, 0}}, {face({0, 1, 2, 3})});
    m.uvSets[1] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    m.faces[0].uvIndices.edit(1) = {0, 1, 2, 3};
    std::vector<float> d;
    m.computeUVAxisDistances(1, false, 0.25f, 1e-5f, d);
    Mesh::CutOptions options;
    options.textureSet = 1;
    options.mergeVertices = true;
    options.mergeTolerance = 1e-5f;
    util::VertexSelection onCut;
    options.onCut = &onCut;
    ASSERT_TRUE(m.cutByDistances(d, options));
    ASSERT_EQ(m.faces.size(), 1u);
    EXPECT_FLOAT_EQ(m.getBoundingBox().max.x, 1.f);
    ASSERT_EQ(onCut.size(), m.vertices.size());
    EXPECT_EQ(onCut.count(), 2u);
    for (std::size_t v = 0; v < m.vertices.size(); ++v)
        EXPECT_EQ(onCut.test(v), m.vertices[v].x == 1.f);
}

// The square [0, 4]^2 with the hole [1, 3]^2, cut at x = 2.
Mesh squareWithHole() {
    return meshOf({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}},
                  {face({0, 1, 2, 3}), face({4, 5, 6, 7})}, {0, 1, Mesh::HOLE_END});
}

TEST(PlaneCut, HoleThroughWhichTheCutGoesBecomesANotch) {
    Mesh m = squareWithHole();
    std::unique_ptr<Mesh> other;
    m.cutByAxisPlane(0, 2.f, false, &other, true);
    ASSERT_TRUE(other);
    for (const Mesh* side : {&m, other.get()}) {
        ASSERT_EQ(side->faces.size(), 1u);
        EXPECT_TRUE(side->holes.empty());
        EXPECT_EQ(side->faces[0].vertexIndices.size(), 8u);
        EXPECT_NEAR(boostArea(*side, 0), 6.0, 1e-5);
        EXPECT_GT(side->faces[0].normal.z, 0.99f);
    }
}

TEST(PlaneCut, HoleMissedByTheCutStaysUnderItsPiece) {
    Mesh m = squareWithHole();
    std::unique_ptr<Mesh> other;
    m.cutByAxisPlane(0, 3.5f, false, &other, true);
    ASSERT_EQ(m.faces.size(), 2u);
    EXPECT_EQ(m.holes.size(), 3u);
    ASSERT_EQ(other->faces.size(), 1u);
    EXPECT_TRUE(other->holes.empty());
    EXPECT_NEAR(boostArea(m, m.holes[0], {m.holes[1]}), 10.0, 1e-5);
}

// The group's cleanup on the mesh's own table, with what it writes to standard error.
struct Cleanup {
    Mesh::IndexList table;
    Mesh::IndexList cutFaces{0, 1};
    std::string errors;
};
Cleanup cleanUp(Mesh& m, std::size_t firstNewVertex, const util::VertexSelection& onCut) {
    Cleanup c;
    c.table = m.holes;
    util::HoleSplitHelper helper(m.holes);
    std::ostringstream captured;
    std::streambuf* old = std::cerr.rdbuf(captured.rdbuf());
    helper.cleanupHoleTable(m.vertices, firstNewVertex, onCut, m.faces, c.cutFaces, c.table);
    std::cerr.rdbuf(old);
    c.errors = captured.str();
    return c;
}

// An outer piece without an edge along the cut gives the walk no start point: the group must come
// through whole instead of losing the outer piece.
TEST(PlaneCut, HoleCleanupWithoutStartPointsKeepsTheGroup) {
    Mesh m = squareWithHole();
    util::VertexSelection onCut(m.vertices.size()); // nothing on the cut
    m.vertices.push_back({2, 0, 0});                // a "new" vertex used by the outer face
    m.faces[0].vertexIndices = {0, 8, 1, 2, 3};
    m.faces[1].vertexIndices = {4, 5, 6, 7, 8};
    const Cleanup c = cleanUp(m, 8, onCut);
    EXPECT_EQ(c.errors, "OverlappingEdgesIterator: did not find any startpoints!\n");
    EXPECT_EQ(c.table, (Mesh::IndexList{0, 1, Mesh::HOLE_END}));
    EXPECT_EQ(m.faces[0].vertexIndices.size(), 5u);
    EXPECT_EQ(m.faces[1].vertexIndices.size(), 5u);
    EXPECT_EQ(c.cutFaces, (Mesh::IndexList{0, 1}));
}

// A walk that runs off the end of the cut line returns a partial face: the group must come
// through whole rather than be replaced by it. An exhausted walk still throws.
TEST(PlaneCut, HoleCleanupWalkOffTheMapKeepsTheGroup) {
    // The outer square's edge along the cut runs from (0, 0) to (1, 0); the hole's cut corners lie
    // beyond it on the same line, so its walk ends past the last entry.
    Mesh m = meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2.5f, 0.5f, 0}, {3, 0, 0}},
                    {face({0, 1, 2, 3}), face({4, 5, 6})}, {0, 1, Mesh::HOLE_END});
    util::VertexSelection onCut(m.vertices.size());
    onCut.set(0);
    onCut.set(1);
    onCut.set(6);
    const Mesh::PolygonList before = m.faces;
    const Cleanup c = cleanUp(m, 0, onCut);
    EXPECT_EQ(c.errors, "util::HoleSplitHelper::OverlappingEdgesIterator::getNextFace: "
                        "mCutPointDataMap.end() reached, unexpected!\n");
    EXPECT_EQ(c.table, (Mesh::IndexList{0, 1, Mesh::HOLE_END}));
    ASSERT_EQ(m.faces.size(), 2u);
    EXPECT_EQ(m.faces[0].vertexIndices, before[0].vertexIndices);
    EXPECT_EQ(m.faces[1].vertexIndices, before[1].vertexIndices);

    util::HoleSplitHelper::OverlappingEdgesIterator walk(m.vertices, onCut, 0, {1}, m.faces);
    Mesh::Polygon joined;
    std::ostringstream captured;
    std::streambuf* old = std::cerr.rdbuf(captured.rdbuf());
    walk.getNextFace(joined);
    walk.getNextFace(joined);
    std::cerr.rdbuf(old);
    EXPECT_TRUE(walk.allUsed());
    EXPECT_THROW(walk.getNextFace(joined), util::RuntimeErrorST);
}

TEST(PlaneCut, SplitFacesAlongPlaneKeepsBothSides) {
    Mesh m = squareWithHole();
    std::vector<float> d;
    m.snapToPlane(d, {V3(-1, 0, 0), 2.f}, 8e-4f);
    m.splitFacesAlongPlane(d);
    ASSERT_EQ(m.faces.size(), 2u);
    EXPECT_TRUE(m.holes.empty());
    EXPECT_NEAR(boostArea(m, 0), 6.0, 1e-5);
    EXPECT_NEAR(boostArea(m, 1), 6.0, 1e-5);
}

TEST(PlaneCut, SnapToPlaneMovesOnlyVerticesWithinTheTolerance) {
    Mesh m = meshOf({{0, 0, 0}, {1, 0, 0.0005f}, {1, 1, 0.002f}}, {face({0, 1, 2})});
    std::vector<float> d;
    Mesh copy = m;
    copy.snapToPlane(d, {V3(0, 0, 1), 0.f}, 0.f);
    EXPECT_EQ(copy.vertices, m.vertices);
    EXPECT_EQ(d, (std::vector<float>{0.f, 0.0005f, 0.002f}));
    m.snapToPlane(d, {V3(0, 0, 1), 0.f}, 8e-4f);
    EXPECT_EQ(m.vertices[1].z, 0.f);
    EXPECT_EQ(m.vertices[2].z, 0.002f);
    EXPECT_EQ(d, (std::vector<float>{0.f, 0.f, 0.002f}));
}

} // namespace
} // namespace cutstest
