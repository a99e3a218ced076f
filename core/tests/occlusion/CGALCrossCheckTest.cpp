// Our float tests judged by CGAL's exact predicates on random inputs, leaving out the cases that
// lie within our tolerances of a decision boundary.
#include "OcclusionFixtures.h"

#include "util/mesh/OBB.h"
#include "util/mesh/TriangleTests.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Homogeneous.h>
#include <CGAL/MP_Float.h>
#include <CGAL/Polytope_distance_d.h>
#include <CGAL/Polytope_distance_d_traits_3.h>
#include <CGAL/Side_of_triangle_mesh.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/intersections.h>

#include <gtest/gtest.h>

#include <random>

using namespace occltest;

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using P3 = K::Point_3;
using Surface = CGAL::Surface_mesh<P3>;

// Widening float to double is exact, so CGAL judges the very points that our tests get.
P3 toCGAL(const V& v) {
    return {v.x, v.y, v.z};
}

// A random tetrahedron with all four corner heights above 0.2, wound outwards.
std::vector<V> randomTetrahedron(std::mt19937& random) {
    std::uniform_real_distribution<float> coordinate(-1, 1);
    // Draws again until the tetrahedron is thick enough; a nearly flat one would leave hardly any
    // point clear of all its face planes.
    for (;;) {
        std::vector<V> p(4);
        for (V& c : p)
            c = {coordinate(random), coordinate(random), coordinate(random)};
        // A sixth of the triple product is the signed volume. It is positive when corner 3 lies on
        // the side to which the normal of 0, 1, 2 points.
        const float volume = V::dot(V::cross(p[1] - p[0], p[2] - p[0]), p[3] - p[0]) / 6.0f;
        if (std::fabs(volume) < 0.05f)
            continue;
        // Swapping two corners flips the sign of the volume. The face table relies on a positive
        // one: for corners at the origin and at 1 on x, y and z, face 0, 2, 1 has the normal -z,
        // away from corner 3.
        if (volume < 0)
            std::swap(p[1], p[2]);
        return p;
    }
}

// Each edge occurs once in either direction, for example 0 to 2 in the first face and 2 to 0 in
// the third. The surface mesh needs this to join the faces into a closed surface.
const std::vector<std::uint32_t> TETRAHEDRON_FACES = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};

// Measures to the unbounded planes, not to the triangles, so the result is never more than the
// distance to the surface. A point far outside may be skipped for lying near an extended plane,
// which costs a sample but no correctness.
float distanceToPlanes(const V& q, const std::vector<V>& p) {
    float nearest = 1e30f;
    for (std::size_t f = 0; f < TETRAHEDRON_FACES.size(); f += 3) {
        const V& a = p[TETRAHEDRON_FACES[f]];
        V n = V::cross(p[TETRAHEDRON_FACES[f + 1]] - a, p[TETRAHEDRON_FACES[f + 2]] - a);
        n.normalize();
        nearest = std::min(nearest, std::fabs(V::dot(n, q - a)));
    }
    return nearest;
}

} // namespace

TEST(CGALCrossCheck, PointInsideMeshAgreesWithSideOfTriangleMesh) {
    std::mt19937 random(7);
    // The range is wider than the corners' -1 to 1, so some points lie outside whatever the shape.
    std::uniform_real_distribution<float> coordinate(-1.2f, 1.2f);
    int compared = 0, inside = 0;
    for (int shape = 0; shape < 40; ++shape) {
        const std::vector<V> p = randomTetrahedron(random);
        Surface surface;
        std::vector<Surface::Vertex_index> v;
        for (const V& c : p)
            v.push_back(surface.add_vertex(toCGAL(c)));
        for (std::size_t f = 0; f < TETRAHEDRON_FACES.size(); f += 3)
            surface.add_face(v[TETRAHEDRON_FACES[f]], v[TETRAHEDRON_FACES[f + 1]], v[TETRAHEDRON_FACES[f + 2]]);
        // Built only after all faces are in, since it answers from the surface as it finds it.
        const CGAL::Side_of_triangle_mesh<Surface, K> side(surface);
        std::uniform_real_distribution<float> weight(0, 1);
        for (int i = 0; i < 80; ++i) {
            V q{coordinate(random), coordinate(random), coordinate(random)};
            // Every other point a mix of the corners, mostly inside.
            if (i % 2 == 0) {
                // Dividing by the sum makes the weights add up to 1, which keeps the mix within
                // the tetrahedron. Four equal weights give the centroid.
                const float w[4] = {weight(random), weight(random), weight(random), weight(random)};
                const float sum = w[0] + w[1] + w[2] + w[3];
                q = (p[0] * w[0] + p[1] * w[1] + p[2] * w[2] + p[3] * w[3]) * (1.0f / sum);
            }
            // Hits within the 0.0008 quantum of each other, or a ray grazing an edge, are ours to
            // merge; keep clear of every face plane.
            if (distanceToPlanes(q, p) < 0.01f)
                continue;
            // A point on the boundary would count as not inside, but the margin above has already
            // left those out.
            const bool expected = side(toCGAL(q)) == CGAL::ON_BOUNDED_SIDE;
            EXPECT_EQ(util::isPointInsideMesh(q, p, TETRAHEDRON_FACES), expected)
                << q.x << " " << q.y << " " << q.z << " in tetrahedron " << shape;
            ++compared;
            inside += expected ? 1 : 0;
        }
    }
    // Guards against a test that skips its way to success: of 40 times 80, or 3200, points more
    // than 2000 must be compared, and enough of them must lie inside.
    EXPECT_GT(compared, 2000);
    EXPECT_GT(inside, 500);
}

