// Welding part by part must give the clusters, indices and positions of the whole mesh's weld.
#include "util/meshops/VertexClustersInParts.h"
#include "MeshTestSupport.h"
#include "testsupport/PiecesOnThreads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>
#include <thread>

namespace {

using namespace meshtest;

// Runs the pieces on four threads, in no particular order.
void onThreads(std::size_t count, const std::function<void(std::size_t)>& run) {
    testsupport::runPiecesOnThreads(count, run, 4);
}

// Mesh with one vertex run per block: a rows x rows sheet of quads at origin, every quad with
// its own corners, each shaken by up to jitter, so that neighbouring quads' corners weld.
struct Blocks {
    Mesh mesh{"blocks", Mesh::VertexList{}, Mesh::PolygonList{}};
    std::vector<std::size_t> runStarts;

    void add(V3 origin, int rows, float jitter, std::mt19937& random) {
        std::uniform_real_distribution<float> shake(-jitter, jitter);
        runStarts.push_back(mesh.vertices.size());
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < rows; ++j) {
                const auto first = static_cast<std::uint32_t>(mesh.vertices.size());
                for (auto [di, dj] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}})
                    mesh.vertices.push_back({origin.x + float(i + di) + shake(random), origin.y + shake(random),
                                             origin.z + float(j + dj) + shake(random)});
                mesh.faces.push_back(face({first, first + 3, first + 2, first + 1}));
            }
    }
};

// The whole weld beside the parted one: the same clusters, then the same mesh.
void expectSameWeld(Blocks blocks, float tolerance, bool parted) {
    blocks.mesh.updateFaceNormals();
    Mesh::ClusterList found;
    ASSERT_EQ(util::clusterVerticesInParts(blocks.mesh.vertices, tolerance, blocks.runStarts, onThreads, found),
              parted);
    if (!parted) {
        EXPECT_TRUE(found.empty());
        return;
    }
    Mesh::ClusterList whole;
    Mesh::clusterVerticesWithOctree(blocks.mesh.vertices, tolerance, 0, 0, nullptr, whole);
    ASSERT_FALSE(whole.empty());
    EXPECT_EQ(found, whole);

    Mesh serial = blocks.mesh;
    Mesh::IndexList serialRemoved, partedRemoved;
    const std::size_t merged = serial.mergeVertices(tolerance, 0, 0, false, &serialRemoved);
    const util::RunPieces runner = onThreads;
    EXPECT_EQ(util::mergeVerticesInClusters(blocks.mesh, tolerance, std::move(found), &partedRemoved, &runner), merged);
    EXPECT_EQ(partedRemoved, serialRemoved);
    EXPECT_EQ(blocks.mesh.vertices, serial.vertices);
    ASSERT_EQ(blocks.mesh.faces.size(), serial.faces.size());
    for (std::size_t f = 0; f < serial.faces.size(); ++f) {
        EXPECT_EQ(blocks.mesh.faces[f].vertexIndices, serial.faces[f].vertexIndices) << f;
        EXPECT_EQ(blocks.mesh.faces[f].normal, serial.faces[f].normal) << f;
    }
}

TEST(VertexClustersInParts, ScatteredBlocksWeldAsTheWhole) {
    std::mt19937 random(7);
    for (const float tolerance : {0.01f, 0.3f}) {
        Blocks blocks;
        // Blocks on a coarse lattice, many of them touching or overlapping their neighbours, the
        // runs in shuffled order so that parts take runs that are not neighbours in the list.
        std::vector<V3> origins;
        for (int x = 0; x < 8; ++x)
            for (int z = 0; z < 8; ++z)
                origins.push_back({float(x) * 13.f, 0.f, float(z) * (z % 3 == 0 ? 14.f : 16.f)});
        std::shuffle(origins.begin(), origins.end(), random);
        for (const V3& origin : origins)
            blocks.add(origin, 11 + int(random() % 4), tolerance * 0.4f, random); // runs of faces cleaned apart
        SCOPED_TRACE(tolerance);
        expectSameWeld(std::move(blocks), tolerance, true);
    }
}

TEST(VertexClustersInParts, BlocksAtTheToleranceJoinOnePart) {
    // Two blocks whose nearest corners lie gap apart on x; a third far away keeps the split
    // worth making. Within the tolerance (inclusive) the corners weld across the blocks.
    const float tolerance = 0.05f;
    for (const float gap : {0.5f * tolerance, tolerance, std::nextafter(tolerance, 1.f), 1.0005f * tolerance}) {
        std::mt19937 random(3);
        Blocks blocks;
        blocks.add({0.f, 0.f, 0.f}, 3, 0.f, random);
        blocks.add({100.f, 0.f, 0.f}, 3, 0.f, random);
        blocks.add({3.f + gap, 0.f, 0.f}, 3, 0.f, random);
        SCOPED_TRACE(gap);
        expectSameWeld(std::move(blocks), tolerance, true);
    }
}

TEST(VertexClustersInParts, DeclinesWhatItCannotSplit) {
    std::mt19937 random(5);
    Blocks together;
    for (int k = 0; k < 3; ++k)
        together.add({float(k) * 2.f, 0.f, 0.f}, 3, 0.f, random); // each block overlaps the next
    expectSameWeld(together, 0.01f, false);

    Blocks apart;
    for (int k = 0; k < 3; ++k)
        apart.add({float(k) * 10.f, 0.f, 0.f}, 3, 0.f, random);
    expectSameWeld(apart, 0.01f, true);
    for (const float tolerance : {0.f, -1.f, NAN})
        expectSameWeld(apart, tolerance, false);
    Blocks notANumber = apart;
    notANumber.mesh.vertices[5].y = NAN;
    expectSameWeld(notANumber, 0.01f, false);
    Blocks badRuns = apart;
    badRuns.runStarts.front() = 1;
    expectSameWeld(badRuns, 0.01f, false);
    std::swap(apart.runStarts[1], apart.runStarts[2]);
    expectSameWeld(apart, 0.01f, false);
}

} // namespace
