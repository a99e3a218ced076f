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

// A block of faces of four to six corners drawn from a pool of vertices shaken by up to jitter
// about a few sites, so that faces fold onto themselves and share corners: clusters that pinch
// faces, splits that make others pinch in later passes, faces that collapse and leave vertices
// unused.
void addCrumpled(Blocks& blocks, V3 origin, int faces, float jitter, std::mt19937& random) {
    std::uniform_real_distribution<float> shake(-jitter, jitter);
    std::uniform_int_distribution<int> site(0, 2), corners(4, 6);
    const auto first = static_cast<std::uint32_t>(blocks.mesh.vertices.size());
    blocks.runStarts.push_back(first);
    const auto pool = static_cast<std::uint32_t>(std::max(48, faces / 4));
    for (std::uint32_t v = 0; v < pool; ++v)
        blocks.mesh.vertices.push_back({origin.x + float(site(random)) + shake(random),
                                        origin.y + float(site(random) % 2) + shake(random),
                                        origin.z + float(site(random)) + shake(random)});
    std::uniform_int_distribution<std::uint32_t> pick(0, pool - 1);
    for (int f = 0; f < faces; ++f) {
        Mesh::Polygon polygon;
        const int n = f % 7 == 0 ? 3 : corners(random);
        while (polygon.vertexIndices.size() < std::size_t(n)) {
            const std::uint32_t v = first + pick(random);
            if (std::find(polygon.vertexIndices.begin(), polygon.vertexIndices.end(), v) == polygon.vertexIndices.end())
                polygon.vertexIndices.push_back(v);
        }
        blocks.mesh.faces.push_back(polygon);
    }
}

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

TEST(VertexClustersInParts, CrumpledBlocksSplitPinchedFacesAsTheWhole) {
    // Enough faces for several runs of the pinch search and of the clean-up, and two large
    // sheets for runs of clusters.
    std::mt19937 random(11);
    for (const float tolerance : {0.01f, 0.3f}) {
        Blocks blocks;
        for (int k = 0; k < 40; ++k)
            addCrumpled(blocks, {float(k % 8) * 10.f, 0.f, float(k / 8) * 10.f}, 500, tolerance * 0.3f, random);
        for (const float x : {200.f, 400.f})
            blocks.add({x, 0.f, 0.f}, 100, tolerance * 0.4f, random);
        SCOPED_TRACE(tolerance);
        expectSameWeld(std::move(blocks), tolerance, true);
    }
}

TEST(VertexClustersInParts, LargeSheetsRenumberInRunsAsTheWhole) {
    // Sheets of over 10^5 vertices each, renumbered in several runs side by side, alone and beside
    // a crumpled block whose clusters the pinch search splits.
    std::mt19937 random(17);
    Blocks blocks;
    for (const float x : {0.f, 300.f})
        blocks.add({x, 0.f, 0.f}, 170, 0.004f, random);
    Blocks withCrumpled = blocks;
    addCrumpled(withCrumpled, {-50.f, 0.f, 0.f}, 500, 0.003f, random);
    expectSameWeld(std::move(blocks), 0.01f, true);
    expectSameWeld(std::move(withCrumpled), 0.01f, true);
}

