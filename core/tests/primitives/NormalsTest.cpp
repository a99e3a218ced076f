#include "MeshFixtures.h"
#include "testsupport/PiecesOnThreads.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using namespace meshfix;

// The normal of every corner of face f.
std::vector<V3> cornerNormals(const Mesh& m, std::size_t f) {
    std::vector<V3> out;
    for (std::uint32_t n : m.faces[f].normalIndices)
        out.push_back(m.normals[n]);
    return out;
}

// Two unit squares sharing the edge (0, 0, 0)-(0, 0, 1), the second folded by `degrees` from the
// plane of the first (their normals `degrees` apart).
Mesh hinge(double degrees) {
    const double a = degrees * 3.141592653589793 / 180;
    Mesh::VertexList v{{0, 0, 0},
                       {0, 0, 1},
                       {1, 0, 1},
                       {1, 0, 0},
                       {float(-std::cos(a)), float(std::sin(a)), 1},
                       {float(-std::cos(a)), float(std::sin(a)), 0}};
    return meshOf(v, {face({0, 1, 2, 3}), face({1, 0, 5, 4})});
}

TEST(VertexNormals, CreaseAngleSelectsNeighbours) {
    // At 30 degrees the cube's corners keep their faces' normals: six after merging.
    Mesh cube = box();
    cube.softenNormals(30);
    EXPECT_EQ(cube.normals.size(), 6u);
    for (std::size_t f = 0; f < cube.faces.size(); ++f)
        for (const V3& n : cornerNormals(cube, f))
            EXPECT_EQ(n, cube.faces[f].normal);

    // 180 degrees and more: one averaged normal per vertex, normal indices = vertex indices.
    Mesh smooth = box();
    smooth.softenNormals(180);
    EXPECT_EQ(smooth.normals.size(), 8u);
    for (const Mesh::Polygon& f : smooth.faces)
        EXPECT_EQ(f.normalIndices, f.vertexIndices);
    const float third = 1.f / std::sqrt(3.f);
    EXPECT_NEAR(smooth.normals[6].x, third, 1e-6f);
    EXPECT_NEAR(smooth.normals[0].y, -third, 1e-6f);

    // 0 or less: no vertex normals at all.
    for (double angle : {0.0, -5.0}) {
        Mesh hard = smooth;
        hard.softenNormals(angle);
        EXPECT_TRUE(hard.normals.empty());
        for (const Mesh::Polygon& f : hard.faces)
            EXPECT_TRUE(f.normalIndices.empty());
    }
}

TEST(VertexNormals, FacesExactlyAtTheCreaseStayHard) {
    // Smoothing needs the dot product of the normals strictly above cos(angle) + 1e-6.
    const Mesh base = hinge(40);
    const double dot = V3::dot(base.faces[0].normal, base.faces[1].normal);
    auto creaseFor = [](double cosine) { return std::acos(cosine) * 180 / 3.141592653589793; };
    for (double below : {0.0, 5e-7}) {
        Mesh hard = base;
        hard.softenNormals(creaseFor(dot - below));
        EXPECT_EQ(hard.normals.size(), 2u) << below;
    }
    Mesh within = base;
    within.softenNormals(creaseFor(dot - 2e-6));
    // Corners on the shared edge average both faces, the others keep their own.
    EXPECT_EQ(within.normals.size(), 3u);
    const V3 shared = within.normals[within.faces[0].normalIndices[0]];
    EXPECT_NEAR(V3::dot(shared, within.faces[0].normal), std::cos(20 * 3.14159265f / 180), 1e-5f);
    EXPECT_EQ(within.normals[within.faces[0].normalIndices[2]], within.faces[0].normal);
}

TEST(VertexNormals, SofteningIsNotTransitive) {
    // Three triangles around one apex: neighbours are within the crease angle, the outer two
    // are not. Each corner at the apex averages its face with the neighbours within the angle of
    // that face only.
    Mesh::VertexList v{{0, 0, 0}};
    for (int k = 0; k < 4; ++k) {
        const double a = k * 50 * 3.141592653589793 / 180;
        v.push_back({float(std::cos(a)), -1, float(std::sin(a))});
    }
    Mesh m = meshOf(v, {face({0, 2, 1}), face({0, 3, 2}), face({0, 4, 3})});
    const V3 n0 = m.faces[0].normal, n1 = m.faces[1].normal, n2 = m.faces[2].normal;
    const double a01 = std::acos(V3::dot(n0, n1)) * 180 / 3.141592653589793;
    const double a02 = std::acos(V3::dot(n0, n2)) * 180 / 3.141592653589793;
    ASSERT_LT(a01 + 1, a02 - 1);
    m.softenNormals((a01 + a02) / 2);
    auto unit = [](V3 x) {
        x.normalize();
        return x;
    };
    const V3 expected[] = {unit(n0 + n1), unit(n1 + n0 + n2), unit(n2 + n1)};
    for (std::size_t f = 0; f < 3; ++f)
        EXPECT_NEAR(V3::dot(m.normals[m.faces[f].normalIndices[0]], expected[f]), 1.f, 1e-6f) << f;
    EXPECT_LT(V3::dot(m.normals[m.faces[0].normalIndices[0]], m.normals[m.faces[2].normalIndices[0]]), 0.999f);
}

