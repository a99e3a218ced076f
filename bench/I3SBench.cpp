// The scene layer writer: node content filled from generated boxes, a geometry buffer of a
// million triangles, gzip and package writing of 200 MB, attribute statistics of 100,000
// features and the oriented box fit over a million points.

#include "ByteCountingOutput.h"
#include "Registration.h"
#include "i3s/AttributeManager.h"
#include "i3s/CoordinateSystem.h"
#include "i3s/I3sMesh.h"
#include "i3s/Layer.h"
#include "i3s/MaterialDefinition.h"
#include "i3s/OrientedBoxFit.h"
#include "i3s/Store.h"
#include "i3s/TreeNode.h"
#include "i3s/Writer.h"
#include "mox/AttributeMap.h"
#include "mox/Cache.h"
#include "mox/EncoderInfo.h"
#include "mox/Extensions.h"
#include "mox/Generate.h"
#include "mox/Init.h"
#include "mox/InitialShape.h"
#include "mox/OutputCallbacks.h"
#include "mox/ResolveMap.h"
#include "moxx/ExtensionManager.h"
#include "moxx/MOXUtils.h"
#include "moxx/MaterialBuilder.h"
#include "moxx/MeshBuilder.h"
#include "moxx/URIUtils.h"
#include "testsupport/AcceptingCallbacks.h"
#include "testsupport/LBCAssembler.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

template <typename T> using Ptr = moxx::MOXUtils::ObjectPtr<T>;

// Does its work in the constructor and has no destructor, so nothing is shut down when the static
// instance goes away.
struct Started {
    Started() {
        mox::init(nullptr, 0, mox::LOG_NONE);
        codecs::registerFactories(*moxx::ExtensionManager::instance(), codecs::registrationList());
    }
};

// The local static is constructed on the first call and kept, so a benchmark can call this at
// every entry and mox is still initialised once.
Started& started() {
    static Started instance;
    return instance;
}

// 10,000 footprints extruded into boxes, each one feature of node content, through generate:
// the fills, the node tree and the package written to counting callbacks.
void BM_I3SContentFills10k(benchmark::State& state) {
    started();
    const std::vector<std::uint8_t> bytes = testsupport::lbc::assemble(
        "class T\ncompiler-version 1.16\npool rule:_$init()V\npool rule:Lot()V\n"
        "method Lot ()V\n  is-rule\n  code\n    ldc2_w 2.0\n    invokestatic builtin:extrude(D)V\n    return\n"
        "  end\nend\n");
    // Both bytes and uri live until the function returns, beyond the last generate call that
    // resolves rules.lbc through the map.
    const auto uri = moxx::URIUtils::createMemoryURI(bytes.data(), bytes.size(), L".lbc");
    mox::ResolveMapBuilder* rmb = mox::ResolveMapBuilder::create();
    rmb->addEntry(L"rules.lbc", uri->getWideString().c_str(), 0);
    const Ptr<const mox::ResolveMap> map(rmb->createResolveMapAndReset());
    rmb->destroy();
    Ptr<mox::AttributeMapBuilder> none(mox::AttributeMapBuilder::create());
    const Ptr<const mox::AttributeMap> empty(none->createAttributeMap());
    std::vector<Ptr<const mox::InitialShape>> shapes;
    std::vector<const mox::InitialShape*> raw;
    for (int i = 0; i < 10000; ++i) {
        // Footprints are 1 x 1 at a spacing of 2, so the boxes never touch: i = 205 lands at x =
        // 10, z = 4.
        const double x = 2.0 * (i % 100), z = 2.0 * (i / 100);
        // The points run so that the face normal is +y.
        const double coords[] = {x, 0, z, x, 0, z + 1, x + 1, 0, z + 1, x + 1, 0, z};
        const std::uint32_t indices[] = {0, 1, 2, 3};
        const std::uint32_t counts[] = {4};
        mox::InitialShapeBuilder* b = mox::InitialShapeBuilder::create();
        // The 12 counts doubles, not points: four corners of three coordinates each. The single
        // face uses all four indices and there are no holes.
        b->setGeometry(coords, 12, indices, 4, counts, 1, nullptr, 0);
        b->setAttributes(L"rules.lbc", L"Lot", 0, L"lot", empty.get(), map.get());
        shapes.emplace_back(b->createInitialShapeAndReset());
        b->destroy();
        // shapes owns the initial shapes and raw lists their addresses in the same order, as
        // generate takes a plain array. The addresses are those of the shapes themselves, so they
        // stay valid when the vector of owners grows.
        raw.push_back(shapes.back().get());
    }
    const mox::EncoderInfo* info = mox::createEncoderInfo(L"com.vorn.mox.codecs.I3SEncoder");
    const mox::AttributeMap* validated = nullptr;
    // An empty request is enough to get a full option set from the encoder. The result comes back
    // as a raw pointer, which options takes over below.
    info->createValidatedOptionsAndStates(empty.get(), &validated);
    info->destroy();
    const Ptr<const mox::AttributeMap> options(validated);
    const wchar_t* ids[] = {L"com.vorn.mox.codecs.I3SEncoder"};
    const mox::AttributeMap* optionList[] = {options.get()};
    // One cache serves all iterations, so whatever the first generate call leaves in it is there
    // for the later ones.
    Ptr<mox::CacheObject> cache(mox::CacheObject::create(mox::CacheObject::CACHE_TYPE_DEFAULT));
    for (auto _ : state) {
        ByteCountingOutput out;
        benchmark::DoNotOptimize(
            mox::generate(raw.data(), raw.size(), nullptr, ids, 1, optionList, &out, cache.get(), nullptr, nullptr));
    }
    // Counts buildings, so the reported rate is initial shapes per second.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * raw.size()));
}
BENCHMARK(BM_I3SContentFills10k)->Unit(benchmark::kMillisecond)->UseRealTime();

