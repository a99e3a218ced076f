// Building envelopes of single faces, judged by CGAL (closed, outward, no self-intersection) and
// by the closed-form volumes of boxes, pyramids, gables and hip roofs; the diagnostics, the
// user messages, the sweep limit and the failures that give no volume.
#include "util/meshops/envelope/Envelope.h"
#include "CutsTestSupport.h"
#include "util/cgal/SkeletonOps.h"
#include "util/mesh/MeshMaterial.h"
#include "util/mesh/Triangulator.h"
#include "util/meshops/envelope/EnvelopeSteps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <thread>

namespace {

using namespace cutstest;
using util::EnvelopeLevel;

// One table entry per footprint edge: its angle (degrees) and the height its slope starts at.
struct EdgeSlope {
    double angle;
    double baseHeight;
};

// The level list a caller builds: level 0 all vertical, then one level per distinct base height of
// a sloped entry, carrying the angles of every entry that has started sloping there.
std::vector<EnvelopeLevel> levelsFor(const std::vector<EdgeSlope>& slopes) {
    std::vector<EnvelopeLevel> levels{{0.f, std::vector<float>(slopes.size(), 90.f)}};
    std::set<float> starts;
    for (const EdgeSlope& s : slopes)
        if (s.angle != 90.0)
            starts.insert(static_cast<float>(s.baseHeight));
    for (const float height : starts) {
        EnvelopeLevel level{height, std::vector<float>(slopes.size(), 90.f)};
        for (std::size_t e = 0; e < slopes.size(); ++e)
            if (slopes[e].angle != 90.0 && static_cast<float>(slopes[e].baseHeight) <= height)
                level.angles[e] = static_cast<float>(slopes[e].angle);
        if (height == 0.f)
            levels[0] = level;
        else
            levels.push_back(level);
    }
    return levels;
}

struct Envelope {
    std::unique_ptr<Mesh> volume;
    std::wstring errors;
};

Envelope envelopeOf(const Mesh& mesh, const std::vector<EdgeSlope>& slopes, float maxHeight,
                    const V3& direction = {0.f, 0.f, 1.f}) {
    std::vector<double> heights, angles;
    std::vector<std::uint32_t> entries;
    for (std::size_t e = 0; e < slopes.size(); ++e) {
        heights.push_back(slopes[e].baseHeight);
        angles.push_back(slopes[e].angle);
        entries.push_back(static_cast<std::uint32_t>(e));
    }
    Envelope result;
    util::computeEnvelope(mesh, 0, Mesh::HoleMap(mesh.holes), maxHeight, levelsFor(slopes), heights, angles, entries,
                          direction, result.volume, &result.errors);
    return result;
}

// The rectangle [0, a] x [0, b] at z = 0 facing +z.
Mesh rectangle(float a, float b) {
    return meshOf({{0, 0, 0}, {a, 0, 0}, {a, b, 0}, {0, b, 0}}, {face({0, 1, 2, 3})});
}

std::vector<EdgeSlope> all(std::size_t n, double angle, double baseHeight) {
    return std::vector<EdgeSlope>(n, EdgeSlope{angle, baseHeight});
}

// Faces with holes (the tunnels' openings) are triangulated first.
void expectSolid(const Mesh& envelope, double expectedVolume) {
    util::Triangulator triangulator;
    const std::unique_ptr<Mesh> triangulated = triangulator.triangulateFacesWithHoles(envelope);
    const Mesh& volume = envelope.holes.empty() ? envelope : *triangulated;
    const SolidVerdict verdict = judgeSolid(volume);
    ASSERT_TRUE(verdict.built);
    EXPECT_TRUE(verdict.closed);
    EXPECT_TRUE(verdict.outward);
    EXPECT_FALSE(cgalSelfIntersects(volume));
    EXPECT_NEAR(verdict.volume, expectedVolume, 1e-3 * expectedVolume);
}

float highestZ(const Mesh& m) {
    float z = -1e30f;
    for (const V3& v : m.vertices)
        z = std::max(z, v.z);
    return z;
}

struct ClosedFormCase {
    const char* name;
    float a, b;
    std::vector<EdgeSlope> slopes;
    float maxHeight;
    double volume;
    float top;         // highest point
    std::size_t faces; // after stacking
};

TEST(Envelope, ClosedFormVolumes) {
    const double hip = 2.0 * 1.0 * (3.0 * 10.0 - 2.0) / 6.0; // b h (3a - b) / 6
    const std::vector<ClosedFormCase> cases{
        {"box", 10, 10, all(4, 90, 100), 5, 500, 5, 6},
        {"box in two stages", 10, 10, all(4, 90, 100), 30, 3000, 30, 6},
        {"pyramid", 10, 10, all(4, 45, 0), 100, 1000.0 / 6.0, 5, 5},
        {"truncated pyramid", 10, 10, all(4, 45, 0), 2, (1000.0 - 216.0) / 6.0, 2, 6},
        {"gable", 10, 4, {{45, 0}, {90, 100}, {45, 0}, {90, 100}}, 100, 10.0 * 4.0 * 2.0 / 2.0, 2, 5},
        {"gable with vertical long sides",
         10,
         4,
         {{90, 100}, {45, 0}, {90, 100}, {45, 0}},
         100,
         4.0 * 10.0 * 5.0 / 2.0,
         5,
         5},
        {"hip roof with a ridge at 1", 10, 2, all(4, 45, 0), 100, hip, 1, 5},
        {"walls then a pyramid", 10, 10, all(4, 45, 3), 100, 300 + 1000.0 / 6.0, 8, 9},
    };
    for (const ClosedFormCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Envelope e = envelopeOf(rectangle(c.a, c.b), c.slopes, c.maxHeight);
        ASSERT_TRUE(e.volume);
        EXPECT_TRUE(e.errors.empty());
        expectSolid(*e.volume, c.volume);
        EXPECT_NEAR(highestZ(*e.volume), c.top, 1e-3f);
        EXPECT_EQ(e.volume->faces.size(), c.faces);
    }
}

// The volume under the straight-skeleton hip roof at 45 degrees, the roof closed with its footprint.
double skeletonRoofVolume(const Mesh& footprint) {
    std::vector<std::uint32_t> gables;
    std::unique_ptr<Mesh> roof = cgal::createSkeletonRoof(footprint, Mesh::HoleMap(footprint.holes), 0,
                                                          cgal::RoofKind::Hip, 45.0, false, 0.0, 0.0, gables);
    if (!roof)
        return -1.0;
    Mesh bottom = footprint;
    bottom.invertFaces();
    roof->append(bottom, false);
    roof->mergeVertices(1e-4f);
    return judgeSolid(*roof).volume;
}

Mesh polygon(const Mesh::VertexList& corners) {
    Mesh::IndexList c;
    for (std::uint32_t i = 0; i < corners.size(); ++i)
        c.push_back(i);
    return meshOf(corners, {Mesh::Polygon(c)});
}

// Concave footprints at 45 degrees sweep through reflex-corner events and outline splits; below a
// high top they are the straight-skeleton roof.
TEST(Envelope, ConcaveFootprintsMatchTheSkeletonRoof) {
    const std::vector<std::pair<const char*, Mesh>> cases{
        {"L", polygon({{0, 0, 0}, {10, 0, 0}, {10, 4, 0}, {4, 4, 0}, {4, 10, 0}, {0, 10, 0}})},
        {"dumbbell", polygon({{0, 0, 0},
                              {10, 0, 0},
                              {10, 4, 0},
                              {14, 4, 0},
                              {14, 0, 0},
                              {24, 0, 0},
                              {24, 10, 0},
                              {14, 10, 0},
                              {14, 6, 0},
                              {10, 6, 0},
                              {10, 10, 0},
                              {0, 10, 0}})},
        {"U", polygon({{0, 0, 0}, {12, 0, 0}, {12, 9, 0}, {8, 9, 0}, {8, 3, 0}, {4, 3, 0}, {4, 9, 0}, {0, 9, 0}})},
    };
    for (const auto& [name, footprint] : cases) {
        SCOPED_TRACE(name);
        const Envelope e = envelopeOf(footprint, all(footprint.vertices.size(), 45, 0), 100);
        ASSERT_TRUE(e.volume);
        expectSolid(*e.volume, skeletonRoofVolume(footprint));
    }
}

// Walls to 20, then 80 degrees to a flat top at 200, over a concave star of 20 edges: many stages
// and caps, and the walls stacked into one face per edge below the slopes.
TEST(Envelope, AStarWithWallsAndSteepSlopesIsClosed) {
    Mesh::VertexList corners;
    for (int k = 0; k < 20; ++k) {
        const double a = 2 * M_PI * k / 20, r = k % 2 == 0 ? 80 : 60;
        corners.emplace_back(static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)), 0.f);
    }
    const Envelope e = envelopeOf(polygon(corners), all(20, 80, 20), 200);
    ASSERT_TRUE(e.volume);
    const SolidVerdict verdict = judgeSolid(*e.volume);
    EXPECT_TRUE(verdict.closed);
    EXPECT_TRUE(verdict.outward);
    EXPECT_FALSE(cgalSelfIntersects(*e.volume));
    EXPECT_NEAR(highestZ(*e.volume), 200.f, 1e-3f);
    std::size_t walls = 0;
    for (const Mesh::Polygon& f : e.volume->faces)
        walls += std::fabs(f.normal.z) < 1e-4f ? 1 : 0;
    EXPECT_EQ(walls, 20u);
}

