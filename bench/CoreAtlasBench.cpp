// The core's texture atlas of the encode preparator: 200 colour maps of 256 to 1024 pixels a side
// packed onto atlases, without a size limit and with maxTexSize 512 (scaling through the test RAW
// encoder, as the library would run the real one).

#include "core/moxx/materials/MaterialImpl.h"
#include "core/moxx/materials/TextureAtlasBuilder.h"
#include "mox/Init.h"
#include "testsupport/TestTextureEncoders.h"
#include "util/materials/SimpleTexture.h"

#include <benchmark/benchmark.h>

namespace {

struct CoreAtlasInput {
    std::vector<std::shared_ptr<util::Mesh>> items;
    std::vector<util::Material> materials;
};

CoreAtlasInput makeCoreAtlasInput() {
    mox::init(nullptr, 0, mox::LOG_NONE);
    static bool registered = false;
    if (!registered) {
        testsupport::registerTestTextureEncoders();
        registered = true;
    }
    CoreAtlasInput in;
    for (std::size_t i = 0; i < 200; ++i) {
        const std::uint32_t side = 256u << (i % 3);
        auto* bytes = new std::uint8_t[std::size_t{side} * side * 3];
        for (std::size_t b = 0; b < std::size_t{side} * side * 3; ++b)
            bytes[b] = static_cast<std::uint8_t>(b * 7 + i);
        const auto texture =
            std::make_shared<util::SimpleTexture>(L"file:/t/" + std::to_wstring(i) + L".png", side, side, 3, bytes);
        util::Material material = MaterialImpl().getValues();
        util::convertLegacyTexture(material, 0, texture);
        // Every other texture is used over its middle half only.
        const float lo = i % 2 == 0 ? 0.0f : 0.25f, hi = i % 2 == 0 ? 1.0f : 0.75f;
        util::Mesh::Polygon face(util::Mesh::IndexList{0, 1, 2, 3});
        face.uvIndices.edit(0) = {0, 1, 2, 3};
        util::Mesh::UVSetList uvs(util::Mesh::UV_SET_COUNT);
        uvs[0] = {{lo, lo}, {lo, hi}, {hi, hi}, {hi, lo}};
        in.items.push_back(
            std::make_shared<util::Mesh>("quad", util::Mesh::VertexList{{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}},
                                         util::Mesh::VertexList{}, uvs, util::Mesh::PolygonList{face}, material));
        in.materials.push_back(material);
    }
    return in;
}

void BM_CoreAtlas(benchmark::State& state) {
    const CoreAtlasInput in = makeCoreAtlasInput();
    std::vector<const util::Material*> materials;
    for (const util::Material& material : in.materials)
        materials.push_back(&material);
    const auto maxTexSize = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        util::TextureAtlasBuilder builder({2048, 2048, true, false});
        TexturePassResult out;
        benchmark::DoNotOptimize(builder.buildAtlases(in.items, materials, out, nullptr, true, false, maxTexSize));
    }
}
BENCHMARK(BM_CoreAtlas)->Arg(0)->Arg(512)->Unit(benchmark::kMillisecond);

} // namespace
