// The web scene encoder on 1,000 buildings (the example host's timing footprints with its sample
// rule) in two layers, written into memory, compressed and plain: time per scene and its bytes.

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
#include "moxx/ExtensionManager.h"
#include "moxx/MOXUtils.h"
#include "moxx/URIUtils.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

template <typename T> using Ptr = moxx::MOXUtils::ObjectPtr<T>;

const wchar_t* const SCENE_ENCODER = L"com.vorn.mox.codecs.VistelEncoder";

// Everything the runs share, built once. Members are destroyed in reverse order, so the raw
// pointers and shapes go before the attribute maps and the resolve map they were built with, and
// the rule bytes go last.
struct Scene {
    Scene() {
        mox::init(nullptr, 0, mox::LOG_NONE);
        // The factories are put straight into the process's extension manager, with no plug-in
        // paths given to init. This must come before options() asks for the encoder's info by its
        // id.
        codecs::registerFactories(*moxx::ExtensionManager::instance(), codecs::registrationList());
        std::ifstream in(MOX_HOST_SAMPLES "/building.lbc", std::ios::binary);
        rule.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // A file that cannot be opened yields no characters, so this one check covers both a
        // missing and an empty rule file.
        if (rule.empty())
            throw std::runtime_error("the sample rule cannot be read");
        Ptr<mox::ResolveMapBuilder> mapBuilder(mox::ResolveMapBuilder::create());
        // The key is the rule file name that setAttributes passes below. The memory URI is made
        // from the bytes of rule, a member that nothing changes afterwards, so the buffer stays in
        // place as long as the map does.
        mapBuilder->addEntry(
            L"building.lbc",
            moxx::URIUtils::createMemoryURI(rule.data(), rule.size(), L".lbc")->getWideString().c_str(), 0);
        map = Ptr<const mox::ResolveMap>(mapBuilder->createResolveMap());

        const std::vector<host::Footprint> footprints = host::makeTimingFootprints(1000, 4711);
        Ptr<mox::InitialShapeBuilder> builder(mox::InitialShapeBuilder::create());
        for (std::size_t i = 0; i < footprints.size(); ++i) {
            Ptr<mox::AttributeMapBuilder> a(mox::AttributeMapBuilder::create());
            // Shapes alternate between the layers: 0 and 2 go to "even", 1 and 3 to "odd". Both
            // UIDs must match the ones options() lists.
            a->setString(L"/enc/layerUID", i % 2 == 0 ? L"even" : L"odd");
            a->setString(L"/enc/layerName", L"");
            a->setString(L"/enc/com.vorn.mox.codecs.VistelEncoder/elevationMode", L"relativeToGround");
            a->setFloat(L"/enc/metaData/index", static_cast<double>(i));
            attributes.emplace_back(a->createAttributeMap());
            const host::Footprint& f = footprints[i];
            builder->setGeometry(f.coords.data(), f.coords.size(), f.indices.data(), f.indices.size(),
                                 f.faceCounts.data(), f.faceCounts.size(), nullptr, 0);
            const std::wstring name = L"lot" + std::to_wstring(i);
            builder->setAttributes(L"building.lbc", L"Lot", static_cast<std::int32_t>(i), name.c_str(),
                                   attributes.back().get(), map.get());
            // The builder is reset here and used again for the next footprint, so geometry and
            // attributes have to be set anew in each round.
            owned.emplace_back(builder->createInitialShapeAndReset());
            // generate takes a plain array of pointers, so this list runs parallel to owned. When
            // owned grows it moves its smart pointers, not the shapes, and the addresses stored
            // here stay valid.
            shapes.push_back(owned.back().get());
        }
    }

