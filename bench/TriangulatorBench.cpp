// Triangulation of many quads and of footprints with many holes, in face and index mode, with
// the allocations per face of a warmed-up triangulator.
#include "AllocationCounter.h"
#include "PiecePool.h"
#include "util/mesh/Triangulator.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

using util::Mesh;

// n x n quads in the plane y = 0.
Mesh quadGrid(std::uint32_t n) {
    Mesh m("grid");
    for (std::uint32_t z = 0; z <= n; ++z)
        for (std::uint32_t x = 0; x <= n; ++x)
            m.vertices.push_back({float(x), 0.f, float(z)});
    const std::uint32_t row = n + 1;
    for (std::uint32_t z = 0; z < n; ++z)
        for (std::uint32_t x = 0; x < n; ++x)
            m.faces.emplace_back(
                Mesh::IndexList{z * row + x, (z + 1) * row + x, (z + 1) * row + x + 1, z * row + x + 1});
    m.updateFaceNormals();
    return m;
}

// `count` footprints side by side: a 64-gon of radius 20, each with 50 square holes on a grid.
Mesh footprintsWithHoles(std::uint32_t count) {
    Mesh m("footprints");
    for (std::uint32_t f = 0; f < count; ++f) {
        const float cx = 50.f * f;
        Mesh::IndexList outer;
        for (int k = 0; k < 64; ++k) {
            const double a = 6.283185307179586 * k / 64;
            outer.push_back(static_cast<std::uint32_t>(m.vertices.size()));
            m.vertices.push_back({cx + float(20 * std::cos(a)), 0.f, float(-20 * std::sin(a))});
        }
        const auto outerFace = static_cast<std::uint32_t>(m.faces.size());
        m.faces.emplace_back(outer);
        m.holes.push_back(outerFace);
        for (int h = 0; h < 50; ++h) {
            const float x = cx - 12.5f + 2.5f * (h % 10), z = -6.f + 2.5f * (h / 10);
            const auto v = static_cast<std::uint32_t>(m.vertices.size());
            m.vertices.insert(m.vertices.end(), {{x, 0, z}, {x + 1, 0, z}, {x + 1, 0, z + 1}, {x, 0, z + 1}});
            m.holes.push_back(static_cast<std::uint32_t>(m.faces.size()));
            m.faces.emplace_back(Mesh::IndexList{v, v + 1, v + 2, v + 3});
        }
        m.holes.push_back(Mesh::HOLE_END);
    }
    m.updateFaceNormals();
    return m;
}

template <typename Run> void runTriangulation(benchmark::State& state, const Mesh& mesh, Run run) {
    util::Triangulator t;
    run(t, mesh); // warm-up: buffers reach their size
    const std::uint64_t before = bench::allocationCount();
    run(t, mesh);
    const double perFace = double(bench::allocationCount() - before) / double(mesh.faces.size());
    for (auto _ : state)
        run(t, mesh);
    state.counters["faces"] =
        benchmark::Counter(double(mesh.faces.size()), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["allocs/face"] = perFace;
}

void faceMode(util::Triangulator& t, const Mesh& m) {
    Mesh::IndexList origins;
    benchmark::DoNotOptimize(t.createTriangulatedMesh(m, &origins));
}

void indexMode(util::Triangulator& t, const Mesh& m) {
    benchmark::DoNotOptimize(t.createTriangleMesh(m, m.vertices, 0));
}

const Mesh& grid() {
    static const Mesh m = quadGrid(317); // 100489 quads
    return m;
}

const Mesh& footprints() {
    static const Mesh m = footprintsWithHoles(20);
    return m;
}

void BM_TriangulateQuadsFaceMode(benchmark::State& state) {
    runTriangulation(state, grid(), faceMode);
}
BENCHMARK(BM_TriangulateQuadsFaceMode)->Unit(benchmark::kMillisecond);

void BM_TriangulateQuadsIndexMode(benchmark::State& state) {
    runTriangulation(state, grid(), indexMode);
}
BENCHMARK(BM_TriangulateQuadsIndexMode)->Unit(benchmark::kMillisecond);

void BM_TriangulateFootprintsWith50HolesFaceMode(benchmark::State& state) {
    runTriangulation(state, footprints(), faceMode);
}
BENCHMARK(BM_TriangulateFootprintsWith50HolesFaceMode)->Unit(benchmark::kMillisecond);

void BM_TriangulateFootprintsWith50HolesIndexMode(benchmark::State& state) {
    runTriangulation(state, footprints(), indexMode);
}
BENCHMARK(BM_TriangulateFootprintsWith50HolesIndexMode)->Unit(benchmark::kMillisecond);

// A large merged mesh's face-mode triangulation as the fetch shares it: runs of 4096 quads made on
// eight threads beside the calling one, each run's reserve of the joined list faulted in by the
// thread that makes it, joined in face order (512 x 512 quads).
void BM_TriangulateQuadsInRunsOnThreads(benchmark::State& state) {
    const Mesh mesh = quadGrid(512);
    bench::PiecePool pool(8);
    const util::RunPieces runPieces = pool.runPieces();
    for (auto _ : state) {
        Mesh::IndexList origins;
        std::unique_ptr<Mesh> triangulated =
            util::Triangulator::triangulateFacesInRuns(mesh, &origins, false, 4096, runPieces);
        benchmark::DoNotOptimize(triangulated->faces.data());
        state.PauseTiming();
        triangulated.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(mesh.faces.size()));
}
BENCHMARK(BM_TriangulateQuadsInRunsOnThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