TEST(Envelope, AFlatAngleIsClampedAndReportedPerEdgeAndStage) {
    const Envelope e = envelopeOf(rectangle(10, 10), all(4, 0, 0), 100);
    ASSERT_TRUE(e.volume);
    std::wstring expected;
    for (int k = 0; k < 4; ++k)
        expected +=
            L"Edge " + std::to_wstring(k) + L": angle 0 leads to a too small polygon angle 0, using polygonAngle 1\n";
    EXPECT_EQ(e.errors, expected);
    const double apex = 5.0 * std::tan(1.0 * M_PI / 180.0);
    expectSolid(*e.volume, 100.0 * apex / 3.0);
}

// The volume carries the face's material through the welding (30 high: the stacked walls leave
// vertices with two neighbours to drop) and the hole walls.
TEST(Envelope, TheVolumeKeepsTheFacesMaterial) {
    Mesh holed = meshOf({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {3, 3, 0}, {3, 7, 0}, {7, 7, 0}, {7, 3, 0}},
                        {face({0, 1, 2, 3}), face({4, 5, 6, 7})}, {0, 1, Mesh::HOLE_END});
    holed.material = coloured(0.25);
    const Envelope e = envelopeOf(holed, all(4, 90, 100), 30);
    ASSERT_TRUE(e.volume);
    EXPECT_TRUE(util::haveEqualOwnValues(e.volume->material, holed.material));
    expectSolid(*e.volume, 30.0 * (100.0 - 16.0));
}

TEST(Envelope, TablesThatDoNotCoverTheFaceGiveNoVolume) {
    const Mesh square = rectangle(10, 10);
    const std::vector<EnvelopeLevel> levels{{0.f, {90.f}}};
    std::unique_ptr<Mesh> out = std::make_unique<Mesh>();
    auto run = [&](const std::vector<EnvelopeLevel>& l, const std::vector<std::uint32_t>& entries) {
        util::computeEnvelope(square, 0, Mesh::HoleMap(square.holes), 10.f, l, {100.0}, {90.0}, entries, {0, 0, 1}, out,
                              nullptr);
        return out != nullptr;
    };
    EXPECT_TRUE(run(levels, {0, 0, 0, 0}));
    EXPECT_FALSE(run({}, {0, 0, 0, 0}));
    EXPECT_FALSE(run(levels, {0, 0, 1, 0}));
    EXPECT_FALSE(run(levels, {0, 0, 0}));
}

// A rule may ask for a top that would take millions of stages; the sweep stops and closes there.
TEST(Envelope, TheSweepStopsAfterTenThousandStages) {
    const Envelope e = envelopeOf(rectangle(100, 100), all(4, 90, 1e9), 1e9f);
    ASSERT_TRUE(e.volume);
    EXPECT_EQ(e.errors, L"Envelope: stopped after 10000 sweep stages.");
    EXPECT_NEAR(highestZ(*e.volume), 10000 * 20.f, 1.f);
    // Float positions 2e5 up carry about 0.02 of rounding in x and y.
    const SolidVerdict verdict = judgeSolid(*e.volume);
    EXPECT_TRUE(verdict.closed && verdict.outward);
    EXPECT_NEAR(verdict.volume, 1e4 * 10000 * 20.0, 1e-3 * 1e4 * 10000 * 20.0);
}