    // Builds the encoder options for one run. UIDs and names pair up by position, so "even" is
    // shown as "Even"; a further layer needs an entry in both arrays and a higher count in both
    // calls.
    Ptr<const mox::AttributeMap> options(bool compression) const {
        Ptr<mox::AttributeMapBuilder> b(mox::AttributeMapBuilder::create());
        const wchar_t* uids[] = {L"even", L"odd"};
        const wchar_t* names[] = {L"Even", L"Odd"};
        b->setStringArray(L"layerUID", uids, 2);
        b->setStringArray(L"layerName", names, 2);
        b->setBool(L"compression", compression);
        const Ptr<const mox::AttributeMap> requested(b->createAttributeMap());
        const Ptr<const mox::EncoderInfo> info(mox::createEncoderInfo(SCENE_ENCODER));
        // Filled in by the call below; the returned smart pointer then takes it over. The
        // requested map and the encoder info are released on return.
        const mox::AttributeMap* validated = nullptr;
        info->createValidatedOptionsAndStates(requested.get(), &validated);
        return Ptr<const mox::AttributeMap>(validated);
    }

    std::vector<std::uint8_t> rule;
    Ptr<const mox::ResolveMap> map;
    std::vector<Ptr<const mox::AttributeMap>> attributes;
    std::vector<Ptr<const mox::InitialShape>> owned;
    std::vector<const mox::InitialShape*> shapes;
};

// Built on the first call and reused by later runs. If the constructor throws, the static stays
// unbuilt and the next call tries again.
Scene& scene() {
    static Scene instance;
    return instance;
}

// Derivation, encode preparation and the whole scene document; range 0 is the worker count,
// range 1 compression.
void BM_VistelSceneOf1000Buildings(benchmark::State& state) {
    // Fetched before the loop, so building the shapes is not part of the measured time.
    Scene& s = scene();
    const Ptr<const mox::AttributeMap> encoderOptions = s.options(state.range(1) != 0);
    Ptr<mox::AttributeMapBuilder> builder(mox::AttributeMapBuilder::create());
    builder->setInt(L"numberWorkerThreads", static_cast<std::int32_t>(state.range(0)));
    const Ptr<const mox::AttributeMap> generateOptions(builder->createAttributeMap());
    const wchar_t* encoders[] = {SCENE_ENCODER};
    const mox::AttributeMap* optionList[] = {encoderOptions.get()};
    // One cache serves all iterations of a call, so later iterations can reuse what earlier ones
    // left in it. Another call of this function starts with a new one.
    Ptr<mox::CacheObject> cache(mox::CacheObject::create(mox::CacheObject::CACHE_TYPE_DEFAULT));
    std::size_t bytes = 0;
    for (auto _ : state) {
        // New callbacks for each iteration keep the blocks of one scene apart from the next.
        // Creating them and adding up the sizes below falls inside the timed loop.
        Ptr<mox::MemoryOutputCallbacks> output(
            mox::MemoryOutputCallbacks::create(mox::SimpleOutputCallbacks::SE_UTF8, L""));
        if (mox::generate(s.shapes.data(), s.shapes.size(), nullptr, encoders, 1, optionList, output.get(), cache.get(),
                          nullptr, generateOptions.get()) != mox::STATUS_OK)
            state.SkipWithError("generate failed");
        // Starting again from zero makes the counter report the size of one scene, not a sum that
        // grows with the iteration count.
        bytes = 0;
        for (std::size_t i = 0; i < output->getNumBlocks(); ++i) {
            std::size_t size = 0;
            output->getBlock(i, &size);
            bytes += size;
        }
    }
    // The rate is in buildings, not scenes: 10 iterations over 1,000 shapes count as 10,000 items.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * s.shapes.size()));
    state.counters["bytes"] = static_cast<double>(bytes);
}

} // namespace

// Neighbouring runs differ in one argument: first the workers go from 1 to 4, then compression is
// switched off. Wall time is used because the default CPU time covers the calling thread and would
// leave out the workers.
BENCHMARK(BM_VistelSceneOf1000Buildings)
    ->Args({1, 1})
    ->Args({4, 1})
    ->Args({4, 0})
    ->ArgNames({"workers", "compression"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
