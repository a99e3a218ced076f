/*
 * Checks the values a mesh computes once and keeps (bounding box, edge use counts, closedness) and
 * the lookups and removal that work on its hole table. A first request fills the cache and later
 * ones return the same object, also when several threads ask at once. The vertex and face lists
 * can be edited directly, so an editor has to call invalidateCaches() before asking again. The
 * hole table is one flat index list made of groups: an outer face, its holes, then HOLE_END.
 */
#include "MeshTestSupport.h"
#include "util/mesh/EdgeCounts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <stdexcept>
#include <thread>

namespace {

using namespace meshtest;

TEST(MeshCache, BoundingBoxCollapsesTinyExtents) {
    struct Case {
        float hi;
        float expectedMin, expectedMax;
    } cases[] = {{0.0003f, 0.00015f, 0.00015f}, {0.0004f, 0.f, 0.0004f}, {0.f, 0.f, 0.f}};
    for (const Case& c : cases) {
        Mesh mesh("m", Mesh::VertexList{{0.f, 0.f, 0.f}, {c.hi, 5.f, 0.f}}, Mesh::PolygonList{});
        const util::AABB<float>& box = mesh.getBoundingBox();
        EXPECT_EQ(box.min.x, c.expectedMin) << c.hi;
        EXPECT_EQ(box.max.x, c.expectedMax) << c.hi;
        EXPECT_EQ(box.max.y, 5.f);
    }
    // With no vertices the box stays inverted, min above max, so callers must not read an extent
    // from it.
    Mesh empty;
    const util::AABB<float>& box = empty.getBoundingBox();
    EXPECT_EQ(box.min.x, FLT_MAX);
    EXPECT_EQ(box.max.z, -FLT_MAX);
}

TEST(MeshCache, InvalidationDropsEverything) {
    Mesh mesh = cube();
    const util::AABB<float>* first = &mesh.getBoundingBox();
    EXPECT_EQ(first, &mesh.getBoundingBox()); // computed once
    EXPECT_TRUE(mesh.isClosed());
    // Filled by hand, so that the reset below has something to drop in this field too.
    mesh.cache.occluderIds = std::make_unique<std::array<std::uint64_t, 5>>();

    // Both edits change an answer: the far corner moves from 1 to 4 and the missing face opens the
    // cube. A stale box or closed flag would therefore show up below.
    mesh.vertices[6] = {4.f, 4.f, 4.f};
    mesh.faces.pop_back();
    mesh.invalidateCaches();
    EXPECT_EQ(mesh.cache.boundingBox, nullptr);
    EXPECT_EQ(mesh.cache.edgeUseMap, nullptr);
    EXPECT_EQ(mesh.cache.occluderIds, nullptr);
    EXPECT_FALSE(mesh.cache.closedKnown);
    EXPECT_EQ(mesh.getBoundingBox().max.x, 4.f);
    EXPECT_FALSE(mesh.isClosed());
}

TEST(MeshCache, ClosedMeshes) {
    EXPECT_TRUE(cube().isClosed());
    Mesh open = cube();
    open.faces.pop_back();
    EXPECT_FALSE(open.isClosed());
    // Edges and points do not make a mesh closed: the test looks at faces only.
    Mesh points("p", Mesh::VertexList{{0, 0, 0}, {1, 0, 0}}, Mesh::PolygonList{{0u, 1u, V3()}}, Mesh::PolygonList{},
                coloured(0.1));
    EXPECT_FALSE(points.isClosed());
    // A face passing twice along its two edges uses each of them twice.
    EXPECT_TRUE(meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {face({0, 1, 0, 2})}).isClosed());
    const Mesh closed = cube();
    const std::shared_ptr<const util::EdgeUseMap> counts = closed.getEdgeUseCounts();
    EXPECT_EQ(counts->size(), 12u);
    // Compares the shared pointers, not the contents: the second call has to hand out the same
    // map.
    EXPECT_EQ(counts, closed.getEdgeUseCounts());
}

