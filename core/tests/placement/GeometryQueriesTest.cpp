// The geometry queries of the current shape: angles, shape tests, counts, measures, texture
// coordinate bounds and the tree key.
#include "PlacementFixture.h"

#include "util/mesh/CoreGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace placement;

std::unique_ptr<Shape> shapeWith(CoreGeometryRef geometry, const V3& size = {1, 1, 1}) {
    auto shape = std::make_unique<Shape>();
    shape->setGeometry(geometry);
    shape->scopeSize = size;
    return shape;
}

// A unit quad through the origin whose stored normal is n.
CoreGeometryRef quadFacing(const V3& n) {
    // The helper axis a must be at right angles to n: x when n is mostly vertical, y otherwise.
    // With b = n x a the corners 0, a, a + b, b then wind round n. For n = (0, 1, 0), b is (0, 0,
    // -1) and a x b gives n back, so the stored normal agrees with the corner order.
    const V3 a = std::fabs(n.y) > 0.5f ? V3(1, 0, 0) : V3(0, 1, 0);
    const V3 b = V3::cross(n, a);
    auto mesh = meshOf({{0, 0, 0}, a, a + b, b}, {face({0, 1, 2, 3})});
    mesh->faces[0].normal = n;
    return geometryOf(std::move(mesh));
}

TEST(GeometryQueries, AnglesOfOneFace) {
    struct Case {
        V3 normal;
        double maxSlope, zenith, azimuth;
    } cases[] = {
        {{0, 1, 0}, 0, 90, 60}, // no slope: the zero direction is 60 degrees from -z
        {{1, 0, 0}, 90, 0, 90}, {{-1, 0, 0}, 90, 0, 270}, {{0, 0, 1}, 90, 0, 180}, {{0, 0, -1}, 90, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.normal.x << " " << c.normal.y << " " << c.normal.z);
        Running run(shapeWith(quadFacing(c.normal)));
        // Selector 0 is the steepest slope, 1 the azimuth and 2 the zenith, so the table's columns
        // are read as 0, 2, 1. The azimuth grows from -z through +x (90) and +z (180) to -x (270).
        // Selector 3 names no angle and yields exactly -1.
        EXPECT_NEAR(run.p().geometryAngle(0), c.maxSlope, 1e-3);
        EXPECT_NEAR(run.p().geometryAngle(2), c.zenith, 1e-3);
        EXPECT_NEAR(run.p().geometryAngle(1), c.azimuth, 1e-3);
        EXPECT_EQ(run.p().geometryAngle(3), -1.0);
    }
}

TEST(GeometryQueries, AngleAndHeightAreInWorldOrientation) {
    auto shape = shapeWith(geometryOf(box({0, 0, 0}, {1, 1, 1})), {2, 3, 4});
    Running run(std::move(shape));
    EXPECT_NEAR(run.p().geometryHeight(), 3.0, 1e-5);
    // Turned about x by 90 degrees, the scope's z (4) is vertical.
    run.runner.context->initialShapeRotationMatrix = Matrix<float>::makeRotation(90, 0, 0);
    EXPECT_NEAR(run.p().geometryHeight(), 4.0, 1e-4);
    // The turn is taken back first; left in place, it would tilt the roof face below as well.
    run.runner.context->initialShapeRotationMatrix = Matrix<float>();
    // A roof face tilted 30 degrees in a scope of its own size, then stretched twice in y: the
    // slope follows the stretch.
    run.shape().setGeometry(quadFacing({0, std::cos(0.5235988f), std::sin(0.5235988f)}));
    const util::AABB<float> box = run.shape().geometry->getBoundingBox();
    // A scope as large as the face's own box, (1, 0.5, 0.866), stretches nothing, so the slope is
    // the 30 degrees of the normal. Doubling y doubles the rise over the same run: the tangent
    // goes from 0.577 to 1.155 and the slope to about 49.1 degrees.
    run.shape().scopeSize = box.max - box.min;
    EXPECT_NEAR(run.p().geometryAngle(0), 30.0, 1e-3);
    run.shape().scopeSize.y *= 2.f;
    EXPECT_NEAR(run.p().geometryAngle(0), std::atan(std::tan(30.0 * M_PI / 180.0) * 2.0) * 180.0 / M_PI, 1e-3);
}

