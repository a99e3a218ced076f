// Buildings per second through mox::generate: 1,000 footprints (the example host's timing set of
// rectangles and L-shapes) with the host's sample rule (extrude, comp(f), top and walls coloured),
// at 1, 2, 4 and 8 workers; derivation only (an encoder that pulls every leaf) and with the OBJ
// encoder writing into memory.

#include "Footprints.h"
#include "Registration.h"
#include "mox/AttributeMap.h"
#include "mox/Cache.h"
#include "mox/EncoderInfo.h"
#include "mox/Extensions.h"
#include "mox/Generate.h"
#include "mox/Init.h"
#include "mox/InitialShape.h"
#include "mox/OutputCallbacks.h"
#include "mox/ResolveMap.h"
#include "moxx/Encoder.h"
#include "moxx/EncoderInfoBuilder.h"
#include "moxx/ExtensionManager.h"
#include "moxx/MOXUtils.h"
#include "moxx/ShapeIterator.h"
#include "moxx/URI.h"
#include "moxx/URIUtils.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

template <typename T> using Ptr = moxx::MOXUtils::ObjectPtr<T>;

const wchar_t* const LEAF_PULL = L"bench.LeafPullEncoder";
const wchar_t* const OBJ_ENCODER = L"com.vorn.mox.codecs.OBJEncoder";
const std::size_t BUILDINGS = 1000;
// The host's timing seed, so that the benchmark and "--timing" generate the same footprints.
const std::uint32_t FOOTPRINT_SEED = 4711;

// Derives each initial shape's tree by walking its leaves, and writes nothing.
class LeafPullEncoder final : public moxx::GeometryEncoder {
public:
    LeafPullEncoder(const mox::AttributeMap* options, mox::Callbacks* callbacks, std::atomic<std::size_t>& leaves)
        : moxx::GeometryEncoder(LEAF_PULL, options, callbacks), leaves(leaves) {}
    void init(moxx::GenerateContext&) override {}
    void encode(moxx::GenerateContext& context, std::size_t initialShapeIndex) override {
        auto it = moxx::LeafIterator::create(context, initialShapeIndex);
        std::size_t count = 0;
        while (it->getNext())
            ++count;
        leaves += count;
    }
    void finish(moxx::GenerateContext&) override {}

private:
    std::atomic<std::size_t>& leaves;
};

const mox::EncoderInfo* describeLeafPull() {
    moxx::EncoderInfoBuilder builder;
    builder.setType(mox::CT_GEOMETRY);
    builder.setID(LEAF_PULL);
    builder.setName(L"Leaf pull");
    builder.setDescription(L"Derives every shape tree and writes nothing.");
    Ptr<mox::AttributeMapBuilder> options(mox::AttributeMapBuilder::create());
    builder.setDefaultOptions(options->createAttributeMap());
    return builder.createAndReset();
}

class LeafPullFactory final : public moxx::EncoderFactory {
public:
    explicit LeafPullFactory(std::atomic<std::size_t>& leaves)
        : moxx::EncoderFactory(describeLeafPull()), leaves(leaves) {}
    moxx::Encoder* create(const mox::AttributeMap* options, mox::Callbacks* callbacks) const override {
        return new LeafPullEncoder(options, callbacks, leaves);
    }

private:
    std::atomic<std::size_t>& leaves;
};

const mox::AttributeMap* validatedOptions(const wchar_t* encoderId, const mox::AttributeMap* requested) {
    Ptr<const mox::EncoderInfo> info(mox::createEncoderInfo(encoderId));
    const mox::AttributeMap* validated = nullptr;
    if (!info || info->createValidatedOptionsAndStates(requested, &validated) != mox::STATUS_OK)
        throw std::runtime_error("no options for the encoder");
    return validated;
}

