// The face mappers against the forward maps they invert: a point placed by the bilinear (or
// barycentric) blend of the corners must come back to the blend of the corner positions.
#include "util/uv/FaceMappers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using util::BarycentricMapper;
using util::BilinearMapper;
using util::Mapper;
using P2 = util::Vector2<double>;
using P3 = util::Vector3<double>;

// Corners run around the face: s leads from corner 0 to corner 1 and t from corner 0 to corner 3.
// At s = t = 1 the terms add up to corner 2.
template <typename T> T bilinear(const std::vector<T>& c, double s, double t) {
    return T{c[0].x + s * (c[1].x - c[0].x) + t * (c[3].x - c[0].x) + s * t * (c[0].x - c[1].x + c[2].x - c[3].x),
             c[0].y + s * (c[1].y - c[0].y) + t * (c[3].y - c[0].y) + s * t * (c[0].y - c[1].y + c[2].y - c[3].y)};
}

P3 bilinear3(const std::vector<P3>& c, double s, double t) {
    return c[0] + (c[1] - c[0]) * s + (c[3] - c[0]) * t + (c[0] - c[1] + c[2] - c[3]) * (s * t);
}

// Shoelace sum, negative for clockwise corners with y up: the square (0,0), (1,0), (1,-1), (0,-1)
// gives -2.
double doubledArea(const std::vector<P2>& p) {
    double a = 0;
    for (std::size_t i = 0; i < p.size(); ++i)
        a += p[i].x * p[(i + 1) % p.size()].y - p[(i + 1) % p.size()].x * p[i].y;
    return a;
}

// Positions may outnumber the points, as where a triangle is given four of them, but normals must
// be left out or cover every point.
std::vector<Mapper::Corner> corners(const std::vector<P2>& points, const std::vector<P3>& positions,
                                    const std::vector<P3>& normals = {}) {
    std::vector<Mapper::Corner> out;
    for (std::size_t i = 0; i < points.size(); ++i)
        out.push_back({points[i], positions[i], normals.empty() ? P3{} : normals[i]});
    return out;
}

void expectNear(const util::Vector3<float>& got, const P3& want, double tolerance) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

// Maps random points forward through the blend and expects the mapper to recover the same s and t,
// judged by the position it returns.
TEST(BilinearMapper, InvertsTheBilinearBlendInBothWindings) {
    // A square, a parallelogram (linear case), a trapezoid and a general convex quad.
    const std::vector<std::vector<P2>> quads = {
        {{0, 0}, {1, 0}, {1, -1}, {0, -1}},
        {{0, 0}, {2, 0}, {2.5, -1}, {0.5, -1}},
        {{0, 0}, {3, 0}, {2, -1}, {1, -1}},
        {{0.2, 0.1}, {2.7, -0.3}, {3.1, -2.2}, {-0.4, -1.6}},
    };
    const std::vector<P3> positions = {{0, 0, 0}, {4, 1, 0}, {5, 2, 3}, {-1, 0, 2}};
    // The fixed seed repeats the same points in every run, so a failure can be reproduced.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Taken by value, because the second winding swaps corners in place.
    for (std::vector<P2> quad : quads) {
        for (int winding = 0; winding < 2; ++winding) {
            SCOPED_TRACE(testing::Message() << "quad " << quad[1].x << " winding " << winding);
            std::vector<P3> xs = positions;
            if (winding == 1) {
                // Exchanging corners 1 and 3 reverses the winding and leaves 0 and 2 where they
                // are. The positions are swapped alike, so each corner keeps its own position.
                std::swap(quad[1], quad[3]);
                std::swap(xs[1], xs[3]);
            }
            // The last argument follows the sign of the area: the square passes false with -2,
            // then true with +2 after the swap.
            const BilinearMapper mapper(corners(quad, xs), false, doubledArea(quad) >= 0.0);
            for (int k = 0; k < 50; ++k) {
                const double s = unit(rng), t = unit(rng);
                const P2 q = bilinear(quad, s, t);
                util::Vector3<float> out;
                ASSERT_TRUE(mapper.map(static_cast<float>(q.x), static_cast<float>(q.y), 0.5, out));
                P3 want = bilinear3(xs, s, t);
                // With the mapper's normal flag false, the height is expected along y.
                want.y += 0.5;
                expectNear(out, want, 2e-4);
            }
        }
    }
}

