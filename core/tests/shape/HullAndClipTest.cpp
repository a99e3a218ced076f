#include "ShapeTestSupport.h"

#include "util/poly2d/ConvexHull2D.h"
#include "util/mesh/GeometricPrimitives.h"

#include <gtest/gtest.h>

namespace {

using namespace shapetest;
using P2 = util::Vector2<double>;

TEST(ConvexHull, MarksHullPointsAndFindsTheLongSideOfTheMinimumRectangle) {
    std::vector<bool> marked;
    const std::vector<P2> three{{0, 0}, {1, 0}, {0.5, 0}};
    EXPECT_EQ(util::convexHull2D(three, marked).size(), 3u);
    EXPECT_EQ(marked, std::vector<bool>(3, true));

    // A square with a point inside, a point on an edge and a repeated corner.
    const std::vector<P2> square{{0, 0}, {2, 0}, {2, 2}, {1, 1}, {0, 2}, {1, 0}, {2, 2}};
    const std::vector<P2> hull = util::convexHull2D(square, marked);
    EXPECT_EQ(hull.size(), 4u);
    EXPECT_EQ(std::count(marked.begin(), marked.end(), true), 4);
    EXPECT_FALSE(marked[3]);
    EXPECT_FALSE(marked[5]);

    // A 4 x 1 rectangle turned by 30 degrees among scattered inner points.
    const double c = std::cos(0.5235987755982988), s = std::sin(0.5235987755982988);
    std::vector<P2> points;
    for (const P2& p : std::vector<P2>{{0, 0}, {4, 0}, {4, 1}, {0, 1}, {1, 0.5}, {3, 0.2}, {2, 0.9}})
        points.emplace_back(c * p.x - s * p.y + 7.0, s * p.x + c * p.y - 3.0);
    const P2 d = util::minAreaRectangleDirection(util::convexHull2D(points, marked));
    EXPECT_NEAR(std::fabs(d.x * c + d.y * s), 1.0, 1e-9);
    // Turned the other way round (tall), the answer is still the long side.
    for (P2& p : points)
        p = {-p.y, p.x};
    const P2 tall = util::minAreaRectangleDirection(util::convexHull2D(points, marked));
    EXPECT_NEAR(std::fabs(-tall.x * s + tall.y * c), 1.0, 1e-9);
    EXPECT_EQ(util::minAreaRectangleDirection({}).x, 1.0);
}

TEST(FacePrimitives, ReflexCornersAndRotatedIndices) {
    // The L of the trim-plane tests, facing up: corner 2 turns against the normal.
    const Mesh::VertexList v{{0, 0, 2}, {1, 0, 2}, {1, 0, 1}, {2, 0, 1}, {2, 0, 0}, {0, 0, 0}};
    Mesh::Polygon l(Mesh::IndexList{0, 1, 2, 3, 4, 5});
    Mesh::computeFaceNormal(v, &l, l.normal);
    ASSERT_GT(l.normal.y, 0.9f);
    for (std::size_t c = 0; c < 6; ++c)
        EXPECT_EQ(util::isReflexCorner(v, l, c), c == 2) << c;
    // A degenerate corner counts as reflex exactly when the normal's y is negative.
    const Mesh::VertexList line{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    Mesh::Polygon straight(Mesh::IndexList{0, 1, 2});
    straight.normal = {0, -1, 0};
    EXPECT_TRUE(util::isReflexCorner(line, straight, 1));
    straight.normal = {0, 1, 0};
    EXPECT_FALSE(util::isReflexCorner(line, straight, 1));

    std::uint32_t out[4] = {9, 9, 9, 9};
    util::copyIndicesRotated({1, 2, 3, 4}, out);
    EXPECT_EQ(std::vector<std::uint32_t>(out, out + 4), (std::vector<std::uint32_t>{4, 1, 2, 3}));
    util::copyIndicesRotated({7}, out);
    EXPECT_EQ(out[0], 7u);
    util::copyIndicesRotated({}, out);
    EXPECT_EQ(out[0], 7u);
}

// The unit square in the xy plane facing +z, with normals and texture coordinates per corner.
Mesh unitSquare() {
    Mesh mesh("s", Mesh::VertexList{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, Mesh::PolygonList{face({0, 1, 2, 3})});
    mesh.updateFaceNormals();
    mesh.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    mesh.faces[0].normalIndices = {0, 1, 2, 3};
    mesh.uvSets[0] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    mesh.faces[0].uvIndices.edit(0) = {0, 1, 2, 3};
    return mesh;
}

util::Plane plane(V3 n, float d) {
    n.normalize();
    return {n, d};
}

bool clip(Mesh& mesh, const util::Plane& p, float tolerance = 8e-4f) {
    std::vector<float> distances;
    mesh.computePlaneDistances(distances, p, tolerance);
    Mesh::Polygon scratch;
    return mesh.clipFaceByPlane(0, p, distances, scratch);
}

TEST(ClipFaceByPlane, Cases) {
    {
        // Crossed diagonally through two corners: both stay, nothing inserted, a triangle.
        Mesh mesh = unitSquare();
        EXPECT_TRUE(clip(mesh, plane({1, -1, 0}, 0.f)));
        EXPECT_EQ(mesh.faces[0].vertexIndices, (Mesh::IndexList{0, 1, 2}));
        EXPECT_EQ(mesh.vertices.size(), 4u);
        EXPECT_EQ(mesh.faces[0].uvIndices[0], (Mesh::IndexList{0, 1, 2}));
    }
    {
        // Halved: two crossings with blended coordinates and normals.
        Mesh mesh = unitSquare();
        EXPECT_TRUE(clip(mesh, plane({-1, 0, 0}, 0.5f)));
        ASSERT_EQ(mesh.vertices.size(), 6u);
        expectNear(mesh.vertices[4], {0.5f, 0, 0}, 1e-6f);
        expectNear(mesh.vertices[5], {0.5f, 1, 0}, 1e-6f);
        EXPECT_EQ(mesh.faces[0].vertexIndices, (Mesh::IndexList{0, 4, 5, 3}));
        ASSERT_EQ(mesh.uvSets[0].size(), 6u);
        EXPECT_EQ(mesh.uvSets[0][4], util::Vector2<float>(0.5f, 0));
        EXPECT_EQ(mesh.faces[0].uvIndices[0], (Mesh::IndexList{0, 4, 5, 3}));
        EXPECT_EQ(mesh.normals.size(), 6u);
        EXPECT_EQ(mesh.faces[0].normalIndices.size(), 4u);
        expectNear(mesh.normals[5], {0, 0, 1}, 1e-6f);
    }
    {
        // Corners within 8e-4 of the plane lie on it: nothing is cut or inserted, and the edge
        // they form lies in the plane.
        Mesh mesh = unitSquare();
        EXPECT_TRUE(clip(mesh, plane({-1, 0, 0}, 0.9995f)));
        EXPECT_EQ(mesh.faces[0].vertexIndices, (Mesh::IndexList{0, 1, 2, 3}));
    }
    {
        // Touching at one corner on the kept side: unchanged, false. Along an edge: true.
        Mesh mesh = unitSquare();
        EXPECT_FALSE(clip(mesh, plane({1, 1, 0}, 0.f)));
        EXPECT_TRUE(clip(mesh, plane({1, 0, 0}, 0.f)));
        EXPECT_EQ(mesh.faces[0].vertexIndices, (Mesh::IndexList{0, 1, 2, 3}));
        // Wholly behind: emptied.
        EXPECT_FALSE(clip(mesh, plane({-1, 0, 0}, -2.f)));
        EXPECT_TRUE(mesh.faces[0].vertexIndices.empty());
        EXPECT_TRUE(mesh.faces[0].uvIndices[0].empty());
    }
    {
        // A sliver below an area of 1e-6 is emptied: 8.1e-4 of a 2e-3 x 1e-3 rectangle.
        Mesh mesh("r", Mesh::VertexList{{0, 0, 0}, {2e-3f, 0, 0}, {2e-3f, 1e-3f, 0}, {0, 1e-3f, 0}},
                  Mesh::PolygonList{face({0, 1, 2, 3})});
        mesh.updateFaceNormals();
        EXPECT_FALSE(clip(mesh, plane({-1, 0, 0}, 8.1e-4f)));
        EXPECT_EQ(mesh.vertices.size(), 6u);
        EXPECT_TRUE(mesh.faces[0].vertexIndices.empty());
    }
    {
        // Fewer than three corners left (corner 0 lies 1e-4 in front, its crossings closer than
        // 8e-4 to it): unchanged among several faces, emptied when alone.
        const Mesh::VertexList v{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 0}, {6, 5, 0}, {5, 6, 0}};
        Mesh two("t", v, Mesh::PolygonList{face({0, 1, 2}), face({3, 4, 5})});
        two.updateFaceNormals();
        const util::Plane cut = plane({-1, -1, 0}, 1e-4f);
        EXPECT_FALSE(clip(two, cut, 0.f));
        EXPECT_EQ(two.faces[0].vertexIndices, (Mesh::IndexList{0, 1, 2}));
        Mesh one("o", v, Mesh::PolygonList{face({0, 1, 2})});
        one.updateFaceNormals();
        EXPECT_FALSE(clip(one, cut, 0.f));
        EXPECT_TRUE(one.faces[0].vertexIndices.empty());
    }
    {
        // The first edge wholly behind the plane: the kept corners are rotated round by one.
        Mesh mesh = unitSquare();
        EXPECT_TRUE(clip(mesh, plane({0, 1, 0}, -0.5f)));
        EXPECT_EQ(mesh.faces[0].vertexIndices, (Mesh::IndexList{5, 4, 2, 3}));
        EXPECT_EQ(mesh.faces[0].uvIndices[0], (Mesh::IndexList{5, 4, 2, 3}));
    }
}

TEST(ClipFaceByPlane, CutByTheFacePlaneOfAnotherMesh) {
    Mesh mesh = unitSquare();
    // The wall x = 0.25 facing +x: the part in front of it stays; flipped, the part behind.
    Mesh wall("w", Mesh::VertexList{{0.25f, 0, -1}, {0.25f, 2, -1}, {0.25f, 2, 1}, {0.25f, 0, 1}},
              Mesh::PolygonList{face({0, 1, 2, 3})});
    wall.updateFaceNormals();
    ASSERT_GT(wall.faces[0].normal.x, 0.99f);
    Mesh front = mesh;
    front.cutByFacePlane(0, wall, 0, false);
    for (std::uint32_t i : front.faces[0].vertexIndices)
        EXPECT_GE(front.vertices[i].x, 0.25f - 1e-6f);
    Mesh back = mesh;
    back.cutByFacePlane(0, wall, 0, true);
    for (std::uint32_t i : back.faces[0].vertexIndices)
        EXPECT_LE(back.vertices[i].x, 0.25f + 1e-6f);
    EXPECT_NEAR(Mesh::computeFaceArea(back.vertices, back.faces[0], back.faces[0].normal), 0.25, 1e-6);
}

} // namespace