// The started library (another benchmark may have started it already) with the codecs and the
// leaf-pull encoder, the sample rule in memory and the 1,000 initial shapes.
struct Buildings {
    Buildings() {
        mox::init(nullptr, 0, mox::LOG_NONE);
        codecs::registerFactories(*moxx::ExtensionManager::instance(), codecs::registrationList());
        moxx::ExtensionManager::instance()->addFactory(new LeafPullFactory(leaves));

        std::ifstream in(MOX_HOST_SAMPLES "/building.lbc", std::ios::binary);
        rule.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (rule.empty())
            throw std::runtime_error("the sample rule cannot be read");
        const auto uri =
            moxx::URIUtils::createMemoryURI(reinterpret_cast<const std::uint8_t*>(rule.data()), rule.size(), L".lbc");
        Ptr<mox::ResolveMapBuilder> mapBuilder(mox::ResolveMapBuilder::create());
        mapBuilder->addEntry(L"building.lbc", uri->getWideString().c_str(), 0);
        map = Ptr<const mox::ResolveMap>(mapBuilder->createResolveMap());

        Ptr<mox::AttributeMapBuilder> attributes(mox::AttributeMapBuilder::create());
        noAttributes = Ptr<const mox::AttributeMap>(attributes->createAttributeMap());
        Ptr<mox::InitialShapeBuilder> builder(mox::InitialShapeBuilder::create());
        const std::vector<host::Footprint> footprints = host::makeTimingFootprints(BUILDINGS, FOOTPRINT_SEED);
        for (std::size_t i = 0; i < footprints.size(); ++i) {
            const host::Footprint& f = footprints[i];
            builder->setGeometry(f.coords.data(), f.coords.size(), f.indices.data(), f.indices.size(),
                                 f.faceCounts.data(), f.faceCounts.size(), nullptr, 0);
            const std::wstring name = L"lot" + std::to_wstring(i);
            builder->setAttributes(L"building.lbc", L"Lot", static_cast<std::int32_t>(i), name.c_str(),
                                   noAttributes.get(), map.get());
            owned.emplace_back(builder->createInitialShapeAndReset());
            shapes.push_back(owned.back().get());
        }

        leafOptions = Ptr<const mox::AttributeMap>(validatedOptions(LEAF_PULL, noAttributes.get()));
        attributes->setString(L"baseName", L"buildings");
        Ptr<const mox::AttributeMap> requested(attributes->createAttributeMapAndReset());
        objOptions = Ptr<const mox::AttributeMap>(validatedOptions(OBJ_ENCODER, requested.get()));
    }

    std::atomic<std::size_t> leaves{0};
    std::vector<char> rule;
    Ptr<const mox::ResolveMap> map;
    Ptr<const mox::AttributeMap> noAttributes;
    std::vector<Ptr<const mox::InitialShape>> owned;
    std::vector<const mox::InitialShape*> shapes;
    Ptr<const mox::AttributeMap> leafOptions;
    Ptr<const mox::AttributeMap> objOptions;
};

Buildings& buildings() {
    static Buildings instance;
    return instance;
}

void generateBuildings(benchmark::State& state, const wchar_t* encoder, const mox::AttributeMap* encoderOptions) {
    Buildings& b = buildings();
    Ptr<mox::AttributeMapBuilder> builder(mox::AttributeMapBuilder::create());
    builder->setInt(L"numberWorkerThreads", static_cast<std::int32_t>(state.range(0)));
    Ptr<const mox::AttributeMap> options(builder->createAttributeMap());
    const wchar_t* encoders[] = {encoder};
    const mox::AttributeMap* optionList[] = {encoderOptions};
    // One cache for the whole run, as a host keeps one: the rule file is read and linked once.
    Ptr<mox::CacheObject> cache(mox::CacheObject::create(mox::CacheObject::CACHE_TYPE_DEFAULT));
    b.leaves = 0;
    for (auto _ : state) {
        Ptr<mox::MemoryOutputCallbacks> output(
            mox::MemoryOutputCallbacks::create(mox::SimpleOutputCallbacks::SE_UTF8, L""));
        const mox::Status status = mox::generate(b.shapes.data(), b.shapes.size(), nullptr, encoders, 1, optionList,
                                                 output.get(), cache.get(), nullptr, options.get());
        if (status != mox::STATUS_OK)
            state.SkipWithError("generate failed");
        benchmark::DoNotOptimize(output->getNumBlocks());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * b.shapes.size()));
    state.SetLabel("items: buildings");
    if (b.leaves > 0)
        state.counters["leaves"] = benchmark::Counter(static_cast<double>(b.leaves), benchmark::Counter::kIsRate);
}