TEST(VertexNormals, HolesShadeWithTheirNegatedNormal) {
    // A square with a square hole, tilted a little: across the hole's rim the shading normal is
    // the outer face's.
    Mesh::VertexList v{{0, 0, 0}, {0, 0, 4}, {4, 0, 4}, {4, 0, 0}, {1, 0, 1}, {3, 0, 1}, {3, 0, 3}, {1, 0, 3}};
    Mesh m = meshOf(v, {face({0, 1, 2, 3}), face({4, 5, 6, 7})}, {0, 1, Mesh::HOLE_END});
    ASSERT_EQ(m.faces[1].normal, -m.faces[0].normal);
    Mesh soft = m;
    soft.softenNormals(180);
    for (const V3& n : soft.normals)
        EXPECT_EQ(n, m.faces[0].normal);
    Mesh creased = m;
    creased.softenNormals(30);
    EXPECT_EQ(creased.normals.size(), 1u);
    EXPECT_EQ(creased.normals[0], m.faces[0].normal);

    Mesh flat = m;
    flat.addFaceNormalsAsVertexNormals();
    ASSERT_EQ(flat.normals.size(), 2u);
    EXPECT_EQ(flat.normals[flat.faces[1].normalIndices[0]], m.faces[0].normal);
}

TEST(VertexNormals, FaceNormalsAsVertexNormalsAndShortNormals) {
    Mesh m = box();
    m.normals = {{0, 0, 0}, {0, 1, 0}, {1e-30f, 0, 0}};
    m.faces[0].normalIndices = {1, 1, 1, 1};
    m.edges.push_back(Mesh::Polygon(0, 1, V3(1, 0, 0)));
    m.points.push_back(Mesh::Polygon(2, V3(0, 0, 1)));
    m.points.back().normalIndices = {0};
    EXPECT_EQ(m.countShortNormals(1e-25f), 2u);

    m.addFaceNormalsAsVertexNormals();
    // Faces 1 to 5 and the edge get one new normal each; face 0 and the point keep theirs.
    ASSERT_EQ(m.normals.size(), 3u + 6u);
    EXPECT_EQ(m.faces[0].normalIndices, (Mesh::IndexList{1, 1, 1, 1}));
    for (std::size_t f = 1; f < 6; ++f)
        EXPECT_EQ(m.faces[f].normalIndices, Mesh::IndexList(4, static_cast<std::uint32_t>(2 + f))) << f;
    EXPECT_EQ(m.edges[0].normalIndices, (Mesh::IndexList{8, 8}));
    EXPECT_EQ(m.normals[8], V3(1, 0, 0));
    EXPECT_EQ(m.points[0].normalIndices, (Mesh::IndexList{0}));

    Mesh again = m;
    again.addFaceNormalsAsVertexNormals();
    EXPECT_EQ(again.normals.size(), m.normals.size());
}

