// Encode preparation: a fetch of many rule-made shapes merged per material (with and without
// triangulation), one cached asset instanced many times, and the heap the leaves of derived
// facade buildings hold in a preparator until its fetch.
#include "GenerateDerived.h"

#include "api/StartupHooks.h"
#include "core/moxx/encodeprep/EncodePreparatorImpl.h"
#include "core/moxx/materials/MaterialImpl.h"
#include "generate/GenerateContextImpl.h"
#include "generate/ShapeTree.h"
#include "generate/ThreadedExecutor.h"
#include "mox/Cache.h"
#include "moxx/MOXUtils.h"
#include "moxx/NamePreparator.h"
#include "moxx/ShapeIterator.h"
#include "moxx/URI.h"
#include "util/materials/CoreShaderKeyIndices.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <mutex>
#include <string>

namespace {

// Runs the setup once for the whole process, however often the benchmarks are entered. It has to
// come before named(), which starts from the default material values.
void startMaterials() {
    static std::once_flag once;
    std::call_once(once, StartupHooks::buildBuiltinShaderAndMaterial);
}

// Copies the default values and changes the name alone. The different names are what sets the
// eight materials of the fetch benchmark apart.
util::Material named(const std::wstring& name) {
    util::Material m = MaterialImpl().getValues();
    m.setString(util::getCoreShaderKeyIndices(m.ownValues()).name, name);
    return m;
}

// An L-shaped footprint of six corners (concave, so triangulation has work to do).
CoreGeometryRef footprint(const util::Material& material) {
    // The inner corner is vertex 3 at (1, 0, 1). As a single face the outline has six corners; cut
    // into triangles it becomes four.
    const util::Mesh::VertexList v = {{0.f, 0.f, 0.f}, {0.f, 0.f, 2.f}, {1.f, 0.f, 2.f},
                                      {1.f, 0.f, 1.f}, {2.f, 0.f, 1.f}, {2.f, 0.f, 0.f}};
    util::Mesh::PolygonList faces = {util::Mesh::Polygon(util::Mesh::IndexList{0, 1, 2, 3, 4, 5})};
    auto mesh =
        std::make_unique<util::Mesh>("lot", v, util::Mesh::VertexList{}, util::Mesh::UVSetList{}, faces, material);
    // The mesh was built with an empty normal list, so the normals are computed here, while the
    // mesh can still be changed and before it moves into the geometry.
    mesh->updateFaceNormals();
    return CoreGeometryRef(new CoreGeometry("rules", std::move(mesh)));
}

// Holds geometry under every key.
class EveryAsset : public mox::Cache {
public:
    const void* insertTransientBlob(mox::ContentType, const wchar_t*, const void* blob) override { return blob; }
    // Answers every key with the address of the cache itself. That is a non-null value to test for
    // presence, not a geometry, so it must not be read as one.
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

// Adds count instances of one geometry, differing in place, material and ids. The material list
// must not be empty, since its size is used as a divisor.
void addShapes(EncodePreparatorImpl& preparator, mox::Cache* cache, const CoreGeometryRef& geometry,
               const std::shared_ptr<moxx::URI>& uri, const std::vector<util::Material>& materials, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        util::Matrix<double> t(moxx::EncodePreparator::IDENTITY.data());
        // Elements 12 and 14 are the x and z translation. Rows hold 300 shapes at a spacing of 3,
        // more than the footprint's width of 2, so neighbours do not touch: i = 1234 lands at x =
        // 102, z = 12.
        t[12] = static_cast<double>(i % 300) * 3.0;
        t[14] = static_cast<double>(i / 300) * 3.0;
        // Ten initial shapes, each with its own origin.
        const double origin[3] = {static_cast<double>(i % 10) * 1000.0, 0.0, 0.0};
        // The same i % 10 picks the origin and the shape index, so the two stay in step; i = 1234
        // belongs to shape 4 with its origin at x = 4000. The running number i + 1 starts at 1 and
        // differs for every instance.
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
    // One geometry serves all instances. It carries the first material, but each instance is added
    // with a material of its own, and these take turns through the eight.
    const CoreGeometryRef geometry = footprint(materials[0]);
    moxx::DefaultNamePreparator names;
    const auto flags = moxx::EncodePreparator::PreparationFlags().mergeByMaterial(merge).triangulate(triangulate);
    for (auto _ : state) {
        // Each iteration needs a freshly filled preparator. The 100,000 adds happen with the clock
        // stopped, so the fetch is what is measured, along with the release of the preparator and
        // the results at the end of the body.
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
// The pairs are merge, then triangulate, in the order in which the function reads its ranges.
BENCHMARK(BM_EncodePrepFetch)->Args({1, 0})->Args({1, 1})->Args({0, 0})->Args({0, 1})->Unit(benchmark::kMillisecond);

// Unlike the benchmark above, the clock is never stopped, so adding the 10,000 instances counts as
// well as fetching them. Passing a URI together with a cache that knows every key marks the
// geometry as a cached asset.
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

std::size_t heapInUse() {
    // The allocator reports large blocks that it maps directly in hblkhd and not in uordblks, so
    // both are needed for the full sum.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The leaves of 100 facade buildings of the buildings benchmark, derived on the calling thread and
// added one by one; "retained bytes/leaf" is the heap still in use once the derivation is gone,
// against before it, per leaf: what the preparator holds between add and its fetch. The timed part
// is the derivation with the adds.
void BM_FacadeLeavesRetained(benchmark::State& state) {
    const benchsupport::RuleShapes& rule = benchsupport::facadeShapes();
    const std::size_t buildings = 100;
    using Ptr = moxx::MOXUtils::ObjectPtr<mox::CacheObject>;
    const Ptr cache(mox::CacheObject::create(mox::CacheObject::CACHE_TYPE_DEFAULT));
    // Derives the first count shapes and adds their leaves, returning how many there were. The
    // context is local and ends with the call, so what remains on the heap afterwards is held by
    // the preparator or the shared cache.
    const auto derive = [&](EncodePreparatorImpl& preparator, std::size_t count) {
        GenerateContextImpl context(rule.shapes.data(), nullptr, count, nullptr, cache.get(),
                                    std::vector<std::vector<const mox::OcclusionSet*>>(count));
        context.executor = util::acquireExecutor(0);
        context.deriveTree = [](GenerateContextImpl& c, std::size_t i) { return deriveShapeTreeOf(c, i); };
        std::size_t leaves = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const auto iterator = moxx::LeafIterator::create(context, i);
            // A null leaf ends the walk. The pointer is dropped after each pass, so this loop
            // itself keeps no leaf alive.
            while (const std::shared_ptr<moxx::Shape> leaf = iterator->getNext()) {
                preparator.add(cache.get(), leaf, rule.noAttributes.get(), nullptr);
                ++leaves;
            }
        }
        return leaves;
    };
    moxx::DefaultNamePreparator names;
    {
        // The rule is read and linked, the materials made, before anything is counted.
        EncodePreparatorImpl warm(true, names, names.newNamespace(), names.newNamespace(), nullptr);
        // Uses the same cache as the measured runs, so what one building leaves there already
        // exists when the first baseline is read.
        derive(warm, 1);
    }
    double retained = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        auto preparator = std::make_unique<EncodePreparatorImpl>(true, names, names.newNamespace(),
                                                                 names.newNamespace(), nullptr);
        malloc_trim(0);
        // Read after the preparator was made, so its own empty size is not counted as retained.
        const std::size_t before = heapInUse();
        state.ResumeTiming();
        const std::size_t leaves = derive(*preparator, buildings);
        state.PauseTiming();
        const std::size_t after = heapInUse();
        // Both readings become double before the subtraction; as unsigned numbers, a heap that
        // shrank would wrap to a huge value instead of going negative. The counter reports the
        // value of the last iteration.
        retained = (static_cast<double>(after) - static_cast<double>(before)) / static_cast<double>(leaves);
        // Freed with the clock stopped, and before the next iteration takes its baseline, so
        // neither the time nor the heap figure includes it.
        preparator.reset();
        state.ResumeTiming();
    }
    state.counters["retained bytes/leaf"] = retained;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * buildings));
}
BENCHMARK(BM_FacadeLeavesRetained)->Unit(benchmark::kMillisecond);

} // namespace
