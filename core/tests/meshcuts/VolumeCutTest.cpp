// Cut of a mesh with a closed volume: volumes that miss, contain or halve a face, pierced faces,
// holes far away, crossed or passed as the face, faces in a volume plane, new collinear vertices
// (kept on volume edges), and a grid with a courtyard against CGAL's clip.
#include "CutsTestSupport.h"
#include "util/mesh/Mesh.h"
#include "util/mesh/TriangleTests.h"
#include "util/mesh/Triangulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

using namespace cutstest;

// The box [x0, x1] x [y0, y1] x [-1, 1] with outward faces.
Mesh box(float x0, float x1, float y0, float y1) {
    Mesh b = cube();
    b.transform(scale(x1 - x0, y1 - y0, 2.f));
    b.transform(translation(x0, y0, -1.f));
    return b;
}

// The square [0, s]^2 at z = 0 facing +z, with an optional clockwise square hole [h0, h1]^2.
Mesh square(float s, float h0 = 0.f, float h1 = 0.f) {
    if (h1 <= h0)
        return meshOf({{0, 0, 0}, {s, 0, 0}, {s, s, 0}, {0, s, 0}}, {face({0, 1, 2, 3})});
    return meshOf({{0, 0, 0}, {s, 0, 0}, {s, s, 0}, {0, s, 0}, {h0, h0, 0}, {h0, h1, 0}, {h1, h1, 0}, {h1, h0, 0}},
                  {face({0, 1, 2, 3}), face({4, 5, 6, 7})}, {0, 1, Mesh::HOLE_END});
}