TEST(VertexClustersInParts, SplitClustersPinchNoFace) {
    // What the split leaves: in every face of four or more corners, the corners of one cluster
    // that may merge (two up to all but two) are one run of neighbours.
    std::mt19937 random(13);
    Blocks blocks;
    addCrumpled(blocks, {0.f, 0.f, 0.f}, 3000, 0.1f, random);
    Mesh::ClusterList clusters;
    Mesh::clusterVerticesWithOctree(blocks.mesh.vertices, 0.3f, 0, 0, nullptr, clusters);
    Mesh::ClusterMap clusterMap(blocks.mesh.vertices.size(), -1);
    for (std::size_t k = 0; k < clusters.size(); ++k)
        for (std::uint32_t v : clusters[k])
            clusterMap[v] = static_cast<std::int64_t>(k);
    Mesh::splitClustersAtPinchedFaces(blocks.mesh.faces, clusters, clusterMap);
    std::size_t checked = 0;
    for (const Mesh::Polygon& polygon : blocks.mesh.faces) {
        const Mesh::IndexList& c = polygon.vertexIndices;
        const std::size_t n = c.size();
        if (n < 4)
            continue;
        for (std::uint32_t v : c) {
            const std::int64_t k = clusterMap[v];
            if (k < 0)
                continue;
            const auto in = [&](std::size_t i) { return clusterMap[c[i % n]] == k; };
            std::size_t count = 0, runStarts = 0;
            for (std::size_t i = 0; i < n; ++i) {
                count += in(i) ? 1 : 0;
                runStarts += in(i) && !in(i + n - 1) ? 1 : 0;
            }
            if (count < 2 || count > n - 2)
                continue;
            ++checked;
            EXPECT_EQ(runStarts, 1u) << "cluster " << k;
        }
    }
    EXPECT_GT(checked, 100u);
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

// Runs whose boxes stand apart, crumpled ones among them (pinched and collapsing faces, unused
// vertices): each run welded as a mesh of its own, the runs then joined, gives the whole mesh's
// weld, and runsStandApart tells such runs from runs that join one part.
TEST(VertexClustersInParts, RunsStandingApartWeldEachOnItsOwnAsTheWhole) {
    const float tolerance = 0.05f;
    std::mt19937 random(11);
    Blocks blocks;
    std::vector<std::size_t> faceStarts;
    for (int k = 0; k < 6; ++k) {
        faceStarts.push_back(blocks.mesh.faces.size());
        if (k % 2 == 0)
            addCrumpled(blocks, {float(k) * 10.f, 0.f, 0.f}, 300, 0.04f, random);
        else
            blocks.add({float(k) * 10.f, 0.f, 0.f}, 4, 0.02f, random);
    }
    faceStarts.push_back(blocks.mesh.faces.size());
    blocks.mesh.updateFaceNormals();
    const std::size_t runs = blocks.runStarts.size();
    const auto runEnd = [&](std::size_t r) { return r + 1 < runs ? blocks.runStarts[r + 1] : blocks.mesh.vertices.size(); };
    const auto boxesOf = [&](const Blocks& b) {
        std::vector<util::VertexRunBox> boxes(runs);
        for (std::size_t r = 0; r < runs; ++r)
            EXPECT_TRUE(util::boxVertexRun(b.mesh.vertices, b.runStarts[r], runEnd(r), boxes[r]));
        return boxes;
    };
    const std::vector<bool> noneEmpty(runs, false);
    ASSERT_TRUE(util::runsStandApart(boxesOf(blocks), noneEmpty, tolerance));

    Mesh serial = blocks.mesh;
    Mesh::IndexList serialRemoved;
    serial.mergeVertices(tolerance, 0, 0, false, &serialRemoved);
    Mesh joined("joined", Mesh::VertexList{}, Mesh::PolygonList{});
    Mesh::IndexList joinedRemoved;
    for (std::size_t r = 0; r < runs; ++r) {
        const auto first = static_cast<std::uint32_t>(blocks.runStarts[r]);
        Mesh run("run", Mesh::VertexList(blocks.mesh.vertices.begin() + first, blocks.mesh.vertices.begin() + runEnd(r)),
                 Mesh::PolygonList(blocks.mesh.faces.begin() + faceStarts[r], blocks.mesh.faces.begin() + faceStarts[r + 1]));
        for (Mesh::Polygon& f : run.faces)
            for (std::uint32_t& v : f.vertexIndices)
                v -= first;
        Mesh::ClusterList clusters;
        Mesh::clusterVerticesWithOctree(run.vertices, tolerance, 0, 0, nullptr, clusters);
        Mesh::IndexList removed;
        util::mergeVerticesInClusters(run, tolerance, std::move(clusters), &removed);
        for (const std::uint32_t f : removed)
            joinedRemoved.push_back(static_cast<std::uint32_t>(faceStarts[r]) + f);
        const auto base = static_cast<std::uint32_t>(joined.vertices.size());
        joined.vertices.insert(joined.vertices.end(), run.vertices.begin(), run.vertices.end());
        for (Mesh::Polygon& f : run.faces) {
            for (std::uint32_t& v : f.vertexIndices)
                v += base;
            joined.faces.push_back(f);
        }
    }
    EXPECT_FALSE(serialRemoved.empty());
    EXPECT_EQ(joinedRemoved, serialRemoved);
    EXPECT_EQ(joined.vertices, serial.vertices);
    ASSERT_EQ(joined.faces.size(), serial.faces.size());
    for (std::size_t f = 0; f < serial.faces.size(); ++f) {
        EXPECT_EQ(joined.faces[f].vertexIndices, serial.faces[f].vertexIndices) << f;
        EXPECT_EQ(joined.faces[f].normal, serial.faces[f].normal) << f;
    }

    // Two runs within the tolerance of each other join a part; one run alone, an empty run
    // beside it, or a tolerance that is not above zero stand apart from nothing.
    Blocks near = blocks;
    for (std::size_t v = near.runStarts[1]; v < near.runStarts[2]; ++v)
        near.mesh.vertices[v].x -= 10.f - 2.f - 0.5f * tolerance;
    EXPECT_FALSE(util::runsStandApart(boxesOf(near), noneEmpty, tolerance));
    const std::vector<util::VertexRunBox> boxes = boxesOf(blocks);
    EXPECT_FALSE(util::runsStandApart({boxes[0]}, {false}, tolerance));
    EXPECT_FALSE(util::runsStandApart({boxes[0], boxes[1]}, {false, true}, tolerance));
    for (const float bad : {0.f, -1.f, NAN, INFINITY})
        EXPECT_FALSE(util::runsStandApart(boxes, noneEmpty, bad)) << bad;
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
    for (const float notFinite : {NAN, INFINITY, -INFINITY}) {
        Blocks bad = apart;
        bad.mesh.vertices[5].y = notFinite;
        expectSameWeld(bad, 0.01f, false);
    }
    Blocks badRuns = apart;
    badRuns.runStarts.front() = 1;
    expectSameWeld(badRuns, 0.01f, false);
    std::swap(apart.runStarts[1], apart.runStarts[2]);
    expectSameWeld(apart, 0.01f, false);
}

} // namespace
