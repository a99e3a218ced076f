// Skeleton roofs: hip and gable roofs of rectangles and squares, heights by angle and by height,
// overhangs, levelled ridges, and CGAL's measures of a closed hip roof.
#include "../meshops/MeshOpsSupport.h"
#include "util/cgal/OffsetMeshBuilder.h"
#include "util/cgal/RoofSkeleton.h"
#include "util/cgal/SkeletonOps.h"

#include <CGAL/Polygon_mesh_processing/self_intersections.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using cgal::RoofKind;
using util::Mesh;
using V3 = util::Vector3<float>;

// Only the expected values need this factor: roof() takes its angle in degrees, while std::tan and
// std::sin want radians.
constexpr double DEG = M_PI / 180;

// Builds a mesh of one face whose corner i is vertex i. The corners must come counter-clockwise
// seen from above for the face to look up; z lifts the whole outline.
Mesh footprint(const std::vector<std::pair<float, float>>& corners, float z = 0) {
    Mesh::VertexList vertices;
    Mesh::IndexList indices;
    for (const auto& [x, y] : corners) {
        indices.push_back(static_cast<std::uint32_t>(vertices.size()));
        vertices.push_back({x, y, z});
    }
    return meshtest::meshOf(vertices, {Mesh::Polygon(indices)});
}

// The result of one roof call. The entries of gableFaces index mesh->faces, so they mean something
// only while mesh is not null.
struct Roof {
    std::unique_ptr<Mesh> mesh;
    std::vector<std::uint32_t> gableFaces;
};

// With byHeight false, value is the slope in degrees; with true it is the ridge height above the
// footprint. The overhangs default to none.
Roof roof(const Mesh& m, RoofKind kind, double value, bool byHeight = false, double eave = 0, double gable = 0) {
    Roof r;
    // A stale entry on purpose: the call has to replace the list and not append to it, also when
    // it builds no gables or returns null. The tests that expect an empty list depend on this 99.
    r.gableFaces = {99};
    r.mesh = cgal::createSkeletonRoof(m, Mesh::HoleMap(m.holes), 0, kind, value, byHeight, eave, gable, r.gableFaces);
    return r;
}

// A mesh without vertices gives -1e30, which no height check here would accept.
float maxZ(const Mesh& m) {
    float z = -1e30f;
    for (const auto& v : m.vertices)
        z = std::max(z, v.z);
    return z;
}

// Half the short side is 3, so the hip ridge runs from (3, 3) to (7, 3) and stands at tan(angle) *
// 3. Most expected numbers below come from this.
const std::vector<std::pair<float, float>> RECTANGLE = {{0, 0}, {10, 0}, {10, 6}, {0, 6}};

TEST(SkeletonRoof, HipRoofOfARectangle) {
    const auto r = roof(footprint(RECTANGLE), RoofKind::Hip, 30);
    ASSERT_TRUE(r.mesh);
    EXPECT_TRUE(r.gableFaces.empty());
    ASSERT_EQ(r.mesh->faces.size(), 4u);
    std::vector<std::size_t> sizes;
    for (const auto& f : r.mesh->faces) {
        sizes.push_back(f.vertexIndices.size());
        EXPECT_GT(f.normal.z, 0.f);
    }
    // Sorted because this test leaves the face order open: the two short edges carry triangles,
    // the two long ones quads that reach up to the ridge.
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{3, 3, 4, 4}));
    // 0.57735 * 3 = 1.732, the slope at 30 degrees over half the short side.
    EXPECT_NEAR(maxZ(*r.mesh), std::tan(30 * DEG) * 3, 1e-5);
}

// Every vertex of a roof over a convex footprint lies at tan(angle) times its distance to the
// nearest edge line.
TEST(SkeletonRoof, ConvexRoofHeightsFollowTheDistanceToTheOutline) {
    // All three must be convex. At a reflex corner the line through a distant edge can pass nearer
    // to a vertex than the edge that really carries its face, and the expected height would come
    // out too low.
    const std::vector<std::vector<std::pair<float, float>>> footprints = {
        RECTANGLE, {{0, 0}, {8, 1}, {11, 5}, {6, 9}, {-1, 6}}, {{0, 0}, {12, 0}, {6, 4}}};
    for (const auto& corners : footprints) {
        for (const double angle : {20.0, 45.0}) {
            const auto r = roof(footprint(corners), RoofKind::Hip, angle);
            ASSERT_TRUE(r.mesh);
            for (const auto& v : r.mesh->vertices) {
                double nearest = 1e30;
                for (std::size_t k = 0; k < corners.size(); ++k) {
                    const auto [ax, ay] = corners[k];
                    const auto [bx, by] = corners[(k + 1) % corners.size()];
                    const double ex = bx - ax, ey = by - ay;
                    // The cross product of the edge with the vector from its start is length times
                    // distance, so dividing by the length leaves the distance. For the ridge end
                    // (3, 3) and the edge (0, 0)-(10, 0): |10 * 3 - 0 * 3| / 10 = 3, hence height
                    // 3 at 45 degrees.
                    nearest = std::min(nearest, std::abs(ex * (v.y - ay) - ey * (v.x - ax)) / std::hypot(ex, ey));
                }
                EXPECT_NEAR(v.z, std::tan(angle * DEG) * nearest, 1e-4) << angle;
            }
        }
    }
}

