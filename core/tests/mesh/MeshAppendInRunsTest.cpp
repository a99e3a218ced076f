// Appending meshes in runs must give what appending them one after another gives.
#include "util/meshops/MeshAppendInRuns.h"
#include "MeshTestSupport.h"
#include "testsupport/PiecesOnThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace meshtest;

void onThreads(std::size_t count, const std::function<void(std::size_t)>& run) {
    testsupport::runPiecesOnThreads(count, run, 3);
}

// A strip of k quads at x, with per-face normals when asked, and texture coordinates in the
// given sets; faces listed in bare lose theirs in set 1.
Mesh strip(float x, std::uint32_t k, bool normals, std::vector<std::size_t> sets, std::vector<std::size_t> bare = {}) {
    Mesh::VertexList v;
    Mesh::PolygonList f;
    for (std::uint32_t i = 0; i <= k; ++i)
        v.insert(v.end(), {{x + float(i), 0, 0}, {x + float(i), 0, 1}});
    for (std::uint32_t i = 0; i < k; ++i)
        f.push_back(face({2 * i, 2 * i + 1, 2 * i + 3, 2 * i + 2}));
    Mesh m = meshOf(v, f);
    m.uvSets.resize(Mesh::UV_SET_COUNT);
    for (std::size_t s : sets) {
        for (std::uint32_t i = 0; i <= k; ++i)
            m.uvSets[s].insert(m.uvSets[s].end(), {{float(i), 0.f}, {float(i), 1.f}});
        for (Mesh::Polygon& p : m.faces)
            p.uvIndices.edit(s) = p.vertexIndices;
    }
    for (std::size_t b : bare)
        m.faces[b].uvIndices.clear(1);
    if (normals)
        for (Mesh::Polygon& p : m.faces) {
            m.normals.push_back(p.normal);
            p.normalIndices.assign(4, static_cast<std::uint32_t>(m.normals.size() - 1));
        }
    return m;
}

Mesh empty() {
    Mesh m("merged", Mesh::VertexList{}, Mesh::PolygonList{});
    m.uvSets.resize(Mesh::UV_SET_COUNT);
    return m;
}

void expectSameAppend(const std::vector<Mesh>& parts, bool taken) {
    Mesh serial = empty();
    for (Mesh part : parts)
        serial.appendTaking(part, false);
    std::vector<Mesh> copies = parts;
    std::vector<Mesh*> meshes;
    for (Mesh& copy : copies)
        meshes.push_back(&copy);
    Mesh inRuns = empty();
    ASSERT_EQ(util::appendMeshesInRuns(inRuns, meshes, onThreads), taken);
    if (!taken) {
        EXPECT_TRUE(inRuns.faces.empty());
        EXPECT_EQ(copies[0].faces.size(), parts[0].faces.size());
        return;
    }
    EXPECT_EQ(inRuns.vertices, serial.vertices);
    EXPECT_EQ(inRuns.normals, serial.normals);
    EXPECT_EQ(inRuns.uvSets, serial.uvSets);
    EXPECT_EQ(inRuns.holes, serial.holes);
    ASSERT_EQ(inRuns.faces.size(), serial.faces.size());
    for (std::size_t f = 0; f < serial.faces.size(); ++f) {
        EXPECT_EQ(inRuns.faces[f].vertexIndices, serial.faces[f].vertexIndices) << f;
        EXPECT_EQ(inRuns.faces[f].normalIndices, serial.faces[f].normalIndices) << f;
        EXPECT_EQ(inRuns.faces[f].uvIndices, serial.faces[f].uvIndices) << f;
        EXPECT_EQ(inRuns.faces[f].normal, serial.faces[f].normal) << f;
    }
}

TEST(MeshAppendInRuns, GivesTheSerialAppendsLists) {
    for (const bool normals : {true, false}) {
        SCOPED_TRACE(normals);
        // Set 1 in use from the first mesh on; later meshes without it, or with faces lacking
        // it, give those faces a (0, 0) each after their own coordinates.
        std::vector<Mesh> parts{strip(0, 3, normals, {0, 1}, {1}), strip(10, 2, normals, {0}),
                                strip(20, 4, normals, {0, 1}, {0, 3}), strip(30, 1, normals, {})};
        // A hole table moves with its faces.
        parts[2].holes = {0, 1, Mesh::HOLE_END, 2, 3, Mesh::HOLE_END};
        expectSameAppend(parts, true);
    }
}

TEST(MeshAppendInRuns, DeclinesLayoutsThatRewriteEarlierFaces) {
    // Normals in some meshes only; a set that a later mesh brings first; a mesh of edges.
    expectSameAppend({strip(0, 2, true, {0}), strip(5, 2, false, {0})}, false);
    expectSameAppend({strip(0, 2, false, {0}), strip(5, 2, true, {0})}, false);
    expectSameAppend({strip(0, 2, true, {0}), strip(5, 2, true, {0, 2})}, false);
    Mesh edges = strip(5, 1, true, {0});
    edges.edges.push_back(Mesh::Polygon(0, 1, V3(0.f, 1.f, 0.f)));
    expectSameAppend({strip(0, 2, true, {0}), edges}, false);
}

} // namespace
