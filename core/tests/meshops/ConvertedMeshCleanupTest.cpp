#include "MeshOpsSupport.h"
#include "core/moxx/geometry/MeshConversion.h"

#include <gtest/gtest.h>

using namespace meshops;

// The clean-up of converted meshes runs the short-edge collapse and the spike removal by turns
// and then the hole repair, and reports their counts.
TEST(ConvertedMeshCleanup, ShortEdgesSpikesAndHoles) {
    Mesh m = meshOf(
        {
            {0, 0, 0},
            {4, 0, 0},
            {4, 4, 0},
            {0, 4, 0}, // outer face
            {1, 1, 0},
            {2, 1, 0},
            {2, 2, 0},
            {1, 2, 0}, // its hole, wound like the outer face
            // A spike whose base is only 5e-4 wide: cutting it leaves that short edge behind,
            // so only a second collapse pass after the spike pass finds it.
            {9, -1, 0},
            {10, -0.00025f, 0},
            {30, 0, 0},
            {10, 0.00025f, 0},
            {9, 1, 0},
        },
        {face({0, 1, 2, 3}), face({4, 5, 6, 7}), face({8, 9, 10, 11, 12})}, {0, 1, 99, Mesh::HOLE_END});

    std::wstring report = L"before\n";
    cleanupConvertedMesh(L"g", m, &report);

    EXPECT_EQ(report,
              L"before\nGeometry 'g (mesh: m)' contained: 1 illegal hole structure entries (removed); 1 hole(s) with "
              L"wrong vertex order (inverted); 1 0-length edges (removed); 1 0-angles (removed); \n");
    ASSERT_EQ(m.faces.size(), 3u);
    EXPECT_EQ(m.holes, (Mesh::IndexList{0, 1, Mesh::HOLE_END}));
    EXPECT_LT(m.faces[1].normal.z, 0.f);
    EXPECT_EQ(m.faces[2].vertexIndices.size(), 3u);
    EXPECT_EQ(m.vertices.size(), 11u);
}

TEST(ConvertedMeshCleanup, HoleOutsideItsBoundary) {
    Mesh m = meshOf({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {3, 1, 0}, {3, 2, 0}, {6, 2, 0}, {6, 1, 0}},
                    {face({0, 1, 2, 3}), face({4, 5, 6, 7})}, {0, 1, Mesh::HOLE_END});
    std::wstring report;
    cleanupConvertedMesh(L"g", m, &report);
    EXPECT_EQ(report, L"Geometry 'g (mesh: m)' contained: 1 hole(s) outside its boundary (removed); \n");
    EXPECT_EQ(m.faces.size(), 1u);
    EXPECT_EQ(m.vertices.size(), 4u);
}
