// Welding the vertices a cut created: renumbered faces, consecutive duplicates removed, distance
// caches cut back.
#include "MeshTestSupport.h"

#include "util/meshops/DuplicateVertices.h"

#include <gtest/gtest.h>

namespace {

using namespace meshtest;
using List = Mesh::IndexList;

// An old quad 0..3 and new vertices from 4 on: 4 lies 7e-4 from old vertex 1, 7 lies 5e-4 from
// new vertex 5, and 6 lies 9e-4 from 5 and stays.
struct CutFixture {
    Mesh::VertexList vertices{{0, 0, 0},       {1, 0, 0}, {1, 1, 0},         {0, 1, 0},
                              {1.0007f, 0, 0}, {2, 0, 0}, {2, 0.0009f, 0.f}, {2, 0, 0.0005f}};
    Mesh::PolygonList faces{face({0, 1, 2, 3}), face({1, 4, 5}),    face({4, 5, 6, 2}),
                            face({5, 7, 6, 0}), face({5, 6, 3, 7}), face({3, 2})};
    CutFixture() {
        faces[3].normalIndices = {10, 11, 12, 13};
        faces[3].uvIndices.edit(2) = {20, 21, 22, 23};
    }
};

TEST(DuplicateVertices, MergesNewVerticesAndRepairsTheFaces) {
    CutFixture m;
    EXPECT_EQ(util::mergeDuplicateVertices(4, m.vertices, m.faces, false), 2u);
    // New vertex 4 is old 5, new 5 is old 6; old 4 went to 1, old 7 to old 5.
    EXPECT_EQ(m.vertices, (Mesh::VertexList{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 0.0009f, 0.f}}));
    ASSERT_EQ(m.faces.size(), 6u);
    EXPECT_EQ(m.faces[0].vertexIndices, (List{0, 1, 2, 3}));
    EXPECT_TRUE(m.faces[1].vertexIndices.empty()); // two of its corners merged
    EXPECT_EQ(m.faces[2].vertexIndices, (List{1, 4, 5, 2}));
    EXPECT_EQ(m.faces[3].vertexIndices, (List{4, 5, 0})); // a quad losing a corner
    EXPECT_EQ(m.faces[3].normalIndices, (List{10, 12, 13}));
    EXPECT_EQ(m.faces[3].uvIndices[2], (List{20, 22, 23}));
    EXPECT_EQ(m.faces[4].vertexIndices, (List{4, 5, 3})); // its last corner equal to its first
    EXPECT_EQ(m.faces[5].vertexIndices, (List{3, 2}));    // no index changed: left alone
}

TEST(DuplicateVertices, RemovesEmptiedFacesInOrder) {
    CutFixture m;
    EXPECT_EQ(util::mergeDuplicateVertices(4, m.vertices, m.faces, true), 2u);
    ASSERT_EQ(m.faces.size(), 5u);
    EXPECT_EQ(m.faces[1].vertexIndices, (List{1, 4, 5, 2}));
    EXPECT_EQ(m.faces[4].vertexIndices, (List{3, 2}));
}

TEST(DuplicateVertices, OnlyVerticesFromTheStartMove) {
    // From index 6 on only vertex 7 is new: it meets old vertex 5, vertex 4 stays where it is.
    CutFixture m;
    EXPECT_EQ(util::mergeDuplicateVertices(6, m.vertices, m.faces, false), 1u);
    EXPECT_EQ(m.vertices.size(), 7u);
    EXPECT_EQ(m.faces[1].vertexIndices, (List{1, 4, 5}));
    EXPECT_EQ(m.faces[4].vertexIndices, (List{5, 6, 3}));
    // Without vertex 7 nothing from 5 on is close to anything: nothing changes.
    CutFixture apart;
    apart.vertices.resize(7);
    const Mesh::PolygonList before = apart.faces;
    EXPECT_EQ(util::mergeDuplicateVertices(5, apart.vertices, apart.faces, true), 0u);
    EXPECT_EQ(apart.vertices.size(), 7u);
    for (std::size_t f = 0; f < before.size(); ++f)
        EXPECT_EQ(apart.faces[f].vertexIndices, before[f].vertexIndices);
}

TEST(DuplicateVertices, CutVerticesCutTheCachesBack) {
    CutFixture m;
    std::vector<std::vector<float>> caches{std::vector<float>(8, 1.f), std::vector<float>(6, 2.f),
                                           std::vector<float>(3, 3.f)};
    EXPECT_EQ(util::mergeCutVertices(4, m.vertices, caches, m.faces, true), 2u);
    EXPECT_EQ(caches[0], std::vector<float>(4, 1.f));
    EXPECT_EQ(caches[1], std::vector<float>(4, 2.f));
    EXPECT_EQ(caches[2], std::vector<float>(3, 3.f)); // shorter ones are left alone

    // Nothing merged: the caches stay valid and whole.
    Mesh::VertexList apart{{0, 0, 0}, {1, 0, 0}, {0.9991f, 0, 0}};
    Mesh::PolygonList faces{face({0, 1, 2})};
    std::vector<std::vector<float>> whole{std::vector<float>(3, 1.f)};
    EXPECT_EQ(util::mergeCutVertices(2, apart, whole, faces, true), 0u);
    EXPECT_EQ(whole[0].size(), 3u);
    EXPECT_EQ(faces.size(), 1u);
}

} // namespace
