// The ShapeBuffer encoder's feature records: a building of 12 textured quads per feature, its
// textures cycling through 20 (all cached after the first round) or 200 (every texture evicted
// before it comes round again, so each feature encodes its JPGA stream).

#include "Registration.h"
#include "mox/Init.h"
#include "moxx/ExtensionManager.h"
#include "moxx/GeometryBuilder.h"
#include "moxx/MaterialBuilder.h"
#include "moxx/MeshBuilder.h"
#include "moxx/TextureBuilder.h"
#include "moxx/URI.h"
#include "shapebuffer/JPEGEncoderCache.h"
#include "shapebuffer/RecordBuilders.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// The initialiser of the function-local static runs once, on the first call, so each benchmark run
// may call this again at no cost. The library is initialised before the factories are registered
// with its extension manager.
void startCodecs() {
    static const bool started = [] {
        mox::init(nullptr, 0, mox::LOG_NONE);
        codecs::registerFactories(*moxx::ExtensionManager::instance(), codecs::registrationList());
        return true;
    }();
    benchmark::DoNotOptimize(started);
}

std::vector<std::shared_ptr<moxx::Material>> texturedMaterials(int count) {
    std::vector<std::shared_ptr<moxx::Material>> materials;
    for (int t = 0; t < count; ++t) {
        // The array holds 64 * 64 * 3 = 12,288 bytes, three for each RGB8 pixel, and has to agree
        // with the width, height and format passed to createTexture.
        auto* pixels = new std::uint8_t[64 * 64 * 3];
        // The shift of t * 13 gives every texture its own content: modulo 256 the pattern repeats
        // only after 256 textures, and at most 200 are made.
        for (int i = 0; i < 64 * 64 * 3; ++i)
            pixels[i] = static_cast<std::uint8_t>(i * 7 + t * 13);
        moxx::TextureBuilder textures;
        const auto uri = moxx::URI::create(L"zip:/bench/facade_" + std::to_wstring(t) + L".png");
        moxx::MaterialBuilder material;
        material.setTextureArrayItem(L"diffuseMap", 0, textures.createTexture(uri, 64, 64, moxx::Texture::RGB8, pixels),
                                     uri->getWideString());
        materials.push_back(material.createSharedAndReset());
    }
    return materials;
}

// 12 quads of one building, one mesh each, with texture coordinates.
std::shared_ptr<moxx::Geometry> building() {
    moxx::GeometryBuilder geometry;
    for (int q = 0; q < 12; ++q) {
        moxx::MeshBuilder mesh;
        // Quads are 1 wide and 3 high and start 2 apart, so quad 3 spans x from 6 to 7 and no two
        // touch.
        const double x = q * 2.0;
        mesh.addVertexCoords(std::vector<double>{x, 0, 0, x + 1, 0, 0, x + 1, 3, 0, x, 3, 0});
        mesh.addUVCoords(0, std::vector<double>{0, 0, 1, 0, 1, 1, 0, 1});
        const std::size_t face = mesh.addFace();
        mesh.setFaceVertexIndices(face, {0, 1, 2, 3});
        mesh.setFaceUVIndices(face, 0, {0, 1, 2, 3});
        geometry.addMesh(mesh.createSharedAndReset());
    }
    return geometry.createSharedAndReset();
}

// Materials, geometry and cache are built before the timed loop. The cache outlives the
// iterations, so what one feature leaves in it the next one finds.
void features(benchmark::State& state) {
    startCodecs();
    const auto materials = texturedMaterials(static_cast<int>(state.range(0)));
    const shapebuffer::Geometries geometries{building()};
    JPEGEncoderCache cache(nullptr);
    // This runs on across iterations. With 20 materials the first feature takes 0 to 11, the
    // second 12 to 19 and then 0 to 3.
    std::size_t next = 0;
    for (auto _ : state) {
        // One list for the one geometry, filled below with twelve materials for its twelve meshes.
        shapebuffer::MaterialLists lists(1);
        for (int q = 0; q < 12; ++q)
            lists[0].push_back(materials[next++ % materials.size()]);
        const auto multipatch = shapebuffer::buildMultiPatch(geometries, lists, cache, {});
        const auto lines = shapebuffer::buildPolylines(geometries, {});
        const auto points = shapebuffer::buildPoints(geometries, {});
        benchmark::DoNotOptimize(multipatch.bytes.data());
        benchmark::DoNotOptimize(lines.bytes.data());
        benchmark::DoNotOptimize(points.bytes.data());
    }
    // An item is one feature, that is, one iteration with all three record kinds built.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    // A total over the whole run, not a rate, so it grows with the iteration count unless the
    // cache answers.
    state.counters["encodes"] = static_cast<double>(cache.encodeCount());
}

} // namespace

BENCHMARK(features)->Name("ShapeBuffer/features/cyclingTextures")->Arg(20)->Arg(200)->UseRealTime();