// The walls of the tunnel through [3, 7]^2: four quads, one per side of the hole, each from z 0
// to z 5.
void expectFourWallsAroundTheHole(const Mesh& volume) {
    std::size_t walls = 0;
    for (const Mesh::Polygon& f : volume.faces) {
        bool inner = true;
        float low = 1e9f, high = -1e9f;
        for (std::uint32_t v : f.vertexIndices) {
            const V3& p = volume.vertices[v];
            inner = inner && p.x >= 3 - 1e-3f && p.x <= 7 + 1e-3f && p.y >= 3 - 1e-3f && p.y <= 7 + 1e-3f;
            low = std::min(low, p.z);
            high = std::max(high, p.z);
        }
        if (inner && std::fabs(f.normal.z) < 1e-3f) {
            ++walls;
            EXPECT_EQ(f.vertexIndices.size(), 4u);
            EXPECT_NEAR(low, 0.f, 1e-4f);
            EXPECT_NEAR(high, 5.f, 1e-4f);
        }
    }
    EXPECT_EQ(walls, 4u);
}

TEST(Envelope, AHoleBecomesATunnelLinedWithFourWalls) {
    const Mesh holed =
        meshOf({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {3, 3, 0}, {3, 7, 0}, {7, 7, 0}, {7, 3, 0}},
               {face({0, 1, 2, 3}), face({4, 5, 6, 7})}, {0, 1, Mesh::HOLE_END});
    const Envelope e = envelopeOf(holed, all(4, 90, 100), 5);
    ASSERT_TRUE(e.volume);
    EXPECT_TRUE(e.errors.empty()) << std::string(e.errors.begin(), e.errors.end());
    EXPECT_EQ(e.volume->name, "EnvelopeWithInnerFaces");
    expectSolid(*e.volume, 5.0 * (100.0 - 16.0));
    expectFourWallsAroundTheHole(*e.volume);
}

TEST(Envelope, AFailingPunchKeepsTheVolumeAndSaysWhy) {
    // The hole lies beside the face: no volume vertex stands over its corners.
    const Mesh holed =
        meshOf({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {20, 3, 0}, {20, 7, 0}, {24, 7, 0}, {24, 3, 0}},
               {face({0, 1, 2, 3}), face({4, 5, 6, 7})}, {0, 1, Mesh::HOLE_END});
    const Envelope e = envelopeOf(holed, all(4, 90, 100), 5);
    ASSERT_TRUE(e.volume);
    EXPECT_EQ(e.errors,
              L"\nPunching holes failed: addInnerSideFacesAndNonplanarizeHoles(): failed to find volume vertices.");
    expectSolid(*e.volume, 500.0);
}

// A chamfer far below the point tolerance: trimming loses its side face at every parallel
// tolerance, and the face gets no volume (nor a message: the caller reports the failure).
TEST(Envelope, ASideFaceLostInTheFirstStageGivesNoVolume) {
    for (const auto& [chamfer, built] : {std::pair{3e-4f, false}, std::pair{0.01f, true}}) {
        SCOPED_TRACE(chamfer);
        const Mesh f = polygon({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {chamfer, 10, 0}, {0, 10 - chamfer, 0}});
        const Envelope e = envelopeOf(f, all(5, 90, 100), 5);
        EXPECT_EQ(e.volume != nullptr, built);
        EXPECT_TRUE(e.errors.empty());
    }
}