// Over concave footprints every roof vertex is a node of CGAL's own skeleton of the outline, at
// tan(angle) times that node's time.
TEST(SkeletonRoof, ConcaveRoofNodesStandAtTheirSkeletonTimes) {
    const std::vector<std::vector<std::pair<float, float>>> footprints = {
        {{0, 0}, {12, 0}, {12, 4}, {4, 4}, {4, 10}, {0, 10}},
        {{0, 0}, {9, 0}, {9, 7}, {6, 7}, {6, 3}, {3, 3}, {3, 7}, {0, 7}},
        {{0, 0}, {10, 0}, {7, 3}, {10, 8}, {2, 9}, {4, 4}}};
    for (const auto& corners : footprints) {
        std::vector<cgal::Point> ring;
        for (const auto& [x, y] : corners)
            ring.emplace_back(x, y);
        // Built directly from the same corners, so the roof is measured against the skeleton
        // itself and not against another roof.
        const auto skeleton = cgal::interiorSkeleton(ring);
        ASSERT_TRUE(skeleton);
        const auto r = roof(footprint(corners), RoofKind::Hip, 35);
        ASSERT_TRUE(r.mesh);
        for (const auto& v : r.mesh->vertices) {
            bool found = false;
            // A node's time is its distance from the edges that meet there. Outline corners have
            // time 0, so the eaves vertices find their match here as well. The check runs one way:
            // it does not ask that every node turn up in the roof.
            for (auto n = skeleton->vertices_begin(); n != skeleton->vertices_end() && !found; ++n)
                found = std::hypot(n->point().x() - v.x, n->point().y() - v.y) < 1e-4 &&
                        std::abs(v.z - std::tan(35 * DEG) * n->time()) < 1e-4;
            EXPECT_TRUE(found) << v.x << " " << v.y << " " << v.z;
        }
    }
}

// Closes the roof with a floor and compares the volume. With a = 10, b = 6 and h = 1.732 the
// middle prism holds (a - b) * b * h / 2 = 20.78 and the two hipped ends together b * b * h / 3 =
// 20.78, in all 41.57.
TEST(SkeletonRoof, ClosedHipRoofHasTheVolumeOfItsClosedForm) {
    const float a = 10, b = 6;
    const auto r = roof(footprint(RECTANGLE), RoofKind::Hip, 30);
    ASSERT_TRUE(r.mesh);
    Mesh closed = *r.mesh;
    Mesh::IndexList base;
    // The floor runs clockwise seen from above, so its normal points down and out of the solid. In
    // the other order it would not fit the orientation of the roof faces along the shared edges.
    for (const auto& [x, y] : std::vector<std::pair<float, float>>{{0, 6}, {10, 6}, {10, 0}, {0, 0}}) {
        // The floor reuses the roof's own vertices, found by exact comparison, so that both share
        // their edges and the surface can close. The search does not stop at the first hit: a
        // doubled eaves corner would make the count differ from 4.
        for (std::uint32_t i = 0; i < closed.vertices.size(); ++i)
            if (closed.vertices[i] == V3{x, y, 0})
                base.push_back(i);
    }
    ASSERT_EQ(base.size(), 4u);
    closed.faces.emplace_back(base);
    closed.updateFaceNormals();
    meshops::SurfaceMesh surface;
    ASSERT_TRUE(meshops::toSurfaceMesh(closed, surface));
    EXPECT_TRUE(CGAL::is_closed(surface));
    EXPECT_TRUE(CGAL::Polygon_mesh_processing::is_outward_oriented(surface));
    EXPECT_FALSE(CGAL::Polygon_mesh_processing::does_self_intersect(surface));
    const double h = std::tan(30 * DEG) * b / 2;
    EXPECT_NEAR(CGAL::Polygon_mesh_processing::volume(surface), b * h * (3 * a - b) / 6, 1e-3);
}

