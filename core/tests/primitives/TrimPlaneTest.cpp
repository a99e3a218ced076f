/*
 * Builds trim planes from an edge and a quad, copies them through matrices and reads back their
 * flags, edges and meshes. Expected values are small enough to work out by hand, and
 * expectSameMesh ties the two ways of construction together by exact float equality. The later
 * tests turn to the plane through a polygon, the scope bounding box, and TrimPlaneImpl reading a
 * hand-filled payload. No state is shared between tests, so their order does not matter.
 */
#include "util/mesh/TrimPlane.h"
#include "MeshFixtures.h"
#include "core/moxx/geometry/TrimPlaneImpl.h"
#include "moxx/MeshBuilder.h"
#include "util/meshops/ScopeBoundingBox.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using namespace meshfix;

// The quad is the same unit square in y = 0 for every call, wound so that its normal is +y. Only
// the edge from a to b varies, so a different orientation can come from the edge alone.
util::TrimPlane planeAlong(const V3& a, const V3& b) {
    const Mesh::VertexList v{{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}};
    return util::TrimPlane(a, b, v, face({0, 1, 2, 3}), Mesh().material);
}

TEST(TrimPlanes, OrientationFollowsTheEdge) {
    struct Case {
        V3 a, b;
        bool horizontal;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 1}, true},      // level
        {{0, 0, 0}, {0, 1, 0}, false},     // upright
        {{0, 0, 0}, {1, 1, 0}, false},     // 45 degrees from the vertical
        {{0, 0, 0}, {1.25f, 1, 0}, true},  // about 51 degrees
        {{0, 0, 0}, {1.15f, 1, 0}, false}, // about 49 degrees
        {{0, 0, 0}, {0, 5e-9f, 1}, true},  // dy below 1e-8
    };
    // The slanted cases bracket the limit: atan(1.25) is 51.3 degrees from the vertical and counts
    // as horizontal, atan(1.15) is 49.0 degrees and does not.
    for (const Case& c : cases) {
        const util::TrimPlane p = planeAlong(c.a, c.b);
        EXPECT_EQ(p.horizontal, c.horizontal) << c.b.x << " " << c.b.y;
        EXPECT_NE(p.horizontal, p.vertical);
        EXPECT_FALSE(p.limited);
    }
    const util::TrimPlane p = planeAlong({0, 0, 0}, {0, 0, 1});
    EXPECT_EQ(p.mesh().faces.size(), 1u);
    EXPECT_NEAR(p.mesh().faces[0].normal.y, 1.f, 1e-6f);
}

TEST(TrimPlanes, TransformedCopyIsClassifiedAgain) {
    util::TrimPlane p = planeAlong({0, 0, 0}, {0, 0, 1});
    p.limited = true;
    ASSERT_TRUE(p.horizontal);
    // A 90 degree turn about x takes +z to -y and +y to +z, so the level edge ends at (0, -1, 0)
    // and becomes upright. The flags must therefore come from the moved edge, while limited, set
    // by hand above, is carried over.
    const util::TrimPlane t(p, rotation(0, 90));
    EXPECT_TRUE(t.vertical);
    EXPECT_FALSE(t.horizontal);
    EXPECT_TRUE(t.limited);
    EXPECT_NEAR(t.edgeEnd.y, -1.f, 1e-6f);
    EXPECT_NEAR(t.mesh().faces[0].normal.z, 1.f, 1e-6f);
    // Moved, not turned: the edge moves with the plane.
    const util::TrimPlane moved(p, translation(1, 2, 3));
    EXPECT_EQ(moved.edgeStart, V3(1, 2, 3));
    EXPECT_TRUE(moved.horizontal);
}

// The face counts are asserted because faces[0] is read next. A failed assertion leaves only this
// helper; the calling test goes on.
void expectSameMesh(const Mesh& a, const Mesh& b) {
    EXPECT_EQ(a.vertices, b.vertices);
    ASSERT_EQ(a.faces.size(), 1u);
    ASSERT_EQ(b.faces.size(), 1u);
    EXPECT_EQ(a.faces[0].vertexIndices, b.faces[0].vertexIndices);
    EXPECT_EQ(a.faces[0].normal, b.faces[0].normal);
    EXPECT_EQ(a.uvSets.size(), b.uvSets.size());
}

// The record of four corners must give exactly the mesh a plane made from the quad's mesh has,
// before and after moves, so that trims and encoders see the same planes.
TEST(TrimPlanes, RecordOfCornersGivesTheQuadsMeshExactly) {
    // These corners are slightly out of plane, so a normal taken from another choice of three
    // corners would differ and break the exact comparison.
    const util::TrimPlane::Corners corners{V3(0.1f, 0.3f, 0.7f), V3(2.3f, 0.2f, 0.9f), V3(2.1f, 1.9f, 1.3f),
                                           V3(0.2f, 2.2f, 1.1f)};
    const util::TrimPlane light(corners[0], corners[1], corners);
    const util::TrimPlane made(corners[0], corners[1], Mesh::VertexList(corners.begin(), corners.end()),
                               face({0, 1, 2, 3}), Mesh().material);
    expectSameMesh(light.mesh(), made.mesh());
    EXPECT_EQ(light.normal(), made.normal());
    EXPECT_EQ(light.point(), made.point());
    EXPECT_EQ(light.horizontal, made.horizontal);
    Matrix<float> m = rotation(1, 37);
    m *= translation(4, -2, 9);
    m *= rotation(0, -71);
    const util::TrimPlane lightMoved(light, m), madeMoved(made, m);
    expectSameMesh(lightMoved.mesh(), madeMoved.mesh());
    EXPECT_EQ(lightMoved.normal(), madeMoved.normal());
    EXPECT_EQ(lightMoved.vertical, madeMoved.vertical);
    // A copy made after the mesh was built still builds the same one.
    const util::TrimPlane copy(lightMoved);
    expectSameMesh(copy.mesh(), madeMoved.mesh());
}