TEST(CGALCrossCheck, TrianglePairsAgreeWithExactIntersection) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> coordinate(0, 1);
    auto triangle = [&] {
        return std::array<V, 3>{V{coordinate(random), coordinate(random), coordinate(random)},
                                V{coordinate(random), coordinate(random), coordinate(random)},
                                V{coordinate(random), coordinate(random), coordinate(random)}};
    };
    // The shift is added in float before the conversion, so the exact predicate sees the rounded
    // corners.
    auto exact = [](const std::array<V, 3>& a, const std::array<V, 3>& b, const V& shift) {
        return CGAL::do_intersect(K::Triangle_3(toCGAL(a[0]), toCGAL(a[1]), toCGAL(a[2])),
                                  K::Triangle_3(toCGAL(b[0] + shift), toCGAL(b[1] + shift), toCGAL(b[2] + shift)));
    };
    const float d = 1e-4f;
    const V shifts[] = {{d, 0, 0}, {-d, 0, 0}, {0, d, 0}, {0, -d, 0}, {0, 0, d}, {0, 0, -d}};
    int compared = 0, hits = 0;
    for (int i = 0; i < 4000; ++i) {
        const auto a = triangle();
        const auto b = triangle();
        // Only answers that a shift of 1e-4 does not change: nearer the boundary the 1e-7 plane
        // snap may decide either way. (Coplanar pairs are the table's.)
        const bool expected = exact(a, b, {0, 0, 0});
        bool stable = true;
        // Once one shift changes the answer, the remaining ones are not evaluated.
        for (const V& s : shifts)
            stable = stable && exact(a, b, s) == expected;
        if (!stable)
            continue;
        EXPECT_EQ(util::trianglesIntersect(a[0], a[1], a[2], b[0], b[1], b[2]), expected) << "pair " << i;
        ++compared;
        hits += expected ? 1 : 0;
    }
    EXPECT_GT(compared, 2000);
    // Agreement on misses alone would say little, so a fair number of the pairs must really
    // intersect.
    EXPECT_GT(hits, 200);
}

TEST(CGALCrossCheck, BoxDistancesAgreeWithPolytopeDistance) {
    using ET = CGAL::MP_Float;
    using HK = CGAL::Homogeneous<double>;
    using Traits = CGAL::Polytope_distance_d_traits_3<HK, ET, double>;
    std::mt19937 random(5);
    std::uniform_real_distribution<double> unit(-1, 1), size(0.2, 2), place(-4, 4);
    auto randomBox = [&] {
        util::Matrix<float> rotation = util::Matrix<float>::makeRotation(static_cast<float>(unit(random) * 180),
                                                                         static_cast<float>(unit(random) * 180),
                                                                         static_cast<float>(unit(random) * 180));
        util::Matrix<double> m;
        for (int c = 0; c < 3; ++c) {
            // Each of the first three columns is a rotated axis times its own length, which makes
            // it an edge vector of the box. Elements 12 to 14 place the corner from which the
            // edges start.
            const double s = size(random);
            for (int r = 0; r < 3; ++r)
                m[4 * c + r] = static_cast<double>(rotation[4 * c + r]) * s;
        }
        for (int r = 0; r < 3; ++r)
            m[12 + r] = place(random);
        return m;
    };
    auto corners = [](const util::Matrix<double>& m) {
        std::vector<HK::Point_3> out;
        // The bits of k choose which edges are added to the start corner: k = 5 adds the first and
        // the third.
        for (int k = 0; k < 8; ++k) {
            double p[3];
            for (int r = 0; r < 3; ++r)
                p[r] = m[12 + r] + ((k & 1) ? m[r] : 0) + ((k & 2) ? m[4 + r] : 0) + ((k & 4) ? m[8 + r] : 0);
            out.emplace_back(p[0], p[1], p[2]);
        }
        return out;
    };
    int apart = 0;
    for (int i = 0; i < 300; ++i) {
        const util::Matrix<double> a = randomBox(), b = randomBox();
        const auto pa = corners(a), pb = corners(b);
        CGAL::Polytope_distance_d<Traits> exact(pa.begin(), pa.end(), pb.begin(), pb.end());
        // The solver yields the squared distance as a fraction of exact numbers; rounding starts
        // with the conversion to double.
        const double expected = std::sqrt(CGAL::to_double(exact.squared_distance_numerator()) /
                                          CGAL::to_double(exact.squared_distance_denominator()));
        const double ours = util::OBB<double>(a).distance(util::OBB<double>(b));
        // Needed besides the upper bound below, which a negative result would also meet.
        ASSERT_GE(ours, 0) << "box pair " << i;
        if (expected < 1e-3) {
            EXPECT_LT(ours, 1e-3) << "box pair " << i;
            continue;
        }
        // The tolerance grows with the distance: at 2 it is 0.001 + 0.002 = 0.003.
        EXPECT_NEAR(ours, expected, 1e-3 + 1e-3 * expected) << "box pair " << i;
        ++apart;
    }
    // Overlapping pairs test only that the distance is near 0, so enough pairs must be truly
    // apart.
    EXPECT_GT(apart, 100);
}
