// Asset placement, geometry queries and edge-attribute lookups (real time).
#include "shape/Shape.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"
#include "vm/DerivationContext.h"
#include "vm/EdgeAttributes.h"
#include "vm/EnvironmentSettings.h"
#include "vm/Processor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

using util::Mesh;
using V3 = util::Vector3<float>;

// A closed grid of n x n quads on each of the six sides of a unit box (6 n^2 faces).
CoreGeometryRef gridBox(int n) {
    // The six sides keep their own vertices along the box's edges: n = 129 gives 6 x 130^2 =
    // 101,400 vertices and 99,846 faces.
    auto mesh = std::make_unique<Mesh>("grid");
    for (int side = 0; side < 6; ++side) {
        // Sides 0 and 1 lie at x = 0 and x = 1, the next two likewise in y, the last two in z.
        const int axis = side / 2;
        const float at = static_cast<float>(side % 2);
        const auto index = [&](int i, int j) {
            return static_cast<std::uint32_t>(mesh->vertices.size()) + i * (n + 1) + j;
        };
        // Held back until the side's faces exist, because index adds the current vertex count on
        // every call; appending corners earlier would shift the indices of the quads.
        std::vector<V3> corners;
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= n; ++j) {
                V3 p;
                p[axis] = at;
                p[(axis + 1) % 3] = static_cast<float>(i) / n;
                p[(axis + 2) % 3] = static_cast<float>(j) / n;
                corners.push_back(p);
            }
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                Mesh::IndexList q{index(i, j), index(i + 1, j), index(i + 1, j + 1), index(i, j + 1)};
                // The two grid directions follow axis in cyclic order, so the quad as listed faces
                // +axis. That is outward at 1 but inward at 0, where swapping two opposite corners
                // turns it round.
                if (side % 2 == 0)
                    std::swap(q[1], q[3]);
                mesh->faces.emplace_back(q);
            }
        mesh->vertices.insert(mesh->vertices.end(), corners.begin(), corners.end());
    }
    mesh->updateFaceNormals();
    return CoreGeometryRef(new CoreGeometry("grid", std::move(mesh)));
}

// A processor whose stack holds one shape with the given geometry, for the queries to run on. The
// destructor body empties the stack while all the processor's members still exist.
struct QueryMachine {
    explicit QueryMachine(const CoreGeometryRef& geometry)
        : processor(std::make_shared<DerivationContext>(std::make_shared<LBC>(), EnvironmentSettings())) {
        auto shape = std::make_unique<Shape>();
        shape->setGeometry(geometry);
        shape->scopeSize = {3, 4, 5};
        processor.shapeStack.push_back(std::move(shape));
    }
    ~QueryMachine() { processor.shapeStack.clear(); }
    Processor processor;
};

// 10^5 faces (6 x 129^2).
constexpr int GRID = 129;

