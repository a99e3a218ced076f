// The codecs library's texture atlas: packing the layout and drawing the atlas textures apart, for
// 50 and 500 materials with textures of 16 to 256 pixels a side. Scaling runs through the test
// RAW encoder, as the library would run the real one.

#include "common/atlas/TextureAtlasPacking.h"
#include "mox/Init.h"
#include "moxx/ExtensionManager.h"
#include "moxx/MaterialBuilder.h"
#include "moxx/TextureBuilder.h"
#include "moxx/URI.h"
#include "testsupport/TestTextureEncoders.h"

#include <benchmark/benchmark.h>

namespace {

namespace ta = common::TextureAtlas;

// Drawing needs both the items and the views derived from them, so the two are kept together.
struct AtlasInput {
    std::vector<ta::AtlasItem> items;
    ta::ItemViews views;
};

// The input depends only on the count, so packing and drawing work on equal data. Encoders are
// registered on the first call only, while mox::init runs on each one.
AtlasInput makeInput(std::size_t count) {
    mox::init(nullptr, 0, mox::LOG_NONE);
    static bool registered = false;
    if (!registered) {
        testsupport::registerTestTextureEncoders();
        registered = true;
    }
    AtlasInput in;
    for (std::size_t i = 0; i < count; ++i) {
        // Sides cycle through 16, 32, 64, 128 and 256; item 7, for example, gets 16 << 2 = 64.
        const std::uint32_t side = 16u << (i % 5);
        // Widening side first makes the product a std::size_t; the largest texture takes 256 * 256
        // * 3 = 196,608 bytes.
        auto* bytes = new std::uint8_t[std::size_t{side} * side * 3];
        for (std::size_t b = 0; b < std::size_t{side} * side * 3; ++b)
            bytes[b] = static_cast<std::uint8_t>(b * 7 + i);
        const std::wstring uri = L"file:/t/" + std::to_wstring(i) + L".png";
        const auto texture =
            moxx::TextureBuilder().createTexture(moxx::URI::create(uri), side, side, moxx::Texture::RGB8, bytes);
        moxx::MaterialBuilder builder;
        builder.diffuseMap({texture}, {uri});
        // Every third item, starting with the first, is half as wide as the others.
        const double extent = (i % 3 == 0) ? 0.5 : 1.0;
        in.items.push_back({builder.createShared(), {{0, 0, 0}, {extent, 1, 0}}, 40.0 + static_cast<double>(i % 7), 1});
    }
    // The views are derived from the whole list, so this comes after the last item is added.
    in.views = ta::createItemViews(in.items);
    return in;
}

void BM_AtlasPacking(benchmark::State& state) {
    const AtlasInput in = makeInput(static_cast<std::size_t>(state.range(0)));
    ta::SingleAtlasPacker packer;
    packer.texelSize = 0.1;
    for (auto _ : state)
        benchmark::DoNotOptimize(packer.pack(in.views));
}
BENCHMARK(BM_AtlasPacking)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

// The layout is computed once before the timed loop, with the texel size of the packing benchmark,
// so only the drawing is measured.
void BM_AtlasDrawing(benchmark::State& state) {
    const AtlasInput in = makeInput(static_cast<std::size_t>(state.range(0)));
    ta::SingleAtlasPacker packer;
    packer.texelSize = 0.1;
    // Only the first atlas is drawn, even if the packer returns several; at() throws if there is
    // none.
    const ta::PackedAtlas layout = packer.pack(in.views).at(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(ta::createAtlasTextures(layout, in.views, in.items, false, L""));
}
BENCHMARK(BM_AtlasDrawing)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace
