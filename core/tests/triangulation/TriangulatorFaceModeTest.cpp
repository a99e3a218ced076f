#include "TriangulationTestSupport.h"
#include "util/mesh/Triangulator.h"

#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

namespace {

using namespace tritest;
using util::Triangulator;

// A square ring: outer square of side 4 with a centred hole of side 2 (wound the other way).
Mesh squareRing() {
    Mesh::VertexList v = square(0, 0, 4);
    for (const V3& p : square(1, 1, 2))
        v.push_back(p);
    return meshOf(v, {face({0, 1, 2, 3}), face({7, 6, 5, 4})}, {0, 1, Mesh::HOLE_END});
}

// A star outline {n/m}: corner k is point (k * m) mod n of a circle, so the outline crosses
// itself n (m - 1) times.
Mesh starOutline(std::uint32_t n, std::uint32_t m) {
    Mesh::VertexList v;
    Mesh::Polygon p;
    for (std::uint32_t k = 0; k < n; ++k) {
        const double a = 6.283185307179586 * double((k * m) % n) / n;
        v.push_back({float(std::cos(a)), 0.f, float(std::sin(a))});
        p.vertexIndices.push_back(k);
    }
    Mesh mesh = meshOf(v, {p});
    mesh.faces[0].normal = {0, 1, 0};
    return mesh;
}

TEST(TriangulatorFaceMode, TrianglesComeBackUnchangedWithoutTessellation) {
    Mesh m = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}}, {face({0, 2, 1}), face({1, 2, 3})});
    m.normals = {{0, 1, 0}};
    m.faces[1].normalIndices = {0, 0, 0};
    Triangulator t;
    const int before = tessellatedPolygonCount();
    Mesh::IndexList origins{99};
    auto result = t.createTriangulatedMesh(m, &origins);
    EXPECT_EQ(tessellatedPolygonCount(), before);
    ASSERT_EQ(result->faces.size(), 2u);
    EXPECT_EQ(result->faces[0].vertexIndices, m.faces[0].vertexIndices);
    EXPECT_EQ(result->faces[1].vertexIndices, m.faces[1].vertexIndices);
    EXPECT_EQ(result->faces[1].normalIndices, m.faces[1].normalIndices);
    EXPECT_EQ(result->vertices, m.vertices);
    EXPECT_EQ(origins, (Mesh::IndexList{0, 1}));
    EXPECT_EQ(result->name, "m");
}

TEST(TriangulatorFaceMode, QuadsSplitAndShortFacesVanish) {
    Mesh m = meshOf({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {2, 0, 0}},
                    {face({0, 1}), face({0, 1, 2, 3}), face({3, 2, 4})});
    m.uvSets[0] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    m.faces[1].uvIndices.edit(0) = {0, 1, 2, 3};
    Triangulator t;
    Mesh::IndexList origins;
    auto result = t.createTriangulatedMesh(m, &origins);
    EXPECT_EQ(origins, (Mesh::IndexList{1, 1, 2}));
    ASSERT_EQ(result->faces.size(), 3u);
    EXPECT_NEAR(totalArea(*result), 1.5, 1e-6);
    for (std::size_t i = 0; i < 2; ++i) {
        const Mesh::Polygon& f = result->faces[i];
        // The texture coordinates follow their corners.
        ASSERT_EQ(f.uvIndices[0].size(), 3u);
        for (std::size_t c = 0; c < 3; ++c)
            EXPECT_EQ(f.uvIndices[0][c], f.vertexIndices[c]);
        EXPECT_GT(f.normal.y, 0.99f);
    }
    EXPECT_TRUE(result->faces[2].uvIndices[0].empty());
}

