#include "moxx/MaterialBuilder.h"
#include "api/StartupHooks.h"
#include "util/materials/BuiltinMaterial.h"
#include "util/materials/Material.h"

#include <benchmark/benchmark.h>

#include <mutex>

namespace {

void ensureBuiltins() {
    static std::once_flag once;
    std::call_once(once, StartupHooks::buildBuiltinShaderAndMaterial);
}

// Each thread writes its own material, copied from one shared material, so every write copies a
// shared value set and interns the result under the one table lock. The written values repeat,
// so most interns find an entry that another thread made.
void BM_materialWritesOverSharedValueSets(benchmark::State& state) {
    ensureBuiltins();
    static const util::Material shared = [] {
        util::Material m(util::Shader::getEmptyShader());
        m.setFloatArray(util::coreShaderKeyIndexTable[8], {0.5, 0.5, 0.5});
        return m;
    }();
    const std::uint64_t diffuse = util::coreShaderKeyIndexTable[8];
    const std::uint64_t opacity = util::coreShaderKeyIndexTable[2];
    int i = 0;
    for (auto _ : state) {
        util::Material m = shared;
        m.setFloatArrayItem(diffuse, static_cast<std::uint64_t>(i % 3), 0.25 * (i % 4));
        m.setFloat(opacity, 0.1 * (i % 8));
        benchmark::DoNotOptimize(&m.ownValues());
        ++i;
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_materialWritesOverSharedValueSets)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();

// Interning a value set equal to a held entry: hash lookup and one equality check.
void BM_internHit(benchmark::State& state) {
    ensureBuiltins();
    util::detail::MaterialContainer values(util::Shader::getEmptyShader());
    values.setItem(util::coreShaderKeyIndexTable[8], 1, 0.75);
    const util::MaterialContainerFlyweight held(values);
    for (auto _ : state) {
        util::MaterialContainerFlyweight again(values);
        benchmark::DoNotOptimize(&again.get());
    }
}
BENCHMARK(BM_internHit);

// Interning a value set no entry equals: insertion, then erasure on release.
void BM_internMiss(benchmark::State& state) {
    ensureBuiltins();
    util::detail::MaterialContainer values(util::Shader::getEmptyShader());
    double v = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        util::detail::MaterialContainer unique = values;
        unique.setItem(util::coreShaderKeyIndexTable[8], 1, v += 1.0);
        state.ResumeTiming();
        util::MaterialContainerFlyweight fresh(unique);
        benchmark::DoNotOptimize(&fresh.get());
    }
}
BENCHMARK(BM_internMiss);

// Building a material through the extension API, as decoders do.
void BM_materialBuilder(benchmark::State& state) {
    ensureBuiltins();
    for (auto _ : state) {
        moxx::MaterialBuilder builder;
        builder.color_r(0.5);
        builder.setFloat(L"opacity", 0.8);
        builder.name(L"brick");
        benchmark::DoNotOptimize(builder.createSharedAndReset().get());
    }
}
BENCHMARK(BM_materialBuilder);

} // namespace
