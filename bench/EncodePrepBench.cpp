// Encode preparation: a fetch of many rule-made shapes merged per material (with and without
// triangulation) and one cached asset instanced many times.
#include "api/StartupHooks.h"
#include "core/moxx/encodeprep/EncodePreparatorImpl.h"
#include "core/moxx/materials/MaterialImpl.h"
#include "mox/Cache.h"
#include "moxx/NamePreparator.h"
#include "moxx/URI.h"
#include "util/materials/CoreShaderKeyIndices.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"

#include <benchmark/benchmark.h>

#include <mutex>
#include <string>

namespace {

void startMaterials() {
    static std::once_flag once;
    std::call_once(once, StartupHooks::buildBuiltinShaderAndMaterial);
}

util::Material named(const std::wstring& name) {
    util::Material m = MaterialImpl().getValues();
    m.setString(util::getCoreShaderKeyIndices(m.ownValues()).name, name);
    return m;
}

// An L-shaped footprint of six corners (concave, so triangulation has work to do).
CoreGeometryRef footprint(const util::Material& material) {
    const util::Mesh::VertexList v = {{0.f, 0.f, 0.f}, {0.f, 0.f, 2.f}, {1.f, 0.f, 2.f},
                                      {1.f, 0.f, 1.f}, {2.f, 0.f, 1.f}, {2.f, 0.f, 0.f}};
    util::Mesh::PolygonList faces = {util::Mesh::Polygon(util::Mesh::IndexList{0, 1, 2, 3, 4, 5})};
    auto mesh =
        std::make_unique<util::Mesh>("lot", v, util::Mesh::VertexList{}, util::Mesh::UVSetList{}, faces, material);
    mesh->updateFaceNormals();
    return CoreGeometryRef(new CoreGeometry("rules", std::move(mesh)));
}

// Holds geometry under every key.
class EveryAsset : public mox::Cache {
public:
    const void* insertTransientBlob(mox::ContentType, const wchar_t*, const void* blob) override { return blob; }
    const void* getTransientBlob(mox::ContentType, const wchar_t*) override { return this; }
    void releaseTransientBlob(mox::ContentType, const wchar_t*) override {}
    bool hasPersistentBlobs(mox::ContentType, const wchar_t*) override { return false; }
    void insertPersistentBlob(PersistentBlobType, const wchar_t*, const void*, std::uint64_t) override {}
    const void* getPersistentBlob(PersistentBlobType, const wchar_t*, std::uint64_t*) override { return nullptr; }
    void releasePersistentBlob(PersistentBlobType, const wchar_t*) override {}
    void unlockPersistentBlob(PersistentBlobType, const wchar_t*) override {}
    void flushAll() override {}
    void flush(mox::ContentType) override {}
    void removeTransientBlob(mox::ContentType, const wchar_t*) override {}
};

void addShapes(EncodePreparatorImpl& preparator, mox::Cache* cache, const CoreGeometryRef& geometry,
               const std::shared_ptr<moxx::URI>& uri, const std::vector<util::Material>& materials, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        util::Matrix<double> t(moxx::EncodePreparator::IDENTITY.data());
        t[12] = static_cast<double>(i % 300) * 3.0;
        t[14] = static_cast<double>(i / 300) * 3.0;
        // Ten initial shapes, each with its own origin.
        const double origin[3] = {static_cast<double>(i % 10) * 1000.0, 0.0, 0.0};
        preparator.addInstance(cache, geometry, uri, origin, t, materials[i % materials.size()],
                               static_cast<std::uint32_t>(i % 10), L"lot", nullptr, static_cast<std::uint32_t>(i + 1),
                               L"Building", nullptr);
    }
}

void BM_EncodePrepFetch(benchmark::State& state) {
    startMaterials();
    const bool merge = state.range(0) != 0;
    const bool triangulate = state.range(1) != 0;
    const std::size_t count = 100000;
    std::vector<util::Material> materials;
    for (int i = 0; i < 8; ++i)
        materials.push_back(named(L"m" + std::to_wstring(i)));
    const CoreGeometryRef geometry = footprint(materials[0]);
    moxx::DefaultNamePreparator names;
    const auto flags = moxx::EncodePreparator::PreparationFlags().mergeByMaterial(merge).triangulate(triangulate);
    for (auto _ : state) {
        state.PauseTiming();
        EncodePreparatorImpl preparator(true, names, names.newNamespace(), names.newNamespace(), nullptr);
        addShapes(preparator, nullptr, geometry, nullptr, materials, count);
        std::vector<moxx::EncodePreparator::FinalizedInstance> out;
        state.ResumeTiming();
        preparator.fetchFinalizedInstances(out, flags, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}
BENCHMARK(BM_EncodePrepFetch)->Args({1, 0})->Args({1, 1})->Args({0, 0})->Args({0, 1})->Unit(benchmark::kMillisecond);

void BM_EncodePrepInstancedAsset(benchmark::State& state) {
    startMaterials();
    const std::size_t count = 10000;
    const std::vector<util::Material> materials = {named(L"asset")};
    const CoreGeometryRef geometry = footprint(materials[0]);
    const std::shared_ptr<moxx::URI> uri = moxx::URI::create(L"file:///assets/house.obj");
    EveryAsset cache;
    moxx::DefaultNamePreparator names;
    const auto flags = moxx::EncodePreparator::PreparationFlags().instancing(true);
    for (auto _ : state) {
        EncodePreparatorImpl preparator(true, names, names.newNamespace(), names.newNamespace(), nullptr);
        addShapes(preparator, &cache, geometry, uri, materials, count);
        std::vector<moxx::EncodePreparator::FinalizedInstance> out;
        preparator.fetchFinalizedInstances(out, flags, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}
BENCHMARK(BM_EncodePrepInstancedAsset)->Unit(benchmark::kMillisecond);

} // namespace
