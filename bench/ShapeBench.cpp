/*
 * Times copying a Shape, aligning its scope to its geometry, and boolean operations on two polygon
 * rings. The two Shape benchmarks call initMaterials first, then put a quadGrid mesh into a source
 * shape and copy that source in every iteration, so each pass starts from the same state. The ring
 * benchmark prepares both operands before its loop and reuses them. All random input comes from
 * generators with fixed seeds, so it repeats from run to run.
 */
#include "shape/Shape.h"
#include "api/StartupHooks.h"
#include "util/mesh/CoreGeometry.h"
#include "util/poly2d/PolygonBooleanOps.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <random>

namespace {

// Benchmark functions can be entered many times in one process; the flag lets the shader and
// material setup run just once.
void initMaterials() {
    static std::once_flag once;
    std::call_once(once, StartupHooks::buildBuiltinShaderAndMaterial);
}

// A grid of n x n quads in the xz plane facing up, every quad with its own corners and slightly
// bent so that face areas and thicknesses differ.
std::unique_ptr<util::Mesh> quadGrid(std::uint32_t n) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> bend(0.f, 0.01f);
    util::Mesh::VertexList v;
    util::Mesh::PolygonList faces;
    for (std::uint32_t i = 0; i < n; ++i) {
        for (std::uint32_t j = 0; j < n; ++j) {
            const auto x = static_cast<float>(i), z = static_cast<float>(j);
            // Index of this quad's first vertex. With four vertices per quad and none shared, quad
            // (1, 2) of a 10 x 10 grid starts at 48 and uses 48 to 51.
            const auto first = static_cast<std::uint32_t>(v.size());
            v.insert(v.end(), {{x, bend(random), z},
                               {x, bend(random), z + 1},
                               {x + 1, bend(random), z + 1},
                               {x + 1, bend(random), z}});
            faces.emplace_back(util::Mesh::IndexList{first, first + 1, first + 2, first + 3});
        }
    }
    auto mesh = std::make_unique<util::Mesh>("grid", v, faces);
    mesh->updateFaceNormals();
    return mesh;
}

void BM_successorCopies(benchmark::State& state) {
    initMaterials();
    Shape source;
    source.setGeometry(CoreGeometryRef(new CoreGeometry("g", quadGrid(10))));
    // Gives the source two projection matrices, so that it is not copied with an empty list.
    source.projectionMatrices.resize(2);
    for (auto _ : state) {
        Shape successor(source, true);
        benchmark::DoNotOptimize(successor.random.seed);
    }
}
BENCHMARK(BM_successorCopies);

// Arguments: mode, face and edge codes of alignScopeToGeometry on a 100 x 100 grid (10^4 faces).
void BM_alignScopeToGeometry(benchmark::State& state) {
    initMaterials();
    Shape source;
    source.setGeometry(CoreGeometryRef(new CoreGeometry("g", quadGrid(100))));
    source.scopeSize = {100.f, 0.01f, 100.f};
    source.pivotOrientation = {0.f, 30.f, 0.f};
    const auto mode = static_cast<int>(state.range(0)), face = static_cast<int>(state.range(1)),
               edge = static_cast<int>(state.range(2));
    for (auto _ : state) {
        // Aligning changes the shape, so each iteration works on its own copy, whose cost is
        // included in the time.
        Shape shape(source, false);
        benchmark::DoNotOptimize(shape.alignScopeToGeometry(2, mode, face, edge, util::Matrix<float>(), true));
    }
}
BENCHMARK(BM_alignScopeToGeometry)
    ->Args({0, 5000, 1})
    ->Args({3, -3, -2})
    ->Args({3, -1, 0})
    ->Unit(benchmark::kMillisecond);

// A star-shaped ring of n corners around (cx, cy).
util::PolygonBooleanOps::Ring starRing(std::size_t n, double cx, double cy, std::mt19937& random) {
    std::uniform_real_distribution<double> radius(80.0, 100.0);
    util::PolygonBooleanOps::Ring ring;
    for (std::size_t i = 0; i < n; ++i) {
        // The angle grows steadily while the radius is random, so the ring cannot cross itself.
        const double a = 2.0 * M_PI * static_cast<double>(i) / static_cast<double>(n);
        const double r = radius(random);
        ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return ring;
}

// Argument: the operation code, on two overlapping rings of 10^3 corners each.
void BM_polygonBooleans(benchmark::State& state) {
    std::mt19937 random(11);
    const auto a = util::PolygonBooleanOps::toPolygonSet(starRing(1000, 0.0, 0.0, random));
    // Both rings draw from one generator, so they differ in outline, and swapping these two
    // statements would change the input. Their centres are about 61 apart and no corner is nearer
    // than 80 to its own centre, so the rings overlap widely.
    const auto b = util::PolygonBooleanOps::toPolygonSet(starRing(1000, 60.0, 10.0, random));
    const auto operation = static_cast<int>(state.range(0));
    for (auto _ : state) {
        util::PolygonBooleanOps::PolygonSet result =
            util::PolygonBooleanOps::apply(*a, *b, operation, util::PolygonBooleanOps::DEFAULT_AMPLITUDE);
        benchmark::DoNotOptimize(result.data());
    }
}
BENCHMARK(BM_polygonBooleans)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