TEST(TriangulatorFaceMode, HolesStayOpenAndAreNeverOrigins) {
    Mesh ring = squareRing();
    Triangulator t;
    Mesh::IndexList origins;
    auto result = t.createTriangulatedMesh(ring, &origins);
    EXPECT_NEAR(totalArea(*result), 12.0, 1e-5);
    EXPECT_EQ(origins.size(), result->faces.size());
    EXPECT_EQ(std::set<std::uint32_t>(origins.begin(), origins.end()), std::set<std::uint32_t>{0});
    EXPECT_TRUE(result->holes.empty());
    for (const Mesh::Polygon& f : result->faces)
        EXPECT_GT(f.normal.y, 0.99f);

    // Only the faces with holes are tessellated by the second form.
    Mesh mixed = ring;
    mixed.vertices.push_back({10, 0, 10});
    mixed.faces.push_back(face({4, 5, 6, 8}));
    mixed.updateFaceNormals();
    auto partial = t.triangulateFacesWithHoles(mixed, &origins);
    ASSERT_FALSE(partial->faces.empty());
    EXPECT_EQ(partial->faces.back().vertexIndices.size(), 4u);
    EXPECT_EQ(origins.back(), 2u);
    EXPECT_EQ(origins.size(), partial->faces.size());
}

TEST(TriangulatorFaceMode, SelfCrossingOutlineBlendsCombinedVertices) {
    // A bow tie: its two diagonals cross at (0.5, 0, 0.5), where GLU makes a new vertex.
    Mesh m = meshOf({{0, 0, 0}, {1, 0, 1}, {1, 0, 0}, {0, 0, 1}}, {face({0, 1, 2, 3})});
    m.faces[0].normal = {0, 1, 0};
    m.normals = {{1, 1, 0}, {0, 1, 1}, {-1, 1, 0}, {0, 1, -1}};
    for (V3& n : m.normals)
        n.normalize();
    m.faces[0].normalIndices = {0, 1, 2, 3};
    m.uvSets[3] = {{0, 0}, {1, 1}, {1, 0}, {0, 1}};
    m.faces[0].uvIndices.edit(3) = {0, 1, 2, 3};

    Triangulator t;
    Mesh::IndexList origins;
    auto result = t.createTriangulatedMesh(m, &origins);
    ASSERT_EQ(result->vertices.size(), 5u);
    ASSERT_EQ(result->faces.size(), 2u);
    EXPECT_EQ(origins, (Mesh::IndexList{0, 0}));
    EXPECT_NEAR(totalArea(*result), 0.5, 1e-6);
    const V3& x = result->vertices[4];
    EXPECT_NEAR(x.x, 0.5f, 1e-6f);
    EXPECT_NEAR(x.z, 0.5f, 1e-6f);

    // The combined vertex has the normalised blend of the four corners' normals (straight up)
    // and the unnormalised blend of their coordinates.
    std::set<std::uint32_t> used;
    bool sawCombined = false;
    for (const Mesh::Polygon& f : result->faces) {
        ASSERT_EQ(f.vertexIndices.size(), 3u);
        ASSERT_EQ(f.normalIndices.size(), 3u);
        ASSERT_EQ(f.uvIndices[3].size(), 3u);
        EXPECT_EQ(std::set<std::uint32_t>(f.vertexIndices.begin(), f.vertexIndices.end()).size(), 3u);
        for (std::size_t c = 0; c < 3; ++c) {
            used.insert(f.vertexIndices[c]);
            if (f.vertexIndices[c] != 4)
                continue;
            sawCombined = true;
            const V3& n = result->normals[f.normalIndices[c]];
            EXPECT_NEAR(n.length(), 1.f, 1e-6f);
            EXPECT_NEAR(n.y, 1.f, 1e-6f);
            const util::Vector2<float>& uv = result->uvSets[3][f.uvIndices[3][c]];
            EXPECT_NEAR(uv.x, 0.5f, 1e-6f);
            EXPECT_NEAR(uv.y, 0.5f, 1e-6f);
        }
    }
    EXPECT_TRUE(sawCombined);
    EXPECT_EQ(used.size(), result->vertices.size());
    EXPECT_EQ(result->normals.size(), 5u);
}

