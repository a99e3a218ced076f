/*
 * Checks how a mesh's UV sets are normalised, projected, moved, scaled and deleted. The tests
 * build a small mesh, fill a UV set together with the faces' index lists for it, or let a
 * projection do so, then compare the result with values worked out by hand. Coordinates and
 * indices are stored apart, so an operation that drops or duplicates coordinates has to rewrite
 * the indices with them.
 */
#include "MeshTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace meshtest;
using List = Mesh::IndexList;
using UV = util::Vector2<float>;

// The three corners use coordinates 0, 1 and 2; a longer set therefore holds entries that no
// corner refers to.
Mesh triangleWithUVs(const Mesh::UVSet& uvs) {
    Mesh mesh = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {face({0, 1, 2})});
    mesh.uvSets[0] = uvs;
    mesh.faces[0].uvIndices.edit(0) = {0, 1, 2};
    return mesh;
}

TEST(MeshUVs, WholeSetNormalisation) {
    // Mode 0 scales each axis by its own range: u runs from 2 to 4 and v from 1 to 3, so (4, 1)
    // becomes (1, 0).
    Mesh mesh = triangleWithUVs({{2, 1}, {4, 1}, {4, 3}});
    EXPECT_TRUE(mesh.normalizeUVs(0, 0, 1));
    EXPECT_EQ(mesh.uvSets[0], (Mesh::UVSet{{0, 0}, {1, 0}, {1, 1}}));

    // Mode 1 divides both axes by one range to keep proportions: u spans 4 and v spans 2, so v = 2
    // becomes 2 / 4 = 0.5.
    Mesh uniform = triangleWithUVs({{0, 0}, {4, 0}, {4, 2}});
    EXPECT_TRUE(uniform.normalizeUVs(0, 1, 1));
    EXPECT_EQ(uniform.uvSets[0], (Mesh::UVSet{{0, 0}, {1, 0}, {1, 0.5f}}));

    // Mode 2 leaves v alone: u = 2 in the range 0 to 4 becomes 0.5 while its v stays 7.
    Mesh uOnly = triangleWithUVs({{0, 5}, {4, 6}, {2, 7}});
    EXPECT_TRUE(uOnly.normalizeUVs(0, 2, 1));
    EXPECT_EQ(uOnly.uvSets[0], (Mesh::UVSet{{0, 5}, {1, 6}, {0.5f, 7}}));

    // Unreferenced coordinates are dropped first.
    Mesh extra = triangleWithUVs({{2, 1}, {4, 1}, {4, 3}, {100, 100}});
    EXPECT_TRUE(extra.normalizeUVs(0, 0, 1));
    EXPECT_EQ(extra.uvSets[0].size(), 3u);

    // A set without coordinates counts as success and stays empty.
    Mesh empty = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {face({0, 1, 2})});
    EXPECT_TRUE(empty.normalizeUVs(0, 0, 1));
    EXPECT_TRUE(empty.uvSets[0].empty());
}

TEST(MeshUVs, NormalisationFailures) {
    struct Case {
        Mesh::UVSet uvs;
        int mode;
        const wchar_t* message;
    } cases[] = {
        {{{3, 0}, {3, 1}, {3, 2}}, 0, L"Cannot normalize UVs, delta u is too small: 0.000000"},
        {{{3, 0}, {3, 1}, {3, 2}}, 1, L"Cannot normalize UVs, delta u is too small: 0.000000"},
        {{{0, 3}, {2, 3}, {1, 3}}, 3, L"Cannot normalize UVs, delta v is too small: 0.000000"},
        {{{0, 3}, {2, 3}, {1, 3}}, 0, L"Cannot normalize UVs, delta v is too small: 0.000000"},
    };
    // Mode 1 fails on a flat u even though v spans 2.
    for (const Case& c : cases) {
        Mesh mesh = triangleWithUVs(c.uvs);
        std::wstring error;
        EXPECT_FALSE(mesh.normalizeUVs(0, c.mode, 1, &error));
        EXPECT_EQ(error, c.message);
        // A failed call leaves the coordinates as they were, and the message pointer may be left
        // out.
        EXPECT_EQ(mesh.uvSets[0], c.uvs);
        EXPECT_FALSE(mesh.normalizeUVs(0, c.mode, 1));
    }
    Mesh mesh = triangleWithUVs({{0, 0}, {1, 0}, {0, 1}});
    std::wstring error;
    // A mode outside the known range is refused without a message, so callers can't rely on the
    // text alone to detect failure.
    EXPECT_FALSE(mesh.normalizeUVs(0, 4, 1, &error));
    EXPECT_FALSE(mesh.normalizeUVs(0, -1, 0, &error));
    EXPECT_TRUE(error.empty());
}

