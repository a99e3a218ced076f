// Building a box octree over 10^5 boxes, and querying it.
#include "util/mesh/BBoxOctree.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

using Octree = util::BBoxOctree<unsigned, float>;
using Box = util::AABB<float>;

const std::vector<Box>& boxes() {
    static const std::vector<Box> all = [] {
        // A fixed seed, so build and query work on the same boxes in every run.
        std::mt19937 random(5);
        std::uniform_real_distribution<float> position(-500.f, 500.f);
        // Edge lengths average 1 / 0.5 = 2, with many short ones and a few much longer. They are
        // never negative, so max is not below min on any axis.
        std::exponential_distribution<float> size(0.5f);
        std::vector<Box> b(100000);
        for (Box& x : b) {
            x.min = {position(random), position(random), position(random)};
            x.max = {x.min.x + size(random), x.min.y + size(random), x.min.z + size(random)};
        }
        return b;
    }();
    return all;
}

Octree build() {
    Octree octree(util::octreeDepthForCount(boxes().size()), {0, 0, 0}, 501.f);
    for (unsigned i = 0; i < boxes().size(); ++i)
        octree.insert(boxes()[i], i);
    return octree;
}

void BM_BBoxOctreeBuild(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(build());
    // The count is per iteration; the flag multiplies it by the iterations and divides by the
    // time, giving boxes per second.
    state.counters["boxes"] = benchmark::Counter(double(boxes().size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_BBoxOctreeBuild)->Unit(benchmark::kMillisecond);

void BM_BBoxOctreeQuery(benchmark::State& state) {
    const Octree octree = build();
    const std::vector<Box>& all = boxes();
    std::size_t q = 0, hits = 0;
    for (auto _ : state) {
        // Starts at a stored box's min corner, so the probe meets at least that box; the index
        // wraps after the last one.
        Box probe = all[q++ % all.size()];
        probe.max = {probe.min.x + 10, probe.min.y + 10, probe.min.z + 10};
        for (std::uint32_t n : octree.queryBox(0, 0, octree.getCenter(), octree.getHalfSize(), probe))
            for (const auto& e : octree.findNode(n)->entries)
                hits += (e.box.min.x <= probe.max.x && probe.min.x <= e.box.max.x) ? 1 : 0;
    }
    // Uses the sum, so that the compiler cannot drop the loop over the entries.
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_BBoxOctreeQuery);

} // namespace
