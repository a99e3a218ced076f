#include "generate/OcclusionMeshes.h"
#include "util/mesh/Mesh.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using util::Mesh;

std::unique_ptr<Mesh> quad(float secondX) {
    Mesh::VertexList vertices = {{0, 0, 0}, {secondX, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    Mesh::PolygonList faces = {Mesh::Polygon(Mesh::IndexList{0, 1, 2, 3})};
    return std::make_unique<Mesh>("quad", vertices, faces);
}

// n vertices on a line, one face over all of them.
std::unique_ptr<Mesh> strip(std::size_t n) {
    Mesh::VertexList vertices;
    Mesh::IndexList indices;
    for (std::size_t i = 0; i < n; ++i) {
        vertices.push_back({static_cast<float>(i), static_cast<float>(i % 2), 0});
        indices.push_back(static_cast<std::uint32_t>(i));
    }
    return std::make_unique<Mesh>("strip", vertices, Mesh::PolygonList{Mesh::Polygon(indices)});
}

} // namespace

TEST(OcclusionMesh, CleanSmallMeshIsItsOwnAndOthersAreMergedCopies) {
    std::map<const Mesh*, const Mesh*> cache;
    std::vector<std::unique_ptr<Mesh>> storage;

    auto clean = quad(1.0f);
    EXPECT_EQ(getOcclusionMesh(clean.get(), cache, storage), clean.get());
    EXPECT_TRUE(storage.empty());

    // Two corners 1e-9 apart: a copy with them merged.
    auto coincident = quad(0.0f);
    coincident->vertices[1].x = 1e-9f;
    const Mesh* merged = getOcclusionMesh(coincident.get(), cache, storage);
    ASSERT_NE(merged, coincident.get());
    ASSERT_EQ(storage.size(), 1u);
    EXPECT_EQ(merged, storage[0].get());
    EXPECT_EQ(merged->vertices.size(), 3u);
    EXPECT_EQ(coincident->vertices.size(), 4u);
    // Asked again, the same result without a new copy.
    EXPECT_EQ(getOcclusionMesh(coincident.get(), cache, storage), merged);
    EXPECT_EQ(storage.size(), 1u);

    // From 100 vertices on the copy is made without the pairwise test.
    auto large = strip(100);
    EXPECT_NE(getOcclusionMesh(large.get(), cache, storage), large.get());
    auto below = strip(99);
    EXPECT_EQ(getOcclusionMesh(below.get(), cache, storage), below.get());

    Mesh empty("empty", {{0, 0, 0}, {0, 0, 0}}, Mesh::PolygonList{});
    EXPECT_EQ(getOcclusionMesh(&empty, cache, storage), &empty);
    EXPECT_EQ(cache.count(&empty), 0u);
}