TEST(GeometryQueries, ShapeTests) {
    auto holed = meshOf({{0, 0, 0}, {0, 0, 4}, {4, 0, 4}, {4, 0, 0}, {1, 0, 1}, {3, 0, 1}, {3, 0, 3}, {1, 0, 3}},
                        {face({0, 1, 2, 3}), face({4, 5, 6, 7})}, {0, 1, Mesh::HOLE_END});
    auto triangle = meshOf({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {face({0, 1, 2})});
    auto bent = meshOf({{0, 0, 0}, {0, 0, 10}, {10, 0, 10}, {10, 1, 0}}, {face({0, 1, 2, 3})});
    auto edges = std::make_unique<Mesh>("edges", Mesh::VertexList{{0, 0, 0}, {1, 0, 0}}, Mesh::PolygonList{});
    edges->edges.push_back(Mesh::Polygon(0, 1, V3(0, 1, 0)));
    auto open = box({0, 0, 0}, {1, 1, 1});
    // Without one face the box is open, but the remaining faces are unchanged, so the closedness
    // answer alone differs.
    open->faces.pop_back();
    auto l = meshOf({{0, 0, 0}, {0, 0, 2}, {1, 0, 2}, {1, 0, 1}, {2, 0, 1}, {2, 0, 0}}, {face({0, 1, 2, 3, 4, 5})});

    // Rectangular and planar are judged face by face: the box passes both although its faces lie
    // in different planes. A hole makes the square concave and no longer rectangular; the L is
    // concave through its inner corner at (1, 0, 1).
    struct Case {
        const char* name;
        CoreGeometryRef geometry;
        bool rectangular, planar, closed, concave;
    } cases[] = {
        {"box", geometryOf(box({0, 0, 0}, {1, 1, 1})), true, true, true, false},
        {"open box", geometryOf(std::move(open)), true, true, false, false},
        {"holed square", geometryOf(std::move(holed)), false, true, false, true},
        {"triangle", geometryOf(std::move(triangle)), false, true, false, false},
        {"bent quad", geometryOf(std::move(bent)), false, false, false, false},
        {"L", geometryOf(std::move(l)), false, true, false, true},
        {"edges only", geometryOf(std::move(edges)), false, false, false, false},
        {"empty", geometryOf(CoreGeometry::MeshList{}), false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Running run(shapeWith(c.geometry, {3, 1, 7}));
        EXPECT_EQ(run.p().geometryIsRectangular(1.0), c.rectangular);
        EXPECT_EQ(run.p().geometryIsPlanar(0.5), c.planar);
        EXPECT_EQ(run.p().geometryIsClosedSurface(), c.closed);
        EXPECT_EQ(run.p().geometryIsConcave(), c.concave);
    }
}

TEST(GeometryQueries, CountsAndMeasures) {
    Running run(shapeWith(geometryOf(box({0, 0, 0}, {1, 1, 1})), {2, 3, 4}));
    EXPECT_EQ(run.p().geometryNVertices(), 8.0);
    EXPECT_EQ(run.p().geometryNFaces(), 6.0);
    EXPECT_EQ(run.p().geometryNEdges(), 12.0);
    EXPECT_EQ(run.p().geometryNHoles(), 0.0);
    EXPECT_NEAR(run.p().geometryArea(), 2 * (6 + 8 + 12), 1e-4);
    EXPECT_NEAR(run.p().geometryVolume(), 24.0, 1e-4);
    // Inside out, the volume keeps its sign.
    CoreGeometry::invertFaces(run.shape().geometry);
    EXPECT_NEAR(run.p().geometryVolume(), -24.0, 1e-4);

    // One hole: one face, one hole; the border runs round both loops.
    auto holed = meshOf({{0, 0, 0}, {0, 0, 4}, {4, 0, 4}, {4, 0, 0}, {1, 0, 1}, {3, 0, 1}, {3, 0, 3}, {1, 0, 3}},
                        {face({0, 1, 2, 3}), face({7, 6, 5, 4})}, {0, 1, Mesh::HOLE_END});
    // This hole loop runs the same way round as the outer one, unlike the one in ShapeTests, and
    // its area is still taken off the face.
    run.shape().setGeometry(geometryOf(std::move(holed)));
    run.shape().scopeSize = {4, 0, 4};
    EXPECT_EQ(run.p().geometryNFaces(), 1.0);
    EXPECT_EQ(run.p().geometryNHoles(), 1.0);
    EXPECT_NEAR(run.p().geometryBoundaryLength(), 16.0 + 8.0, 1e-4);
    EXPECT_NEAR(run.p().geometryArea(), 16.0 - 4.0, 1e-4);
}

TEST(GeometryQueries, TextureCoordinateBounds) {
    Running run(shapeWith(geometryOf(box({0, 0, 0}, {1, 1, 1}))));
    // A set without coordinates is legal: the bounds come back as the extreme float values, so the
    // minimum exceeds the maximum, and no error is raised.
    EXPECT_EQ(run.p().geometryUMin(), std::numeric_limits<float>::max());
    EXPECT_EQ(run.p().geometryVMax(3.0), -std::numeric_limits<float>::max());
    EXPECT_EQ(run.errors(), "");
    EXPECT_EQ(run.p().geometryUMin(12.0), 0.0);
    EXPECT_NE(run.errors().find("Illegal uvset 12, returning 0!"), std::string::npos);
    EXPECT_EQ(run.p().geometryUMax(-2.0), 0.0);
    EXPECT_NE(run.errors().find("Illegal uvset -2, returning 0!"), std::string::npos);

    // The mesh is written in place below, so the shape first gets a geometry of its own; other
    // holders must not see the edit.
    CoreGeometry::makeUnique(run.shape().geometry);
    Mesh& mesh = *run.shape().geometry->meshes[0];
    mesh.uvSets[2] = {{0.25f, -1.f}, {2.f, 3.f}};
    mesh.faces[1].uvIndices.edit(2) = {0, 1, 1, 0};
    EXPECT_EQ(run.p().geometryUMin(2.4), 0.25);
    EXPECT_EQ(run.p().geometryVMax(2.0), 3.0);
}

TEST(GeometryQueries, TreeKeys) {
    Running run;
    EXPECT_EQ(*run.p().getTreeKey(), L"0;");
    // The predecessor as the third child of a child of the root.
    Shape root, middle, first, second;
    root.children = {&middle};
    middle.parent = &root;
    middle.children = {&first, &second, run.predecessor.get()};
    // The key lists child indices from the root down: 0 for the root, 0 for middle, 2 for the
    // predecessor. It follows the predecessor's parent links, not those of the shape on the stack.
    run.predecessor->parent = &middle;
    EXPECT_EQ(*run.p().getTreeKey(), L"0;0;2;");
    // A path handed by the driver wins over the tree.
    run.p().runShapePath = {0, 4};
    EXPECT_EQ(*run.p().getTreeKey(), L"0;4;");
    // The tree's shapes are locals declared after run and die before it, so the predecessor must
    // not keep a pointer to middle.
    run.predecessor->parent = nullptr;
}

} // namespace
