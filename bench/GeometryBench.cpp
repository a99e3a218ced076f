/*
 * Times one mesh conversion in both directions. The grid mesh is built once, ahead of the timed
 * loop. Each iteration then turns it into core geometry and that into a new list of meshes, so
 * both conversions and the freeing of their results are measured. The built-in shader and material
 * are set up before the grid, which takes its own material from a MaterialBuilder.
 */
#include "core/moxx/geometry/MeshConversion.h"
#include "moxx/MaterialBuilder.h"
#include "moxx/Mesh.h"
#include "moxx/MeshBuilder.h"
#include "api/StartupHooks.h"
#include "util/mesh/CoreGeometry.h"

#include <benchmark/benchmark.h>

#include <mutex>

namespace {

// The benchmark library may enter a benchmark function several times while it settles the
// iteration count; the flag keeps the hook to one run.
void ensureBuiltins() {
    static std::once_flag once;
    std::call_once(once, StartupHooks::buildBuiltinShaderAndMaterial);
}

// A side x side grid of quads with normals and one UV set, so that every per-corner list is
// converted.
std::shared_ptr<moxx::Mesh> grid(std::uint32_t side) {
    moxx::MeshBuilder b;
    const std::uint32_t n = side + 1;
    for (std::uint32_t y = 0; y < n; ++y)
        for (std::uint32_t x = 0; x < n; ++x) {
            const double v[3] = {static_cast<double>(x), static_cast<double>(y), 0.0};
            const double uv[2] = {static_cast<double>(x) / side, static_cast<double>(y) / side};
            b.addVertexCoords(v);
            b.addUVCoords(0, uv);
        }
    const double up[3] = {0, 0, 1};
    b.addNormalCoords(up);
    for (std::uint32_t y = 0; y < side; ++y)
        for (std::uint32_t x = 0; x < side; ++x) {
            // The corners run counter-clockwise seen from +z, in line with the normal: for side 2,
            // n is 3 and the cell x = 1, y = 0 gives 1, 2, 5, 4.
            const std::uint32_t a = y * n + x;
            const std::vector<std::uint32_t> corners = {a, a + 1, a + n + 1, a + n};
            b.addFace(corners, {}, 0, {0, 0, 0, 0}, {corners});
        }
    b.addMaterial(moxx::MaterialBuilder().createSharedAndReset());
    return b.createSharedAndReset();
}

// Extension mesh to core geometry and back, for 10^5 faces.
void BM_geometryRoundTrip(benchmark::State& state) {
    ensureBuiltins();
    const std::vector<std::shared_ptr<moxx::Mesh>> meshes = {grid(static_cast<std::uint32_t>(state.range(0)))};
    const double zero[3] = {0, 0, 0};
    for (auto _ : state) {
        CoreGeometryRef core;
        convertMeshesToCoreGeometry(core, L"bench", meshes, nullptr, nullptr, nullptr);
        std::vector<std::shared_ptr<moxx::Mesh>> back;
        convertCoreGeometryToMeshes(core, {}, zero, back, nullptr);
        benchmark::DoNotOptimize(back.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}
BENCHMARK(BM_geometryRoundTrip)->Arg(317)->Unit(benchmark::kMillisecond); // 317^2 ~ 10^5 faces

} // namespace
