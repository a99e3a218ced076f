// Bands and remainders of seeded convex and L-shaped footprints against Boost.Geometry: each band
// is the footprint cut by the strip between its edge's line and the offset line, less the bands of
// earlier parts; the remainder is the footprint less all bands.
#include "SetbackRules.h"

// GCC 12 sees uninitialised box corners in Boost.Geometry's envelope code (inlined from the
// headers) where there are none. Left on to the end of the unit, where templates instantiate.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace setbacktest;
namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint>; // clockwise, closed
using BMulti = bg::model::multi_polygon<BPolygon>;

BPolygon polygonOf(const Ring& ring) {
    BPolygon p;
    for (const auto& [u, v] : ring)
        bg::append(p.outer(), BPoint(u, v));
    bg::correct(p);
    return p;
}

// The strip of edge a -> b (counterclockwise ring) of depth d, long enough to cross the footprint.
// It starts a unit outside the edge's line: the footprint lies inside anyway, and no strip edge
// coincides with a footprint edge (where Boost.Geometry's floating-point booleans break down).
BPolygon strip(const std::pair<double, double>& a, const std::pair<double, double>& b, double d) {
    const double gx = b.first - a.first, gy = b.second - a.second;
    const double l = std::hypot(gx, gy);
    const double ux = gx / l, uy = gy / l, nx = -uy, ny = ux, reach = 100.0;
    return polygonOf({{a.first - ux * reach - nx, a.second - uy * reach - ny},
                      {b.first + ux * reach - nx, b.second + uy * reach - ny},
                      {b.first + ux * reach + nx * d, b.second + uy * reach + ny * d},
                      {a.first - ux * reach + nx * d, a.second - uy * reach + ny * d}});
}

// A successor's faces (with their holes) in the footprint's (u, v) plane.
BMulti piecesOf(const Shape& s) {
    BMulti out;
    for (const util::Mesh& m : pivotMeshes(s)) {
        const util::Mesh::HoleMap holes(m.holes);
        for (std::uint32_t f = 0; f < m.faces.size(); ++f) {
            if (holes.findOuterFace(f) != util::Mesh::HOLE_END)
                continue;
            auto ringOf = [&m](std::uint32_t face) {
                Ring r;
                for (std::uint32_t v : m.faces[face].vertexIndices)
                    r.emplace_back(m.vertices[v].x, -m.vertices[v].z);
                return r;
            };
            BPolygon p = polygonOf(ringOf(f));
            if (const util::Mesh::IndexList* h = holes.find(f))
                for (std::uint32_t hole : *h)
                    p.inners().push_back(polygonOf(ringOf(hole)).outer());
            bg::correct(p);
            BMulti merged;
            bg::union_(out, p, merged);
            out = merged;
        }
    }
    return out;
}

// Pieces are compared by area: boolean operations on two nearly equal polygons (a symmetric
// difference) are where Boost.Geometry's floating-point booleans break down, and its results can
// carry spikes along coincident edges that a corner-by-corner comparison would take for faults.
void expectSame(const BMulti& ours, const BMulti& expected, double areaTolerance, const char* what) {
    EXPECT_NEAR(bg::area(ours), bg::area(expected), areaTolerance) << what;
}

Ring perturbedQuad(std::mt19937& random) {
    std::uniform_real_distribution<double> jitter(-1.0, 1.0);
    return {{0 + jitter(random), 0 + jitter(random)},
            {10 + jitter(random), 0 + jitter(random)},
            {10 + jitter(random), 8 + jitter(random)},
            {0 + jitter(random), 8 + jitter(random)}};
}

Ring lShape(std::mt19937& random) {
    std::uniform_real_distribution<double> size(4.0, 12.0);
    const double w = size(random), h = size(random), W = w + size(random), H = h + size(random);
    return {{0, 0}, {W, 0}, {W, h}, {w, h}, {w, H}, {0, H}};
}

TEST(SetbackGeometryCheck, BandsAreTheFootprintCutByTheirStrips) {
    std::mt19937 random(3604);
    std::uniform_real_distribution<double> depth(0.3, 1.5);
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        const Ring ring = round % 2 == 0 ? perturbedQuad(random) : lShape(random);
        const double d = depth(random);
        auto r = runnerOn(doubles({d}) +
                              patternCode("Setback", {{"front", 0, false, PART_A},
                                                      {"left", 0, false, PART_B},
                                                      {"remainder", 0, false, PART_C}}) +
                              call("setback(DLcom/vorn/rx/SplitNode;)V"),
                          {footprint({ring})});
        Processor& p = r->run("Start");
        ASSERT_EQ(p.error, 0) << text(p.errorText);
        ASSERT_EQ(marked(p, MARK_A).size(), 1u);
        ASSERT_EQ(marked(p, MARK_B).size(), 1u);
        ASSERT_EQ(marked(p, MARK_C).size(), 1u);

        const BPolygon footprintPolygon = polygonOf(ring);
        BMulti front, left, outsideFront, rest;
        bg::intersection(footprintPolygon, strip(ring[0], ring[1], d), front);
        BMulti leftStrip;
        bg::intersection(footprintPolygon, strip(ring.back(), ring[0], d), leftStrip);
        bg::difference(leftStrip, front, left);
        bg::difference(footprintPolygon, front, outsideFront);
        bg::difference(outsideFront, leftStrip, rest);

        // Grid rounding (1/8192) moves every outline by less than a grid unit.
        const double tolerance = bg::perimeter(footprintPolygon) / 8192.0;
        expectSame(piecesOf(*marked(p, MARK_A)[0]), front, tolerance, "front");
        expectSame(piecesOf(*marked(p, MARK_B)[0]), left, tolerance, "left");
        expectSame(piecesOf(*marked(p, MARK_C)[0]), rest, tolerance, "remainder");
    }
}

} // namespace
