#include "mox/ResolveMap.h"
#include "moxx/ResolveMap.h"
#include "moxx/URI.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

void BM_createPlainFileURI(benchmark::State& state) {
    const std::wstring text = L"file:/data/project/assets/textures/facade_07.png";
    for (auto _ : state)
        benchmark::DoNotOptimize(moxx::URI::create(text));
}
BENCHMARK(BM_createPlainFileURI);

void BM_createCompositeURIWithQuery(benchmark::State& state) {
    const std::wstring text = L"lmp:file:/data/packages/city.lmp!/assets/textures/facade_07.raw?width=512&height=256";
    for (auto _ : state)
        benchmark::DoNotOptimize(moxx::URI::create(text));
}
BENCHMARK(BM_createCompositeURIWithQuery);

void BM_createBuiltinURI(benchmark::State& state) {
    const std::wstring text = L"builtin:cube";
    for (auto _ : state)
        benchmark::DoNotOptimize(moxx::URI::create(text));
}
BENCHMARK(BM_createBuiltinURI);

// The shape of the names a fetch makes a URI of for each mesh: no scheme, so an invalid URI. The
// fetch runs on every worker at once, hence the threaded run, each thread with names of its own.
void BM_createMeshNameURI(benchmark::State& state) {
    const std::wstring text = L"lot" + std::to_wstring(state.thread_index()) + L"_building_facade_97";
    for (auto _ : state)
        benchmark::DoNotOptimize(moxx::URI::create(text));
}
BENCHMARK(BM_createMeshNameURI)->Threads(1)->Threads(8)->UseRealTime();

// One map of 10,000 entries shared by all benchmark threads; every thread walks all keys, so
// after the first pass the URI cache answers.
struct LargeMap {
    LargeMap() {
        mox::ResolveMapBuilder* builder = mox::ResolveMapBuilder::create();
        for (int i = 0; i < 10000; ++i) {
            const std::wstring n = std::to_wstring(i);
            keys.push_back(L"/P/assets/textures/t" + n + L".png");
            const std::wstring uri = L"lmp:file:/data/p.lmp!/assets/textures/t" + n + L".png";
            builder->addEntry(keys.back().c_str(), uri.c_str(), 0);
        }
        map = dynamic_cast<const moxx::ResolveMap*>(builder->createResolveMapAndReset());
        builder->destroy();
    }
    ~LargeMap() { map->destroy(); }
    std::vector<std::wstring> keys;
    const moxx::ResolveMap* map = nullptr;
};

LargeMap& largeMap() {
    static LargeMap instance;
    return instance;
}

void BM_resolveKey(benchmark::State& state) {
    const LargeMap& m = largeMap();
    std::size_t i = static_cast<std::size_t>(state.thread_index()) * 7919;
    for (auto _ : state) {
        benchmark::DoNotOptimize(m.map->resolveKey(m.keys[i % m.keys.size()]));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_resolveKey)->Threads(1)->Threads(8)->UseRealTime();

} // namespace
