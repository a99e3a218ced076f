#include "MeshTestSupport.h"

#include <boost/dynamic_bitset.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

using namespace meshtest;
using List = Mesh::IndexList;

// n separate triangles far apart (vertex 3i, 3i + 1, 3i + 2 for triangle i).
Mesh triangles(std::uint32_t n) {
    Mesh::VertexList v;
    Mesh::PolygonList f;
    for (std::uint32_t i = 0; i < n; ++i) {
        const float x = 10.f * float(i);
        v.insert(v.end(), {{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}});
        f.push_back(face({3 * i, 3 * i + 1, 3 * i + 2}));
    }
    return meshOf(v, f);
}

TEST(MeshMerge, CoincidentVerticesFoldIntoTheFirst) {
    Mesh mesh = triangles(4);
    mesh.vertices[9] = mesh.vertices[5]; // vertex 9 starts triangle 3
    mesh.updateFaceNormals();
    EXPECT_EQ(mesh.mergeVertices(1e-8f), 1u);
    EXPECT_EQ(mesh.vertices.size(), 11u);
    EXPECT_EQ(mesh.faces[3].vertexIndices, (List{5, 9, 10}));
    EXPECT_EQ(mesh.vertices[9], V3(31.f, 0.f, 0.f)); // old vertex 10 moved down
}

TEST(MeshMerge, ToleranceIsInclusive) {
    const float t = 0.01f;
    const float exact = t; // distance measured in double from the float coordinates
    const float beyond = std::nextafter(t, 1.f);
    for (auto [offset, merged] : {std::pair{exact, 1u}, std::pair{beyond, 0u}}) {
        Mesh mesh = triangles(2);
        mesh.vertices[3] = {offset, 0.f, 0.f};
        mesh.vertices[4] = {2.f, 5.f, 0.f};
        mesh.vertices[5] = {1.f, 5.f, 0.f};
        mesh.updateFaceNormals();
        EXPECT_EQ(mesh.mergeVertices(t), merged) << offset;
    }
}

TEST(MeshMerge, NothingIncomingStillCleansUp) {
    Mesh mesh = triangles(2);
    mesh.vertices.push_back({50.f, 50.f, 50.f}); // unused
    mesh.faces[1].vertexIndices = {3, 3, 4, 5};  // consecutive duplicate
    EXPECT_EQ(mesh.mergeVertices(0.01f, mesh.vertices.size()), 0u);
    EXPECT_EQ(mesh.vertices.size(), 6u);
    EXPECT_EQ(mesh.faces[1].vertexIndices, (List{3, 4, 5}));
    EXPECT_EQ(mesh.faces[1].normal, V3(0.f, 0.f, 1.f));
    Mesh empty("e", Mesh::VertexList{{0, 0, 0}, {0, 0, 0}}, Mesh::PolygonList{});
    EXPECT_EQ(empty.mergeVertices(1.f), 0u);
    EXPECT_EQ(empty.vertices.size(), 2u);
}

TEST(MeshMerge, PinchedFacesKeepSeparateRuns) {
    // Quad with corners 0 and 2 on one spot: two separate runs, nothing merges.
    Mesh pinched = meshOf({{0, 0, 0}, {1, -1, 0}, {0, 0, 0}, {-1, -1, 0}}, {face({0, 1, 2, 3})});
    EXPECT_EQ(pinched.mergeVertices(0.01f), 0u);
    EXPECT_EQ(pinched.vertices.size(), 4u);
    // Corners 0 and 1 on one spot: one run, merged, the quad becomes a triangle.
    Mesh run = meshOf({{0, 0, 0}, {0, 0, 0.001f}, {1, 1, 0}, {0, 1, 0}}, {face({0, 1, 2, 3})});
    run.faces[0].normal = {0.f, 0.f, 1.f};
    EXPECT_EQ(run.mergeVertices(0.01f), 1u);
    EXPECT_EQ(run.faces[0].vertexIndices, (List{0, 1, 2}));
}

