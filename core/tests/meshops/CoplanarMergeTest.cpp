#include "MeshOpsSupport.h"

#include <boost/dynamic_bitset.hpp>
#include <gtest/gtest.h>

#include <cmath>

using namespace meshops;

namespace {

constexpr std::uint32_t END = Mesh::HOLE_END;

// Quad 0 on [0, 1]^2 in z = 0 and quad 1 on [1, 1 + length] x [0, 1], folded up about x = 1 by
// the given angle in degrees; they share the edge 1-2.
Mesh foldedPair(double degrees, double length = 1.0) {
    const double r = degrees * 3.141592653589793 / 180.0;
    const auto x = static_cast<float>(1.0 + length * std::cos(r)), z = static_cast<float>(length * std::sin(r));
    return meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {x, 0, z}, {x, 1, z}},
                  {face({0, 1, 2, 3}), face({1, 4, 5, 2})});
}

// The outer square [0, 4]^2 (face 0) with the holes [1, 2] x [1, 2] and [2, 3] x [1, 2], wound
// against it and sharing the edge of vertices 5 and 6.
Mesh twoTouchingHoles() {
    return meshOf(
        {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}, {3, 1, 0}, {3, 2, 0}},
        {face({0, 1, 2, 3}), face({4, 7, 6, 5}), face({5, 6, 9, 8})}, {0, 1, 2, END});
}

} // namespace

TEST(CoplanarMerge, AngleTolerance) {
    struct Case {
        double fold;
        float tolerance;
        std::uint64_t merged;
    };
    const Case cases[] = {
        {0.05, 0.1f, 1},  //
        {0.05, 0.04f, 0}, //
        {0.0, 0.0f, 0},   // an angle equal to the tolerance does not pass
        {0.0, -1.f, 0},   // negative: holes only
        {30.0, 29.f, 0},  //
        {30.0, 31.f, 1},  //
    };
    for (const Case& c : cases) {
        Mesh m = foldedPair(c.fold);
        EXPECT_EQ(m.mergeCoplanarFaces(c.tolerance, false, false), c.merged) << c.fold << " " << c.tolerance;
        EXPECT_EQ(m.faces.size(), 2 - c.merged);
        if (c.merged == 1) {
            EXPECT_EQ(m.faces[0].vertexIndices.size(), 6u);
            EXPECT_EQ(m.vertices.size(), 6u);
        }
    }
}

TEST(CoplanarMerge, MergeThatFlipsTheNormalIsUndone) {
    // Folded almost flat onto face 0, the larger face 1 would turn the joined normal over.
    Mesh m = foldedPair(175.0, 3.0);
    const Mesh::PolygonList before = m.faces;
    EXPECT_EQ(m.mergeCoplanarFaces(179.f, false, false), 0u);
    ASSERT_EQ(m.faces.size(), 2u);
    EXPECT_EQ(m.faces[0].vertexIndices, before[0].vertexIndices);
    EXPECT_EQ(m.faces[1].vertexIndices, before[1].vertexIndices);
    EXPECT_EQ(m.faces[0].normal, before[0].normal);
    // The same fold with the smaller face outside keeps face 0's side up and joins.
    Mesh small = foldedPair(175.0, 0.5);
    EXPECT_EQ(small.mergeCoplanarFaces(179.f, false, false), 1u);
}

TEST(CoplanarMerge, JoinedQuadsCoverTheSameArea) {
    Mesh m = foldedPair(0.0);
    EXPECT_EQ(m.mergeCoplanarFaces(1.f, false, false), 1u);
    // The second face's corners past the shared run, then the first face's from the run's end round to its start.
    EXPECT_EQ(m.faces[0].vertexIndices, (Mesh::IndexList{4, 5, 2, 3, 0, 1}));
    EXPECT_NEAR(cgalArea(m), 2.0, 1e-6);
    // Kept empty faces stay in the list.
    Mesh kept = foldedPair(0.0);
    EXPECT_EQ(kept.mergeCoplanarFaces(1.f, false, true), 1u);
    EXPECT_EQ(kept.faces.size(), 2u);
    EXPECT_TRUE(kept.faces[1].vertexIndices.empty());
}

TEST(CoplanarMerge, TextureCoordinatesAndMaterials) {
    struct Case {
        const char* what;
        float uvOffset;
        bool otherMaterial, respect;
        std::uint64_t merged;
    };
    const Case cases[] = {
        {"equal", 0.f, false, true, 1},
        {"coordinates 0.001 apart", 0.001f, false, true, 0},
        {"coordinates 0.0009 apart", 0.0009f, false, true, 1},
        {"other material", 0.f, true, true, 0},
        {"not compared", 0.5f, true, false, 1},
    };
    for (const Case& c : cases) {
        Mesh m = foldedPair(0.0);
        // Face 0 maps positions to coordinates; face 1 has its own coordinates, shifted in u.
        for (const V3& v : m.vertices)
            m.uvSets[0].push_back({v.x, v.y});
        for (const V3& v : m.vertices)
            m.uvSets[0].push_back({v.x + c.uvOffset, v.y});
        m.faces[0].uvIndices.edit(0) = {0, 1, 2, 3};
        m.faces[1].uvIndices.edit(0) = {7, 10, 11, 8};
        if (c.otherMaterial) {
            m.faceRangeStarts = {0, 1};
            m.faceRangeMaterials = {coloured(0.2), coloured(0.9)};
        }
        EXPECT_EQ(m.mergeCoplanarFaces(1.f, c.respect, false), c.merged) << c.what;
    }
}