// Adds nothing to the accepting callbacks; it is just a concrete object whose address the
// coordinate system can take.
struct NoCoords final : testsupport::AcceptingCallbacks<mox::Callbacks> {};

// One feature of a million separate triangles in a node of a local scene.
void BM_I3SGeometryBuffer1MTriangles(benchmark::State& state) {
    started();
    NoCoords callbacks;
    // Declared after callbacks and before layer: each object receives the address of the one
    // before it and so must be destroyed first.
    i3s::I3SCoordSys cs(&callbacks, true, L"32631", L"EPSG");
    i3s::Layer layer("bench", 0, 2, &cs);
    i3s::TreeNode node(&layer.getStore());
    moxx::MeshBuilder builder;
    moxx::MaterialBuilder materialBuilder;
    const auto material = materialBuilder.createShared();
    builder.addMaterial(material);
    const std::size_t triangles = 1000000;
    for (std::size_t i = 0; i < triangles; ++i) {
        // The triangles lie on a lattice of 1000 x 1000 cells: i = 2345 starts at x = 345, z = 2.
        const double x = static_cast<double>(i % 1000), z = static_cast<double>(i / 1000);
        const double corners[] = {x, 0, z, x + 1, 0, z, x, 0, z + 1};
        builder.addVertexCoords(corners, 9);
        const double up[] = {0, 1, 0};
        builder.addNormalCoords(up);
        // No corner is shared, so triangle i owns the vertices 3i to 3i + 2 and the normal i: i =
        // 2 uses 6, 7, 8 and normal 2. The largest vertex index is 2,999,999, well within 32 bits.
        const auto v = static_cast<std::uint32_t>(3 * i);
        const auto n = static_cast<std::uint32_t>(i);
        builder.addFace({v, v + 1, v + 2}, {}, 0, {n, n, n}, {});
    }
    // Feature id 1 appears here and again in the createStorage call, which gets a null report for
    // it because the feature has no attributes.
    i3s::FeatureInputs inputs{{1, {{{builder.createShared()}, {material}, 0}}}};
    auto mesh = std::make_shared<i3s::I3sMesh>(inputs, std::set<std::uint64_t>{0}, &cs);
    node.setContent(mesh, std::make_shared<i3s::MaterialDefinition>(inputs, false),
                    layer.getStore().getAttributeManager().createStorage({nullptr}, {1}));
    // The result is dropped; calling it here keeps whatever work it does out of the timed loop.
    node.getOrientedBox();
    for (auto _ : state)
        benchmark::DoNotOptimize(mesh->buildGeometryBuffer({}).data());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * triangles));
}
BENCHMARK(BM_I3SGeometryBuffer1MTriangles)->Unit(benchmark::kMillisecond)->UseRealTime();

// Makes data that compresses in part. Every fourth byte is random and the rest hold i / 4096 cut
// to 8 bits, so they are constant within a block of 4096: byte 8193 is 2. The fixed seed gives the
// same bytes in every run, which keeps results comparable.
std::vector<std::uint8_t> mixedBytes(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    std::mt19937 random(3);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i % 4 == 0 ? random() : i / 4096);
    return bytes;
}