TEST(TriangulatorFaceMode, CombinedVerticesBlendOnlyCornersThatCarryTheAttribute) {
    // The outer face has normals, the hole has none and reaches out of the face: where the hole's
    // edges cross the outer edge x = 4, the new vertices blend the outer corners' normals only.
    // With the odd winding rule the part of the hole outside the face is filled.
    Mesh m = meshOf({{0, 0, 0}, {0, 0, 4}, {4, 0, 4}, {4, 0, 0}, {3, 0, 1}, {3, 0, 3}, {5, 0, 3}, {5, 0, 1}},
                    {face({0, 1, 2, 3}), face({4, 7, 6, 5})}, {0, 1, Mesh::HOLE_END});
    m.normals = {{0, 1, 0}};
    m.faces[0].normalIndices = {0, 0, 0, 0};
    Triangulator t;
    auto result = t.createTriangulatedMesh(m);
    EXPECT_EQ(result->vertices.size(), 10u);
    EXPECT_NEAR(totalArea(*result), 16.0, 1e-5);
    std::size_t withoutNormals = 0;
    for (const Mesh::Polygon& f : result->faces) {
        // Lists that not all three corners supply are dropped, never left short.
        EXPECT_TRUE(f.normalIndices.empty() || f.normalIndices.size() == 3u);
        withoutNormals += f.normalIndices.empty() ? 1 : 0;
        for (std::uint32_t n : f.normalIndices)
            EXPECT_NEAR(result->normals[n].y, 1.f, 1e-6f);
    }
    EXPECT_GT(withoutNormals, 0u);
    EXPECT_EQ(result->normals.size(), 3u);
    for (const V3& n : result->normals)
        EXPECT_EQ(n, V3(0, 1, 0));
}

TEST(TriangulatorFaceMode, TooManyCombinedVerticesFail) {
    Triangulator t;
    // {101/5} crosses itself 404 times, {101/7} 606 times.
    EXPECT_NO_THROW(t.createTriangulatedMesh(starOutline(101, 5)));
    try {
        t.createTriangulatedMesh(starOutline(101, 7));
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Triangulator: not enough space for combined vertices!");
    }
    // The instance stays usable.
    auto ring = t.createTriangulatedMesh(squareRing());
    EXPECT_NEAR(totalArea(*ring), 12.0, 1e-5);
}

TEST(TriangulatorFaceMode, HoleIndexOutsideTheFacesFails) {
    Mesh m = squareRing();
    m.holes = {0, 5, Mesh::HOLE_END};
    Triangulator t;
    for (int mode = 0; mode < 3; ++mode) {
        try {
            if (mode == 0)
                t.createTriangulatedMesh(m);
            else if (mode == 1)
                t.createTriangleMesh(m, m.vertices, 0);
            else
                t.createTriangleMeshWithAttributes(m, m.material, -1);
            FAIL() << "no exception in mode " << mode;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "illegal hole index.") << mode;
        }
    }
}

TEST(TriangulatorFaceMode, OriginsFollowFacesDroppedByTheCleanUp) {
    // Face 0 is a flat triangle that the clean-up after tessellation removes; the ring's
    // triangles and the last triangle must keep their own origins.
    Mesh m = squareRing();
    const auto base = static_cast<std::uint32_t>(m.vertices.size());
    m.vertices.insert(m.vertices.end(), {{10, 0, 0}, {11, 0, 0}, {12, 0, 0}, {10, 0, 5}, {10, 0, 6}, {11, 0, 5}});
    Mesh::PolygonList faces{face({base, base + 1, base + 2})};
    faces.insert(faces.end(), m.faces.begin(), m.faces.end());
    faces.push_back(face({base + 3, base + 4, base + 5}));
    m.faces = faces;
    m.holes = {1, 2, Mesh::HOLE_END};
    m.updateFaceNormals();

    Triangulator t;
    Mesh::IndexList origins;
    auto result = t.createTriangulatedMesh(m, &origins);
    ASSERT_EQ(origins.size(), result->faces.size());
    ASSERT_FALSE(result->faces.empty());
    for (std::size_t i = 0; i < result->faces.size(); ++i) {
        const V3& p = result->vertices[result->faces[i].vertexIndices[0]];
        if (p.x >= 10.f)
            EXPECT_EQ(origins[i], 3u) << i;
        else
            EXPECT_EQ(origins[i], 1u) << i;
    }
    EXPECT_EQ(origins.back(), 3u);
}

