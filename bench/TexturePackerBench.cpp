// The power-of-two packer alone: 1,000 rectangles of 16 to 512 pixels a side, in three keys, onto
// 2048 x 2048 pages.

#include "util/materials/TexturePacker.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

void BM_TexturePackerI3s(benchmark::State& state) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> exponent(4, 9), key(1, 3);
    std::vector<util::PackRequest> requests;
    for (int i = 0; i < 1000; ++i)
        requests.push_back({1u << exponent(random), 1u << exponent(random), static_cast<std::uint32_t>(key(random))});
    const util::TexturePackerI3s packer;
    std::vector<util::PackedPage> pages;
    std::vector<util::PagePlacement> placements;
    for (auto _ : state) {
        packer.pack(2048, 2048, requests, pages, placements);
        benchmark::DoNotOptimize(pages.data());
    }
}
BENCHMARK(BM_TexturePackerI3s)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
