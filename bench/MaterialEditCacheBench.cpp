// The per-worker material edit cache as the colour and texture builtins use it, each worker with
// its own caches: with 4 distinct colour and texture edits every edit after the first few is a
// hit; with a fresh value each time every edit misses, copies, interns and evicts.

#include "api/StartupHooks.h"
#include "util/materials/BuiltinMaterial.h"
#include "util/materials/Material.h"
#include "vm/MaterialEditCache.h"

#include <benchmark/benchmark.h>

#include <mutex>

namespace {

void BM_materialEditCache(benchmark::State& state) {
    static std::once_flag once;
    std::call_once(once, StartupHooks::buildBuiltinShaderAndMaterial);
    const bool hits = state.range(0) != 0;
    const util::Material start(util::Shader::getEmptyShader());
    const std::uint64_t diffuseMap = util::coreShaderKeyIndexTable[25];
    MaterialEditCaches caches;
    std::int64_t i = 0;
    for (auto _ : state) {
        const double value = hits ? 0.25 * static_cast<double>(i % 4) : static_cast<double>(i);
        util::Material material = start;
        caches.vector.assign(material, L"material.color", {value, 0.5, 0.5});
        if (const util::Material* cached = caches.vector.find()) {
            material = *cached;
        } else {
            material.setDiffuseColor({value, 0.5, 0.5});
            caches.vector.insert(material);
        }
        const std::wstring name = hits ? std::to_wstring(i % 4) : std::to_wstring(i);
        caches.text.assign(material, L"material.colormap", name);
        if (const util::Material* cached = caches.text.find()) {
            material = *cached;
        } else {
            material.setTextureArrayItem(diffuseMap, 0, util::emptyTexture(), name);
            caches.text.insert(material);
        }
        benchmark::DoNotOptimize(&material.ownValues());
        ++i;
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_materialEditCache)->Arg(1)->Arg(0)->Threads(8)->Iterations(62500)->UseRealTime();

} // namespace