void BM_I3SGzip200MB(benchmark::State& state) {
    const std::vector<std::uint8_t> data = mixedBytes(200u << 20);
    // Kept outside the loop so that a later iteration can reuse the memory of an earlier one.
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        i3s::gzipCompress(data.data(), data.size(), out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
// The fixed count replaces the library's own search for an iteration count, which would repeat
// this long run more often.
BENCHMARK(BM_I3SGzip200MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// 200 entries of 1 MB stored into a package and streamed to the callbacks.
void BM_I3SPackage200MB(benchmark::State& state) {
    // All 200 entries are written from this one buffer of 1,048,576 bytes; just their paths
    // differ.
    const std::vector<std::uint8_t> data = mixedBytes(1u << 20);
    for (auto _ : state) {
        ByteCountingOutput out;
        i3s::PackageWriter writer(L"bench.slpk", &out, false);
        writer.open();
        for (int i = 0; i < 200; ++i)
            writer.writeBinary(L"nodes/" + std::to_wstring(i) + L"/geometries/0.bin", data.data(), data.size(), false);
        // Closing comes before the byte count is read, so that the count includes what close
        // itself writes.
        writer.close();
        benchmark::DoNotOptimize(out.bytes);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 200 * data.size()));
}
BENCHMARK(BM_I3SPackage200MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// Storages and statistics of 100,000 features with a double, a string and a bool value.
void BM_I3SStatistics100kFeatures(benchmark::State& state) {
    std::vector<std::shared_ptr<moxx::Reports>> features;
    std::vector<std::uint64_t> ids;
    std::mt19937 random(9);
    // The attribute names are shared strings, so 100,000 features point to three names instead of
    // holding copies.
    const auto height = std::make_shared<const std::wstring>(L"height");
    const auto use = std::make_shared<const std::wstring>(L"use");
    const auto flat = std::make_shared<const std::wstring>(L"flat");
    for (std::uint64_t i = 0; i < 100000; ++i) {
        auto r = std::make_shared<moxx::Reports>();
        // Gives 0.0 to 499.9 in steps of 0.1, for example 1234 becomes 123.4. With 5,000 possible
        // heights and 700 possible strings, values recur many times among the features.
        r->floats.emplace_back(height, static_cast<double>(random() % 5000) / 10);
        r->strings.emplace_back(use, std::make_shared<const std::wstring>(L"use" + std::to_wstring(random() % 700)));
        r->bools.emplace_back(flat, random() % 2 == 0);
        features.push_back(std::move(r));
        // ids runs parallel to features and starts at 1, so the feature at index 0 has id 1.
        ids.push_back(i + 1);
    }
    for (auto _ : state) {
        // A new manager in each iteration makes registration and storage start from nothing
        // instead of piling up on the last round.
        i3s::AttributeManager manager;
        // The names and types match the keys and the lists filled above.
        manager.registerAttributes({{L"height", mox::Attributable::PT_FLOAT},
                                    {L"use", mox::Attributable::PT_STRING},
                                    {L"flat", mox::Attributable::PT_BOOL}});
        manager.createStorage(features, ids);
        rapidjson::StringBuffer buffer;
        i3s::JsonWriter json(buffer);
        // Swallows the output, so that no file or package work is timed. It reports success for
        // any non-empty text and the full size for binary data. The using lines keep the base
        // class's other overloads visible, which the overrides would otherwise hide.
        struct Discard final : i3s::Writer {
            void open() override {}
            void close() override {}
            using i3s::Writer::writeBinary;
            using i3s::Writer::writeText;
            bool writeText(const std::wstring&, const std::string& text, const i3s::ReportList&) override {
                return !text.empty();
            }
            std::uint64_t writeBinary(const std::wstring&, const std::uint8_t*, std::uint64_t size, bool,
                                      const i3s::ReportList&) override {
                return size;
            }
            bool reportsEnabled() const override { return false; }
        } discard;
        // The caller opens and closes the array around the statistics, which are written into it
        // as elements.
        json.StartArray();
        manager.writeStatisticsInfos(json, discard, L"");
        json.EndArray();
        benchmark::DoNotOptimize(buffer.GetSize());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * features.size()));
}
BENCHMARK(BM_I3SStatistics100kFeatures)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_I3SOrientedBoxFit1MPoints(benchmark::State& state) {
    std::mt19937_64 random(1);
    std::uniform_real_distribution<double> unit(-1, 1);
    std::vector<double> points;
    points.reserve(3000000);
    for (int i = 0; i < 1000000; ++i) {
        // The ranges of 10, 3 and 1 make three clearly different extents. The factors 0.8 and 0.6
        // turn the cloud about z without scaling it, and 0.1 * a tilts it slightly: a = 10, b = 0,
        // c = 0 becomes (8, 6, 1). The box to find is therefore not aligned with the axes.
        const double a = unit(random) * 10, b = unit(random) * 3, c = unit(random);
        points.insert(points.end(), {0.8 * a - 0.6 * b, 0.6 * a + 0.8 * b, c + 0.1 * a});
    }
    i3s::FittedBox box;
    for (auto _ : state) {
        i3s::fitOrientedBox(points.data(), 1000000, box);
        benchmark::DoNotOptimize(box.halfExtents.x);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 1000000));
}
BENCHMARK(BM_I3SOrientedBoxFit1MPoints)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