TEST(MeshMerge, AFaceWithEveryCornerInAClusterStillKeepsItsPinchApart) {
    // Two copies of an n-gon weld corner to corner, so every corner of the first is in a cluster;
    // its corners 0 and n / 2 lie on one spot besides. Below and above the corner count that is
    // compared pairwise, the pinch is found and the face keeps distinct corners.
    for (std::uint32_t n : {5u, 8u, 9u, 12u}) {
        Mesh::VertexList v;
        for (std::uint32_t copy = 0; copy < 2; ++copy)
            for (std::uint32_t i = 0; i < n; ++i) {
                const float angle = 6.2831853f * float(i) / float(n);
                v.push_back({std::cos(angle), std::sin(angle), 0.f});
            }
        v[n / 2] = v[0];
        v[n + n / 2] = v[0];
        Mesh::Polygon first, second;
        for (std::uint32_t i = 0; i < n; ++i) {
            first.vertexIndices.push_back(i);
            second.vertexIndices.push_back(2 * n - 1 - i);
        }
        Mesh mesh = meshOf(v, {first, second});
        EXPECT_GT(mesh.mergeVertices(0.01f), 0u) << n;
        List corners = mesh.faces[0].vertexIndices;
        ASSERT_GE(corners.size(), 3u) << n;
        std::sort(corners.begin(), corners.end());
        EXPECT_EQ(std::adjacent_find(corners.begin(), corners.end()), corners.end()) << n;
    }
}

TEST(MeshMerge, HoleVertexStaysOffItsOuterFace) {
    // Outer square 0..3 and a hole triangle 4..6 whose vertex 4 touches outer corner 0.
    Mesh mesh = meshOf({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0.001f, 0.001f, 0}, {1, 2, 0}, {2, 1, 0}},
                       {face({0, 1, 2, 3}), face({4, 5, 6})}, {0, 1, Mesh::HOLE_END});
    EXPECT_EQ(mesh.mergeVertices(0.01f, 4, 0, false, nullptr, false, false), 0u);
    EXPECT_EQ(mesh.vertices.size(), 7u);

    // Without the hole table the same vertex is welded.
    Mesh plain = mesh;
    plain.holes.clear();
    EXPECT_EQ(plain.mergeVertices(0.01f, 4), 1u);
}

TEST(MeshMerge, HoleVerticesOfDifferentHolesAreSeparatedWhenHolesArePreserved) {
    // Two hole triangles of one outer face touch at one spot; preserving holes keeps them apart.
    Mesh mesh = meshOf({{0, 0, 0},
                        {9, 0, 0},
                        {9, 9, 0},
                        {0, 9, 0},
                        {4, 4, 0},
                        {5, 3, 0},
                        {3, 3, 0},
                        {4, 4.001f, 0},
                        {3, 5, 0},
                        {5, 5, 0}},
                       {face({0, 1, 2, 3}), face({4, 5, 6}), face({7, 8, 9})}, {0, 1, 2, Mesh::HOLE_END});
    Mesh preserved = mesh;
    EXPECT_EQ(preserved.mergeVertices(0.01f, 0, 0, false, nullptr, false, true), 0u);
    EXPECT_EQ(preserved.vertices.size(), 10u);
    // The default hole step removes both hole vertices from the cluster as well.
    EXPECT_EQ(mesh.mergeVertices(0.01f), 0u);
}

TEST(MeshMerge, FlippingMergesAreReleasedAboveTheThreshold) {
    // Vertex 3, the tip of the thin triangle (4, 5, 3), lies 0.14 across its base from vertex 2 of
    // another face: welding it into vertex 2 would turn the triangle over.
    const Mesh mesh = meshOf({{0.5f, -1, 0}, {1.5f, -1, 0}, {0.5f, -0.09f, 0}, {0.5f, 0.05f, 0}, {0, 0, 0}, {1, 0, 0}},
                             {face({2, 0, 1}), face({4, 5, 3})});
    const V3 up = mesh.faces[1].normal;
    ASSERT_EQ(up, V3(0.f, 0.f, 1.f));
    Mesh high = mesh;
    EXPECT_EQ(high.mergeVertices(0.2f), 0u);
    EXPECT_EQ(high.faces[1].normal, up);
    // At 0.15 the flip test does not run: the triangle is welded and turned over.
    Mesh low = mesh;
    EXPECT_EQ(low.mergeVertices(0.15f, 0, 0, true), 1u);
    EXPECT_EQ(low.faces[1].normal, -up);
}

