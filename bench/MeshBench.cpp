#include "PiecePool.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"
#include "util/meshops/DuplicateVertices.h"
#include "util/meshops/VertexClustersInParts.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace {

// `range` vertices as separate triangles spread over a box; the last `copies` of them are near
// copies of earlier vertices.
util::Mesh weldInput(std::size_t range, std::size_t copies) {
    std::mt19937 random(17);
    std::uniform_real_distribution<float> where(0.f, 100.f);
    util::Mesh::VertexList v(range);
    for (std::size_t i = 0; i + copies < range; ++i)
        v[i] = {where(random), where(random), where(random)};
    for (std::size_t i = 0; i < copies; ++i) {
        const util::Vector3<float>& original = v[(i * 7919) % (range - copies)];
        v[range - copies + i] = {original.x + 0.0005f, original.y, original.z};
    }
    util::Mesh::PolygonList f;
    for (std::uint32_t i = 0; i + 2 < range; i += 3)
        f.emplace_back(util::Mesh::IndexList{i, i + 1, i + 2});
    util::Mesh mesh("weld", v, f);
    mesh.updateFaceNormals();
    return mesh;
}

// Arguments: vertices in range, incoming vertices. The pairs straddle the thresholds between the
// scan (below 1000 in range, or below 100000 with fewer than 120 incoming) and the octree.
void BM_mergeVertices(benchmark::State& state) {
    const auto range = static_cast<std::size_t>(state.range(0));
    const auto incoming = static_cast<std::size_t>(state.range(1));
    // A third of the vertices at most are copies; all of them lie in the incoming range.
    const util::Mesh source = weldInput(range, std::min(incoming, range / 3));
    for (auto _ : state) {
        state.PauseTiming();
        util::Mesh mesh(source);
        state.ResumeTiming();
        benchmark::DoNotOptimize(mesh.mergeVertices(0.001f, range - incoming, 0, true));
    }
}
BENCHMARK(BM_mergeVertices)
    ->Args({999, 999})
    ->Args({1000, 1000})
    ->Args({99999, 119})
    ->Args({99999, 120})
    ->Args({100000, 119})
    ->Args({100000, 100000})
    ->Unit(benchmark::kMillisecond);

// The welding of cut vertices on the same inputs: the duplicate search alone, no cluster trimming.
void BM_mergeDuplicateVertices(benchmark::State& state) {
    const auto range = static_cast<std::size_t>(state.range(0));
    const auto incoming = static_cast<std::size_t>(state.range(1));
    const util::Mesh source = weldInput(range, std::min(incoming, range / 3));
    for (auto _ : state) {
        state.PauseTiming();
        util::Mesh::VertexList vertices = source.vertices;
        util::Mesh::PolygonList faces = source.faces;
        state.ResumeTiming();
        benchmark::DoNotOptimize(util::mergeDuplicateVertices(range - incoming, vertices, faces, true));
    }
}
BENCHMARK(BM_mergeDuplicateVertices)
    ->Args({999, 999})
    ->Args({1000, 1000})
    ->Args({100000, 119})
    ->Args({100000, 100000})
    ->Unit(benchmark::kMillisecond);

// A facade as the fetch merges it: `side` x `side` tiles of three by three quads, each quad with
// corners of its own, far from the origin. Corners meet bit for bit inside a tile and a few
// units in the last place apart across tiles, as placed leaves do.
util::Mesh tiledWall(int side) {
    constexpr double ORIGIN = 2500.0, TILE = 3.09;
    constexpr float STEP = 1.03f;
    util::Mesh::VertexList v;
    util::Mesh::PolygonList f;
    for (int tx = 0; tx < side; ++tx)
        for (int ty = 0; ty < side; ++ty) {
            const auto ox = static_cast<float>(ORIGIN + tx * TILE), oz = static_cast<float>(ORIGIN + ty * TILE);
            for (int qx = 0; qx < 3; ++qx)
                for (int qy = 0; qy < 3; ++qy) {
                    const auto first = static_cast<std::uint32_t>(v.size());
                    const float x0 = ox + qx * STEP, x1 = ox + (qx + 1) * STEP;
                    const float z0 = oz + qy * STEP, z1 = oz + (qy + 1) * STEP;
                    v.insert(v.end(), {{x0, 0.f, z0}, {x1, 0.f, z0}, {x1, 0.f, z1}, {x0, 0.f, z1}});
                    f.emplace_back(util::Mesh::IndexList{first, first + 3, first + 2, first + 1});
                }
        }
    util::Mesh mesh("wall", v, f);
    mesh.updateFaceNormals();
    return mesh;
}