// Area of a polygon's projection onto the plane of its Newell normal: the length of that normal.
double newellArea(const Mesh::VertexList& c) {
    double x = 0, y = 0, z = 0;
    for (std::size_t i = 0; i < c.size(); ++i) {
        const V3 &a = c[i], &b = c[(i + 1) % c.size()];
        x += (double(a.y) - b.y) * (double(a.z) + b.z);
        y += (double(a.z) - b.z) * (double(a.x) + b.x);
        z += (double(a.x) - b.x) * (double(a.y) + b.y);
    }
    return 0.5 * std::sqrt(x * x + y * y + z * z);
}

TEST(Envelope, ATwistedFaceCarriesTheWholeVolume) {
    const Mesh::VertexList corners{{0, 0, 0}, {10, 0, 0}, {10, 10, 1}, {0, 10, 0}};
    const Mesh twisted = polygon(corners);
    const V3 n = twisted.faces[0].normal;
    const Envelope e = envelopeOf(twisted, all(4, 90, 100), 5, n);
    ASSERT_TRUE(e.volume);
    // The bottom runs through every corner of the face; each column moves as a whole.
    for (const V3& c : corners) {
        bool found = false;
        for (const V3& v : e.volume->vertices)
            found = found || (v - c).length() < 1e-3f;
        EXPECT_TRUE(found) << c.x << " " << c.y << " " << c.z;
    }
    const SolidVerdict verdict = judgeSolid(*e.volume);
    EXPECT_TRUE(verdict.closed);
    EXPECT_TRUE(verdict.outward);
    EXPECT_NEAR(verdict.volume, newellArea(corners) * 5.0, 1e-2);

    // Rising along a tilted direction, the bottom still runs through every corner and the volume
    // stays closed: each vertex moves along the direction and within its faces.
    V3 tilted = n + V3(0.2f, 0.1f, 0.f);
    tilted.normalize();
    const Envelope leaning = envelopeOf(twisted, all(4, 90, 100), 5, tilted);
    ASSERT_TRUE(leaning.volume);
    for (const V3& c : corners) {
        bool found = false;
        for (const V3& v : leaning.volume->vertices)
            found = found || (v - c).length() < 1e-3f;
        EXPECT_TRUE(found) << c.x << " " << c.y << " " << c.z;
    }
    const SolidVerdict leaningVerdict = judgeSolid(*leaning.volume);
    EXPECT_TRUE(leaningVerdict.closed);
    EXPECT_TRUE(leaningVerdict.outward);

    // A corner within 8e-4 of the plane is not fitted: the bottom stays one plane.
    const Mesh nearlyFlat = polygon({{0, 0, 0}, {10, 0, 0}, {10, 10, 7e-4f}, {0, 10, 0}});
    const Envelope flat = envelopeOf(nearlyFlat, all(4, 90, 100), 5, nearlyFlat.faces[0].normal);
    ASSERT_TRUE(flat.volume);
    const Mesh::Polygon& bottom = flat.volume->faces[0];
    const V3 p0 = flat.volume->vertices[bottom.vertexIndices[0]];
    for (std::uint32_t v : bottom.vertexIndices)
        EXPECT_NEAR(V3::dot(flat.volume->vertices[v] - p0, bottom.normal), 0.f, 1e-6f);
}