// Derivation only: every shape tree is derived and walked, nothing is written.
void BM_BuildingsDerived(benchmark::State& state) {
    generateBuildings(state, LEAF_PULL, buildings().leafOptions.get());
}

// Derivation, encode preparation and OBJ/MTL text into memory blocks.
void BM_BuildingsToOBJInMemory(benchmark::State& state) {
    generateBuildings(state, OBJ_ENCODER, buildings().objOptions.get());
}

// One footprint of almost 10^5 points on a circle, so that extrusion and comp(f) make 10^5 faces,
// just within the default derivation width: every step of the derivation must stay near linear
// in the face count.
void BM_HugeRingDerived(benchmark::State& state) {
    Buildings& b = buildings();
    const std::size_t points = 99998;
    std::vector<double> coords;
    std::vector<std::uint32_t> indices;
    for (std::size_t i = 0; i < points; ++i) {
        const double angle = 6.283185307179586 * static_cast<double>(i) / static_cast<double>(points);
        coords.insert(coords.end(), {100.0 * std::cos(angle), 0.0, -100.0 * std::sin(angle)});
        indices.push_back(static_cast<std::uint32_t>(i));
    }
    const std::uint32_t faceCounts[] = {static_cast<std::uint32_t>(points)};
    Ptr<mox::InitialShapeBuilder> builder(mox::InitialShapeBuilder::create());
    builder->setGeometry(coords.data(), coords.size(), indices.data(), indices.size(), faceCounts, 1, nullptr, 0);
    builder->setAttributes(L"building.lbc", L"Lot", 0, L"ring", b.noAttributes.get(), b.map.get());
    Ptr<const mox::InitialShape> ring(builder->createInitialShapeAndReset());
    const mox::InitialShape* shapes[] = {ring.get()};

    Ptr<mox::AttributeMapBuilder> optionBuilder(mox::AttributeMapBuilder::create());
    optionBuilder->setInt(L"numberWorkerThreads", static_cast<std::int32_t>(state.range(0)));
    Ptr<const mox::AttributeMap> options(optionBuilder->createAttributeMap());
    const wchar_t* encoders[] = {LEAF_PULL};
    const mox::AttributeMap* optionList[] = {b.leafOptions.get()};
    Ptr<mox::CacheObject> cache(mox::CacheObject::create(mox::CacheObject::CACHE_TYPE_DEFAULT));
    b.leaves = 0;
    for (auto _ : state) {
        Ptr<mox::MemoryOutputCallbacks> output(
            mox::MemoryOutputCallbacks::create(mox::SimpleOutputCallbacks::SE_UTF8, L""));
        if (mox::generate(shapes, 1, nullptr, encoders, 1, optionList, output.get(), cache.get(), nullptr,
                          options.get()) != mox::STATUS_OK)
            state.SkipWithError("generate failed");
    }
    if (b.leaves != state.iterations() * (points + 2))
        state.SkipWithError("the derivation was cut short");
}

} // namespace

BENCHMARK(BM_HugeRingDerived)->Arg(1)->Arg(4)->ArgName("workers")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BuildingsDerived)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->ArgName("workers")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_BuildingsToOBJInMemory)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->ArgName("workers")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
