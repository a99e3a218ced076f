// Geometry split along axis and texture-coordinate positions: n + 1 geometries, closed capped
// slabs (CGAL), positions below, between or out of order, and the texture tolerance.
#include "util/meshcuts/GeometrySplit.h"
#include "CutsTestSupport.h"
#include "util/mesh/CoreGeometry.h"

#include <gtest/gtest.h>

namespace {

using namespace cutstest;

// The mesh is copied, so a split that changes its geometry can't alter the caller's mesh, and one
// source can feed several splits.
CoreGeometryRef geometryOf(const Mesh& m) {
    return CoreGeometryRef(new CoreGeometry("g", std::make_unique<Mesh>(m)));
}

// Sums over the meshes of the geometry, so one without meshes counts as 0 rather than failing.
std::size_t faceCount(const CoreGeometryRef& g) {
    std::size_t n = 0;
    for (const auto& m : g->meshes)
        n += m->faces.size();
    return n;
}

TEST(GeometrySplit, TheCubeAtHalfAndOneGivesTwoClosedHalfBoxesAndAnEmptyRest) {
    // The five null entries must be gone afterwards: the split replaces what the vector held, and
    // two positions give three entries.
    std::vector<CoreGeometryRef> out(5);
    splitGeometryAlongAxis(geometryOf(cube()), Matrix<float>(), 0, {0.5f, 1.f}, out);
    ASSERT_EQ(out.size(), 3u);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out[i]->name, "from split");
        ASSERT_EQ(out[i]->meshes.size(), 1u);
        const SolidVerdict v = judgeSolid(*out[i]->meshes[0]);
        EXPECT_TRUE(v.built && v.closed && v.outward);
        EXPECT_NEAR(v.volume, 0.5, 1e-5);
        const util::AABB<float> box = out[i]->getBoundingBox();
        // Slab i runs from 0.5 * i to 0.5 * (i + 1), so i = 1 covers x from 0.5 to 1.
        EXPECT_NEAR(box.min.x, 0.5f * static_cast<float>(i), 1e-6);
        EXPECT_NEAR(box.max.x, 0.5f * static_cast<float>(i + 1), 1e-6);
    }
    // The position 1 is the far side of the cube, so nothing is left over, yet the rest still has
    // its entry, a geometry without meshes.
    EXPECT_TRUE(out[2]->meshes.empty());
}

