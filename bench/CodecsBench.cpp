// The OBJ codec: writing a large mesh, writing many small files, decoding many vertices.

#include "Registration.h"
#include "mox/AttributeMap.h"
#include "mox/EncoderInfo.h"
#include "mox/Extensions.h"
#include "mox/Init.h"
#include "mox/OutputCallbacks.h"
#include "moxx/ExtensionManager.h"
#include "moxx/GeometryBuilder.h"
#include "moxx/MaterialBuilder.h"
#include "moxx/MeshBuilder.h"
#include "moxx/URI.h"
#include "obj/OBJDecoder.h"
#include "obj/OBJEncoder.h"
#include "testsupport/AcceptingCallbacks.h"

#include <benchmark/benchmark.h>

#include <sstream>

namespace {

// The library with the codec factories, started once for the program (another benchmark may
// have started it already).
struct Codecs {
    Codecs() {
        mox::init(nullptr, 0, mox::LOG_NONE);
        codecs::registerFactories(*moxx::ExtensionManager::instance(), codecs::registrationList());
        const mox::EncoderInfo* info = mox::createEncoderInfo(L"com.vorn.mox.codecs.OBJEncoder");
        moxx::MOXUtils::ObjectPtr<mox::AttributeMapBuilder> set(mox::AttributeMapBuilder::create());
        set->setBool(L"includeMaterials", false);
        const moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> requested(set->createAttributeMap());
        const mox::AttributeMap* validated = nullptr;
        info->createValidatedOptionsAndStates(requested.get(), &validated);
        info->destroy();
        options = moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>(validated);
        set->setString(L"fileGranularity", L"START_SHAPE");
        const moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> perShape(set->createAttributeMap());
        info = mox::createEncoderInfo(L"com.vorn.mox.codecs.OBJEncoder");
        info->createValidatedOptionsAndStates(perShape.get(), &validated);
        info->destroy();
        startShapeOptions = moxx::MOXUtils::ObjectPtr<const mox::AttributeMap>(validated);
    }
    moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> options;
    moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> startShapeOptions;
};

Codecs& codecsLibrary() {
    static Codecs library;
    return library;
}

// A grid of triangles: two per cell.
OBJInstance triangleGrid(std::size_t triangles) {
    const std::size_t cells = triangles / 2;
    std::size_t side = 1;
    while (side * side < cells)
        ++side;
    moxx::MeshBuilder mesh;
    std::vector<double> positions;
    for (std::size_t y = 0; y <= side; ++y)
        for (std::size_t x = 0; x <= side; ++x)
            positions.insert(positions.end(), {x * 0.37, 0.0, y * 0.41});
    mesh.addVertexCoords(positions);
    moxx::MaterialBuilder material;
    mesh.addMaterial(material.createShared());
    for (std::size_t c = 0; c < cells; ++c) {
        const auto x = static_cast<std::uint32_t>(c % side);
        const auto y = static_cast<std::uint32_t>(c / side);
        const auto row = static_cast<std::uint32_t>(side + 1);
        for (const std::vector<std::uint32_t>& face :
             {std::vector<std::uint32_t>{y * row + x, y * row + x + 1, (y + 1) * row + x + 1},
              std::vector<std::uint32_t>{y * row + x, (y + 1) * row + x + 1, (y + 1) * row + x}}) {
            const std::size_t f = mesh.addFace();
            mesh.setFaceVertexIndices(f, face);
        }
    }
    moxx::GeometryBuilder geometry;
    geometry.addMesh(mesh.createSharedAndReset());
    return OBJInstance{geometry.createSharedAndReset(), {material.createShared()}};
}

// Output callbacks that only count what they receive.
struct CountingOutput final : testsupport::AcceptingCallbacks<mox::SimpleOutputCallbacks> {
    std::size_t characters = 0;
    bool supportsSeeking() const override { return false; }
    std::uint64_t open(const wchar_t*, mox::ContentType, const wchar_t*, StringEncoding, OpenMode,
                       mox::Status* status) override {
        *status = mox::STATUS_OK;
        return 1;
    }
    mox::Status write(std::uint64_t, const std::uint8_t*, std::size_t) override { return mox::STATUS_OK; }
    mox::Status writeString(std::uint64_t, const wchar_t* text) override {
        characters += std::char_traits<wchar_t>::length(text);
        return mox::STATUS_OK;
    }
    mox::Status seek(std::uint64_t, std::int64_t, SeekOrigin) override { return mox::STATUS_OK; }
    std::uint64_t tell(std::uint64_t, mox::Status*) override { return 0; }
    mox::Status close(std::uint64_t, const std::size_t*, std::size_t) override { return mox::STATUS_OK; }
};

void BM_OBJWriteMillionTriangles(benchmark::State& state) {
    Codecs& library = codecsLibrary();
    const OBJInstance grid = triangleGrid(1000000);
    CountingOutput output;
    for (auto _ : state) {
        const auto encoder = moxx::ExtensionManager::instance()->createEncoder(L"com.vorn.mox.codecs.OBJEncoder",
                                                                               library.options.get(), &output);
        auto& obj = dynamic_cast<OBJEncoder&>(*encoder);
        obj.beginExport();
        obj.writeInstances(nullptr, {grid});
        obj.endExport();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(output.characters));
}
BENCHMARK(BM_OBJWriteMillionTriangles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OBJWriteThousandStartShapeFiles(benchmark::State& state) {
    Codecs& library = codecsLibrary();
    const OBJInstance small = triangleGrid(12);
    mox::MemoryOutputCallbacks* memory =
        mox::MemoryOutputCallbacks::create(mox::SimpleOutputCallbacks::SE_UTF8, nullptr);
    for (auto _ : state) {
        const auto encoder = moxx::ExtensionManager::instance()->createEncoder(L"com.vorn.mox.codecs.OBJEncoder",
                                                                               library.startShapeOptions.get(), memory);
        auto& obj = dynamic_cast<OBJEncoder&>(*encoder);
        obj.beginExport();
        for (int i = 0; i < 1000; ++i) {
            const std::wstring name = L"lot " + std::to_wstring(i);
            obj.writeInstances(&name, {small});
        }
        obj.endExport();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    memory->destroy();
}
BENCHMARK(BM_OBJWriteThousandStartShapeFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OBJDecodeMillionVertices(benchmark::State& state) {
    codecsLibrary();
    std::ostringstream text;
    const int side = 1000;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            text << "v " << x * 0.5 << " 0 " << y * 0.25 << "\n";
    for (int y = 0; y + 1 < side; y += 2)
        for (int x = 0; x + 1 < side; ++x) {
            const int a = y * side + x + 1;
            text << "f " << a << " " << a + 1 << " " << a + side + 1 << " " << a + side << "\n";
        }
    const std::string obj = text.str();
    for (auto _ : state) {
        OBJDecoder decoder;
        std::istringstream in(obj);
        std::vector<std::shared_ptr<moxx::Content>> results;
        std::wstring warnings;
        decoder.decode(results, in, nullptr, L"bench/grid.obj", nullptr, warnings);
        benchmark::DoNotOptimize(results);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * obj.size()));
}
BENCHMARK(BM_OBJDecodeMillionVertices)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
