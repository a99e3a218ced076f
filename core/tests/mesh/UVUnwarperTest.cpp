#include "MeshTestSupport.h"

#include "util/mesh/CoreGeometry.h"
#include "util/uv/UVUnwarper.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>

namespace {

using namespace meshtest;
using util::UVUnwarper;
using UV = util::Vector2<float>;

struct Piece {
    float start, end, scaleSum;
    int count;
};

std::vector<Piece> pieces(const UVUnwarper::RangeCollector& collector) {
    std::vector<Piece> out;
    for (const auto& [start, r] : collector.ranges) {
        EXPECT_EQ(start, r.start);
        out.push_back({r.start, r.end, r.scaleSum, r.count});
    }
    return out;
}

void expectPieces(const UVUnwarper::RangeCollector& collector, const std::vector<Piece>& expected) {
    const std::vector<Piece> got = pieces(collector);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(got[i].start, expected[i].start);
        EXPECT_FLOAT_EQ(got[i].end, expected[i].end);
        EXPECT_FLOAT_EQ(got[i].scaleSum, expected[i].scaleSum);
        EXPECT_EQ(got[i].count, expected[i].count);
    }
}

TEST(UVUnwarperRanges, OverlapsAreCutApartAndSummed) {
    struct Case {
        const char* name;
        std::vector<Piece> added; // count unused
        std::vector<Piece> pieces;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"overlap", {{0, 0.5f, 2, 0}, {0.25f, 1, 4, 0}}, {{0, 0.25f, 2, 1}, {0.25f, 0.5f, 6, 2}, {0.5f, 1, 4, 1}}},
        {"the same twice", {{0, 1, 3, 0}, {0, 1, 5, 0}}, {{0, 1, 8, 2}}},
        {"inside", {{0, 1, 1, 0}, {0.25f, 0.5f, 2, 0}}, {{0, 0.25f, 1, 1}, {0.25f, 0.5f, 3, 2}, {0.5f, 1, 1, 1}}},
        {"covering", {{0.25f, 0.5f, 2, 0}, {0, 1, 1, 0}}, {{0, 0.25f, 1, 1}, {0.25f, 0.5f, 3, 2}, {0.5f, 1, 1, 1}}},
        {"apart", {{0.5f, 1, 1, 0}, {0, 0.2f, 1, 0}}, {{0, 0.2f, 1, 1}, {0.5f, 1, 1, 1}}},
        {"touching", {{0, 0.5f, 1, 0}, {0.5f, 1, 2, 0}}, {{0, 0.5f, 1, 1}, {0.5f, 1, 2, 1}}},
        // A piece not longer than 1e-8 left over by a cut is dropped.
        {"sliver", {{0, 1, 1, 0}, {5e-9f, 1, 1, 0}}, {{5e-9f, 1, 2, 2}}},
        // Coordinates that are not numbers never reach the map.
        {"NaN", {{0, 1, 1, 0}, {nan, 0.5f, 1, 0}, {0.25f, nan, 1, 0}}, {{0, 1, 1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UVUnwarper::RangeCollector collector;
        for (const Piece& p : c.added)
            collector.addRange(p.start, p.end, p.scaleSum);
        expectPieces(collector, c.pieces);
    }
}

// One quad of the given size in the xy plane, textured u = x / width, v = y / height.
CoreGeometry quad(float width, float height, bool withUVs = true) {
    Mesh mesh = meshOf({{0, 0, 0}, {width, 0, 0}, {width, height, 0}, {0, height, 0}}, {face({0, 1, 2, 3})});
    if (withUVs) {
        mesh.uvSets[0] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        mesh.faces[0].uvIndices.edit(0) = {0, 1, 2, 3};
    }
    CoreGeometry::MeshList meshes;
    meshes.push_back(std::make_unique<Mesh>(mesh));
    return CoreGeometry("quad", std::move(meshes));
}

TEST(UVUnwarper, AQuadFillingItsScopeUnwarpsToTheScopeSize) {
    const CoreGeometry geometry = quad(1, 1);
    const UVUnwarper u(geometry, scale(10, 4, 1), 0, false);
    expectPieces(u.collector, {{0, 1, 20, 2}});
    EXPECT_EQ(u.collector.min, 0.f);
    EXPECT_FLOAT_EQ(u.collector.max, 10.f);
    EXPECT_FLOAT_EQ(u.collector.ranges.begin()->second.unwarpedStart, 0.f);
    EXPECT_FLOAT_EQ(u.collector.ranges.begin()->second.unwarpedEnd, 10.f);
    const UVUnwarper v(geometry, scale(10, 4, 1), 0, true);
    EXPECT_FLOAT_EQ(v.length(), 4.f);
}

TEST(UVUnwarper, LengthsAddUpOverPiecesAndIgnoreGaps) {
    UVUnwarper::RangeCollector overlap;
    overlap.addRange(0, 0.5f, 2);
    overlap.addRange(0.25f, 1, 4);
    // Laid end to end the way the unwarper does after collecting.
    float s = 0;
    for (const auto& [start, r] : overlap.ranges)
        s += r.scaleSum / static_cast<float>(r.count) * (r.end - r.start);
    EXPECT_FLOAT_EQ(s, 0.5f + 0.75f + 2.f);

    // Two quads, u over [0, 0.2] and [0.5, 1]: the gap has no length.
    Mesh mesh = meshOf({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}, {3, 0, 0}, {8, 0, 0}, {8, 1, 0}, {3, 1, 0}},
                       {face({0, 1, 2, 3}), face({4, 5, 6, 7})});
    mesh.uvSets[0] = {{0, 0}, {0.2f, 0}, {0.2f, 1}, {0, 1}, {0.5f, 0}, {1, 0}, {1, 1}, {0.5f, 1}};
    mesh.faces[0].uvIndices.edit(0) = {0, 1, 2, 3};
    mesh.faces[1].uvIndices.edit(0) = {4, 5, 6, 7};
    CoreGeometry::MeshList meshes;
    meshes.push_back(std::make_unique<Mesh>(mesh));
    const CoreGeometry geometry("gap", std::move(meshes));
    // The geometry's box (8 x 1) maps onto a scope of 8 x 1: the lengths stay 2 and 5.
    const UVUnwarper u(geometry, scale(8, 1, 1), 0, false);
    EXPECT_FLOAT_EQ(u.length(), 7.f);
}

TEST(UVUnwarper, NothingToCollectLeavesAnEmptyRange) {
    const CoreGeometry bare = quad(1, 1, false);
    for (const std::size_t set : {std::size_t{0}, std::size_t{3}}) {
        const UVUnwarper u(bare, scale(10, 4, 1), set, false);
        EXPECT_EQ(u.collector.min, FLT_MAX);
        EXPECT_EQ(u.collector.max, -FLT_MAX);
        EXPECT_TRUE(u.isEmpty());
        EXPECT_EQ(u.length(), 0.f);
    }
    // All corners on one coordinate: a degenerate texture area.
    Mesh flat = meshOf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {face({0, 1, 2})});
    flat.uvSets[0] = {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}};
    flat.faces[0].uvIndices.edit(0) = {0, 1, 2};
    CoreGeometry::MeshList meshes;
    meshes.push_back(std::make_unique<Mesh>(flat));
    const CoreGeometry degenerate("flat", std::move(meshes));
    EXPECT_TRUE(UVUnwarper(degenerate, scale(1, 1, 1), 0, false).isEmpty());
}