TEST(CoplanarMerge, ClosedOffLoopBecomesAHole) {
    // A 3 x 3 grid without its centre quad: the eight quads join into one face, and the loop
    // around the missing centre, wound against it, becomes its hole.
    Mesh m = grid(4);
    m.faces.erase(m.faces.begin() + 4);
    EXPECT_GT(m.mergeCoplanarFaces(1.f, false, false), 0u);
    ASSERT_EQ(m.faces.size(), 2u);
    ASSERT_EQ(m.holes.size(), 3u);
    const std::uint32_t outer = m.holes[0], hole = m.holes[1];
    EXPECT_EQ(m.holes[2], END);
    EXPECT_GT(m.faces[outer].normal.z, 0.f);
    EXPECT_LT(m.faces[hole].normal.z, 0.f);
    EXPECT_NEAR(Mesh::computeFaceArea(m.vertices, m.faces[hole], m.faces[hole].normal), 1.0, 1e-6);
    // CGAL measures the face with its hole as 9 - 1.
    EXPECT_NEAR(cgalArea(m), 8.0, 1e-5);
}

TEST(CoplanarMerge, HolesSharingAnEdgeJoin) {
    Mesh m = twoTouchingHoles();
    EXPECT_EQ(m.mergeCoplanarFaces(-1.f, false, false), 1u);
    ASSERT_EQ(m.faces.size(), 2u);
    EXPECT_EQ(m.holes, (Mesh::IndexList{0, 1, END}));
    EXPECT_EQ(m.faces[1].vertexIndices.size(), 6u);
    EXPECT_NEAR(cgalArea(m), 14.0, 1e-5);

    Mesh noHoles = foldedPair(0.0);
    EXPECT_EQ(noHoles.mergeCoplanarFaces(-1.f, false, false), 0u);
    EXPECT_EQ(noHoles.faces.size(), 2u);
    Mesh single = meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {face({0, 1, 2})});
    EXPECT_EQ(single.mergeCoplanarFaces(10.f, false, false), 0u);
}

TEST(CoplanarMerge, FaceFillingAHoleCancelsIt) {
    Mesh m = twoTouchingHoles();
    m.holes = {0, 1, END};
    m.faces[2] = face({4, 5, 6, 7}); // fills hole 1 exactly
    m.updateFaceNormals();
    EXPECT_EQ(m.mergeCoplanarFaces(1.f, false, false), 4u);
    ASSERT_EQ(m.faces.size(), 1u);
    EXPECT_TRUE(m.holes.empty());
    EXPECT_EQ(m.vertices.size(), 4u);
}

TEST(CoplanarMerge, HoleTouchingItsOuterFaceGetsItsOwnVertex) {
    // A triangular hole with a corner on the outer face's corner 0.
    Mesh m = meshOf({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 2, 0}, {2, 1, 0}},
                    {face({0, 1, 2, 3}), face({0, 4, 5})}, {0, 1, END});
    EXPECT_EQ(m.mergeCoplanarFaces(1.f, false, false), 0u);
    EXPECT_EQ(m.faces[0].vertexIndices, (Mesh::IndexList{0, 1, 2, 3}));
    EXPECT_EQ(m.vertices[0], V3(0, 0, 0));
    const std::uint32_t moved = m.faces[1].vertexIndices[0];
    ASSERT_EQ(moved, 6u);
    const V3 p = m.vertices[moved];
    EXPECT_NEAR(p.length(), 0.0016f, 1e-6f);
    // Into the hole: along the bisector of its corner.
    EXPECT_NEAR(p.x, p.y, 1e-6f);
    EXPECT_GT(p.x, 0.f);

    // With a selection, the new vertex takes the bit of the vertex it copies.
    Mesh selected = meshOf({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 2, 0}, {2, 1, 0}},
                           {face({0, 1, 2, 3}), face({0, 4, 5})}, {0, 1, END});
    util::VertexSelection bits(6);
    bits.set(0);
    selected.mergeCoplanarFaces(1.f, false, false, &bits);
    ASSERT_EQ(bits.size(), 7u);
    EXPECT_TRUE(bits.test(6));
    EXPECT_FALSE(bits.test(5));
}

TEST(CoplanarMerge, VertexMergingJoinsTouchingHoles) {
    // The second hole has its own copies of the shared edge's vertices; merging the copies makes
    // the holes share the edge, and the merge joins them.
    Mesh m = twoTouchingHoles();
    m.vertices.push_back(m.vertices[5]);
    m.vertices.push_back(m.vertices[6]);
    m.faces[2] = face({10, 11, 9, 8});
    m.updateFaceNormals();
    m.mergeVertices(1e-3f, 0, 0, false, nullptr, false, true);
    ASSERT_EQ(m.faces.size(), 2u);
    EXPECT_EQ(m.holes, (Mesh::IndexList{0, 1, END}));
    EXPECT_EQ(m.faces[1].vertexIndices.size(), 6u);
    EXPECT_EQ(m.vertices.size(), 10u);
}