// With argument 0 the mesh caches are dropped before each query, outside the timing, so every
// query starts without them. With 1 they are left alone, so only the first query on the newly
// built geometry can start without them.
template <typename Query> void firstAndCached(benchmark::State& state, Query query) {
    const CoreGeometryRef geometry = gridBox(GRID);
    QueryMachine m(geometry);
    for (auto _ : state) {
        if (state.range(0) == 0) {
            state.PauseTiming();
            for (auto& mesh : geometry->meshes)
                mesh->invalidateCaches();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(query(m.processor));
    }
}

void BM_IsClosedSurface(benchmark::State& state) {
    firstAndCached(state, [](Processor& p) { return p.geometryIsClosedSurface(); });
}
BENCHMARK(BM_IsClosedSurface)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_NEdges(benchmark::State& state) {
    firstAndCached(state, [](Processor& p) { return p.geometryNEdges(); });
}
BENCHMARK(BM_NEdges)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Volume(benchmark::State& state) {
    firstAndCached(state, [](Processor& p) { return p.geometryVolume(); });
}
BENCHMARK(BM_Volume)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Angle(benchmark::State& state) {
    firstAndCached(state, [](Processor& p) { return p.geometryAngle(0); });
}
BENCHMARK(BM_Angle)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// One shared asset inserted into 10^5 scopes per iteration and thread; each thread has its own
// machine over one derivation context.
void BM_InsertSharedAsset(benchmark::State& state) {
    // Static objects are initialised once even when eight threads arrive together; all threads
    // then share this asset and the context below.
    static const CoreGeometryRef asset = gridBox(4);
    static std::shared_ptr<DerivationContext> context =
        std::make_shared<DerivationContext>(std::make_shared<LBC>(), EnvironmentSettings());
    Processor processor(context);
    processor.shapeStack.push_back(std::make_unique<Shape>());
    Shape& shape = *processor.shapeStack.back();
    for (auto _ : state) {
        for (int k = 0; k < 100000; ++k) {
            // Set anew before each insert, so none starts from a size the last one left; the width
            // cycles from 1 to 7, for example 3 at k = 9.
            shape.scopeSize = {1.f + k % 7, 0.f, 2.f};
            processor.insertAsset(L"asset", asset, nullptr, false, 1);
        }
        benchmark::DoNotOptimize(shape.scopeSize);
    }
    processor.shapeStack.clear();
}
BENCHMARK(BM_InsertSharedAsset)->Threads(1)->Threads(8)->UseRealTime()->Unit(benchmark::kMillisecond);

// 10^4 lookups on a lot of 1000 edges (a circle), one wall per query.
void BM_EdgeAttributeLookups(benchmark::State& state) {
    constexpr int EDGES = 1000;
    Mesh::VertexList corners;
    Mesh::IndexList loop;
    for (int k = 0; k < EDGES; ++k) {
        // The negative angle runs the loop so that the lot's normal points to +y: corner 0 is
        // (100, 0, 0) and corner 250 is about (0, 0, -100).
        const float a = -6.2831853f * static_cast<float>(k) / EDGES;
        corners.push_back({100.f * std::cos(a), 0.f, 100.f * std::sin(a)});
        loop.push_back(static_cast<std::uint32_t>(k));
    }
    auto lotMesh = std::make_unique<Mesh>("lot", corners, Mesh::PolygonList{Mesh::Polygon(loop)});
    lotMesh->updateFaceNormals();
    Shape root;
    root.setGeometry(CoreGeometryRef(new CoreGeometry("lot", std::move(lotMesh))));
    root.scopeTranslation = {-100.f, 0.f, -100.f};
    root.scopeSize = {200.f, 0.f, 200.f};
    auto floats = std::make_unique<EdgeAttributes::FloatMap>();
    (*floats)[L"width"] = std::vector<double>(EDGES, 3.0);
    // The store takes root's address; root is declared earlier and so is destroyed later.
    EdgeAttributes store(&root, nullptr, std::move(floats), nullptr);
    std::vector<std::unique_ptr<Shape>> walls;
    for (int k = 0; k < 100; ++k) {
        // Each wall stands on every tenth lot edge and has exactly its end points; the last uses
        // corners 990 and 991, so the index never has to wrap to 0.
        const V3 a = corners[static_cast<std::size_t>(k * 10)], b = corners[static_cast<std::size_t>(k * 10 + 1)];
        auto mesh = std::make_unique<Mesh>("wall", Mesh::VertexList{a, b, b + V3(0, 5, 0), a + V3(0, 5, 0)},
                                           Mesh::PolygonList{Mesh::Polygon(Mesh::IndexList{0, 1, 2, 3})});
        mesh->updateFaceNormals();
        // Read before the mesh is moved into the geometry; the scope set from it then fits the
        // wall exactly.
        const util::AABB<float> box = mesh->getBoundingBox();
        auto wall = std::make_unique<Shape>();
        wall->scopeTranslation = box.min;
        wall->scopeSize = box.max - box.min;
        wall->setGeometry(CoreGeometryRef(new CoreGeometry("wall", std::move(mesh))));
        walls.push_back(std::move(wall));
    }
    for (auto _ : state)
        for (int q = 0; q < 10000; ++q)
            benchmark::DoNotOptimize(store.getFloat(*walls[static_cast<std::size_t>(q % 100)], L"width"));
}
BENCHMARK(BM_EdgeAttributeLookups)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