TEST(GeometrySplit, PositionsThatLeaveNothingBelowThem) {
    struct Case {
        const char* name;
        std::vector<float> positions;
        std::vector<std::size_t> meshes; // meshes per entry
    };
    // An entry that gets nothing stays in the list with 0 meshes, so indices keep matching
    // positions. For 0.5 then 0.2, the first cut takes all below 0.5, the second finds nothing
    // below 0.2 in what is left, and the part above 0.5 ends up in the last entry.
    const Case cases[] = {
        {"no positions", {}, {1}},
        {"below the mesh", {-1.f}, {0, 1}},
        {"not ascending", {0.5f, 0.2f}, {1, 0, 1}},
        {"within 8e-4 of a corner", {1.f - 5e-4f}, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CoreGeometryRef> out;
        splitGeometryAlongAxis(geometryOf(cube()), Matrix<float>(), 0, c.positions, out);
        ASSERT_EQ(out.size(), c.meshes.size());
        for (std::size_t i = 0; i < out.size(); ++i)
            EXPECT_EQ(out[i]->meshes.size(), c.meshes[i]) << i;
    }
    // A corner within 8e-4 of the position lies on the cut: the box keeps its extent.
    std::vector<CoreGeometryRef> out;
    splitGeometryAlongAxis(geometryOf(cube()), Matrix<float>(), 0, {1.f - 5e-4f}, out);
    // Compared exactly: the corner at 1 must neither move to 0.9995 nor be cut off there.
    EXPECT_EQ(out[0]->getBoundingBox().max.x, 1.f);
    EXPECT_EQ(faceCount(out[0]), 6u);
}

TEST(GeometrySplit, TheTransformScalesBeforeTheCut) {
    std::vector<CoreGeometryRef> out;
    // The unit cube becomes 10 wide, so 2.5 leaves volumes 2.5 and 7.5. Measured before scaling,
    // 2.5 would lie beyond the cube and the second entry would be empty.
    splitGeometryAlongAxis(geometryOf(cube()), scale(10.f, 1.f, 1.f), 0, {2.5f}, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_NEAR(judgeSolid(*out[0]->meshes[0]).volume, 2.5, 1e-4);
    EXPECT_NEAR(judgeSolid(*out[1]->meshes[0]).volume, 7.5, 1e-4);
}

TEST(GeometrySplit, AnExtrudedLFallsIntoClosedSlabsOfItsVolume) {
    // The L footprint 20 x 20 less its 10 x 10 corner, extruded by 10, in slabs of 5 along x.
    const std::vector<std::pair<float, float>> ring{{0, 0}, {0, 20}, {10, 20}, {10, 10}, {20, 10}, {20, 0}};
    Mesh::VertexList v;
    for (const float y : {0.f, 10.f})
        for (const auto& [x, z] : ring)
            v.push_back({x, y, z});
    // Vertices 0 to 5 are the ring at y = 0 and 6 to 11 the same ring at y = 10, so i + 6 lies
    // above i. The two caps run in opposite directions, and the sides pass each shared edge
    // against the cap, as a closed solid needs.
    Mesh::PolygonList faces{face({5, 4, 3, 2, 1, 0}), face({6, 7, 8, 9, 10, 11})};
    for (std::uint32_t i = 0; i < 6; ++i) {
        const std::uint32_t j = (i + 1) % 6;
        faces.push_back(face({i, j, j + 6, i + 6}));
    }
    auto prism = std::make_unique<Mesh>(meshOf(v, faces));
    // The winding is consistent over the whole prism, so turning all faces at once is enough if
    // they point inward.
    if (!judgeSolid(*prism).outward)
        prism->invertFaces();
    // (20 * 20 - 10 * 10) * 10 = 3000.
    ASSERT_NEAR(judgeSolid(*prism).volume, 3000.0, 1e-3);
    // The geometry's own box is its scope: the size matrix takes it back to 20 x 10 x 20.
    std::vector<CoreGeometryRef> out;
    splitGeometryAlongAxis(geometryOf(*prism), scale(20.f, 10.f, 20.f), 0, {5.f, 10.f, 15.f, 21.f}, out);
    ASSERT_EQ(out.size(), 5u);
    // Up to x = 10 a slab is 5 * 20 * 10 = 1000, beyond it the L is only 10 deep, so 5 * 10 * 10 =
    // 500. The last position, 21, lies past the end at 20: the fourth slab stops there and the
    // fifth entry is empty.
    const double expected[] = {1000.0, 1000.0, 500.0, 500.0};
    double sum = 0.0;
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(out[i]->meshes.size(), 1u);
        const SolidVerdict v = judgeSolid(*out[i]->meshes[0]);
        EXPECT_TRUE(v.built && v.closed && v.outward);
        EXPECT_NEAR(v.volume, expected[i], 1e-3);
        sum += v.volume;
    }
    EXPECT_NEAR(sum, 3000.0, 1e-3);
    EXPECT_TRUE(out[4]->meshes.empty());
}

TEST(GeometrySplit, TextureCoordinatesCutWithinTheirScaledTolerance) {
    // A 10 wide box whose u runs 0 .. 2 along x: 8e-4 units are 1.6e-4 in u.
    Mesh m = cube();
    // One coordinate per vertex, in vertex order, so that the faces below can use their vertex
    // indices as texture indices too.
    for (const V3& v : m.vertices)
        m.uvSets[0].emplace_back(v.x * 2.f, 0.f);
    for (Mesh::Polygon& f : m.faces)
        f.uvIndices.edit(0) = f.vertexIndices;
    struct Case {
        float position;
        std::size_t firstFaces;
    };
    // The second position is 7.5e-4 units short of the end and counts as on the cut; the third is
    // 1e-3 units short and cuts off a thin box. With 8e-4 applied directly to u, the third would
    // wrongly count as on the cut as well.
    for (const Case c : {Case{1.f, 6u}, Case{2.f - 1.5e-4f, 6u}, Case{2.f - 2e-4f, 6u}}) {
        SCOPED_TRACE(c.position);
        std::vector<CoreGeometryRef> out;
        splitGeometryAlongUV(geometryOf(m), scale(10.f, 1.f, 1.f), 0, false, {c.position}, 2.f, out);
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(faceCount(out[0]), c.firstFaces);
        const float maxX = out[0]->getBoundingBox().max.x;
        if (c.position > 2.f - 1.6e-4f) {
            EXPECT_EQ(maxX, 10.f); // on the cut: nothing left above
            EXPECT_TRUE(out[1]->meshes.empty() || faceCount(out[1]) == 0);
        } else {
            // u gains 2 over a width of 10, so x = 5 * u: position 1 cuts at x = 5.
            EXPECT_NEAR(maxX, c.position * 5.f, 1e-3);
            EXPECT_EQ(faceCount(out[1]), 6u);
        }
    }
}

} // namespace