TEST(SkeletonRoof, GableRoofOfARectangleHasTwoVerticalWalls) {
    const auto r = roof(footprint(RECTANGLE), RoofKind::Gable, 30);
    ASSERT_TRUE(r.mesh);
    ASSERT_EQ(r.mesh->faces.size(), 4u);
    ASSERT_EQ(r.gableFaces.size(), 2u);
    // A wall is a triangle over a short edge. Its first two indices are the ends of that edge and
    // the third is the apex, which is why the size is checked before index 2 is read.
    for (const std::uint32_t g : r.gableFaces) {
        const auto& f = r.mesh->faces[g];
        ASSERT_EQ(f.vertexIndices.size(), 3u);
        EXPECT_NEAR(f.normal.z, 0.f, 1e-5f);
        // The apex stands on a short edge (x = 0 or x = 10) at the ridge height.
        const V3& apex = r.mesh->vertices[f.vertexIndices[2]];
        EXPECT_TRUE(std::abs(apex.x) < 1e-4f || std::abs(apex.x - 10) < 1e-4f) << apex.x;
        EXPECT_NEAR(apex.y, 3.f, 1e-4f);
        EXPECT_NEAR(apex.z, std::tan(30 * DEG) * 3, 1e-4);
    }
    // The other two faces are quads: with the ridge drawn out to both walls, each slope spans from
    // its long eave to the full ridge.
    for (std::size_t f = 0; f < 4; ++f) {
        const bool wall = std::find(r.gableFaces.begin(), r.gableFaces.end(), f) != r.gableFaces.end();
        EXPECT_EQ(r.mesh->faces[f].vertexIndices.size(), wall ? 3u : 4u);
    }
}