TEST(MeshMerge, SelectionLimitsTheMergeAndFollowsTheVertices) {
    Mesh mesh = triangles(3);
    mesh.vertices[3] = mesh.vertices[0]; // a pair, selected
    mesh.vertices[6] = mesh.vertices[1]; // a pair, 6 not selected
    mesh.updateFaceNormals();
    util::VertexSelection selection(9);
    for (std::size_t i : {0u, 1u, 3u, 8u})
        selection.set(i);
    EXPECT_EQ(mesh.mergeVertices(0.01f, 0, 0, false, nullptr, false, false, &selection), 1u);
    ASSERT_EQ(mesh.vertices.size(), 8u);
    ASSERT_EQ(selection.size(), 8u);
    const bool expected[8] = {true, true, false, false, false, false, false, true};
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(selection.test(i), expected[i]) << i;
    EXPECT_EQ(mesh.faces[1].vertexIndices, (List{0, 3, 4}));
}

TEST(MeshMerge, EdgesAndPointsFollowTheRenumbering) {
    // Without renumbering the edge and the point would name vertices that moved or vanished.
    Mesh mesh = triangles(3);
    mesh.vertices[3] = mesh.vertices[0];
    mesh.updateFaceNormals();
    mesh.edges.emplace_back(4u, 8u, V3(0.f, 1.f, 0.f));
    mesh.points.emplace_back(3u, V3(0.f, 1.f, 0.f));
    EXPECT_EQ(mesh.mergeVertices(0.01f), 1u);
    ASSERT_EQ(mesh.vertices.size(), 8u);
    EXPECT_EQ(mesh.edges[0].vertexIndices, (List{3, 7}));
    EXPECT_EQ(mesh.points[0].vertexIndices, (List{0}));
    EXPECT_EQ(mesh.vertices[mesh.edges[0].vertexIndices[1]], V3(20.f, 1.f, 0.f));
}

TEST(MeshMerge, CollapsedFacesAreReportedAndTheirVerticesGo) {
    // Triangle 1 loses a corner to the weld: it is removed, named in the list, and its other
    // corners go unless degenerate faces are kept.
    struct Case {
        bool keepDegenerate;
        std::size_t vertices;
        List removed, faceOne;
        bool selected[8];
    };
    for (const Case& c : {Case{false, 6, {1}, {3, 4, 5}, {false, false, false, false, false, true}},
                          Case{true, 8, {7}, {}, {false, false, false, true, true, false, false, true}}}) {
        Mesh mesh = triangles(3);
        mesh.vertices[4] = mesh.vertices[3];
        util::VertexSelection selection(9);
        for (std::size_t i : {3u, 4u, 5u, 8u})
            selection.set(i);
        List removed{7};
        EXPECT_EQ(mesh.mergeVertices(0.01f, 0, 0, c.keepDegenerate, &removed, false, false, &selection), 1u);
        EXPECT_EQ(mesh.vertices.size(), c.vertices);
        EXPECT_EQ(removed, c.removed);
        EXPECT_EQ(mesh.faces[1].vertexIndices, c.faceOne);
        EXPECT_EQ(mesh.faces[1].normal, c.keepDegenerate ? V3(0.f, 1.f, 0.f) : V3(0.f, 0.f, 1.f));
        ASSERT_EQ(selection.size(), c.vertices);
        for (std::size_t i = 0; i < c.vertices; ++i)
            EXPECT_EQ(selection.test(i), c.selected[i]) << c.keepDegenerate << " " << i;
    }
    // Nothing removed: the list is emptied all the same.
    Mesh mesh = triangles(2);
    List removed{7};
    EXPECT_EQ(mesh.mergeVertices(0.01f, 0, 0, false, &removed), 0u);
    EXPECT_TRUE(removed.empty());
}

