// Cached resolves through the data backend: the path every rule takes for an asset it asked for
// before. The assets live in memory and decode with the core's own decoders.

#include "mox/Cache.h"
#include "mox/Init.h"
#include "moxx/CTString.h"
#include "moxx/DataBackend.h"
#include "moxx/Texture.h"
#include "moxx/URIUtils.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// The library, started once for the whole program and never shut down.
struct Assets {
    Assets() {
        mox::init(nullptr, 0, mox::LOG_NONE);
        cache = mox::CacheObject::create(mox::CacheObject::CACHE_TYPE_DEFAULT);
        textKey = moxx::URIUtils::createMemoryURI(text.data(), text.size(), L".txt")->getWideString();
        const auto raw = moxx::URIUtils::createMemoryURI(pixels.data(), pixels.size(), L".raw");
        textureKey = moxx::URIUtils::addQuery(raw, L"width=64&height=64&format=4")->getWideString();
        moxx::DataBackend::resolveText(cache, textKey, nullptr, nullptr);
        moxx::DataBackend::resolveTexture(cache, textureKey, nullptr, nullptr);
    }

    std::vector<std::uint8_t> text = std::vector<std::uint8_t>(4096, 'a');
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(64 * 64 * 4, 7);
    mox::CacheObject* cache = nullptr;
    std::wstring textKey;
    std::wstring textureKey;
};

Assets& assets() {
    static Assets a;
    return a;
}

void BM_cachedTextResolve(benchmark::State& state) {
    Assets& a = assets();
    for (auto _ : state)
        benchmark::DoNotOptimize(moxx::DataBackend::resolveText(a.cache, a.textKey, nullptr, nullptr));
}
BENCHMARK(BM_cachedTextResolve)->Threads(1)->Threads(8)->UseRealTime();

void BM_cachedTextureResolve(benchmark::State& state) {
    Assets& a = assets();
    for (auto _ : state)
        benchmark::DoNotOptimize(moxx::DataBackend::resolveTexture(a.cache, a.textureKey, nullptr, nullptr));
}
BENCHMARK(BM_cachedTextureResolve)->Threads(1)->Threads(8)->UseRealTime();

} // namespace