TEST(SkeletonRoof, GableSquareGetsARidgeAlongItsFirstEdge) {
    // The ring starts at corner 1, so face edge 1 is (10, 0)-(10, 10) and edge 3 is (0, 10)-(0, 0).
    const auto r = roof(footprint({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), RoofKind::Gable, 45);
    ASSERT_TRUE(r.mesh);
    ASSERT_EQ(r.gableFaces.size(), 2u);
    for (const std::uint32_t g : r.gableFaces) {
        const V3& apex = r.mesh->vertices[r.mesh->faces[g].vertexIndices[2]];
        // All sides are equal, so either pair of opposite edges could become the walls. This pins
        // the choice: walls at x = 0 and x = 10, and the ridge parallel to the x axis at y = 5.
        EXPECT_TRUE(std::abs(apex.x) < 1e-4f || std::abs(apex.x - 10) < 1e-4f) << apex.x;
        EXPECT_NEAR(apex.y, 5.f, 1e-4f);
    }
}

// The footprint lies at z = 1, so a height of 2 puts the ridge at 3. A height counted from zero
// would give 2 and fail.
TEST(SkeletonRoof, ByHeightPutsTheRidgeAtTheGivenHeight) {
    for (const RoofKind kind : {RoofKind::Hip, RoofKind::Gable}) {
        const auto r = roof(footprint(RECTANGLE, 1), kind, 2, true);
        ASSERT_TRUE(r.mesh);
        EXPECT_NEAR(maxZ(*r.mesh), 3.f, 1e-5f);
    }
}

TEST(SkeletonRoof, EaveOverhangLowersAndWidensTheOutline) {
    const auto r = roof(footprint(RECTANGLE), RoofKind::Hip, 45, false, 1);
    ASSERT_TRUE(r.mesh);
    float lowest = 1e30f, left = 1e30f;
    for (const auto& v : r.mesh->vertices) {
        lowest = std::min(lowest, v.z);
        left = std::min(left, v.x);
    }
    // The overhang is measured along the slope: 1 unit at 45 degrees drops the eave by sin(45) =
    // 0.707 and moves it outward by cos(45) = 0.707. That is also why the left side must pass
    // -0.5.
    EXPECT_NEAR(lowest, -std::sin(45 * DEG), 1e-4);
    EXPECT_LT(left, -0.5f);
    // The ridge stays at tan(45) * 3 = 3: the overhang continues the slopes downward and does not
    // lift the roof.
    EXPECT_NEAR(maxZ(*r.mesh), 3.f, 1e-4f);
}

TEST(SkeletonRoof, GableOverhangExtendsTheRidgePastTheWalls) {
    const auto r = roof(footprint(RECTANGLE), RoofKind::Gable, 30, false, 0, 0.5);
    ASSERT_TRUE(r.mesh);
    float left = 1e30f, right = -1e30f;
    for (const auto& v : r.mesh->vertices) {
        left = std::min(left, v.x);
        right = std::max(right, v.x);
    }
    // The ridge is level, so the whole 0.5 goes into x: 0 - 0.5 on the left and 10 + 0.5 on the
    // right.
    EXPECT_NEAR(left, -0.5f, 1e-4f);
    EXPECT_NEAR(right, 10.5f, 1e-4f);
    // The walls stay in the footprint's end planes.
    for (const std::uint32_t g : r.gableFaces)
        for (const auto i : r.mesh->faces[g].vertexIndices)
            EXPECT_TRUE(std::abs(r.mesh->vertices[i].x) < 1e-4f || std::abs(r.mesh->vertices[i].x - 10) < 1e-4f);
}

TEST(SkeletonRoof, LevelledLGivesEachRidgeGroupOneHeight) {
    const std::vector<std::pair<float, float>> L = {{0, 0}, {12, 0}, {12, 4}, {4, 4}, {4, 10}, {0, 10}};
    for (const bool byHeight : {false, true}) {
        const auto r = roof(footprint(L), RoofKind::HipLevelled, byHeight ? 2.0 : 30.0, byHeight);
        ASSERT_TRUE(r.mesh);
        // A set of exact floats, so heights that differ only by rounding would already count as
        // two. The 1e-3 limit keeps the eaves vertices at z = 0 out of it.
        std::set<float> ridgeHeights;
        for (const auto& v : r.mesh->vertices)
            if (v.z > 1e-3f)
                ridgeHeights.insert(v.z);
        ASSERT_EQ(ridgeHeights.size(), 1u) << byHeight;
        // By angle only the equality of the heights is checked; by height the common value is
        // known as well.
        if (byHeight) {
            EXPECT_NEAR(*ridgeHeights.begin(), 2.f, 1e-5f);
        }
    }
}

// Edge (0, 0)-(10, 10) crosses edge (10, 0)-(0, 10), so no skeleton exists. The list must be
// emptied on this way out too, or a caller would hold indices into a mesh that was never made.
TEST(SkeletonRoof, UnusableFootprintGivesNullAndNoStaleGableFaces) {
    const auto crossing = roof(footprint({{0, 0}, {10, 10}, {10, 0}, {0, 10}}), RoofKind::Gable, 30);
    EXPECT_FALSE(crossing.mesh);
    EXPECT_TRUE(crossing.gableFaces.empty());
}

// What the roof and offset code read off CGAL's skeleton: contour vertices numbered in entry
// order, the exterior frame's corners below id 4, and face k on the edge from corner k - 1 to k.
TEST(SkeletonRoof, SkeletonNumbersContoursAsEntered) {
    const std::vector<cgal::Point> ring = {{0, 0}, {10, 0}, {10, 6}, {3, 8}, {0, 6}};
    const auto interior = cgal::interiorSkeleton(ring);
    ASSERT_TRUE(interior);
    int k = 0;
    // Stops at the first vertex off the contour, so the count of 5 below also shows that the
    // contour vertices come before the inner nodes.
    for (auto v = interior->vertices_begin(); v != interior->vertices_end() && v->is_contour(); ++v, ++k) {
        EXPECT_EQ(v->id(), k);
        EXPECT_EQ(v->point(), ring[k]);
    }
    EXPECT_EQ(k, 5);
    k = 0;
    for (auto f = interior->faces_begin(); f != interior->faces_end(); ++f, ++k) {
        const auto c = cgal::contourHalfedge(f);
        // (k + 4) % 5 is k - 1 with wrap-around: face 0 lies on the closing edge from corner 4,
        // (0, 6), to corner 0, (0, 0).
        EXPECT_EQ(c->opposite()->vertex()->point(), ring[(k + 4) % 5]) << k;
        EXPECT_EQ(c->vertex()->point(), ring[k]) << k;
    }
    const auto exterior = cgal::exteriorSkeleton(2.0, ring);
    ASSERT_TRUE(exterior);
    for (auto v = exterior->vertices_begin(); v != exterior->vertices_end(); ++v) {
        if (!v->is_contour())
            continue;
        // The ring stays within x 0..10 and y 0..8, so a contour vertex more than one unit outside
        // that box can only be a corner of the frame. The ring's own ids therefore start at 4.
        const bool onFrame = v->point().x() < -1 || v->point().x() > 11 || v->point().y() < -1 || v->point().y() > 9;
        EXPECT_EQ(onFrame, v->id() < 4) << v->id();
    }
}

TEST(SkeletonRoof, SelfIntersectingQuadIsCutAtItsCrossing) {
    // A bow-tie: edge (0,1) crosses edge (2,3) at (5, 5).
    Mesh::VertexList vertices = {{0, 0, 0}, {10, 10, 0}, {10, 0, 0}, {0, 10, 0}};
    Mesh::PolygonList faces = {Mesh::Polygon(Mesh::IndexList{0, 1, 2, 3})};
    // The call returns whether it cut anything. It appends the crossing point to the vertex list,
    // so the old indices stay valid and the square below can still use 0 to 3.
    EXPECT_TRUE(cgal::resolveFaceSelfIntersections(vertices, faces, 1));
    ASSERT_EQ(faces[0].vertexIndices.size(), 3u);
    const V3& x = vertices.back();
    EXPECT_NEAR(x.x, 5.f, 1e-5f);
    EXPECT_NEAR(x.y, 5.f, 1e-5f);
    // The same four points in the order (0, 0), (10, 0), (10, 10), (0, 10) make a simple square,
    // which has to be left alone.
    Mesh::PolygonList square = {Mesh::Polygon(Mesh::IndexList{0, 2, 1, 3})};
    EXPECT_FALSE(cgal::resolveFaceSelfIntersections(vertices, square, 1));
}

TEST(SkeletonRoof, FaceIndexRemapAndGroupMergeKeepTheirOrder) {
    std::vector<std::uint32_t> list = {1, 4, 6, 9};
    // The second list names removed faces: an entry found there disappears, and each other one
    // drops by the number of removed faces below it. So 1 becomes 0, 4 goes, 6 becomes 3 and 9
    // becomes 6.
    cgal::remapFaceIndices(list, {0, 4, 5});
    EXPECT_EQ(list, (std::vector<std::uint32_t>{0, 3, 6}));
    std::vector<std::set<int>> groups;
    cgal::mergeVertexGroups(groups, 1, 2);
    cgal::mergeVertexGroups(groups, 5, 6);
    // 2 is in {1, 2} and 6 in {5, 6}, so this pair must join two existing groups into one and
    // leave no empty or doubled group behind.
    cgal::mergeVertexGroups(groups, 2, 6);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0], (std::set<int>{1, 2, 5, 6}));
}

} // namespace

