// The volume cut and the trim on the shared face splitter: a 200-vertex face with 5 holes cut by
// a box, and 10,000 faces trimmed by one group of 4 bounded planes.
#include "util/materials/Shader.h"
#include "util/mesh/Mesh.h"
#include "util/mesh/TrimPlane.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using util::Mesh;
using V = util::Vector3<float>;

// n corners about (cx, cy) at z = 0 on a circle of radius r, clockwise on request.
void appendRing(Mesh& m, int n, float cx, float cy, float r, bool clockwise) {
    Mesh::IndexList corners;
    for (int i = 0; i < n; ++i) {
        const int k = clockwise ? n - 1 - i : i;
        const double a = 2.0 * M_PI * k / n;
        corners.push_back(static_cast<std::uint32_t>(m.vertices.size()));
        m.vertices.emplace_back(cx + r * static_cast<float>(std::cos(a)), cy + r * static_cast<float>(std::sin(a)),
                                0.f);
    }
    m.faces.emplace_back(corners);
}

Mesh faceWithHoles() {
    Mesh m("face");
    appendRing(m, 200, 0.f, 0.f, 10.f, false);
    m.holes.push_back(0);
    for (int h = 0; h < 5; ++h) {
        const double a = 2.0 * M_PI * h / 5;
        m.holes.push_back(static_cast<std::uint32_t>(m.faces.size()));
        appendRing(m, 12, 6.f * static_cast<float>(std::cos(a)), 6.f * static_cast<float>(std::sin(a)), 1.f, true);
    }
    m.holes.push_back(Mesh::HOLE_END);
    m.updateFaceNormals();
    return m;
}

// The box [x0, x1] x [y0, y1] x [-1, 1] with outward faces.
Mesh box(float x0, float x1, float y0, float y1) {
    const Mesh::VertexList v{{x0, y0, -1}, {x1, y0, -1}, {x1, y1, -1}, {x0, y1, -1},
                             {x0, y0, 1},  {x1, y0, 1},  {x1, y1, 1},  {x0, y1, 1}};
    Mesh m("box", v,
           {Mesh::Polygon({0, 3, 2, 1}), Mesh::Polygon({4, 5, 6, 7}), Mesh::Polygon({0, 1, 5, 4}),
            Mesh::Polygon({1, 2, 6, 5}), Mesh::Polygon({2, 3, 7, 6}), Mesh::Polygon({3, 0, 4, 7})});
    m.updateFaceNormals();
    return m;
}

void BM_CutWithVolumeFaceWithHoles(benchmark::State& state) {
    const Mesh source = faceWithHoles();
    const Mesh volume = box(-3.f, 7.f, -2.f, 4.f);
    for (auto _ : state) {
        Mesh m = source;
        benchmark::DoNotOptimize(m.cutWithVolume(volume, nullptr, -30.f, 30.f, 8e-4f));
    }
}

void BM_TrimByTrimPlanes10kFaces(benchmark::State& state) {
    Mesh source("grid");
    constexpr int N = 100;
    for (int y = 0; y <= N; ++y)
        for (int x = 0; x <= N; ++x)
            source.vertices.emplace_back(static_cast<float>(x), static_cast<float>(y), 0.f);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            const auto a = static_cast<std::uint32_t>(y * (N + 1) + x);
            source.faces.emplace_back(Mesh::IndexList{a, a + 1, a + N + 2, a + N + 1});
        }
    source.updateFaceNormals();
    const util::Material material(util::Shader::getEmptyShader());
    auto plane = [&](const Mesh::VertexList& c) {
        return std::make_shared<util::TrimPlane>(c[0], c[1], c, Mesh::Polygon({0, 1, 2, 3}), material);
    };
    // Planes through the grid at 25.5 and 74.5 in x and y, facing the middle, bounded to it.
    const Mesh::TrimPlaneGroup group{
        plane({{25.5f, 0, -1}, {25.5f, 0, 1}, {25.5f, 100, 1}, {25.5f, 100, -1}}),
        plane({{74.5f, 0, -1}, {74.5f, 100, -1}, {74.5f, 100, 1}, {74.5f, 0, 1}}),
        plane({{0, 25.5f, -1}, {100, 25.5f, -1}, {100, 25.5f, 1}, {0, 25.5f, 1}}),
        plane({{0, 74.5f, -1}, {0, 74.5f, 1}, {100, 74.5f, 1}, {100, 74.5f, -1}}),
    };
    for (auto _ : state) {
        Mesh m = source;
        benchmark::DoNotOptimize(m.trimByTrimPlanes({group}));
    }
}

} // namespace

BENCHMARK(BM_CutWithVolumeFaceWithHoles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TrimByTrimPlanes10kFaces)->Unit(benchmark::kMillisecond)->UseRealTime();