TEST(MeshCache, EdgeListOrderedByLargerThenSmallerIndex) {
    const Mesh::PolygonList triangles{face({0, 1, 2}), face({2, 1, 3})};
    // The 99 must disappear, since the list is replaced and not appended to. Edge 1-2 belongs to
    // both triangles but is listed once, with its smaller index first.
    Mesh::IndexList pairs{99};
    util::listUndirectedEdges(util::countUndirectedEdges(triangles), pairs);
    EXPECT_EQ(pairs, (Mesh::IndexList{0, 1, 0, 2, 1, 2, 1, 3, 2, 3}));
    util::listUndirectedEdges(util::EdgeUseMap{}, pairs);
    EXPECT_TRUE(pairs.empty());
}

// Eight threads race for the first computation. If each stored a box of its own, the addresses
// would differ and references already handed out could dangle.
TEST(MeshCache, ConcurrentReadersShareOneBox) {
    Mesh mesh = grid(40);
    std::atomic<const util::AABB<float>*> seen[8] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            seen[t] = &mesh.getBoundingBox();
            mesh.isClosed();
        });
    for (std::thread& t : threads)
        t.join();
    for (auto& s : seen)
        EXPECT_EQ(s.load(), seen[0].load());
    EXPECT_EQ(seen[0].load()->max.y, 39.f);
}

// Face 3 owns holes 7 and 8, and face 5 has a group without holes. Face 7 occurs only as a hole,
// so its count is 0 and asking for one of its holes throws.
TEST(MeshHoleTable, Lookups) {
    Mesh mesh("m");
    mesh.holes = {3, 7, 8, Mesh::HOLE_END, 5, Mesh::HOLE_END};
    EXPECT_EQ(mesh.getFaceHoleCount(3), 2u);
    EXPECT_EQ(mesh.getFaceHoleCount(5), 0u);
    EXPECT_EQ(mesh.getFaceHoleCount(7), 0u);
    EXPECT_EQ(mesh.getFaceHoleIndex(3, 1), 8u);
    EXPECT_TRUE(mesh.isHoleFace(7));
    EXPECT_FALSE(mesh.isHoleFace(3));
    EXPECT_FALSE(mesh.isHoleFace(5));
    EXPECT_THROW(mesh.getFaceHoleIndex(7, 0), std::runtime_error);
}

TEST(MeshHoleTable, HoleIndexPastTheFacesHolesIsRefused) {
    // Without the bound, index 2 of face 3 would read the terminator and index 0 of face 5 the
    // next group.
    Mesh mesh("m");
    mesh.holes = {3, 7, 8, Mesh::HOLE_END, 5, Mesh::HOLE_END, 6, 9, Mesh::HOLE_END};
    // The last index guards against wrap-around: in 32 bits, 0xFFFFFFFF + 1 is 0, which would slip
    // past a bound computed that way.
    for (auto [f, i] : {std::pair{3u, 2u}, std::pair{5u, 0u}, std::pair{3u, 0xFFFFFFFFu}}) {
        try {
            mesh.getFaceHoleIndex(f, i);
            FAIL() << f << " " << i;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "illegal hole index.");
        }
    }
}

TEST(MeshHoleTable, RemoveHoles) {
    // Faces 0..8, holes 7 and 8 of face 3.
    Mesh::VertexList v;
    Mesh::PolygonList f;
    for (std::uint32_t i = 0; i < 9; ++i) {
        // No vertex is shared between triangles, so removing two hole faces leaves six vertices
        // unused; they go as well, 27 - 6 = 21.
        v.insert(v.end(), {{float(i), 0, 0}, {float(i) + 1, 0, 0}, {float(i), 1, 0}});
        f.push_back(face({3 * i, 3 * i + 1, 3 * i + 2}));
    }
    Mesh mesh = meshOf(v, f, {3, 7, 8, Mesh::HOLE_END, 5, Mesh::HOLE_END});
    Mesh::IndexList removed;
    mesh.removeHoles(&removed);
    // The reported indices are those the faces had before the removal.
    EXPECT_EQ(removed, (Mesh::IndexList{7, 8}));
    EXPECT_EQ(mesh.faces.size(), 7u);
    EXPECT_EQ(mesh.vertices.size(), 21u);
    EXPECT_TRUE(mesh.holes.empty());

    Mesh plain = meshOf(v, f);
    plain.removeHoles(&removed);
    EXPECT_EQ(plain.faces.size(), 9u);
}

} // namespace