// Rounds of weld on a fresh copy of source each, the copy made (and the last round's freed)
// outside the timing.
void timeWelds(benchmark::State& state, const util::Mesh& source, const std::function<void(util::Mesh&)>& weld) {
    std::optional<util::Mesh> mesh;
    for (auto _ : state) {
        state.PauseTiming();
        mesh.emplace(source);
        state.ResumeTiming();
        weld(*mesh);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(source.vertices.size()));
}

// The fetch's weld of a merged facade mesh (argument: tiles per side, 36 vertices each).
void BM_weldTiledWall(benchmark::State& state) {
    util::Mesh::IndexList removed;
    timeWelds(state, tiledWall(static_cast<int>(state.range(0))),
              [&](util::Mesh& mesh) { benchmark::DoNotOptimize(mesh.mergeVertices(0.001f, 0, 0, false, &removed)); });
}
BENCHMARK(BM_weldTiledWall)->Arg(10)->Arg(40)->Arg(170)->Unit(benchmark::kMillisecond);

// The fetch's shared weld of one file's largest merged mesh: 256 walls apart (one vertex run each,
// as the buildings' entries are) of 10 x 10 tiles, about 0.9 million vertices, clustered wall by
// wall and welded on eight threads beside the calling one.
void BM_weldMergedWallsOnThreads(benchmark::State& state) {
    constexpr int WALLS = 256;
    util::Mesh source("walls", util::Mesh::VertexList{}, util::Mesh::PolygonList{});
    std::vector<std::size_t> runStarts;
    for (int w = 0; w < WALLS; ++w) {
        util::Mesh wall = tiledWall(10);
        const float dx = static_cast<float>(w % 16) * 60.f, dz = static_cast<float>(w / 16) * 60.f;
        runStarts.push_back(source.vertices.size());
        const auto base = static_cast<std::uint32_t>(source.vertices.size());
        for (const util::Vector3<float>& v : wall.vertices)
            source.vertices.push_back({v.x + dx, v.y, v.z + dz});
        for (util::Mesh::Polygon& face : wall.faces) {
            for (std::uint32_t& i : face.vertexIndices)
                i += base;
            source.faces.push_back(std::move(face));
        }
    }
    source.updateFaceNormals();
    bench::PiecePool pool(8);
    const util::RunPieces runPieces = pool.runPieces();
    util::Mesh::IndexList removed;
    timeWelds(state, source, [&](util::Mesh& mesh) {
        util::Mesh::ClusterList clusters;
        if (!util::clusterVerticesInParts(mesh.vertices, 0.001f, runStarts, runPieces, clusters))
            state.SkipWithError("the walls were not clustered apart");
        benchmark::DoNotOptimize(util::mergeVerticesInClusters(mesh, 0.001f, std::move(clusters), &removed, &runPieces));
    });
}
BENCHMARK(BM_weldMergedWallsOnThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

// Handles of one geometry copied and released on several threads at once.
void BM_geometryHandleCopyRelease(benchmark::State& state) {
    static CoreGeometryRef shared(new CoreGeometry("g", std::make_unique<util::Mesh>(weldInput(30, 0))));
    for (auto _ : state) {
        CoreGeometryRef copy(shared);
        benchmark::DoNotOptimize(copy.get());
    }
}
BENCHMARK(BM_geometryHandleCopyRelease)->Threads(1)->Threads(8);

// Bounding-box reads of one shared mesh on several threads (computed once, then read under the
// mesh lock).
void BM_concurrentBoundingBoxReads(benchmark::State& state) {
    static const util::Mesh shared = weldInput(30000, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(shared.getBoundingBox().max.x);
}
BENCHMARK(BM_concurrentBoundingBoxReads)->Threads(1)->Threads(8);

} // namespace
