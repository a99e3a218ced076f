#include "MeshFixtures.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace meshfix;

TEST(MeshMeasures, Concavity) {
    EXPECT_FALSE(box().isConcave());
    // An L-shaped hexagon.
    Mesh l = meshOf({{0, 0, 0}, {0, 0, 2}, {1, 0, 2}, {1, 0, 1}, {2, 0, 1}, {2, 0, 0}}, {face({0, 1, 2, 3, 4, 5})});
    EXPECT_TRUE(l.isConcave());
    // A triangle never is, whatever its winding against its stored normal.
    Mesh triangle = meshOf({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {face({0, 1, 2})});
    triangle.faces[0].normal = -triangle.faces[0].normal;
    EXPECT_FALSE(triangle.isConcave());
    // Any hole makes a mesh concave, even with convex faces only.
    Mesh holed = box();
    holed.holes = {0, 1, Mesh::HOLE_END};
    EXPECT_TRUE(holed.isConcave());
    // A collinear corner is not concave.
    Mesh straight = meshOf({{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {1, 0, 2}, {1, 0, 0}}, {face({0, 1, 2, 3, 4})});
    EXPECT_FALSE(straight.isConcave());
}

TEST(MeshMeasures, Planarity) {
    // A 10-unit square with its fourth corner 1 unit off the plane of the other three.
    Mesh bent = meshOf({{0, 0, 0}, {0, 0, 10}, {10, 0, 10}, {10, 1, 0}}, {face({0, 1, 2, 3})});
    EXPECT_FALSE(bent.hasPlanarFaces(0.25f));
    EXPECT_TRUE(bent.hasPlanarFaces(10.f));
    EXPECT_TRUE(box().hasPlanarFaces(0.25f));
    // Stored normals pointing the other way still count as aligned.
    Mesh flipped = box();
    for (Mesh::Polygon& f : flipped.faces)
        f.normal = -f.normal;
    EXPECT_TRUE(flipped.hasPlanarFaces(0.25f));
    // A nearly straight corner far out of plane is skipped (turns below 2 degrees).
    Mesh kinked = meshOf({{0, 0, 0}, {0, 0, 10}, {5, 0.005f, 10}, {10, 0, 10}, {10, 0, 0}}, {face({0, 1, 2, 3, 4})});
    EXPECT_TRUE(kinked.hasPlanarFaces(0.25f));
    Mesh line = box();
    line.faces.push_back(face({0, 1}));
    EXPECT_FALSE(line.hasPlanarFaces(90.f));
}

TEST(MeshMeasures, SlabBetweenTwoPlanes) {
    const Mesh slab = box(3, 2, 1);
    EXPECT_TRUE(slab.isSlabBetweenPlanes(1, 0.001f, 0.f, 2.f));
    EXPECT_TRUE(slab.isSlabBetweenPlanes(1, 0.001f, 2.f, 0.f));
    EXPECT_FALSE(slab.isSlabBetweenPlanes(1, 0.001f, 0.f, 1.5f));
    // Along x the two end walls are the caps; along y without its top it has one cap.
    EXPECT_TRUE(slab.isSlabBetweenPlanes(0, 0.001f, 0.f, 3.f));
    Mesh open = slab;
    open.faces.erase(open.faces.begin() + 1);
    EXPECT_FALSE(open.isSlabBetweenPlanes(1, 0.001f, 0.f, 2.f));
    // A prism with triangular sides is no slab; vertices only always are.
    Mesh prism = meshOf(
        {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 2, 0}, {1, 2, 0}, {0, 2, 1}},
        {face({0, 1, 2}), face({3, 5, 4}), face({0, 3, 4}), face({0, 4, 1}), face({1, 4, 5, 2}), face({2, 5, 3, 0})});
    EXPECT_FALSE(prism.isSlabBetweenPlanes(1, 0.001f, 0.f, 2.f));
    Mesh points("p", slab.vertices, {});
    EXPECT_TRUE(points.isSlabBetweenPlanes(1, 0.001f, 0.f, 2.f));
}

TEST(MeshMeasures, BoundaryLength) {
    Mesh one = meshOf({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, {face({0, 1, 2, 3})});
    EXPECT_FLOAT_EQ(one.getBoundaryLength(), 4.f);
    Mesh two = meshOf({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {2, 0, 1}, {2, 0, 0}},
                      {face({0, 1, 2, 3}), face({3, 2, 4, 5})});
    EXPECT_FLOAT_EQ(two.getBoundaryLength(), 6.f);
    EXPECT_FLOAT_EQ(box().getBoundaryLength(), 0.f);
    // Edges: the length of each record; records of one corner count nothing.
    Mesh edges("e", {{0, 0, 0}, {3, 4, 0}, {3, 4, 1}},
               {Mesh::Polygon(0, 1, V3(0, 1, 0)), Mesh::Polygon(1, 2, V3(0, 1, 0)), Mesh::Polygon(2, V3(0, 1, 0))}, {},
               Mesh().material);
    EXPECT_FLOAT_EQ(edges.getBoundaryLength(), 6.f);
    Mesh points("p", {{0, 0, 0}}, {}, {Mesh::Polygon(0, V3(0, 1, 0))}, Mesh().material);
    EXPECT_FLOAT_EQ(points.getBoundaryLength(), 0.f);
}

TEST(MeshMeasures, LowerHeight) {
    // A vertical unit wall standing at y = 2.
    Mesh wall = meshOf({{0, 2, 0}, {1, 2, 0}, {1, 3, 0}, {0, 3, 0}}, {face({0, 1, 2, 3})});
    EXPECT_FLOAT_EQ(wall.getLowerHeight(), 1.f);
    EXPECT_FLOAT_EQ(box(1, 4, 1).getLowerHeight(), 4.f);
    Mesh flat = meshOf({{0, 0, 0}, {0, 0, 2}, {2, 0, 2}, {2, 0, 0}}, {face({0, 1, 2, 3})});
    EXPECT_FLOAT_EQ(flat.getLowerHeight(), 0.f);
}

TEST(MeshMeasures, TextureCoordinateBounds) {
    Mesh m = box();
    float lo = 7, hi = 8;
    m.getUVBounds(0, 0, lo, hi);
    EXPECT_EQ(lo, 7.f);
    EXPECT_EQ(hi, 8.f);
    // Coordinates only the edges use are not looked at.
    m.uvSets[2] = {{0.5f, -1}, {2, 3}, {-4, 9}};
    m.faces[0].uvIndices.edit(2) = {0, 1, 0, 1};
    m.edges.push_back(Mesh::Polygon(0, 1, V3(0, 1, 0)));
    m.edges[0].uvIndices.edit(2) = {2, 2};
    m.getUVBounds(2, 0, lo, hi);
    EXPECT_EQ(lo, 0.5f);
    EXPECT_EQ(hi, 2.f);
    m.getUVBounds(2, 1, lo, hi);
    EXPECT_EQ(lo, -1.f);
    EXPECT_EQ(hi, 3.f);
    m.faces[0].uvIndices.clear(2);
    m.getUVBounds(2, 1, lo, hi);
    EXPECT_EQ(lo, std::numeric_limits<float>::max());
    EXPECT_EQ(hi, -std::numeric_limits<float>::max());
}

TEST(MeshMeasures, NormalizingMatrixMapsOntoTheUnitCube) {
    Mesh m = box(4, 1, 2);
    m.transform(translation(-1, 3, 5));
    Matrix<float> n;
    EXPECT_EQ(&m.getNormalizingMatrix(n), &n);
    EXPECT_EQ(n.transformPoint(V3(-1, 3, 5)), V3(0, 0, 0));
    EXPECT_EQ(n.transformPoint(V3(3, 4, 7)), V3(1, 1, 1));
    EXPECT_EQ(n(3, 3), 1.f);
    EXPECT_EQ(n(0, 1), 0.f);
    // A flat mesh keeps scale 1 on its flat axis.
    Mesh flat = meshOf({{0, 2, 0}, {0, 2, 2}, {2, 2, 2}, {2, 2, 0}}, {face({0, 1, 2, 3})});
    flat.getNormalizingMatrix(n);
    EXPECT_EQ(n(1, 1), 1.f);
    EXPECT_EQ(n(1, 3), -2.f);
    EXPECT_EQ(n(0, 0), 0.5f);
}

} // namespace
