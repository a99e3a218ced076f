// Plane cuts: a closed 10 x 10 x 10 box of 2,400 quads cut into 100 slabs along x (each cut
// capped, the far side kept as the next mesh to cut), and 20-corner comb faces (five prongs)
// through the face splitter.

#include "util/mesh/Mesh.h"
#include "util/meshcuts/MeshCuts.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using util::Mesh;
using V = util::Vector3<float>;

// One side of the box: an n x n grid of quads from corner o along u and v (outward when u x v
// points out).
void addSide(Mesh& m, const V& o, const V& u, const V& v, int n) {
    const auto first = static_cast<std::uint32_t>(m.vertices.size());
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            m.vertices.push_back(o + u * (static_cast<float>(i) / n) + v * (static_cast<float>(j) / n));
    const auto row = static_cast<std::uint32_t>(n + 1);
    for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(n); ++j)
        for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(n); ++i) {
            const std::uint32_t a = first + j * row + i;
            m.faces.emplace_back(Mesh::IndexList{a, a + 1, a + row + 1, a + row});
        }
}

// 2,400 quads, welded, outward.
Mesh box() {
    Mesh m("box");
    const float s = 10.f;
    addSide(m, {0, 0, 0}, {0, 0, s}, {s, 0, 0}, 20);
    addSide(m, {0, s, 0}, {s, 0, 0}, {0, 0, s}, 20);
    addSide(m, {0, 0, 0}, {s, 0, 0}, {0, s, 0}, 20);
    addSide(m, {0, 0, s}, {0, s, 0}, {s, 0, 0}, 20);
    addSide(m, {0, 0, 0}, {0, s, 0}, {0, 0, s}, 20);
    addSide(m, {s, 0, 0}, {0, 0, s}, {0, s, 0}, 20);
    m.mergeVertices(1e-4f);
    m.updateFaceNormals();
    return m;
}

void BM_BoxCutIntoSlabs(benchmark::State& state) {
    const Mesh source = box();
    std::size_t slabFaces = 0;
    for (auto _ : state) {
        auto rest = std::make_unique<Mesh>(source);
        slabFaces = 0;
        for (int k = 1; k < 100; ++k) {
            std::unique_ptr<Mesh> far;
            rest->cutByAxisPlane(0, 0.1f * static_cast<float>(k), true, &far, true);
            slabFaces += rest->faces.size();
            rest = std::move(far);
        }
        slabFaces += rest->faces.size();
        benchmark::DoNotOptimize(slabFaces);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 99));
    state.SetLabel("items: cuts");
    state.counters["slab faces"] = static_cast<double>(slabFaces);
}

// A comb of five prongs over a base, cut across all prongs.
void BM_CombFacesThroughTheSplitter(benchmark::State& state) {
    Mesh m("comb");
    m.vertices = {{0, 0, 0}, {9, 0, 0}};
    for (int p = 4; p >= 0; --p) {
        const auto x = static_cast<float>(2 * p);
        m.vertices.insert(m.vertices.end(), {{x + 1, 3, 0}, {x, 3, 0}});
        if (p > 0)
            m.vertices.insert(m.vertices.end(), {{x, 1, 0}, {x - 1, 1, 0}});
    }
    Mesh::IndexList corners;
    for (std::uint32_t i = 0; i < m.vertices.size(); ++i)
        corners.push_back(i);
    m.faces.emplace_back(corners);
    m.updateFaceNormals();
    std::vector<float> distances;
    for (const V& v : m.vertices)
        distances.push_back(v.y - 2.f);
    const std::size_t vertices = m.vertices.size();
    Mesh::PolygonList pieces;
    for (auto _ : state) {
        pieces.clear();
        m.vertices.resize(vertices);
        m.cutPieceByDistances(m.faces[0], distances, pieces);
        benchmark::DoNotOptimize(pieces.data());
    }
    if (pieces.size() != 6)
        state.SkipWithError("the comb did not fall into six pieces");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.SetLabel("items: faces");
}

} // namespace

BENCHMARK(BM_BoxCutIntoSlabs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CombFacesThroughTheSplitter)->UseRealTime();