// Bow ties (each adding a combined vertex, normal and coordinate), a ring whose hole comes
// before its outer face, quads, a triangle and an edge-only face.
Mesh mixedFaces() {
    Mesh m("m");
    auto add = [&m](const std::vector<V3>& corners) {
        const auto base = static_cast<std::uint32_t>(m.vertices.size());
        Mesh::Polygon p;
        for (std::uint32_t c = 0; c < corners.size(); ++c) {
            m.vertices.push_back(corners[c]);
            p.vertexIndices.push_back(base + c);
        }
        m.faces.push_back(p);
        return static_cast<std::uint32_t>(m.faces.size() - 1);
    };
    auto bowTie = [&](float x) {
        const std::uint32_t f = add({{x, 0, 0}, {x + 1, 0, 1}, {x + 1, 0, 0}, {x, 0, 1}});
        Mesh::Polygon& p = m.faces[f];
        for (std::uint32_t c = 0; c < 4; ++c) {
            V3 n(float(c), 1.f, 0.f);
            n.normalize();
            m.normals.push_back(n);
            p.normalIndices.push_back(static_cast<std::uint32_t>(m.normals.size() - 1));
            m.uvSets[2].push_back({x + float(c), float(c % 2)});
            p.uvIndices.edit(2).push_back(static_cast<std::uint32_t>(m.uvSets[2].size() - 1));
        }
    };
    bowTie(0);
    const std::uint32_t hole = add(square(21, 1, 2));
    std::reverse(m.faces[hole].vertexIndices.begin(), m.faces[hole].vertexIndices.end());
    add({{5, 0, 0}, {5, 0, 1}, {6, 0, 1}, {6, 0, 0}});
    bowTie(2);
    const std::uint32_t outer = add(square(20, 0, 4));
    add({{7, 0, 0}, {7, 0, 1}, {8, 0, 0}});
    add({{9, 0, 0}, {9, 0, 1}});
    bowTie(10);
    add({{12, 0, 0}, {12, 0, 1}, {13, 0, 1}, {13, 0, 0}});
    bowTie(14);
    m.holes = {outer, hole, Mesh::HOLE_END};
    m.updateFaceNormals();
    for (Mesh::Polygon& f : m.faces)
        if (f.normalIndices.size() == 4)
            f.normal = {0, 1, 0};
    return m;
}

// Everything a triangulation makes, compared list by list.
void expectSameTriangulation(const Mesh& joined, const Mesh& expected) {
    EXPECT_EQ(joined.vertices, expected.vertices);
    EXPECT_EQ(joined.normals, expected.normals);
    EXPECT_EQ(joined.uvSets, expected.uvSets);
    ASSERT_EQ(joined.faces.size(), expected.faces.size());
    for (std::size_t f = 0; f < joined.faces.size(); ++f) {
        EXPECT_EQ(joined.faces[f].vertexIndices, expected.faces[f].vertexIndices) << f;
        EXPECT_EQ(joined.faces[f].normalIndices, expected.faces[f].normalIndices) << f;
        EXPECT_EQ(joined.faces[f].uvIndices, expected.faces[f].uvIndices) << f;
        EXPECT_EQ(joined.faces[f].normal, expected.faces[f].normal) << f;
    }
}