// Planes are shared between shapes derived on different workers: the first uses build one mesh.
TEST(TrimPlanes, MeshIsBuiltOnceUnderConcurrentUse) {
    const util::TrimPlane::Corners corners{V3(0, 0, 0), V3(1, 0, 0), V3(1, 1, 0), V3(0, 1, 0)};
    const util::TrimPlane plane(corners[0], corners[1], corners);
    std::vector<const Mesh*> seen(8, nullptr);
    std::vector<std::thread> threads;
    // mesh() has not been called yet, so the threads can compete for the first build. Each writes
    // only its own element of the presized vector, which needs no lock, and the joins make the
    // results visible to the checks.
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = &plane.mesh(); });
    for (std::thread& t : threads)
        t.join();
    for (const Mesh* mesh : seen)
        EXPECT_EQ(mesh, seen.front());
    EXPECT_EQ(seen.front()->vertices.size(), 4u);
}

TEST(TrimPlanes, PlaneThroughVertices) {
    const util::Plane plane = util::planeThroughVertices({{0, 2, 0}, {0, 2, 1}, {1, 2, 1}, {1, 2, 0}});
    EXPECT_EQ(plane.normal, V3(0, 1, 0));
    // d is minus the dot product of the normal and a point on the plane: -(1 * 2) = -2.
    EXPECT_EQ(plane.d, -2.f);
}

TEST(TrimPlanes, ScopeBoundingBox) {
    util::BasicCubeMesh cube;
    EXPECT_TRUE(cube.name.empty());
    EXPECT_EQ(cube.vertices.size(), 8u);
    EXPECT_EQ(cube.faces.size(), 6u);
    util::AABB<float> box;
    Matrix<float> scope = translation(1, 2, 3);
    Matrix<float>::multiply(scope, scope, scale(2, 1, 4));
    util::computeScopeBoundingBox({0, 0, 0}, {0, 0, 0}, scope, cube, box);
    EXPECT_EQ(box.min, V3(1, 2, 3));
    EXPECT_EQ(box.max, V3(3, 3, 7));
    // The call leaves the placed vertices in cube, so the mesh passed in is working storage and no
    // longer a unit cube.
    EXPECT_EQ(cube.getBoundingBox().max, V3(3, 3, 7));

    // The pivot turns the scope about its position: 90 degrees about y maps +x to -z.
    util::computeScopeBoundingBox({10, 0, 0}, {0, 90, 0}, scale(2, 1, 1), cube, box);
    // The x extent 0..2 turns into z from -2 to 0, and the z extent 0..1 into x from 10 to 11.
    EXPECT_NEAR(box.min.x, 10.f, 1e-5f);
    EXPECT_NEAR(box.max.x, 11.f, 1e-5f);
    EXPECT_NEAR(box.min.z, -2.f, 1e-5f);
    EXPECT_NEAR(box.max.z, 0.f, 1e-5f);
    // Each call starts from an empty box.
    util::computeScopeBoundingBox({0, 0, 0}, {0, 0, 0}, Matrix<float>(), cube, box);
    // Both cube and box still held the previous placement before this call; keeping the old box
    // would have left max.x at 11.
    EXPECT_EQ(box.min, V3(0, 0, 0));
    EXPECT_EQ(box.max, V3(1, 1, 1));
}

TEST(TrimPlanes, ExtensionView) {
    moxx::MeshBuilder builder;
    const double v[] = {0, 0, 0, 1, 0, 0, 1, 0, 1};
    builder.addVertexCoords(v, 9);
    builder.addFace({0, 1, 2}, {}, 0, {}, {});
    auto* payload = new TrimPlaneImpl::Payload();
    payload->origEdgeCoords = {1, 2, 3, 4, 5, 6};
    payload->isVertical = true;
    payload->isLimited = true;
    payload->mesh = builder.createShared();
    const auto view = std::make_shared<TrimPlaneImpl>(payload);
    EXPECT_TRUE(view->isVertical());
    EXPECT_FALSE(view->isHorizontal());
    EXPECT_TRUE(view->isLimited());
    EXPECT_EQ(view->getOrigEdgeCoords(), (std::vector<double>{1, 2, 3, 4, 5, 6}));
    const std::shared_ptr<moxx::Mesh> first = view->getMesh();
    EXPECT_EQ(first.get(), view->getMesh().get());
    EXPECT_EQ(first->getFaceCount(), 1u);

    // An unlimited plane, and one whose payload came with the wrong number of coordinates.
    auto* bare = new TrimPlaneImpl::Payload();
    bare->origEdgeCoords = {1, 2};
    const TrimPlaneImpl short_(bare);
    // Missing coordinates read as zeros, so a caller gets six values whatever the payload held;
    // the null payload below follows the same rule.
    EXPECT_EQ(short_.getOrigEdgeCoords(), (std::vector<double>{1, 2, 0, 0, 0, 0}));
    EXPECT_FALSE(short_.isLimited());
    const TrimPlaneImpl empty(nullptr);
    EXPECT_EQ(empty.getOrigEdgeCoords().size(), 6u);
    EXPECT_EQ(const_cast<TrimPlaneImpl&>(empty).getMesh(), nullptr);
}

} // namespace
