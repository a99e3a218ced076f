// Asset copies along texture coordinates: one face whose coordinates span n x n cells (the outer
// row and column half cells, so they are clipped) covered with a 1,000-quad relief whose border
// lies flat, so every copy welds to its neighbours.

#include "api/StartupHooks.h"
#include "util/mesh/Mesh.h"
#include "util/uv/AssetAlongUV.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <mutex>

namespace {

using util::Mesh;

// 25 x 40 quads over the unit square, raised towards the middle.
Mesh relief() {
    constexpr int nx = 25, nz = 40;
    Mesh m("relief");
    for (int j = 0; j <= nz; ++j)
        for (int i = 0; i <= nx; ++i) {
            const float x = static_cast<float>(i) / nx, z = static_cast<float>(j) / nz;
            m.vertices.emplace_back(x, 0.5f * std::sin(3.14159265f * x) * std::sin(3.14159265f * z), z);
        }
    for (std::uint32_t j = 0; j < nz; ++j)
        for (std::uint32_t i = 0; i < nx; ++i) {
            const std::uint32_t a = j * (nx + 1) + i;
            m.faces.emplace_back(Mesh::IndexList{a, a + nx + 1, a + nx + 2, a + 1});
        }
    m.updateFaceNormals();
    return m;
}

// One quad face of size n x n in the x-z plane with coordinates from 0 to n - 0.5.
Mesh texturedFloor(float n) {
    const float t = n - 0.5f;
    Mesh m("floor", {{0, 0, 0}, {0, 0, n}, {n, 0, n}, {n, 0, 0}}, {Mesh::Polygon(Mesh::IndexList{0, 1, 2, 3})});
    m.uvSets[0] = {{0, 0}, {0, -t}, {t, -t}, {t, 0}};
    m.faces[0].uvIndices.edit(0) = {0, 1, 2, 3};
    m.updateFaceNormals();
    return m;
}

void BM_InsertAlongUV(benchmark::State& state) {
    static std::once_flag once;
    std::call_once(once, StartupHooks::buildBuiltinShaderAndMaterial);
    const Mesh asset = relief();
    const Mesh floor = texturedFloor(static_cast<float>(state.range(0)));
    const util::Matrix<float> identity;
    std::size_t faces = 0;
    for (auto _ : state) {
        std::uint32_t problems = 0;
        const std::unique_ptr<Mesh> out =
            util::mapAssetMeshAlongUV(asset, identity, 0, floor, identity, 1.0, false, problems);
        faces = out ? out->faces.size() : 0;
        benchmark::DoNotOptimize(faces);
    }
    state.counters["faces"] = static_cast<double>(faces);
}
BENCHMARK(BM_InsertAlongUV)->Arg(10)->Arg(30)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