namespace {

// A 10 x 6 rectangle whose bottom edge bends up by `rise` at x 5 (a turn far below 2 degrees).
// At 0.01 the first attempt keeps the corner (five roof faces, though the second attempt would
// leave it out); at 1e-4 the first attempt fails and the second, without nearly straight corners,
// builds four faces. The gable faces of the retried roof are those of the second attempt.
TEST(SkeletonRoof, ANearlyStraightCornerThatFailsTheFirstAttemptIsLeftOutInTheSecond) {
    for (const auto& [rise, firstAttempt] : {std::pair{1e-2f, true}, std::pair{1e-4f, false}}) {
        SCOPED_TRACE(rise);
        Mesh m("f", {{0, 0, 0}, {5, rise, 0}, {10, 0, 0}, {10, 6, 0}, {0, 6, 0}}, {Mesh::Polygon({0, 1, 2, 3, 4})});
        m.updateFaceNormals();
        std::vector<std::uint32_t> gables;
        const auto hip =
            cgal::createSkeletonRoof(m, Mesh::HoleMap(m.holes), 0, cgal::RoofKind::Hip, 30, false, 0, 0, gables);
        ASSERT_TRUE(hip);
        bool cornerKept = false;
        // The tolerance in y is far below both rises, so a vertex on the straight line at y = 0
        // does not pass for the kept corner, even at a rise of 1e-4.
        for (const V3& v : hip->vertices)
            cornerKept = cornerKept || (std::fabs(v.x - 5) < 1e-3f && std::fabs(v.y - rise) < 1e-6f && v.z == 0);
        EXPECT_EQ(cornerKept, firstAttempt);
        // One face per outline edge: the bent bottom edge counts as two while its corner is kept,
        // and as one without it.
        EXPECT_EQ(hip->faces.size(), firstAttempt ? 5u : 4u);

        const auto gable =
            cgal::createSkeletonRoof(m, Mesh::HoleMap(m.holes), 0, cgal::RoofKind::Gable, 30, false, 0, 0, gables);
        ASSERT_TRUE(gable);
        ASSERT_EQ(gables.size(), 2u);
        // The indices must fit the mesh that was returned. The range is checked before the access,
        // and the normal shows that the index hits an upright wall and not a slope.
        for (std::uint32_t g : gables) {
            ASSERT_LT(g, gable->faces.size());
            EXPECT_NEAR(gable->faces[g].normal.z, 0.f, 1e-4f);
        }
    }
}

} // namespace