// A large mesh's faces get their normals in runs on other threads with the indices and values
// of the serial pass: faces that have normals keep them, hole faces get theirs negated, and runs
// end in the middle of the faces without normals.
TEST(VertexNormals, FaceNormalsAddedInRunsAreTheSerialOnes) {
    constexpr std::uint32_t FACES = 2 * 16384 + 1001;
    Mesh::VertexList v;
    Mesh::PolygonList f;
    for (std::uint32_t i = 0; i < FACES; ++i) {
        const float x = float(i % 200), z = float(i / 200), y = float(i % 3) * 0.25f;
        v.insert(v.end(), {{x, 0, z}, {x, y, z + 1}, {x + 1, 0, z + 1}});
        f.push_back(face({3 * i, 3 * i + 1, 3 * i + 2}));
    }
    Mesh::IndexList holes{5, 6, 7, Mesh::HOLE_END, 16390, 16383, Mesh::HOLE_END};
    Mesh m = meshOf(v, f, holes);
    m.normals = {{0, 1, 0}};
    for (std::uint32_t i = 0; i < FACES; i += 7)
        m.faces[i].normalIndices.assign(3, 0);
    m.edges.push_back(Mesh::Polygon(0, 1, V3(1, 0, 0)));

    Mesh serial = m;
    serial.addFaceNormalsAsVertexNormals();
    ASSERT_EQ(serial.normals.size(), 1u + (FACES - (FACES + 6) / 7) + 1u);
    ASSERT_EQ(serial.normals[serial.faces[6].normalIndices[0]], -serial.faces[6].normal);
    const util::RunPieces onThreads = [](std::size_t count, const std::function<void(std::size_t)>& run) {
        testsupport::runPiecesOnThreads(count, run, 3);
    };
    const util::RunPieces backwards = [](std::size_t count, const std::function<void(std::size_t)>& run) {
        for (std::size_t i = count; i-- > 0;)
            run(i);
    };
    for (const util::RunPieces* runner : {&onThreads, &backwards}) {
        Mesh split = m;
        split.addFaceNormalsAsVertexNormals(runner);
        ASSERT_EQ(split.normals, serial.normals);
        for (std::size_t i = 0; i < FACES; ++i)
            ASSERT_EQ(split.faces[i].normalIndices, serial.faces[i].normalIndices) << i;
        EXPECT_EQ(split.edges[0].normalIndices, serial.edges[0].normalIndices);
    }
}

// A large mesh's unused normals are dropped and its equal normals merged in runs of faces on other
// threads as in the serial passes: the faces reference some normals and not others, many values
// repeat exactly or within the tolerance, and an edge's normals are renumbered too.
TEST(VertexNormals, UnusedAndEqualNormalsRemovedInRunsAsSerially) {
    constexpr std::uint32_t FACES = 2 * 16384 + 1001;
    constexpr std::uint32_t NORMALS = FACES + 5000;
    const V3 values[] = {{0, 1, 0}, {0, 1, 1e-4f}, {1, 0, 0}, {0.70710678f, 0.70710678f, 0}, {0, 0, -1}};
    Mesh::VertexList v;
    Mesh::PolygonList f;
    for (std::uint32_t i = 0; i < FACES; ++i) {
        const float x = float(i % 200), z = float(i / 200);
        v.insert(v.end(), {{x, 0, z}, {x, 0, z + 1}, {x + 1, 0, z + 1}});
        f.push_back(face({3 * i, 3 * i + 1, 3 * i + 2}));
    }
    Mesh m = meshOf(v, f, {});
    for (std::uint32_t n = 0; n < NORMALS; ++n)
        m.normals.push_back(values[(n * 2654435761u >> 7) % 5]);
    for (std::uint32_t i = 0; i < FACES; ++i) {
        const std::uint32_t n = (i * 7919u) % NORMALS;
        m.faces[i].normalIndices = {n, n, n};
    }
    m.edges.push_back(Mesh::Polygon(0, 1, V3(1, 0, 0)));
    m.edges.back().normalIndices = {NORMALS - 1, 3};

    Mesh serial = m;
    const std::size_t removed = serial.removeUnusedNormals();
    const std::size_t merged = serial.mergeNormals(1e-3f, 0);
    ASSERT_GT(removed, 0u);
    ASSERT_EQ(serial.normals.size(), 4u);
    const util::RunPieces onThreads = [](std::size_t count, const std::function<void(std::size_t)>& run) {
        testsupport::runPiecesOnThreads(count, run, 3);
    };
    Mesh split = m;
    EXPECT_EQ(split.removeUnusedNormals(&onThreads), removed);
    EXPECT_EQ(split.mergeNormals(1e-3f, 0, &onThreads), merged);
    ASSERT_EQ(split.normals, serial.normals);
    for (std::size_t i = 0; i < FACES; ++i)
        ASSERT_EQ(split.faces[i].normalIndices, serial.faces[i].normalIndices) << i;
    EXPECT_EQ(split.edges[0].normalIndices, serial.edges[0].normalIndices);
}

TEST(VertexNormals, RemovalKeepsTheNormalsOfEdgesAndPoints) {
    Mesh m = box();
    m.softenNormals(180);
    m.normals.push_back({0, 0, 1});
    m.edges.push_back(Mesh::Polygon(0, 1, V3(0, 0, 1)));
    m.edges.back().normalIndices = {8, 8};
    m.removeAllVertexNormals();
    for (const Mesh::Polygon& f : m.faces)
        EXPECT_TRUE(f.normalIndices.empty());
    ASSERT_EQ(m.edges[0].normalIndices.size(), 2u);
    ASSERT_LT(m.edges[0].normalIndices[0], m.normals.size());
    EXPECT_EQ(m.normals[m.edges[0].normalIndices[0]], V3(0, 0, 1));
    EXPECT_EQ(m.normals.size(), 1u);
}

