// The texture-coordinate unwarper over a strip of 10^5 triangles whose u ranges overlap their
// neighbours' by half, so every added interval cuts stored pieces apart.

#include "api/StartupHooks.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"
#include "util/uv/UVUnwarper.h"

#include <benchmark/benchmark.h>

#include <mutex>

namespace {

CoreGeometry overlappingStrip(std::size_t triangles) {
    util::Mesh::VertexList vertices;
    util::Mesh::UVSet uvs;
    util::Mesh::PolygonList faces;
    for (std::size_t i = 0; i < triangles; ++i) {
        // Triangles are 1 wide but start 0.5 apart, so triangle 3 covers x from 1.5 to 2.5.
        const float x = static_cast<float>(i) * 0.5f;
        // Read before the insertion, so it is the index of this triangle's first vertex.
        const auto first = static_cast<std::uint32_t>(vertices.size());
        vertices.insert(vertices.end(), {{x, 0.f, 0.f}, {x + 1.f, 0.f, 0.f}, {x, 1.f, 0.f}});
        // Dividing by the count scales the strip down: for 100,000 triangles each u range is
        // 0.00001 wide and starts 0.000005 after the last.
        const float u = x / static_cast<float>(triangles);
        const float du = 1.f / static_cast<float>(triangles);
        uvs.insert(uvs.end(), {{u, 0.f}, {u + du, 0.f}, {u, 1.f}});
        util::Mesh::Polygon face(util::Mesh::IndexList{first, first + 1, first + 2});
        // Vertices and texture coordinates are appended in step, three of each, so the same
        // indices serve both.
        face.uvIndices.edit(0) = face.vertexIndices;
        faces.push_back(face);
    }
    util::Mesh mesh("strip", vertices, faces);
    // The sets have to exist before set 0 is assigned.
    mesh.allocateUVSets();
    mesh.uvSets[0] = uvs;
    return CoreGeometry("strip", std::make_unique<util::Mesh>(mesh));
}

void BM_UVUnwarper(benchmark::State& state) {
    static std::once_flag once;
    std::call_once(once, StartupHooks::buildBuiltinShaderAndMaterial);
    const CoreGeometry geometry = overlappingStrip(static_cast<std::size_t>(state.range(0)));
    util::Matrix<float> size;
    for (auto _ : state) {
        // The constructor does the unwrapping, so constructing the object is the work being timed.
        const util::UVUnwarper unwarper(geometry, size, 0, false);
        benchmark::DoNotOptimize(unwarper.collector.max);
    }
}
BENCHMARK(BM_UVUnwarper)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
