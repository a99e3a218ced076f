// Occlusion queries per second against occlusion sets of 100 and 1,000 models of 20 closed parts
// (10^4 inside, overlaps and touches queries split over 1, 4 and 8 threads, real time), and
// mox::generateOccluders on 1,000 extruded lots.

#include "BuildingShapes.h"
#include "mox/Generate.h"
#include "mox/Init.h"
#include "mox/OcclusionSet.h"
#include "moxx/MOXUtils.h"
#include "occlusion/InterOccluder.h"
#include "testsupport/AcceptingCallbacks.h"
#include "testsupport/LBCAssembler.h"
#include "util/mesh/Mesh.h"
#include "util/mesh/Triangulator.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int PARTS = 20;
constexpr int QUERIES = 10000;

std::unique_ptr<util::Mesh> unitBox() {
    util::Mesh::VertexList v = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    util::Mesh::PolygonList f;
    for (const util::Mesh::IndexList& q : std::vector<util::Mesh::IndexList>{
             {0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}})
        f.emplace_back(q);
    return std::make_unique<util::Mesh>("box", v, f);
}

// Elements 0, 5 and 10 take the scale and 12 to 14 the translation, so a unit-box point p lands at
// size * p + (x, y, z).
util::Matrix<float> placed(float x, float y, float z, float size) {
    util::Matrix<float> m;
    m[0] = m[5] = m[10] = size;
    m[12] = x, m[13] = y, m[14] = z;
    return m;
}

// Models on a grid 30 apart, each a stack of 20 boxes of 4 x 4 x 2; query cubes of 1.5 spread
// over the grid, a third inside a part, a third touching one, a third in the open.
struct Scene {
    explicit Scene(int models) {
        // Side of the smallest square grid that holds all models: 10 for 100 models, and 32 for
        // 1,000, whose last row is then only partly filled.
        const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(models))));
        for (int m = 0; m < models; ++m) {
            const double origin[3] = {30.0 * (m % side), 0, 30.0 * (m / side)};
            std::vector<InterOccluder::Group> groups;
            // Parts rise by 2 while each is scaled to 4, so neighbours overlap and a stack reaches
            // from y = 0 to 42.
            for (int p = 0; p < PARTS; ++p)
                groups.push_back({{mesh.get()}, placed(0, 2.0f * p, 0, 4), util::Matrix<float>(), 0, nullptr});
            occluder.add(groups, origin, "model");
        }
        util::Triangulator triangulator;
        for (int q = 0; q < 64; ++q) {
            // Steps of 37 spread the 64 queries over the grid: with 100 models, query 1 goes to
            // model 37 in column 7, row 3, so its x is 210 + 4 = 214.
            const int m = (q * 37) % models;
            // A model covers x from 0 to 4 in its cell, so a cube of edge 1.5 starting at 1.25
            // ends inside at 2.75, one starting at 4 meets the face, and one at 10 is clear of it
            // and of the next model at 30.
            const float offsets[3] = {1.25f, 4.0f, 10.0f};
            const float x = static_cast<float>(30.0 * (m % side)) + offsets[q % 3];
            const float z = static_cast<float>(30.0 * (m / side)) + 1.25f;
            auto query = triangulator.createTriangleMesh(*mesh, mesh->vertices, 2);
            const util::Matrix<float> at = placed(x, 2.0f * static_cast<float>(q % PARTS) + 0.25f, z, 1.5f);
            for (auto& p : *query->vertices)
                p = at.transformPoint(p);
            queries.push_back(std::move(query));
        }
    }
    // Declared before occluder, since members are destroyed in reverse order and the occluder was
    // given raw pointers to this mesh.
    std::unique_ptr<util::Mesh> mesh = unitBox();
    InterOccluder occluder;
    std::vector<std::unique_ptr<util::TriangleMesh>> queries;
};

// Both scenes are built on the first call, whichever is asked for, and kept for later runs; a
// count other than 100 gets the one with 1,000 models. The benchmark fetches its scene before the
// timed loop, so building is not measured.
Scene& scene(int models) {
    static Scene hundred(100);
    static Scene thousand(1000);
    return models == 100 ? hundred : thousand;
}

// state.range: models, threads, query kind (0 inside, 1 overlaps, 2 touches).
void BM_OcclusionQueries(benchmark::State& state) {
    Scene& s = scene(static_cast<int>(state.range(0)));
    const int threads = static_cast<int>(state.range(1));
    const int kind = static_cast<int>(state.range(2));
    const double origin[3] = {0, 0, 0};
    const double x = static_cast<double>(0.001f);
    std::atomic<int> positive{0};
    for (auto _ : state) {
        // Starting and joining the threads is inside the timed part.
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&, t] {
                int found = 0;
                // Threads take interleaved query numbers, with 4 threads 0, 4, 8 and so on for the
                // first and 1, 5, 9 for the second, so each number is handled once without a
                // shared counter.
                for (int q = t; q < QUERIES; q += threads) {
                    const util::TriangleMesh& query = *s.queries[static_cast<std::size_t>(q) % s.queries.size()];
                    const bool answer = kind == 0   ? s.occluder.isInside(query, origin, x, 0, L"")
                                        : kind == 1 ? s.occluder.overlaps(query, true, origin, x, 0, L"")
                                                    : s.occluder.touches(query, origin, x, 0, L"");
                    found += answer ? 1 : 0;
                }
                // One atomic add per thread, after its loop, keeps the threads from contending
                // over positive at every answer.
                positive += found;
            });
        for (std::thread& w : workers)
            w.join();
    }
    state.counters["queries"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * QUERIES, benchmark::Counter::kIsRate);
    benchmark::DoNotOptimize(positive.load());
}
BENCHMARK(BM_OcclusionQueries)
    ->ArgNames({"models", "threads", "kind"})
    ->ArgsProduct({{100, 1000}, {1, 4, 8}, {0, 1, 2}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// 1,000 footprints extruded by 10 into one occlusion set, on 4 workers.
void BM_GenerateOccluders(benchmark::State& state) {
    mox::init(nullptr, 0, mox::LOG_NONE);
    // Static, because the library may call this function several times to settle the iteration
    // count, and the rule and lots need assembling only once.
    static const benchsupport::RuleShapes lots(testsupport::lbc::assemble(
        "class Lots\ncompiler-version 1.16 2.1\npool rule:Lot()V\npool rule:_$init()V\n"
        "method public static _$init ()V\n  code\n    return\n  end\nend\nmethod public static Lot ()V\n  is-rule\n"
        "  startrule\n  code\n    ldc2_w 10.0\n    invokestatic builtin:extrude(D)V\n    return\n  end\nend\n"));
    moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> builder(mox::AttributeMapBuilder::create());
    builder->setInt(L"numberWorkerThreads", 4);
    moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> options(builder->createAttributeMap());
    testsupport::AcceptingCallbacks<> callbacks;
    std::vector<std::uint64_t> handles(lots.shapes.size());
    for (auto _ : state) {
        // A new set each time, so that no iteration meets the occluders of the one before.
        moxx::MOXUtils::ObjectPtr<mox::OcclusionSet> set(mox::OcclusionSet::create());
        if (mox::generateOccluders(lots.shapes.data(), lots.shapes.size(), handles.data(), nullptr, 0, nullptr,
                                   &callbacks, nullptr, set.get(), options.get()) != mox::STATUS_OK)
            state.SkipWithError("generateOccluders failed");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lots.shapes.size()));
}
BENCHMARK(BM_GenerateOccluders)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