// Collinear neighbouring edges have parallel side planes: a bisector separates them.
TEST(Envelope, CollinearEdgesAreSeparatedByABisector) {
    const Mesh footprint = polygon({{0, 0, 0}, {4, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    const Envelope e = envelopeOf(footprint, all(5, 45, 0), 100);
    ASSERT_TRUE(e.volume);
    expectSolid(*e.volume, 1000.0 / 6.0);
    EXPECT_NEAR(highestZ(*e.volume), 5.f, 1e-3f);
}

// A 30-high box: the first stage ends where its side quads end (20), the second at the top, where
// its outline becomes a cap.
struct SeededRows {
    util::EnvelopeRows rows{1};
    V3 up;
};

// Row 0 holds the stage on the 10 x 10 square.
SeededRows seedSquare() {
    Matrix<float> frame;
    std::vector<float> offsets;
    SeededRows seeded;
    seeded.rows[0].emplace_back();
    seeded.rows[0][0].baseMesh = util::flattenFace(rectangle(10, 10), 0, frame, offsets);
    seeded.rows[0][0].edgeIds = {0, 1, 2, 3};
    seeded.up = frame.transformDirection({0, 0, 1});
    return seeded;
}

TEST(EnvelopeStage, AStageRisesAtMostTwentyAndCapsAtTheTop) {
    SeededRows seeded = seedSquare();
    util::EnvelopeRows& rows = seeded.rows;
    const V3 up = seeded.up;
    const std::vector<EnvelopeLevel> levels{{0.f, {90.f, 90.f, 90.f, 90.f}}};
    const std::vector<float> angles(4, 90.f);
    EXPECT_EQ(util::processEnvelopeStage(rows, 0, 0, 30.f, angles, levels, up, nullptr), 0);
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[1].size(), 1u);
    EXPECT_FALSE(rows[1][0].isTop);
    for (const V3& v : rows[1][0].baseMesh->vertices)
        EXPECT_NEAR(v.y, 20.f, 1e-4f);
    EXPECT_EQ(util::processEnvelopeStage(rows, 1, 0, 30.f, angles, levels, up, nullptr), 0);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[2][0].isTop);
    for (const V3& v : rows[2][0].baseMesh->vertices)
        EXPECT_NEAR(v.y, 30.f, 1e-4f);
    EXPECT_EQ(rows[2][0].edgeIds, (std::vector<std::uint32_t>{0, 1, 2, 3}));
}

// A level starting within 8e-4 above the stage's event height takes its place, so the next stage
// already leans.
TEST(EnvelopeStage, ALevelJustAboveTheEventHeightTakesItsPlace) {
    for (const auto& [levelHeight, expectedLevel] : {std::pair{20.0005f, 1u}, std::pair{20.0009f, 0u}}) {
        SCOPED_TRACE(levelHeight);
        SeededRows seeded = seedSquare();
        const std::vector<EnvelopeLevel> levels{{0.f, std::vector<float>(4, 90.f)},
                                                {levelHeight, std::vector<float>(4, 45.f)}};
        ASSERT_EQ(util::processEnvelopeStage(seeded.rows, 0, 0, 100.f, std::vector<float>(4, 90.f), levels, seeded.up,
                                             nullptr),
                  0);
        ASSERT_EQ(seeded.rows.size(), 2u);
        EXPECT_EQ(seeded.rows[1][0].levelIndex, expectedLevel);
    }
}

// Side faces whose top starts (corner 3) are the given outline points.
Mesh sideFacesOver(const Mesh::VertexList& outline) {
    Mesh::VertexList v;
    Mesh::PolygonList f;
    for (const V3& p : outline) {
        const auto i = static_cast<std::uint32_t>(v.size());
        v.insert(v.end(), {p - V3(0, 1, 0), p - V3(0, 1, 0) + V3(1, 0, 0), p + V3(1, 0, 0), p});
        f.push_back(face({i, i + 1, i + 2, i + 3}));
    }
    return Mesh("sides", v, f);
}

TEST(EnvelopeOutlines, SplitsWhereTheOutlineRepeatsOrTouchesItself) {
    std::vector<std::unique_ptr<Mesh>> meshes;
    std::vector<std::vector<std::uint32_t>> ids;
    std::vector<std::uint32_t> splitIds;
    std::vector<V3> splitPoints;
    const std::vector<std::uint32_t> edgeIds{10, 11, 12, 13, 14, 15, 16, 17};

    // Three points pass as they are.
    util::extractNewBaseMeshes(sideFacesOver({{0, 1, 0}, {4, 1, 0}, {0, 1, 4}}), edgeIds, meshes, ids, splitIds,
                               splitPoints);
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(meshes[0]->name, "baseMesh");
    EXPECT_EQ(ids[0], (std::vector<std::uint32_t>{10, 11, 12}));
    EXPECT_TRUE(splitIds.empty());

    // Two squares joined at one point (within 8e-4): two polygons, one split at the shared point.
    util::extractNewBaseMeshes(
        sideFacesOver(
            {{0, 1, 0}, {2, 1, 0}, {2, 1, 2}, {4, 1, 2}, {4, 1, 4}, {2.0005f, 1, 4}, {2.0005f, 1, 2}, {0, 1, 2}}),
        edgeIds, meshes, ids, splitIds, splitPoints);
    ASSERT_EQ(meshes.size(), 2u);
    EXPECT_EQ(ids[0], (std::vector<std::uint32_t>{10, 11, 16, 17}));
    EXPECT_EQ(ids[1], (std::vector<std::uint32_t>{12, 13, 14, 15}));
    EXPECT_EQ(splitIds, (std::vector<std::uint32_t>{16}));
    ASSERT_EQ(splitPoints.size(), 1u);
    EXPECT_NEAR((splitPoints[0] - V3(2, 1, 2)).length(), 0.f, 1e-6f);

    // A corner 0.003 from a non-adjacent edge, between its ends, splits there; the loops share it.
    util::extractNewBaseMeshes(sideFacesOver({{0, 1, 0}, {6, 1, 0}, {6, 1, 4}, {3, 1, 0.003f}, {0, 1, 4}}), edgeIds,
                               meshes, ids, splitIds, splitPoints);
    ASSERT_EQ(meshes.size(), 2u);
    EXPECT_EQ(splitIds, (std::vector<std::uint32_t>{10}));
    EXPECT_NEAR((splitPoints[0] - V3(3, 1, 0.003f)).length(), 0.f, 1e-6f);
    EXPECT_EQ(ids[0], (std::vector<std::uint32_t>{10, 11, 12}));
    EXPECT_EQ(ids[1], (std::vector<std::uint32_t>{13, 14, 10}));
}

TEST(EnvelopeOutlines, CrossingsComeBeforeTouchingCorners) {
    // Edges 3 and 5 cross edge 0 at x 8 and 7; corner 8 touches it 0.003 away at x 2.
    Mesh::VertexList points{{0, 0, 0},  {10, 0, 0}, {10, 0, 6}, {8, 0, 6},      {8, 0, -1},
                            {7, 0, -1}, {7, 0, 3},  {2, 0, 3},  {2, 0, 0.003f}, {0, 0, 5}};
    const Mesh::IndexList corners{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::size_t edge = 99, corner = 99;
    ASSERT_TRUE(util::findSplitCorners(points, corners, edge, corner));
    EXPECT_NE(corner, 8u);
    EXPECT_TRUE(edge == 0u || edge == 3u || edge == 5u) << edge;
    // Lifted above edge 0, the two edges cross nothing: the touching corner splits.
    points[4].z = points[5].z = 1.f;
    ASSERT_TRUE(util::findSplitCorners(points, corners, edge, corner));
    EXPECT_EQ(edge, 0u);
    EXPECT_EQ(corner, 8u);
}

// Internal diagnostics go to standard error as one line each, never into the user's text.
TEST(EnvelopeStage, DiagnosticsGoToStandardError) {
    const Mesh two("two", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {face({0, 1, 2, 3}), face({3, 2, 1, 0})});
    testing::internal::CaptureStderr();
    EXPECT_EQ(util::findSplitEventHeight(two), 100000.f);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "something went wrong, only 2 sidefaces!\n");

    Mesh pentagon = sideFacesOver({{0, 1, 0}, {4, 1, 0}, {4, 1, 4}, {0, 1, 4}});
    pentagon.faces[1].vertexIndices.push_back(0);
    std::vector<std::unique_ptr<Mesh>> meshes;
    std::vector<std::vector<std::uint32_t>> ids;
    std::vector<std::uint32_t> splitIds;
    std::vector<V3> splitPoints;
    testing::internal::CaptureStderr();
    util::extractNewBaseMeshes(pentagon, {0, 1, 2, 3}, meshes, ids, splitIds, splitPoints);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              " extractNewBaseMeshes(): something went wrong! face 1 has 5 vertices.\n");
    // The points before the odd face are dropped: two remain, too few for a polygon.
    EXPECT_TRUE(meshes.empty());
}

