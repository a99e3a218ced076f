#include "MeshTestSupport.h"

#include "util/meshops/MeshSimplifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace meshtest;
using List = Mesh::IndexList;

TEST(MeshSimplifier, GridCentreFoldsIntoTheFirstRingVertex) {
    Mesh mesh = grid(3); // faces (0 1 4 3) (1 2 5 4) (3 4 7 6) (4 5 8 7)
    const Mesh::HoleMap holes(mesh.holes);
    util::MeshSimplifier simplifier(mesh.vertices, mesh.faces, holes);
    EXPECT_EQ(simplifier.reduce(5), 1u); // only the centre is not on the boundary
    EXPECT_EQ(mesh.faces[0].vertexIndices, (List{0, 1, 3}));
    EXPECT_EQ(mesh.faces[1].vertexIndices, (List{1, 2, 5}));
    EXPECT_EQ(mesh.faces[2].vertexIndices, (List{3, 1, 7, 6}));
    EXPECT_EQ(mesh.faces[3].vertexIndices, (List{1, 5, 8, 7}));
    EXPECT_EQ(simplifier.reduce(1), 0u);
}

TEST(MeshSimplifier, EqualCostsCollapseInVertexOrder) {
    // Every inner vertex of a flat 5 x 5 grid costs 0; the first one queued (6) goes first.
    Mesh mesh = grid(5);
    const Mesh::HoleMap holes(mesh.holes);
    util::MeshSimplifier simplifier(mesh.vertices, mesh.faces, holes);
    EXPECT_EQ(simplifier.reduce(1), 1u);
    std::vector<std::size_t> uses(25, 0);
    for (const Mesh::Polygon& f : mesh.faces)
        for (std::uint32_t v : f.vertexIndices)
            ++uses[v];
    EXPECT_EQ(uses[6], 0u);
    for (std::uint32_t v : {7u, 8u, 11u, 12u, 13u, 16u, 17u, 18u})
        EXPECT_GT(uses[v], 0u) << v;
}

TEST(MeshSimplifier, FlatVerticesGoBeforeTheBendAndCarryTheirCornerData) {
    // A 7 x 7 grid with its centre lifted: the inner vertices away from the peak cost nothing.
    Mesh mesh = grid(7);
    mesh.vertices[24].z = 1.f;
    mesh.updateFaceNormals();
    mesh.uvSets[0].assign(49, {0.f, 0.f});
    for (Mesh::Polygon& f : mesh.faces)
        f.uvIndices.edit(0) = f.vertexIndices;
    const Mesh::HoleMap holes(mesh.holes);
    util::MeshSimplifier simplifier(mesh.vertices, mesh.faces, holes);
    EXPECT_EQ(simplifier.reduce(3), 3u);
    std::size_t peakUses = 0;
    for (const Mesh::Polygon& f : mesh.faces) {
        EXPECT_EQ(f.uvIndices[0], f.vertexIndices); // texture indices moved with their corners
        peakUses += std::count(f.vertexIndices.begin(), f.vertexIndices.end(), 24u);
    }
    EXPECT_EQ(peakUses, 4u);
}

TEST(MeshSimplifier, FlippingCollapsesAreNeverMade) {
    // The centre of a five-pointed star: folding it into any corner of the star turns a triangle
    // over or flattens it.
    Mesh::VertexList v;
    for (int i = 0; i < 10; ++i) {
        const float r = i % 2 == 0 ? 2.f : 0.6f, a = 1.5707963f + 0.62831853f * float(i);
        v.push_back({r * std::cos(a), r * std::sin(a), 0.f});
    }
    v.push_back({0.f, 0.f, 0.f});
    Mesh::PolygonList fan;
    for (std::uint32_t i = 0; i < 10; ++i)
        fan.push_back(face({i, (i + 1) % 10, 10}));
    Mesh mesh = meshOf(v, fan);
    const Mesh::HoleMap holes(mesh.holes);
    const Mesh before = mesh;
    util::MeshSimplifier simplifier(mesh.vertices, mesh.faces, holes);
    EXPECT_EQ(simplifier.reduce(1), 0u);
    for (std::size_t f = 0; f < fan.size(); ++f)
        EXPECT_EQ(mesh.faces[f].vertexIndices, before.faces[f].vertexIndices);
}

TEST(MeshSimplifier, VerticesOfFacesWithHolesStay) {
    Mesh mesh = grid(3);
    mesh.holes = {0, 3, Mesh::HOLE_END}; // face 3 (4 5 8 7) as the hole of face 0 (0 1 4 3)
    const Mesh::HoleMap holes(mesh.holes);
    util::MeshSimplifier simplifier(mesh.vertices, mesh.faces, holes);
    EXPECT_EQ(simplifier.reduce(1), 0u);
}

} // namespace
