// The geometry clean-up family: the whole "all" clean-up on city blocks, and the duplicate-face
// removal, the cap construction and the T-junction joins on their own.
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using util::Mesh;
using V3 = util::Vector3<float>;

// Boxes on a square grid, neighbours touching: every inner wall is a face and its reversed copy
// once the corners merge. Each box has a footprint of 10 x 10 and a height of 3 to 12.
Mesh cityBlock(std::size_t boxes) {
    Mesh m("block");
    std::size_t side = 1;
    while (side * side < boxes)
        ++side;
    for (std::size_t b = 0; b < boxes; ++b) {
        const float x = 10.f * float(b % side), z = 10.f * float(b / side), h = 3.f + float(b % 10);
        const auto base = static_cast<std::uint32_t>(m.vertices.size());
        for (const V3& p : {V3(0, 0, 0), V3(10, 0, 0), V3(10, 0, 10), V3(0, 0, 10), V3(0, h, 0), V3(10, h, 0),
                            V3(10, h, 10), V3(0, h, 10)})
            m.vertices.push_back({x + p.x, p.y, z + p.z});
        const std::uint32_t quads[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {3, 2, 6, 7},
                                           {2, 1, 5, 6}, {1, 0, 4, 5}, {0, 3, 7, 4}};
        for (const auto& q : quads)
            m.faces.push_back(Mesh::Polygon(Mesh::IndexList{base + q[0], base + q[1], base + q[2], base + q[3]}));
    }
    m.updateFaceNormals();
    return m;
}

// Arguments: faces of the block (6 per box).
void BM_cleanupGeometryAll(benchmark::State& state) {
    const auto boxes = static_cast<std::size_t>(state.range(0)) / 6;
    CoreGeometryRef source(new CoreGeometry("g", std::make_unique<Mesh>(cityBlock(boxes))));
    const util::AABB<float> box = source->getBoundingBox();
    util::Matrix<float> size;
    for (int a = 0; a < 3; ++a)
        size(a, a) = box.max[a] - box.min[a];
    for (auto _ : state) {
        CoreGeometryRef handle = source;
        benchmark::DoNotOptimize(CoreGeometry::cleanup(handle, size, 3, 0.f));
    }
}
BENCHMARK(BM_cleanupGeometryAll)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A block of 10^4 faces with every face listed twice, once reversed.
void BM_removeDuplicateFaces(benchmark::State& state) {
    Mesh source = cityBlock(10000 / 6);
    const std::size_t n = source.faces.size();
    for (std::size_t f = 0; f < n; ++f) {
        Mesh::Polygon copy = source.faces[f];
        if (f % 2 == 0)
            copy.reverse();
        source.faces.push_back(copy);
    }
    for (auto _ : state) {
        state.PauseTiming();
        Mesh mesh(source);
        state.ResumeTiming();
        benchmark::DoNotOptimize(mesh.removeDuplicateFaces(2, true));
    }
}
BENCHMARK(BM_removeDuplicateFaces)->Unit(benchmark::kMillisecond)->UseRealTime();

// 1,000 loops on one plane: 500 squares, each around a reversed square that becomes its hole.
void BM_capOpenings(benchmark::State& state) {
    Mesh source("caps");
    Mesh::DirectedEdgeList edges;
    for (std::uint32_t k = 0; k < 500; ++k) {
        const float x = 4.f * float(k % 25), z = 4.f * float(k / 25);
        const auto base = static_cast<std::uint32_t>(source.vertices.size());
        for (const V3& p : {V3(0, 0, 0), V3(0, 0, 3), V3(3, 0, 3), V3(3, 0, 0), V3(1, 0, 1), V3(2, 0, 1), V3(2, 0, 2),
                            V3(1, 0, 2)})
            source.vertices.push_back({x + p.x, 0, z + p.z});
        for (std::uint32_t i = 0; i < 4; ++i) {
            edges.push_back({base + i, base + (i + 1) % 4});
            edges.push_back({base + 4 + i, base + 4 + (i + 1) % 4});
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        Mesh mesh(source);
        Mesh::DirectedEdgeList consumed = edges;
        state.ResumeTiming();
        mesh.capOpenings(consumed);
        benchmark::DoNotOptimize(mesh.holes.size());
    }
}
BENCHMARK(BM_capOpenings)->Unit(benchmark::kMillisecond)->UseRealTime();

// One group of 1,000 faces: separate unit squares, the last eight pairs meeting in T-junctions.
void BM_joinFacesAlongOverlappingEdges(benchmark::State& state) {
    Mesh source("joins");
    Mesh::IndexList group;
    for (std::uint32_t k = 0; k < 1000; ++k) {
        const float x = 3.f * float(k % 40), z = 3.f * float(k / 40);
        // In a pair, the second square sits against the first's side, shifted by half its height.
        const bool partner = k >= 984 && k % 2 == 1;
        const float px = partner ? x - 2.f : x, pz = partner ? z + 0.5f : z;
        const auto base = static_cast<std::uint32_t>(source.vertices.size());
        for (const V3& p : {V3(0, 0, 0), V3(0, 0, 1), V3(1, 0, 1), V3(1, 0, 0)})
            source.vertices.push_back({px + p.x, 0, pz + p.z});
        source.faces.push_back(Mesh::Polygon(Mesh::IndexList{base, base + 1, base + 2, base + 3}));
        group.push_back(k);
    }
    source.updateFaceNormals();
    for (auto _ : state) {
        state.PauseTiming();
        Mesh mesh(source);
        state.ResumeTiming();
        benchmark::DoNotOptimize(mesh.joinFacesAlongOverlappingEdges({group}, 8e-4f, 3.1372292f));
    }
}
BENCHMARK(BM_joinFacesAlongOverlappingEdges)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