// A top edge shorter than 0.0064 between two quads becomes an apex at the midpoint of the
// neighbours' top corners, which both move there.
TEST(EnvelopeStage, AShortTopBecomesAnApexSharedWithItsNeighbours) {
    // Four side faces around a square at heights 0 to 1; face 1's top is 0.004 long.
    const Mesh::VertexList v{{0, 0, 0}, {4, 0, 0},    {4, 0, 4},      {0, 0, 4}, // base
                             {1, 1, 1}, {3.9f, 1, 1}, {3.9f, 1, 2.f}, {3.9f, 1, 2.004f},
                             {3, 1, 3}, {1, 1, 3}}; // vertices 5 and 8 stay unused
    Mesh::PolygonList f{face({0, 1, 6, 4}), face({1, 2, 7, 6}), face({2, 3, 9, 7}), face({3, 0, 4, 9})};
    auto sides = std::make_unique<Mesh>("cut", v, f);
    util::enforceSideFaces(sides, 0.0064f);
    EXPECT_EQ(sides->name, "enforced sidefaces");
    ASSERT_EQ(sides->faces.size(), 4u);
    ASSERT_EQ(sides->faces[1].vertexIndices.size(), 3u);
    const V3 apex = sides->vertices[sides->faces[1].vertexIndices[2]];
    EXPECT_NEAR((apex - V3(3.9f, 1, 2.002f)).length(), 0.f, 1e-6f);
    EXPECT_EQ(sides->vertices[sides->faces[0].vertexIndices[2]], apex);
    EXPECT_EQ(sides->vertices[sides->faces[2].vertexIndices[3]], apex);
}

