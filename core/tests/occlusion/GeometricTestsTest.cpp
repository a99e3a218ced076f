// The float tests under the occlusion queries: point in mesh, triangle pairs, inflation normals,
// oriented boxes and their GJK distance.
#include "OcclusionFixtures.h"

#include "util/mesh/OBB.h"
#include "util/mesh/TriangleTests.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace occltest;

namespace {

// A square pyramid over [-1, 1]^2 in y = 0 with its apex at (0, 1, 0); the base is split along
// the diagonal through the centre.
struct Pyramid {
    std::vector<V> p = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}, {0, 1, 0}};
    std::vector<std::uint32_t> t = {0, 1, 2, 0, 2, 3, 0, 4, 1, 1, 4, 2, 2, 4, 3, 3, 4, 0};
};

} // namespace

TEST(PointInsideMesh, SixRayParityWithSharedHitsCountedOnce) {
    const auto cube = queryMesh(*box());
    Pyramid pyramid;
    struct Case {
        const char* what;
        V point;
        const std::vector<V>& p;
        const std::vector<std::uint32_t>& t;
        bool inside;
    };
    const Case cases[] = {
        // Every axis ray of the centre meets a face on the diagonal both its triangles share.
        {"cube centre", {0.5f, 0.5f, 0.5f}, *cube->vertices, *cube->indices, true},
        {"beside the cube", {1.5f, 0.5f, 0.5f}, *cube->vertices, *cube->indices, false},
        // +y passes the apex of four triangles, -y the base diagonal of two.
        {"under the apex", {0, 0.5f, 0}, pyramid.p, pyramid.t, true},
        {"above the apex", {0, 1.5f, 0}, pyramid.p, pyramid.t, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(util::isPointInsideMesh(c.point, c.p, c.t), c.inside) << c.what;
}

TEST(TrianglePairs, GeneralCoplanarAndNearlyCoplanarCases) {
    const V a{0, 0, 0}, b{2, 0, 0}, c{0, 2, 0};
    struct Case {
        const char* what;
        V u0, u1, u2;
        bool intersects;
    };
    const Case cases[] = {
        {"piercing", {0.5f, 0.5f, -1}, {0.5f, 0.5f, 1}, {1.5f, 1.5f, 1}, true},
        {"above", {0, 0, 1}, {2, 0, 1}, {0, 2, 1}, false},
        {"coplanar overlapping", {1, 1, 0}, {-1, 0.5f, 0}, {0.5f, -1, 0}, true},
        {"coplanar apart", {3, 3, 0}, {4, 3, 0}, {3, 4, 0}, false},
        // Corner distances below 1e-7 count as 0: the coplanar branch decides.
        {"parallel 1e-8 apart", {0.2f, 0.2f, 1e-8f}, {1, 0.2f, 1e-8f}, {0.2f, 1, 1e-8f}, true},
        {"parallel 1e-3 apart", {0.2f, 0.2f, 1e-3f}, {1, 0.2f, 1e-3f}, {0.2f, 1, 1e-3f}, false},
        {"touching at a corner", {2, 0, 0}, {3, 0, -1}, {3, 0, 1}, true},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(util::trianglesIntersect(a, b, c, k.u0, k.u1, k.u2), k.intersects) << k.what;
        EXPECT_EQ(util::trianglesIntersect(k.u0, k.u1, k.u2, a, b, c), k.intersects) << k.what << " (swapped)";
    }
}

TEST(InflationNormals, CancelledNormalTakesTheFallbackDirection) {
    // Both sides of one triangle: the angle-weighted normals cancel at every corner, so each
    // vertex points away from the triangle within its plane.
    util::TriangleMesh mesh(
        std::make_unique<std::vector<V>>(std::vector<V>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), nullptr, nullptr,
        std::make_unique<std::vector<std::uint32_t>>(std::vector<std::uint32_t>{0, 1, 2, 0, 2, 1}), nullptr);
    const InflationNormals n = computeInflationNormals(mesh, {1, 1, 1});
    ASSERT_EQ(n.size(), 3u);
    const float s = std::sqrt(0.5f);
    EXPECT_NEAR(n[0].x, -s, 1e-6f);
    EXPECT_NEAR(n[0].y, -s, 1e-6f);
    EXPECT_NEAR(n[0].z, 0, 1e-6f);
    EXPECT_GT(n[1].x, 0.9f); // away from the opposite corners
    EXPECT_GT(n[2].y, 0.9f);
}

TEST(InflationNormals, SharpWedgeEdgesStillMoveEveryFaceOutwards) {
    // A prism over a 5-degree wedge: the angle-weighted normal at the sharp edge leaves the long
    // faces almost behind (below 0.05); the correction turns it towards them.
    const float tip = 5.0f * 3.1415927f / 180.0f;
    util::Mesh::VertexList v = {{0, 0, 0}, {1, 0, 0}, {std::cos(tip), std::sin(tip), 0},
                                {0, 0, 1}, {1, 0, 1}, {std::cos(tip), std::sin(tip), 1}};
    util::Mesh::PolygonList f;
    for (const util::Mesh::IndexList& p :
         std::vector<util::Mesh::IndexList>{{0, 2, 1}, {3, 4, 5}, {0, 1, 4, 3}, {1, 2, 5, 4}, {2, 0, 3, 5}})
        f.emplace_back(p);
    util::Mesh wedge("wedge", v, f);
    ASSERT_TRUE(wedge.isClosed());
    const auto triangles = queryMesh(wedge);
    const InflationNormals n = computeInflationNormals(*triangles, {1, 1, 1});
    const std::vector<V>& p = *triangles->vertices;
    const std::vector<std::uint32_t>& t = *triangles->indices;
    for (std::size_t k = 0; k + 2 < t.size(); k += 3) {
        V face = V::cross(p[t[k + 1]] - p[t[k]], p[t[k + 2]] - p[t[k]]);
        face.normalize();
        for (int corner = 0; corner < 3; ++corner)
            EXPECT_GT(V::dot(n[t[k + corner]], face), 0.0f) << "triangle " << k / 3 << " corner " << corner;
        for (const V& normal : n)
            EXPECT_NEAR(normal.length(), 1.0f, 1e-5f);
        // At the sharp edge the long faces get more than the plain angle-weighted 0.037.
        const V bottom{0, -1, 0};
        EXPECT_GT(V::dot(n[0], bottom), 0.0385f);
    }
}

TEST(OrientedBoxes, GJKDistancesAndDegenerateEdges) {
    auto cube = [](double x, double y, double z, double size) {
        util::Matrix<double> m;
        m[0] = m[5] = m[10] = size;
        m[12] = x, m[13] = y, m[14] = z;
        return util::OBB<double>(m);
    };
    struct Case {
        const char* what;
        util::OBB<double> a, b;
        double distance;
    };
    const Case cases[] = {
        {"2 apart on x", cube(0, 0, 0, 1), cube(2, 0, 0, 1), 1.0},
        {"overlapping", cube(0, 0, 0, 1), cube(0.5, 0.5, 0.5, 1), 0.0},
        {"same centre", cube(0, 0, 0, 1), cube(0, 0, 0, 1), 0.0},
        {"diagonal gap", cube(0, 0, 0, 1), cube(2, 2, 2, 1), std::sqrt(3.0)},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.a.distance(c.b), c.distance, 1e-4) << c.what;

    util::Matrix<double> flat;
    flat[0] = 2, flat[5] = 0, flat[10] = 3;
    const util::OBB<double> box(flat);
    EXPECT_EQ(box.halfSize.y, 0.0);
    EXPECT_EQ(box.axis1.x, 0.0);
    EXPECT_EQ(box.axis1.y, 1.0);
    EXPECT_EQ(box.axis1.z, 0.0);
    EXPECT_EQ(box.center.x, 1.0);
    EXPECT_EQ(box.center.y, 0.0);
    EXPECT_EQ(box.center.z, 1.5);
}