TEST(MeshUVs, FaceByFaceNormalisation) {
    // Two faces sharing coordinates 1 and 2; a third face whose coordinates are all equal.
    Mesh mesh = meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 5, 0}, {6, 5, 0}, {5, 6, 0}},
                       {face({0, 1, 2}), face({0, 2, 3}), face({4, 5, 6})});
    mesh.uvSets[0] = {{0, 0}, {2, 0}, {2, 2}, {0, 4}, {7, 7}};
    mesh.faces[0].uvIndices.edit(0) = {0, 1, 2};
    mesh.faces[1].uvIndices.edit(0) = {0, 2, 3};
    mesh.faces[2].uvIndices.edit(0) = {4, 4, 4};
    // With 0 as the last argument each face is scaled by its own range and gets its own
    // coordinates, so 5 shared entries become 3 * 3 = 9. Face 1 spans 2 in u and 4 in v, which
    // turns its (2, 2) into (1, 0.5). Face 2 has no extent and keeps (7, 7), yet the call
    // succeeds.
    EXPECT_TRUE(mesh.normalizeUVs(0, 0, 0));
    ASSERT_EQ(mesh.uvSets[0].size(), 9u);
    EXPECT_EQ(mesh.faces[1].uvIndices[0], (List{3, 4, 5}));
    const Mesh::UVSet& uv = mesh.uvSets[0];
    EXPECT_EQ(uv[2], (UV(1, 1)));
    EXPECT_EQ(uv[4], (UV(1, 0.5f)));
    EXPECT_EQ(uv[5], (UV(0, 1)));
    EXPECT_EQ(uv[6], (UV(7, 7)));
}

TEST(MeshUVs, FaceByFaceNormalisesHolesWithTheirOuterFace) {
    Mesh mesh = meshOf({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {1, 2, 0}, {2, 1, 0}},
                       {face({0, 1, 2, 3}), face({4, 5, 6})}, {0, 1, Mesh::HOLE_END});
    // The hole is scaled by the outer face's range of 4, so (1, 2) becomes (0.25, 0.5). Scaled by
    // its own range it would become (0, 1) and no longer sit inside the outer face.
    mesh.uvSets[0] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {1, 1}, {1, 2}, {2, 1}};
    mesh.faces[0].uvIndices.edit(0) = {0, 1, 2, 3};
    mesh.faces[1].uvIndices.edit(0) = {4, 5, 6};
    EXPECT_TRUE(mesh.normalizeUVs(0, 0, 0));
    ASSERT_EQ(mesh.uvSets[0].size(), 7u);
    EXPECT_EQ(mesh.faces[1].uvIndices[0], (List{4, 5, 6}));
    EXPECT_EQ(mesh.uvSets[0][5], (UV(0.25f, 0.5f)));
}

TEST(MeshUVs, ProjectTranslateScaleDelete) {
    Mesh mesh = meshOf({{1, 2, 3}, {1, 0, 0}, {0, 1, 0}}, {face({0, 1, 2})});
    mesh.projectUVs(2, Matrix<float>());
    ASSERT_EQ(mesh.uvSets[2].size(), 3u);
    EXPECT_EQ(mesh.uvSets[2][0], (UV(-2, 2)));
    EXPECT_EQ(mesh.faces[0].uvIndices[2], (List{0, 1, 2}));

    // Moving and scaling change coordinates only: (-2 + 1, 2 - 1) gives (-1, 1), then (-1 * 2, 1 *
    // 3) gives (-2, 3). The indices stay valid.
    mesh.translateUVs(2, 1.f, -1.f);
    EXPECT_EQ(mesh.uvSets[2][0], (UV(-1, 1)));
    mesh.scaleUVs(2, 2.f, 3.f);
    EXPECT_EQ(mesh.uvSets[2][0], (UV(-2, 3)));
    EXPECT_EQ(mesh.faces[0].uvIndices[2], (List{0, 1, 2}));

    // Deleting must clear the faces' lists as well, or they would point into an empty set.
    mesh.deleteUVSet(2);
    EXPECT_TRUE(mesh.uvSets[2].empty());
    EXPECT_TRUE(mesh.faces[0].uvIndices[2].empty());
}

} // namespace