TEST(VolumeCut, FacesAgainstBoxVolumes) {
    struct Case {
        const char* name;
        Mesh mesh;
        Mesh volume;
        std::uint32_t code;
        double area;
        std::size_t holeEntries;
    };
    const Case cases[] = {
        {"misses", square(2), box(5, 6, 0, 1), Mesh::CUT_UNCHANGED, 4.0, 0},
        {"contains everything", square(2), box(-1, 3, -1, 3), Mesh::CUT_EMPTIED, 0.0, 0},
        {"left half", square(2), box(-1, 1, -1, 3), Mesh::CUT_REPLACED, 2.0, 0},
        {"pierced", square(2), box(0.5f, 1.5f, 0.5f, 1.5f), Mesh::CUT_REPLACED, 3.0, 3},
        {"far hole", square(4, 3, 3.5f), box(-1, 1, -1, 5), Mesh::CUT_REPLACED, 12.0 - 0.25, 3},
        {"crossed hole", square(4, 1, 3), box(-1, 2, -1, 5), Mesh::CUT_REPLACED, 6.0, 0},
        {"in a volume plane, outside", square(2), box(3, 4, 0, 2), Mesh::CUT_UNCHANGED, 4.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh m = c.mesh;
        m.vertices.push_back({9, 9, 9}); // unused: always goes
        EXPECT_EQ(m.cutWithVolume(c.volume, nullptr, -30.f, 30.f, 8e-4f), c.code);
        EXPECT_NEAR(m.getArea(), c.area, 1e-5);
        EXPECT_EQ(m.holes.size(), c.holeEntries);
        for (const V3& v : m.vertices)
            EXPECT_NE(v.x, 9.f);
        if (c.code == Mesh::CUT_EMPTIED) {
            EXPECT_TRUE(m.faces.empty());
            EXPECT_TRUE(m.vertices.empty());
        }
        if (std::string(c.name) == "left half") {
            ASSERT_EQ(m.faces.size(), 1u);
            for (std::uint32_t v : m.faces[0].vertexIndices)
                EXPECT_GE(m.vertices[v].x, 1.f - 1e-6f);
        }
    }
}

TEST(VolumeCut, AHolePassedAsTheFaceIsLeftToItsOuterFace) {
    Mesh m = square(4, 1, 3);
    const Mesh volume = box(-1, 2, -1, 5);
    util::Triangulator triangulator;
    const auto triangles = triangulator.createTriangleMesh(volume, volume.vertices, 0);
    Mesh::DistanceCaches caches(volume.faces.size());
    const Mesh::HoleMap holeMap(m.holes);
    Mesh::FaceHoleMap out;
    EXPECT_EQ(m.cutFaceWithVolume(1, volume, *triangles, caches, holeMap, triangulator, out, V3(0, 0, -1), -30.f, 30.f,
                                  8e-4f),
              Mesh::CUT_UNCHANGED);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(m.faces.size(), 2u);
}

TEST(VolumeCut, NewCollinearVerticesGo) {
    // The plane y = 1 splits the left part too; re-joined, its vertex on the left side is straight.
    Mesh m = square(2);
    ASSERT_EQ(m.cutWithVolume(box(1, 3, -1, 1), nullptr, -30.f, 30.f, 8e-4f), Mesh::CUT_REPLACED);
    ASSERT_EQ(m.faces.size(), 1u);
    EXPECT_EQ(m.faces[0].vertexIndices.size(), 6u);
    EXPECT_NEAR(m.getArea(), 3.0, 1e-6);
}

TEST(VolumeCut, NewVerticesOnVolumeEdgesStayWhereOthersGo) {
    // A prism of diamond section along x in [1, 3] whose side edges y = 0 and y = 2 lie in the
    // face's plane, so it pierces the opening [1, 3] x [0, 2]. A far box adds the planes x = 2 and
    // x = 2.5, which cut the whole face: their crossings on the opening's sides lie on the prism's
    // edges and stay though straight; those on the outline go, as do the outline's other new
    // vertices.
    Mesh volume = meshOf({{1, 0, 0}, {1, 1, -1}, {1, 2, 0}, {1, 1, 1}, {3, 0, 0}, {3, 1, -1}, {3, 2, 0}, {3, 1, 1}},
                         {face({3, 2, 1, 0}), face({4, 5, 6, 7}), face({0, 1, 5, 4}), face({1, 2, 6, 5}),
                          face({2, 3, 7, 6}), face({3, 0, 4, 7})});
    Mesh far = cube();
    far.transform(scale(0.5f, 1.f, 2.f));
    far.transform(translation(2.f, 10.f, -1.f));
    volume.append(far, false);
    const SolidVerdict solid = judgeSolid(volume);
    ASSERT_TRUE(solid.closed && solid.outward);

    Mesh m = meshOf({{0, -1, 0}, {4, -1, 0}, {4, 4, 0}, {0, 4, 0}}, {face({0, 1, 2, 3})});
    ASSERT_EQ(m.cutWithVolume(volume, nullptr, -30.f, 30.f, 8e-4f), Mesh::CUT_REPLACED);
    ASSERT_EQ(m.faces.size(), 2u);
    ASSERT_EQ(m.holes, (Mesh::IndexList{0, 1, Mesh::HOLE_END}));
    EXPECT_EQ(m.faces[0].vertexIndices.size(), 4u);
    std::vector<std::pair<float, float>> opening;
    for (std::uint32_t v : m.faces[1].vertexIndices)
        opening.emplace_back(m.vertices[v].x, m.vertices[v].y);
    std::sort(opening.begin(), opening.end());
    const std::vector<std::pair<float, float>> expected{{1, 0},    {1, 2},    {2, 0}, {2, 2},
                                                        {2.5f, 0}, {2.5f, 2}, {3, 0}, {3, 2}};
    ASSERT_EQ(opening.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(opening[i].first, expected[i].first, 1e-5f);
        EXPECT_NEAR(opening[i].second, expected[i].second, 1e-5f);
    }
    EXPECT_NEAR(m.getArea(), 20.0 - 4.0, 1e-5);
}

TEST(VolumeCut, AGridWithACourtyardKeepsWhatCGALClipsAway) {
    const Mesh grid10 = grid(11);
    Mesh volume = box(0, 3.7f, 0, 2.9f);
    volume.transform(rotation(0, 0, 0.5f));
    volume.transform(translation(4.1f, 2.3f, 0));
    const double inside = cgalAreaInside(grid10, volume);
    ASSERT_GT(inside, 1.0);
    Mesh m = grid10;
    ASSERT_EQ(m.cutWithVolume(volume, nullptr, -30.f, 30.f, 8e-4f), Mesh::CUT_REPLACED);
    EXPECT_NEAR(m.getArea(), 100.0 - inside, 1e-6 * 100.0);
}

TEST(PointInsideMesh, RaysThroughEdgesCountOnce) {
    const Mesh b = box(0, 1, 0, 1);
    util::Triangulator triangulator;
    const auto t = triangulator.createTriangleMesh(b, b.vertices, 0);
    EXPECT_TRUE(util::isPointInsideMesh({0.5f, 0.5f, 0.f}, *t->vertices, *t->indices));
    // On the diagonal of the triangulated faces: each ray crosses a shared edge.
    EXPECT_TRUE(util::isPointInsideMesh({0.25f, 0.25f, 0.25f}, *t->vertices, *t->indices));
    EXPECT_FALSE(util::isPointInsideMesh({1.5f, 0.5f, 0.f}, *t->vertices, *t->indices));
}

} // namespace