TEST(UVUnwarper, IsoLineScaleOfASkewedTriangle) {
    // u = x / 2 + y / 4 over the triangle: the derivative of position along u is taken across the
    // line of constant v (v = y), so the scale is 2 along x.
    const UV t[3] = {{0, 0}, {1, 0}, {0.25f, 1}};
    const V3 p[3] = {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}};
    const V3 g = util::computeUVGradient(false, t, p);
    EXPECT_FLOAT_EQ(g.x, 2.f);
    EXPECT_FLOAT_EQ(g.y, 0.f);
    EXPECT_FLOAT_EQ(util::computeIsoLineScale(false, t, p, g), 2.f);
    // No corner pair shares the other coordinate: the line through the mean is found on the edges.
    const UV s[3] = {{0, 0}, {1, 0.3f}, {0.5f, 1}};
    const V3 q[3] = {{0, 0, 0}, {1, 0.3f, 0}, {0.5f, 1, 0}};
    const V3 h = util::computeUVGradient(false, s, q);
    EXPECT_FLOAT_EQ(util::computeIsoLineScale(false, s, q, h), 1.f);
    const UV line[3] = {{0, 0}, {1, 1}, {2, 2}};
    EXPECT_EQ(util::computeUVGradient(false, line, p).lengthSquared(), 0.f);
}

} // namespace
