#include "MeshOpsSupport.h"
#include "util/mesh/IndexLists.h"

#include <gtest/gtest.h>

using namespace meshops;

TEST(CornerEdits, InsertCornerFrom) {
    struct Case {
        std::size_t position;
        bool edgeNormals;
        std::size_t returned;
        Mesh::IndexList vertices, normals, uvs;
    };
    // Polygon (a, b, c) = (0, 1, 2) with normals (10, 11, 12) and coordinates (20, 21, 22); the
    // inserted corner x is vertex 7 with normal 17 and coordinate 27.
    const Case cases[] = {
        {0, false, 3, {0, 1, 2, 7}, {10, 11, 12, 17}, {20, 21, 22, 27}},
        {1, false, 1, {0, 7, 1, 2}, {10, 17, 11, 12}, {20, 27, 21, 22}},
        // Edge normals: both halves of the split edge keep its normal.
        {1, true, 1, {0, 7, 1, 2}, {10, 10, 11, 12}, {20, 27, 21, 22}},
        {0, true, 3, {0, 1, 2, 7}, {10, 11, 12, 12}, {20, 21, 22, 27}},
    };
    for (const Case& c : cases) {
        Mesh::Polygon p = face({0, 1, 2});
        p.normalIndices = {10, 11, 12};
        p.uvIndices.edit(4) = {20, 21, 22};
        p.edgeNormals = c.edgeNormals;
        Mesh::Polygon other = face({5, 7});
        other.normalIndices = {15, 17};
        other.uvIndices.edit(4) = {25, 27};
        other.edgeNormals = c.edgeNormals;
        EXPECT_EQ(p.insertCornerFrom(other, 1, c.position), c.returned);
        EXPECT_EQ(p.vertexIndices, c.vertices) << c.position << c.edgeNormals;
        EXPECT_EQ(p.normalIndices, c.normals) << c.position << c.edgeNormals;
        EXPECT_EQ(p.uvIndices[4], c.uvs) << c.position << c.edgeNormals;
        EXPECT_TRUE(p.uvIndices[0].empty());
    }
}

TEST(CornerEdits, MakeVerticesUnique) {
    Mesh::VertexList v{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    Mesh::Polygon p = face({0, 1, 0, 2, 0});
    p.duplicateRepeatedVertices(v);
    // Every use of vertex 0 but the last gets a copy of its own.
    EXPECT_EQ(p.vertexIndices, (Mesh::IndexList{3, 1, 4, 2, 0}));
    ASSERT_EQ(v.size(), 5u);
    EXPECT_EQ(v[3], v[0]);
    EXPECT_EQ(v[4], v[0]);
}

// A polygon carrying normals or a set that the inserted corner's polygon lacks keeps one entry
// per corner: the neighbouring entry is repeated (the split edge's normal with edge normals).
TEST(CornerEdits, InsertCornerFromKeepsListsTheOtherPolygonLacks) {
    for (const bool edgeNormals : {false, true}) {
        for (const std::size_t position : {std::size_t(0), std::size_t(2)}) {
            Mesh::Polygon p = face({0, 1, 2});
            p.normalIndices = {10, 11, 12};
            p.uvIndices.edit(3) = {30, 31, 32};
            p.edgeNormals = edgeNormals;
            const Mesh::Polygon bare = face({7});
            p.insertCornerFrom(bare, 0, position);
            ASSERT_EQ(p.vertexIndices.size(), 4u);
            EXPECT_EQ(p.normalIndices.size(), 4u);
            EXPECT_EQ(p.uvIndices[3].size(), 4u);
            EXPECT_EQ(p.edgeNormals, edgeNormals);
            EXPECT_TRUE(p.uvIndices[0].empty());
            const Mesh::IndexList normals = position == 0 ? Mesh::IndexList{10, 11, 12, 12}
                                                          : Mesh::IndexList{10, 11, 11, 12};
            EXPECT_EQ(p.normalIndices, normals) << edgeNormals << position;
        }
    }
}

TEST(CornerEdits, ReverseIndicesShifts) {
    struct Case {
        std::size_t shift;
        Mesh::IndexList in, out;
    };
    const Case cases[] = {
        {1, {0, 1, 2, 3}, {1, 0, 3, 2}},
        {0, {0, 1, 2, 3}, {0, 3, 2, 1}},
        {2, {0, 1, 2, 3}, {2, 1, 0, 3}},
        {1, {5}, {5}},
        {1, {}, {}},
    };
    for (const Case& c : cases) {
        Mesh::IndexList list = c.in;
        util::reverseIndices(list, c.shift);
        EXPECT_EQ(list, c.out) << c.shift << " " << c.in.size();
    }
}