TEST(Envelope, AStraightHoleCornerGetsNoWallOfItsOwn) {
    const Mesh holed =
        meshOf({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {3, 3, 0}, {3, 5, 0}, {3, 7, 0}, {7, 7, 0}, {7, 3, 0}},
               {face({0, 1, 2, 3}), face({4, 5, 6, 7, 8})}, {0, 1, Mesh::HOLE_END});
    const Envelope e = envelopeOf(holed, all(4, 90, 100), 5);
    ASSERT_TRUE(e.volume);
    EXPECT_TRUE(e.errors.empty()) << std::string(e.errors.begin(), e.errors.end());
    expectSolid(*e.volume, 5.0 * (100.0 - 16.0));
    // One wall runs across the straight corner (3, 5).
    expectFourWallsAroundTheHole(*e.volume);
}

// Rule runs on several workers build envelopes at once: eight threads agree with a single run.
TEST(Envelope, ConcurrentEnvelopesAgreeWithASingleRun) {
    const Mesh u = polygon({{0, 0, 0}, {12, 0, 0}, {12, 9, 0}, {8, 9, 0}, {8, 3, 0}, {4, 3, 0}, {4, 9, 0}, {0, 9, 0}});
    const Envelope expected = envelopeOf(u, all(8, 45, 1), 100);
    ASSERT_TRUE(expected.volume);
    std::vector<int> agreed(8, 0);
    std::vector<std::thread> workers;
    for (int w = 0; w < 8; ++w)
        workers.emplace_back([&, w] {
            for (int k = 0; k < 10; ++k) {
                const Envelope e = envelopeOf(u, all(8, 45, 1), 100);
                if (e.volume && e.volume->vertices == expected.volume->vertices &&
                    e.volume->faces.size() == expected.volume->faces.size())
                    ++agreed[w];
            }
        });
    for (std::thread& t : workers)
        t.join();
    EXPECT_EQ(agreed, std::vector<int>(8, 10));
}

} // namespace