// Every face, placed by m, points away from the placed centre.
bool facesOutward(const Mesh& mesh, const V3& centre, const Matrix<float>& m = Matrix<float>()) {
    Mesh::VertexList placed;
    for (const V3& v : mesh.vertices)
        placed.push_back(m.transformPoint(v));
    const V3 c = m.transformPoint(centre);
    for (const Mesh::Polygon& f : mesh.faces) {
        V3 n;
        Mesh::computeFaceNormal(placed, &f, n);
        if (V3::dot(n, placed[f.vertexIndices[0]] - c) <= 0.f)
            return false;
    }
    return true;
}

TEST(FaceOrientation, ClosedBoxEndsOutwardHoweverItIsWound) {
    for (int round = 0; round < 64; ++round) {
        Mesh m = box(2, 1, 3);
        for (std::size_t f = 0; f < m.faces.size(); ++f)
            if ((round >> f) & 1)
                m.faces[f].reverse();
        // Through a rotation and a mirror: the side is judged where the mesh is placed.
        const Matrix<float> placement = round % 2 ? rotation(0, 170) : scale(-1, 1, 1);
        m.conformOrientation(placement);
        EXPECT_TRUE(facesOutward(m, V3(1, 0.5f, 1.5f), placement)) << round;
        for (const Mesh::Polygon& f : m.faces)
            EXPECT_TRUE(f.normalIndices.empty());
    }
}

TEST(FaceOrientation, SingleSquareFacesUp) {
    for (bool flipped : {false, true}) {
        Mesh m = meshOf({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, {face({0, 1, 2, 3})});
        if (flipped)
            m.faces[0].reverse();
        m.conformOrientation(Matrix<float>());
        V3 n;
        Mesh::computeFaceNormal(m.vertices, &m.faces[0], n);
        EXPECT_GT(n.y, 0.99f) << flipped;
        EXPECT_GT(m.faces[0].normal.y, 0.99f) << flipped;
    }
}

TEST(FaceOrientation, HolesTurnWithTheirFace) {
    Mesh::VertexList v{{0, 0, 0}, {0, 0, 4}, {4, 0, 4}, {4, 0, 0}, {1, 0, 1}, {3, 0, 1}, {3, 0, 3}, {1, 0, 3}};
    // Face down, hole up: both turn.
    Mesh m = meshOf(v, {face({3, 2, 1, 0}), face({7, 6, 5, 4})}, {0, 1, Mesh::HOLE_END});
    ASSERT_LT(m.faces[0].normal.y, 0.f);
    m.conformOrientation(Matrix<float>());
    EXPECT_GT(m.faces[0].normal.y, 0.99f);
    EXPECT_LT(m.faces[1].normal.y, -0.99f);
}

// +1 when the face runs from vertex a to vertex b, -1 when from b to a, 0 when neither.
int runsAlong(const Mesh::Polygon& f, std::uint32_t a, std::uint32_t b) {
    const std::size_t n = f.vertexIndices.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t p = f.vertexIndices[i], q = f.vertexIndices[(i + 1) % n];
        if (p == a && q == b)
            return 1;
        if (p == b && q == a)
            return -1;
    }
    return 0;
}

TEST(FaceOrientation, EdgesOfThreeFacesSplitPieces) {
    // A floor square A and an upright fin C on its edge (0, 1), wound to agree with A.
    const Mesh::VertexList v{{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 1, 1}, {-1, 0, 0}, {-1, 0, 1}};
    const Mesh::Polygon floor = face({0, 1, 2, 3}), fin = face({1, 0, 4, 5}), other = face({1, 7, 6, 0});

    // Joined through the edge, the fin keeps agreeing with the floor.
    Mesh pair = meshOf(v, {floor, fin});
    pair.conformOrientation(Matrix<float>());
    EXPECT_EQ(runsAlong(pair.faces[0], 0, 1), -runsAlong(pair.faces[1], 0, 1));
    EXPECT_GT(pair.faces[0].normal.y, 0.99f);

    // A third square on that edge cuts the join: the fin is judged alone (it faces neither away
    // from nor toward the point below the mesh, so it is turned) and no longer agrees.
    Mesh three = meshOf(v, {floor, fin, other});
    three.conformOrientation(Matrix<float>());
    EXPECT_GT(three.faces[0].normal.y, 0.99f);
    EXPECT_GT(three.faces[2].normal.y, 0.99f);
    EXPECT_EQ(runsAlong(three.faces[0], 0, 1), runsAlong(three.faces[1], 0, 1));
}

} // namespace