// Runs over consecutive face ranges, each on a triangulator of its own and added last to first,
// join into what one call over all faces makes, for both face modes, whether the join copies the
// source's lists or takes them (in front of the combined vertices the runs add).
TEST(TriangulatorFaceMode, RunsJoinIntoTheWholeTriangulation) {
    const Mesh m = mixedFaces();
    for (const bool holesOnly : {false, true}) {
        Triangulator whole;
        Mesh::IndexList wholeOrigins;
        const auto expected = holesOnly ? whole.triangulateFacesWithHoles(m, &wholeOrigins)
                                        : whole.createTriangulatedMesh(m, &wholeOrigins);
        if (!holesOnly) {
            ASSERT_GT(expected->vertices.size(), m.vertices.size()) << "combined vertices";
        }
        for (const std::size_t runFaces : {std::size_t{1}, std::size_t{2}, std::size_t{3}, m.faces.size()}) {
            SCOPED_TRACE(testing::Message() << "holesOnly " << holesOnly << ", faces per run " << runFaces);
            Triangulator::HoleIndex holes;
            holes.build(m.holes, m.faces.size());
            const std::size_t count = (m.faces.size() + runFaces - 1) / runFaces;
            const auto beginOf = [&](std::size_t r) { return std::min(m.faces.size(), r * runFaces); };
            // The reserve ends where the runs' expected counts end, too small where faces combine.
            std::vector<std::size_t> reserveEnds;
            for (std::size_t r = 0; r < count; ++r)
                reserveEnds.push_back((r == 0 ? 0 : reserveEnds.back()) +
                                      Triangulator::expectedFaceCount(m, holes, beginOf(r), beginOf(r + 1), holesOnly));
            for (const bool takes : {false, true}) {
                SCOPED_TRACE(takes ? "lists taken" : "lists copied");
                Mesh source = m;
                Triangulator::FaceRunJoin join(source, count, reserveEnds, nullptr, takes ? &source : nullptr);
                for (std::size_t r = count; r-- > 0;) {
                    join.touch(r);
                    Triangulator own;
                    Triangulator::FaceRun run;
                    own.triangulateFaceRun(source, holes, beginOf(r), beginOf(r + 1), holesOnly, true, run);
                    join.add(r, std::move(run));
                }
                Mesh::IndexList origins;
                const auto joined = join.finish(&origins);
                EXPECT_EQ(origins, wholeOrigins);
                expectSameTriangulation(*joined, *expected);
                EXPECT_EQ(source.faces.size(), m.faces.size());
                EXPECT_EQ(source.vertices.empty(), takes);
                EXPECT_EQ(source.normals.empty(), takes);
                EXPECT_EQ(source.uvSets[2].empty(), takes);
            }
        }
        // The same through the whole call that takes the lists, its runs in order on one thread.
        const util::RunPieces inTurn = [](std::size_t count, const std::function<void(std::size_t)>& piece) {
            for (std::size_t r = 0; r < count; ++r)
                piece(r);
        };
        Mesh source = m;
        Mesh::IndexList origins;
        const auto taken = Triangulator::triangulateFacesInRunsTakingLists(source, &origins, holesOnly, 2, inTurn);
        EXPECT_EQ(origins, wholeOrigins);
        expectSameTriangulation(*taken, *expected);
        EXPECT_TRUE(source.vertices.empty() && source.normals.empty() && source.uvSets[2].empty());
    }
}

TEST(TriangulatorFaceMode, ErrorsGoToStandardError) {
    testing::internal::CaptureStderr();
    Triangulator::onError(100155); // GLU_TESS_COORD_TOO_LARGE
    Triangulator::onError(4711);
    const std::string text = testing::internal::GetCapturedStderr();
    const std::string glu = reinterpret_cast<const char*>(gluErrorString(100155));
    EXPECT_EQ(text, "Tessellation Error: " + glu + "\nTessellation Error: 4711\n");
}

} // namespace