// A height must follow the corner normals, not the side that the winding of the texture
// coordinates would suggest.
TEST(FaceMappers, OffsetAlongTheBlendedNormalWhateverTheWinding) {
    const std::vector<P3> tri = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
    const std::vector<P3> up = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    for (const std::vector<P2>& points :
         {std::vector<P2>{{0, 0}, {1, 0}, {0, -1}}, std::vector<P2>{{0, 0}, {1, 0}, {0, 1}}}) {
        const BarycentricMapper mapper(corners(points, tri, up), true);
        util::Vector3<float> out;
        // The query has weights 0.5, 0.25 and 0.25 in both triangles, which are mirror images in
        // y. The position is therefore (0.5, 0.5, 0) each time, and the height 3 goes to +z.
        ASSERT_TRUE(mapper.map(0.25f, static_cast<float>(points[2].y) * 0.25f, 3.0, out));
        expectNear(out, {0.5, 0.5, 3.0}, 1e-6);
    }
    const std::vector<P2> square = {{0, 0}, {1, 0}, {1, -1}, {0, -1}};
    const std::vector<P3> wall = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const std::vector<P3> tilted = {{0, 0, 2}, {0, 0, 2}, {0, 0.1, 2}, {0, 0.1, 2}};
    const BilinearMapper mapper(corners(square, wall, tilted), true, false);
    util::Vector3<float> out;
    ASSERT_TRUE(mapper.map(0.5f, -0.5f, 1.0, out));
    // At the centre the normals blend to (0, 0.05, 2), whose length is n. The expected offset is
    // divided by it, so a height of 1 moves the point by exactly 1; an unnormalised blend would
    // reach z = 2.
    const double n = std::sqrt(4.0 + 0.05 * 0.05);
    expectNear(out, {0.5, 0.5 + 0.05 / n, 2.0 / n}, 1e-6);
}

TEST(FaceMappers, FailWhereNoPointCanBeCarried) {
    const std::vector<P3> xs = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    util::Vector3<float> out;
    // Degenerate triangle.
    EXPECT_FALSE(BarycentricMapper(corners({{0, 0}, {1, 0}, {2, 0}}, xs), false).map(0.5f, 0.f, 0.0, out));
    // Normals cancelling at the query.
    const std::vector<P3> opposite = {{0, 1, 0}, {0, -1, 0}, {0, 0, 0}};
    // The query is the midpoint of the first two corners, where (0, 1, 0) and (0, -1, 0) weigh one
    // half each and sum to zero, leaving no direction for the height.
    EXPECT_FALSE(BarycentricMapper(corners({{0, 0}, {2, 0}, {0, -2}}, xs, opposite), true).map(1.f, 0.f, 1.0, out));
    // A point outside a general quad where the parameter's quadratic has no real root.
    const BilinearMapper quad(corners({{0.2, 0.1}, {2.7, -0.3}, {3.1, -2.2}, {-0.4, -1.6}}, xs), false, false);
    EXPECT_FALSE(quad.map(-5.f, 5.f, 0.0, out));
    // The same quad accepts a point inside it, so the refusal above depends on the query and not
    // on the quad.
    EXPECT_TRUE(quad.map(1.f, -1.f, 0.0, out));
    // Where the quad's s edge shrinks to a point (t = 2) s is 0 / 0: refused, not placed at NaN.
    const BilinearMapper narrowing(corners({{0, 0}, {2, 0}, {1, -1}, {0, -1}}, xs), false, false);
    // The left edge stays at x = 0 while the right one lies at x = 2 - t, so y = -2 means t = 2
    // and a width of 0.
    EXPECT_FALSE(narrowing.map(1.f, -2.f, 0.0, out));
    // Here t = 0.5 leaves a width of 1.5, and s = 1 / 1.5 is well defined.
    EXPECT_TRUE(narrowing.map(1.f, -0.5f, 0.0, out));
}

} // namespace
