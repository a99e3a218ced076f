#include "MeshFixtures.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

using namespace meshfix;
using UV = util::Vector2<float>;

// The box with one normal per face, each corner of a face using that face's normal.
Mesh boxWithFaceNormals() {
    Mesh m = box();
    for (std::size_t f = 0; f < m.faces.size(); ++f) {
        m.normals.push_back(m.faces[f].normal);
        m.faces[f].normalIndices.assign(4, static_cast<std::uint32_t>(f));
    }
    return m;
}

// Every corner's (position, normal) pair, in corner order.
std::vector<std::pair<V3, V3>> cornerAttributes(const Mesh& m) {
    std::vector<std::pair<V3, V3>> out;
    for (const Mesh::Polygon& f : m.faces)
        for (std::size_t c = 0; c < f.vertexIndices.size(); ++c)
            out.emplace_back(m.vertices[f.vertexIndices[c]],
                             f.normalIndices.empty() ? V3(9, 9, 9) : m.normals[f.normalIndices[c]]);
    return out;
}

TEST(SharedIndices, CubeWithFaceNormalsGetsOneVertexPerCorner) {
    Mesh m = boxWithFaceNormals();
    const auto before = cornerAttributes(m);
    m.getEdgeUseCounts();
    m.unifyIndices(true, false);
    EXPECT_EQ(m.vertices.size(), 24u);
    EXPECT_EQ(m.normals.size(), 24u);
    for (const Mesh::Polygon& f : m.faces)
        EXPECT_EQ(f.normalIndices, f.vertexIndices);
    EXPECT_EQ(cornerAttributes(m), before);
    // The edge-use map is keyed by vertex index and must be rebuilt: the unified box has no
    // shared edges at all.
    const std::shared_ptr<const util::EdgeUseMap> counts = m.getEdgeUseCounts();
    for (const auto& [key, count] : *counts)
        EXPECT_EQ(count, 1u);

    // Already shared: only unused positions disappear.
    m.vertices.push_back({5, 5, 5});
    m.normals.push_back({0, 1, 0});
    m.unifyIndices(true, false);
    EXPECT_EQ(m.vertices.size(), 24u);
}

TEST(SharedIndices, CornersWithoutNormalsGetZeroNormals) {
    Mesh m = boxWithFaceNormals();
    m.faces[5].normalIndices.clear();
    m.unifyIndices(true, true); // set 0 has no coordinates and stays out
    EXPECT_TRUE(m.faces[5].normalIndices.empty());
    EXPECT_TRUE(m.uvSets[0].empty());
    for (std::uint32_t v : m.faces[5].vertexIndices)
        EXPECT_EQ(m.normals[v], V3(0, 0, 0));
    EXPECT_EQ(m.vertices.size(), 24u);
}

TEST(SharedIndices, NothingTakesPartNothingChanges) {
    // Both flags clear on a mesh with normals and coordinates; both flags set on a mesh with
    // neither: nothing is renumbered.
    Mesh withAttributes = boxWithFaceNormals();
    withAttributes.uvSets[0] = {{0, 0}};
    for (Mesh::Polygon& f : withAttributes.faces)
        f.uvIndices.edit(0).assign(4, 0);
    const Mesh original = withAttributes;
    withAttributes.unifyIndices(false, false);
    const Mesh plain = box();
    Mesh bare = plain;
    bare.unifyIndices(true, true);
    bare.unifyAllIndices();
    for (const auto& [after, before] : {std::pair<const Mesh&, const Mesh&>{withAttributes, original}, {bare, plain}}) {
        EXPECT_EQ(after.vertices, before.vertices);
        EXPECT_EQ(after.normals, before.normals);
        EXPECT_EQ(after.uvSets[0], before.uvSets[0]);
        for (std::size_t f = 0; f < after.faces.size(); ++f)
            EXPECT_EQ(after.faces[f].vertexIndices, before.faces[f].vertexIndices);
    }
}

TEST(SharedIndices, EveryFilledSetTakesPartInOrder) {
    // A quad strip of two quads sharing an edge; sets 3 and 7 give the shared corners different
    // coordinates in different faces.
    Mesh m = meshOf({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {2, 0, 1}, {2, 0, 0}},
                    {face({0, 1, 2, 3}), face({3, 2, 4, 5})});
    m.uvSets[3] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {5, 5}};
    m.faces[0].uvIndices.edit(3) = {0, 1, 2, 3};
    m.faces[1].uvIndices.edit(3) = {3, 2, 4, 4};
    m.uvSets[7] = {{7, 0}, {7, 1}};
    m.faces[0].uvIndices.edit(7) = {0, 0, 0, 0};
    m.faces[1].uvIndices.edit(7) = {1, 0, 1, 1};
    m.edges.push_back(Mesh::Polygon(0, 5, V3(0, 1, 0)));

    std::vector<std::tuple<V3, UV, UV>> expected;
    auto record = [&](const Mesh& mesh, std::vector<std::tuple<V3, UV, UV>>& out) {
        out.clear();
        for (const Mesh::Polygon& f : mesh.faces)
            for (std::size_t c = 0; c < 4; ++c)
                out.emplace_back(mesh.vertices[f.vertexIndices[c]], mesh.uvSets[3][f.uvIndices[3][c]],
                                 mesh.uvSets[7][f.uvIndices[7][c]]);
    };
    record(m, expected);
    m.unifyAllIndices();
    std::vector<std::tuple<V3, UV, UV>> after;
    record(m, after);
    EXPECT_EQ(after, expected);
    // Distinct (position, set 3, set 7) triples: 4 in the first face; in the second, vertex 3
    // differs in set 7 only (new), vertex 2 repeats the first face's, vertices 4 and 5 are new;
    // the edge's corners carry no coordinates, which makes two more keys.
    EXPECT_EQ(m.vertices.size(), 4u + 3u + 2u);
    EXPECT_EQ(m.uvSets[3].size(), m.vertices.size());
    EXPECT_EQ(m.uvSets[7].size(), m.vertices.size());
    for (std::size_t s : {0, 1, 2, 4, 5, 6, 8, 9})
        EXPECT_TRUE(m.uvSets[s].empty()) << s;
    const Mesh::Polygon& edge = m.edges[0];
    EXPECT_NE(edge.vertexIndices[0], m.faces[0].vertexIndices[0]);
    EXPECT_EQ(m.vertices[edge.vertexIndices[0]], V3(0, 0, 0));
    EXPECT_EQ(m.uvSets[7][edge.vertexIndices[0]], UV(0, 0));
    for (const Mesh::Polygon& f : m.faces) {
        EXPECT_EQ(f.uvIndices[3], f.vertexIndices);
        EXPECT_EQ(f.uvIndices[7], f.vertexIndices);
    }
}

} // namespace