// Random welding input: groups of close copies spread over a box, as separate triangles.
Mesh scattered(std::uint32_t triangleCount, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> where(0.f, 20.f), jitter(-0.004f, 0.004f);
    std::vector<V3> spots(triangleCount);
    for (V3& s : spots)
        s = {where(random), where(random), where(random)};
    Mesh::VertexList v;
    Mesh::PolygonList f;
    for (std::uint32_t i = 0; i < triangleCount; ++i) {
        const V3 a = spots[i], b = spots[(i * 7 + 3) % triangleCount], c = spots[(i * 13 + 5) % triangleCount];
        for (const V3& p : {a, b, c})
            v.push_back({p.x + jitter(random), p.y + jitter(random), p.z + jitter(random)});
        f.push_back(face({3 * i, 3 * i + 1, 3 * i + 2}));
    }
    return meshOf(v, f);
}

TEST(MeshMerge, ScanAndOctreeWeldAlike) {
    // Without existing vertices: 999 vertices in range take the scan, 1001 the octree.
    for (std::uint32_t count : {333u, 334u}) {
        const Mesh source = scattered(count, 11);
        Mesh::ClusterList scan, octree;
        Mesh::clusterVerticesBruteForce(source.vertices, 0.01f, 0, 0, nullptr, scan);
        Mesh::clusterVerticesWithOctree(source.vertices, 0.01f, 0, 0, nullptr, octree);
        EXPECT_FALSE(scan.empty());
        EXPECT_EQ(scan, octree) << source.vertices.size();
    }
    Mesh a = scattered(333, 11), b = scattered(333, 11);
    b.vertices.insert(b.vertices.end(), {{-100, -100, -100}, {-200, -200, -200}}); // 1001, unused
    const std::size_t merged = a.mergeVertices(0.01f);
    EXPECT_GT(merged, 0u);
    EXPECT_EQ(b.mergeVertices(0.01f), merged);
    EXPECT_EQ(a.vertices, b.vertices);
    ASSERT_EQ(a.faces.size(), b.faces.size());
    for (std::size_t f = 0; f < a.faces.size(); ++f)
        EXPECT_EQ(a.faces[f].vertexIndices, b.faces[f].vertexIndices);

    // 1225 vertices in range with 119 (scan) or 120 (octree) incoming, each a near copy of a
    // different existing vertex: every one welds to its original either way.
    for (std::size_t incoming : {119u, 120u}) {
        Mesh mesh = grid(35); // 1225 vertices, one apart
        const std::size_t first = mesh.vertices.size() - incoming;
        for (std::size_t i = 0; i < incoming; ++i) {
            const V3 original = mesh.vertices[i];
            mesh.vertices[first + i] = {original.x + 0.001f, original.y, original.z};
        }
        Mesh::ClusterList scan, octree;
        Mesh::clusterVerticesBruteForce(mesh.vertices, 0.002f, first, 0, nullptr, scan);
        Mesh::clusterVerticesWithOctree(mesh.vertices, 0.002f, first, 0, nullptr, octree);
        EXPECT_EQ(scan, octree) << incoming;
        EXPECT_EQ(scan.size(), incoming);
        EXPECT_EQ(mesh.mergeVertices(0.002f, first, 0, true), incoming);
    }
}

TEST(MeshMerge, OctreeFailureNamesTheVertex) {
    Mesh mesh = scattered(400, 3);
    mesh.vertices[500] = {std::nanf(""), 1.5f, 2.f};
    const Mesh before = mesh;
    try {
        mesh.mergeVertices(0.01f);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Merge failed : Vertex (nan, 1.5, 2) not found in octree.");
    }
    EXPECT_EQ(mesh.vertices.size(), before.vertices.size());
    EXPECT_EQ(mesh.faces[0].vertexIndices, before.faces[0].vertexIndices);
}

TEST(MeshMerge, ExistingVerticesAbsorbButNeverMove) {
    Mesh mesh = triangles(3);
    mesh.vertices[6] = mesh.vertices[0];
    mesh.vertices[7] = mesh.vertices[1];
    mesh.vertices[3] = {0.f, 0.005f, 0.f}; // an existing vertex close to 0: never merged with it
    mesh.updateFaceNormals();
    EXPECT_EQ(mesh.mergeVertices(0.01f, 6), 2u);
    EXPECT_EQ(mesh.faces[2].vertexIndices, (List{0, 1, 6}));
    EXPECT_EQ(mesh.vertices.size(), 7u);
}

} // namespace
