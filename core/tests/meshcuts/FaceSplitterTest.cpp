// The face splitter on single faces: piece counts per side, created vertices, interpolated
// attributes, the rotation of pieces, the distance cache, and a seeded property run on random
// star and U faces.
#include "CutsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace cutstest {
namespace {

// A mesh of one face in the plane z = 0, corners in order.
Mesh planarFace(const std::vector<std::pair<float, float>>& corners) {
    Mesh::VertexList v;
    Mesh::IndexList f;
    for (const auto& [x, y] : corners) {
        f.push_back(static_cast<std::uint32_t>(v.size()));
        v.push_back({x, y, 0.f});
    }
    return meshOf(v, {Mesh::Polygon(f)});
}

std::vector<float> snapped(std::vector<float> d, float tolerance = 8e-4f) {
    for (float& x : d)
        x = std::fabs(x) < tolerance ? 0.f : x;
    return d;
}

// Distances of every vertex to the line a x + b y + c = 0.
std::vector<float> lineDistances(const Mesh& m, float a, float b, float c) {
    std::vector<float> d;
    for (const V3& p : m.vertices)
        d.push_back(a * p.x + b * p.y + c);
    return snapped(d);
}

struct Sides {
    std::size_t positive = 0; // pieces whose corners all have d >= 0
    std::size_t negative = 0;
    bool mixed = false;       // a piece with corners on both sides
};

Sides classify(const Mesh& m, const Mesh::PolygonList& pieces, float a, float b, float c) {
    Sides s;
    for (const Mesh::Polygon& p : pieces) {
        bool pos = false, neg = false;
        for (std::uint32_t v : p.vertexIndices) {
            const float d = a * m.vertices[v].x + b * m.vertices[v].y + c;
            pos = pos || d >= 8e-4f;
            neg = neg || d <= -8e-4f;
        }
        s.mixed = s.mixed || (pos && neg);
        s.positive += pos ? 1 : 0;
        s.negative += (neg && !pos) ? 1 : 0;
    }
    return s;
}

double piecesArea(const Mesh& m, const Mesh::PolygonList& pieces) {
    Mesh copy = m;
    copy.faces = pieces;
    double area = 0.0;
    for (std::size_t k = 0; k < pieces.size(); ++k)
        area += boostArea(copy, k);
    return area;
}

struct SplitCase {
    const char* name;
    std::vector<std::pair<float, float>> corners;
    float a, b, c; // the cut line a x + b y + c = 0
    std::size_t positive, negative, created;
};

TEST(FaceSplitter, PiecesPerSideAndCreatedVertices) {
    const std::vector<SplitCase> cases = {
        {"quad -1 -1 1 1", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 0, 2, -1, 1, 1, 2},
        {"diagonal 0 -1 0 1", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, -1, 1, 0, 1, 1, 0},
        {"U through both prongs", {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}, 0, 1, -2, 2, 1, 4},
        // Passes through the cut along B-C and crosses it again on the closing edge.
        {"edge in the cut", {{0, -1}, {1, 0}, {2, 0}, {3, 1}, {1.5f, 3}}, 0, 1, 0, 1, 1, 1},
        // The peak at (3, 2) touches the cut from below; only the prong crosses it.
        {"touching convex corner",
         {{0, 0}, {6, 0}, {6, 3}, {5, 3}, {4, 1}, {3, 2}, {2, 1}, {0, 1}},
         0, 1, -2, 1, 1, 2},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh m = planarFace(c.corners);
        const std::size_t before = m.vertices.size();
        const std::vector<float> d = lineDistances(m, c.a, c.b, c.c);
        Mesh::PolygonList out;
        EXPECT_TRUE(m.cutPieceByDistances(m.faces[0], d, out));
        const Sides s = classify(m, out, c.a, c.b, c.c);
        EXPECT_FALSE(s.mixed);
        EXPECT_EQ(s.positive, c.positive);
        EXPECT_EQ(s.negative, c.negative);
        EXPECT_EQ(m.vertices.size() - before, c.created);
        EXPECT_NEAR(piecesArea(m, out), boostArea(m, 0), 1e-5);
    }
}

TEST(FaceSplitter, FacesTouchingOrInTheCutStayWhole) {
    struct Case {
        std::vector<float> d;
        bool touched;
    };
    for (const Case& c : {Case{{0, 1, 1, 1}, true}, Case{{1, 1, 1, 1}, false}, Case{{0, 0, 0, 0}, true},
                          Case{{0, 0, -1, -1}, true}}) {
        Mesh m = planarFace({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        Mesh::PolygonList out;
        EXPECT_EQ(m.cutPieceByDistances(m.faces[0], c.d, out), c.touched);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].vertexIndices, m.faces[0].vertexIndices);
        EXPECT_EQ(m.vertices.size(), 4u);
    }
}

TEST(FaceSplitter, CrossingCornersInterpolateNormalsAndTextureCoordinates) {
    Mesh m = planarFace({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    m.normals = {{0, 0, 1}, {1, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    m.uvSets[2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    m.faces[0].normalIndices = {0, 1, 2, 3};
    m.faces[0].uvIndices.edit(2) = {0, 1, 2, 3};
    // x = 0.25: crossings at a quarter of edge 0 and three quarters of edge 2.
    std::vector<float> d = lineDistances(m, 1, 0, -0.25f);
    Mesh::PolygonList out;
    ASSERT_TRUE(m.cutPieceByDistances(m.faces[0], d, out));
    ASSERT_EQ(out.size(), 2u);
    ASSERT_EQ(m.vertices.size(), 6u);
    EXPECT_EQ(m.vertices[4], V3(0.25f, 0, 0));
    EXPECT_EQ(m.vertices[5], V3(0.25f, 1, 0));
    ASSERT_EQ(m.normals.size(), 6u);
    const V3 expected = V3(0.25f, 0, 0.75f) * (1.f / std::sqrt(0.25f * 0.25f + 0.75f * 0.75f));
    EXPECT_NEAR(m.normals[4].x, expected.x, 1e-6);
    EXPECT_NEAR(m.normals[4].z, expected.z, 1e-6);
    ASSERT_EQ(m.uvSets[2].size(), 6u);
    EXPECT_FLOAT_EQ(m.uvSets[2][4].x, 0.25f);
    EXPECT_FLOAT_EQ(m.uvSets[2][5].x, 0.25f);
    EXPECT_FLOAT_EQ(m.uvSets[2][5].y, 1.f);
    for (const Mesh::Polygon& p : out) {
        EXPECT_EQ(p.normalIndices.size(), p.vertexIndices.size());
        EXPECT_EQ(p.uvIndices[2].size(), p.vertexIndices.size());
        EXPECT_TRUE(p.uvIndices[0].empty());
    }
}

TEST(FaceSplitter, PiecesOppositeTheStartSideBeginAtTheirClosingCrossingWhenEdgeZeroIsWhole) {
    {
        Mesh m = planarFace({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        Mesh::PolygonList out;
        m.cutPieceByDistances(m.faces[0], {-1, -1, 1, 1}, out);
        ASSERT_EQ(out.size(), 2u);
        // Kept piece first: its first edge runs along the cut, from the crossing on edge 3 to
        // the one on edge 1.
        EXPECT_EQ(out[0].vertexIndices, (Mesh::IndexList{5, 4, 2, 3}));
        EXPECT_EQ(out[1].vertexIndices, (Mesh::IndexList{0, 1, 4, 5}));
    }
    {
        Mesh m = planarFace({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        Mesh::PolygonList out;
        m.cutPieceByDistances(m.faces[0], {-1, 1, 1, -1}, out);
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out[0].vertexIndices, (Mesh::IndexList{4, 1, 2, 5}));
        EXPECT_EQ(out[1].vertexIndices, (Mesh::IndexList{0, 4, 5, 3}));
    }
}

TEST(FaceSplitter, FacePlaneDistanceCacheComputesOnlyNewVertices) {
    Mesh cutter = planarFace({{0, 0}, {1, 0}, {1, 1}});
    Mesh target = planarFace({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    for (float z : {2.f, -3.f, 0.0005f})
        target.vertices.push_back({0, 0, z});
    std::vector<float> cache(4, 99.f);
    target.computeFacePlaneDistances(cache, cutter, 0, 8e-4f);
    ASSERT_EQ(cache.size(), 7u);
    EXPECT_EQ(std::vector<float>(cache.begin(), cache.begin() + 4), std::vector<float>(4, 99.f));
    EXPECT_FLOAT_EQ(cache[4], 2.f);
    EXPECT_FLOAT_EQ(cache[5], -3.f);
    EXPECT_EQ(cache[6], 0.f);
}

// Star faces (random radii at ascending angles) and U faces of 20 corners cut by random lines.
TEST(FaceSplitter, RandomFacesFallIntoOneSidedPiecesOfTheFacesArea) {
    std::mt19937 random(20261228);
    std::uniform_real_distribution<float> unit(0.f, 1.f);
    for (int run = 0; run < 400; ++run) {
        std::vector<std::pair<float, float>> corners;
        if (run % 2 == 0) {
            const int n = 5 + static_cast<int>(unit(random) * 20);
            for (int k = 0; k < n; ++k) {
                const float angle = (static_cast<float>(k) + 0.8f * unit(random)) * 6.2831853f / static_cast<float>(n);
                const float r = 0.3f + unit(random);
                corners.emplace_back(r * std::cos(angle), r * std::sin(angle));
            }
        } else {
            // A comb of five prongs (20 corners) over a base along y = 0.
            corners = {{0.f, 0.f}, {9.f, 0.f}};
            for (int p = 4; p >= 0; --p) {
                const float h = 1.5f + 2.f * unit(random);
                const auto x = static_cast<float>(2 * p);
                corners.insert(corners.end(), {{x + 1.f, h}, {x, h}});
                if (p > 0)
                    corners.insert(corners.end(), {{x, 1.f}, {x - 1.f, 1.f}});
            }
        }
        Mesh m = planarFace(corners);
        const float angle = unit(random) * 6.2831853f;
        const float a = std::cos(angle), b = std::sin(angle);
        const util::AABB<float> box = m.getBoundingBox();
        const V3 centre = (box.min + box.max) * 0.5f;
        const float c = -(a * centre.x + b * centre.y) + (unit(random) - 0.5f) * (box.max - box.min).length();
        const std::vector<float> d = lineDistances(m, a, b, c);
        Mesh::PolygonList out;
        m.cutPieceByDistances(m.faces[0], d, out);
        SCOPED_TRACE(run);
        for (const Mesh::Polygon& p : out)
            EXPECT_GE(p.vertexIndices.size(), 3u);
        EXPECT_FALSE(classify(m, out, a, b, c).mixed);
        EXPECT_NEAR(piecesArea(m, out), boostArea(m, 0), 1e-4 * boostArea(m, 0));
    }
}

} // namespace
} // namespace cutstest
