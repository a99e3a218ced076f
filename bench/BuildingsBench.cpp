// Buildings per second through mox::generate: 1,000 footprints (the example host's timing set of
// rectangles and L-shapes) with the host's sample rule (extrude, comp(f), top and walls coloured),
// at 0 (the calling thread), 1, 2, 4 and 8 workers; derivation only (an encoder that pulls every leaf) and with the OBJ
// encoder writing into memory. The facade cases run the facade sample with its windows split once
// more and their panes extruded, at 0 to 8 workers, and count leaves per second; the parcels case
// splits every lot by area into four parcels; the layout case lays a repeat out into 100,000 leaves.

#include "AllocationCounter.h"
#include "BuildingShapes.h"
#include "Footprints.h"
#include "GenerateDerived.h"
#include "Registration.h"
#include "builtins/split/SSplitNode.h"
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
#include "rules/LBCLinker.h"
#include "testsupport/LBCAssembler.h"
#include "testsupport/ParcelRule.h"
#include "vm/DerivationContext.h"
#include "vm/Processor.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

template <typename T> using Ptr = moxx::MOXUtils::ObjectPtr<T>;

const wchar_t* const LEAF_PULL = L"bench.LeafPullEncoder";
const wchar_t* const OBJ_ENCODER = L"com.vorn.mox.codecs.OBJEncoder";
const wchar_t* const GLTF_ENCODER = L"com.vorn.mox.codecs.GLTFEncoder";
const wchar_t* const COLLADA_ENCODER = L"com.vorn.mox.codecs.ColladaEncoder";
const wchar_t* const FBX_ENCODER = L"com.vorn.mox.codecs.FBXEncoder";
const wchar_t* const VISTEL_ENCODER = L"com.vorn.mox.codecs.VistelEncoder";
const wchar_t* const SHAPEBUFFER_ENCODER = L"com.vorn.mox.codecs.ShapeBufferEncoder";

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

std::vector<std::uint8_t> readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The facade sample with each window split in y into a 0.5 sill, a floating pane of 1.8 and a
// 0.7 lintel (both walls), the pane extruded by 0.2.
std::vector<std::uint8_t> facadeBenchRule() {
    std::string text = testsupport::lbc::readText(MOX_HOST_SAMPLES "/facade.lbca");
    const std::string lastPool = "pool rule:Tile$2()V\n";
    const std::string window = "method public static Window ()V\n";
    const std::size_t pool = text.find(lastPool);
    const std::size_t start = text.find(window);
    const std::size_t end = start == std::string::npos ? start : text.find("end\nend\n", start);
    if (pool == std::string::npos || end == std::string::npos)
        throw std::runtime_error("the facade sample has no window rule");
    const std::string create =
        "    invokestatic builtin:_$createSplitNode(Lcom/vorn/rx/Scale;DZI)Lcom/vorn/rx/SplitNode;\n";
    std::string split = window +
                        "  is-rule\n  code\n    getstatic enum:SplitAxis.y\n    getstatic enum:Scale.RATIO\n"
                        "    dconst_1\n    iconst_0\n    iconst_1\n" +
                        create;
    for (const char* part :
         {"ABS\n    ldc2_w 0.5|Tile$0", "FLT\n    ldc2_w 1.8|Window$1", "ABS\n    ldc2_w 0.7|Tile$2"}) {
        const std::string p = part;
        const std::size_t bar = p.find('|');
        split += "    dup\n    getstatic enum:Scale." + p.substr(0, bar) + "\n    iconst_0\n    iconst_0\n" + create +
                 "    dup\n    sipush rule:" + p.substr(bar + 1) +
                 "()V\n    invokestatic builtin:_$addOpSeq(Lcom/vorn/rx/SplitNode;I)V\n"
                 "    invokestatic builtin:_$addSplitNode(Lcom/vorn/rx/SplitNode;Lcom/vorn/rx/SplitNode;)V\n";
    }
    split += "    invokestatic builtin:split(Lcom/vorn/rx/SplitAxis;Lcom/vorn/rx/SplitNode;)V\n    return\n  end\nend\n"
             "method public static Pane ()V\n  is-rule\n  code\n    ldc2_w 0.2\n    invokestatic builtin:extrude(D)V\n"
             "    ldc \"#0000ff\"\n    invokestatic builtin:color(Ljava/lang/String;)V\n    return\n  end\nend\n"
             "method public static Window$1 ()V\n  code\n    sipush rule:Pane()V\n    iconst_2\n"
             "    invokestatic builtin:_$createShape(I)V\n    return\n  end\nend\n";
    text.replace(start, end + 8 - start, split);
    text.insert(pool + lastPool.size(), "pool rule:Pane()V\npool rule:Window$1()V\n");
    return testsupport::lbc::assemble(text);
}

// The started library (another benchmark may have started it already) with the codecs and the
// leaf-pull encoder, the sample rules in memory with their initial shapes.
struct Buildings {
    Buildings() {
        mox::init(nullptr, 0, mox::LOG_NONE);
        codecs::registerFactories(*moxx::ExtensionManager::instance(), codecs::registrationList());
        moxx::ExtensionManager::instance()->addFactory(new LeafPullFactory(leaves));
        sample = std::make_unique<benchsupport::RuleShapes>(readFile(MOX_HOST_SAMPLES "/building.lbc"));
        facade = std::make_unique<benchsupport::RuleShapes>(facadeBenchRule());
        layeredFacade = std::make_unique<benchsupport::RuleShapes>(facadeBenchRule(), L"facades");
        roof = std::make_unique<benchsupport::RuleShapes>(testsupport::lbc::assemble(
            "class Roof\ncompiler-version 1.16 2.1\npool rule:Lot()V\npool rule:_$init()V\n"
            "method public static _$init ()V\n  code\n    return\n  end\nend\nmethod public static Lot ()V\n  is-rule\n"
            "  startrule\n  code\n    getstatic enum:RoofValueType.byAngle\n    ldc2_w 30.0\n"
            "    invokestatic builtin:roofRidge(Lcom/vorn/rx/RoofValueType;D)V\n    return\n  end\nend\n"));
        convexified = std::make_unique<benchsupport::RuleShapes>(testsupport::lbc::assemble(
            "class Convexify\ncompiler-version 1.16 2.1\npool rule:Lot()V\npool rule:_$init()V\n"
            "method public static _$init ()V\n  code\n    return\n  end\nend\nmethod public static Lot ()V\n  is-rule\n"
            "  startrule\n  code\n    invokestatic builtin:convexify()V\n    return\n  end\nend\n"));
        parcels = std::make_unique<benchsupport::RuleShapes>(testsupport::lbc::assemble(testsupport::PARCEL_RULE));

        Ptr<mox::AttributeMapBuilder> attributes(mox::AttributeMapBuilder::create());
        Ptr<const mox::AttributeMap> noAttributes(attributes->createAttributeMap());
        leafOptions = Ptr<const mox::AttributeMap>(validatedOptions(LEAF_PULL, noAttributes.get()));
        attributes->setString(L"baseName", L"buildings");
        Ptr<const mox::AttributeMap> requested(attributes->createAttributeMapAndReset());
        objOptions = Ptr<const mox::AttributeMap>(validatedOptions(OBJ_ENCODER, requested.get()));
        for (const wchar_t* id : {GLTF_ENCODER, COLLADA_ENCODER, FBX_ENCODER})
            encoderOptions.emplace_back(validatedOptions(id, requested.get()));
        const wchar_t* uids[] = {L"facades"};
        const wchar_t* names[] = {L"Facades"};
        attributes->setStringArray(L"layerUID", uids, 1);
        attributes->setStringArray(L"layerName", names, 1);
        Ptr<const mox::AttributeMap> layered(attributes->createAttributeMapAndReset());
        for (const wchar_t* id : {VISTEL_ENCODER, SHAPEBUFFER_ENCODER})
            encoderOptions.emplace_back(validatedOptions(id, layered.get()));
    }

    std::atomic<std::size_t> leaves{0};
    std::unique_ptr<benchsupport::RuleShapes> sample;
    std::unique_ptr<benchsupport::RuleShapes> facade;
    std::unique_ptr<benchsupport::RuleShapes> layeredFacade; // the facade shapes in the layer "facades"
    std::unique_ptr<benchsupport::RuleShapes> roof;        // Lot --> roofRidge(byAngle, 30)
    std::unique_ptr<benchsupport::RuleShapes> convexified; // Lot --> convexify()
    std::unique_ptr<benchsupport::RuleShapes> parcels;     // splitArea into four quarters, each extruded
    Ptr<const mox::AttributeMap> leafOptions;
    Ptr<const mox::AttributeMap> objOptions;
    // glTF, COLLADA and FBX with their default options, Vistel and ShapeBuffer with the one layer.
    std::vector<Ptr<const mox::AttributeMap>> encoderOptions;
};

Buildings& buildings() {
    static Buildings instance;
    return instance;
}

// With countLeaves the leaf-pull encoder runs after the encoder and counts the leaves of the
// trees it derived.
void generateBuildings(benchmark::State& state, const benchsupport::RuleShapes& rule, const wchar_t* encoder,
                       const mox::AttributeMap* encoderOptions, bool countLeaves = false,
                       mox::SimpleOutputCallbacks* into = nullptr) {
    Buildings& b = buildings();
    Ptr<mox::AttributeMapBuilder> builder(mox::AttributeMapBuilder::create());
    builder->setInt(L"numberWorkerThreads", static_cast<std::int32_t>(state.range(0)));
    Ptr<const mox::AttributeMap> options(builder->createAttributeMap());
    const wchar_t* encoders[] = {encoder, LEAF_PULL};
    const mox::AttributeMap* optionList[] = {encoderOptions, b.leafOptions.get()};
    const std::size_t encoderCount = countLeaves ? 2 : 1;
    // One cache for the whole run, as a host keeps one: the rule file is read and linked once.
    Ptr<mox::CacheObject> cache(mox::CacheObject::create(mox::CacheObject::CACHE_TYPE_DEFAULT));
    b.leaves = 0;
    const std::uint64_t allocationsBefore = bench::allocationCount();
    for (auto _ : state) {
        const Ptr<mox::MemoryOutputCallbacks> memory(
            into == nullptr ? mox::MemoryOutputCallbacks::create(mox::SimpleOutputCallbacks::SE_UTF8, L"") : nullptr);
        mox::SimpleOutputCallbacks* output = into != nullptr ? into : memory.get();
        const mox::Status status =
            mox::generate(rule.shapes.data(), rule.shapes.size(), nullptr, encoders, encoderCount, optionList,
                          output, cache.get(), nullptr, options.get());
        if (status != mox::STATUS_OK)
            state.SkipWithError((std::string("generate failed: ") + mox::getStatusDescription(status)).c_str());
        if (memory)
            benchmark::DoNotOptimize(memory->getNumBlocks());
    }
    const double perShape = static_cast<double>(state.iterations() * rule.shapes.size());
    // Every thread's calls of operator new, the first round's reading and linking of the rule included.
    state.counters["allocs/shape"] = static_cast<double>(bench::allocationCount() - allocationsBefore) / perShape;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * rule.shapes.size()));
    state.SetLabel("items: buildings");
    if (b.leaves > 0)
        state.counters["leaves"] = benchmark::Counter(static_cast<double>(b.leaves), benchmark::Counter::kIsRate);
}

// Derivation only: every shape tree is derived and walked, nothing is written.
void BM_BuildingsDerived(benchmark::State& state) {
    generateBuildings(state, *buildings().sample, LEAF_PULL, buildings().leafOptions.get());
}

// Derivation, encode preparation and OBJ/MTL text into memory blocks.
void BM_BuildingsToOBJInMemory(benchmark::State& state) {
    generateBuildings(state, *buildings().sample, OBJ_ENCODER, buildings().objOptions.get());
}

// The facade rule, derivation only; the leaves counter is the rate to watch.
void BM_FacadesDerived(benchmark::State& state) {
    generateBuildings(state, *buildings().facade, LEAF_PULL, buildings().leafOptions.get());
}

void BM_FacadesToOBJInMemory(benchmark::State& state) {
    generateBuildings(state, *buildings().facade, OBJ_ENCODER, buildings().objOptions.get(), true);
}

// The facade rule through the glTF, COLLADA and FBX encoders into memory, leaf walk included.
void BM_FacadesToGLTFInMemory(benchmark::State& state) {
    generateBuildings(state, *buildings().facade, GLTF_ENCODER, buildings().encoderOptions[0].get(), true);
}

void BM_FacadesToColladaInMemory(benchmark::State& state) {
    generateBuildings(state, *buildings().facade, COLLADA_ENCODER, buildings().encoderOptions[1].get(), true);
}

void BM_FacadesToFBXInMemory(benchmark::State& state) {
    generateBuildings(state, *buildings().facade, FBX_ENCODER, buildings().encoderOptions[2].get(), true);
}

// The layered encoders on the same facades, every shape in one layer.
void BM_FacadesToVistelInMemory(benchmark::State& state) {
    generateBuildings(state, *buildings().layeredFacade, VISTEL_ENCODER, buildings().encoderOptions[3].get(), true);
}

void BM_FacadesToShapeBufferInMemory(benchmark::State& state) {
    generateBuildings(state, *buildings().layeredFacade, SHAPEBUFFER_ENCODER, buildings().encoderOptions[4].get(),
                      true);
}

// Ridge roofs on every footprint (the plane split and snap on every face), derivation only.
void BM_RidgeRoofsDerived(benchmark::State& state) {
    generateBuildings(state, *buildings().roof, LEAF_PULL, buildings().leafOptions.get());
}

// convexify on every footprint (the L-shapes are laid flat, cut and rebuilt), derivation only.
void BM_ConvexifyDerived(benchmark::State& state) {
    generateBuildings(state, *buildings().convexified, LEAF_PULL, buildings().leafOptions.get());
}

// Every footprint split by area into four parcels, each extruded, derivation only.
void BM_ParcelsDerived(benchmark::State& state) {
    generateBuildings(state, *buildings().parcels, LEAF_PULL, buildings().leafOptions.get());
}

// The split layout alone: a repeat of one floating part over a length that holds 100,000 of it.
void BM_RepeatLayout100kLeaves(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = testsupport::lbc::assemble(
        "class L\ncompiler-version 1.16\npool rule:f()V\nmethod f ()V\n  code\n    return\n  end\nend\n");
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    Processor processor(std::make_shared<DerivationContext>(decodeLBC(in), EnvironmentSettings()));
    auto top = std::make_shared<RX::SSplitNode>(RX::RATIO, -1, 1.0, true);
    top->addChild(std::make_shared<RX::SNLeaf>(RX::FLT, -1, 2.5, false));
    std::vector<RX::SplitLeafRecord> records;
    for (auto _ : state) {
        top->layOut(processor, 250000.0);
        records.clear();
        top->collectLeaves(records, nullptr);
        benchmark::DoNotOptimize(records.data());
    }
    if (records.size() != 100000)
        state.SkipWithError("the layout did not give 100,000 leaves");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * records.size()));
    state.SetLabel("items: leaves");
}

// 0 (the calling thread) to 8 workers, in real time.
void facadeWorkers(benchmark::internal::Benchmark* b) {
    for (int workers : {0, 1, 2, 4, 8})
        b->Arg(workers);
    b->ArgName("workers")->Unit(benchmark::kMillisecond)->UseRealTime();
}

// 0, 1 and 8 workers, in real time.
void encoderWorkers(benchmark::internal::Benchmark* b) {
    for (int workers : {0, 1, 8})
        b->Arg(workers);
    b->ArgName("workers")->Unit(benchmark::kMillisecond)->UseRealTime();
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
    builder->setAttributes(L"building.lbc", L"Lot", 0, L"ring", b.sample->noAttributes.get(), b.sample->map.get());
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

void benchsupport::generateDerived(benchmark::State& state, const RuleShapes& rule) {
    generateBuildings(state, rule, LEAF_PULL, buildings().leafOptions.get());
}

const benchsupport::RuleShapes& benchsupport::facadeShapes() {
    return *buildings().facade;
}

void benchsupport::generateEncoded(benchmark::State& state, const RuleShapes& rule, const wchar_t* encoder,
                                   const mox::AttributeMap* requestedOptions) {
    buildings();
    const Ptr<const mox::AttributeMap> options(validatedOptions(encoder, requestedOptions));
    generateBuildings(state, rule, encoder, options.get());
}

void benchsupport::generateEncodedTo(benchmark::State& state, const RuleShapes& rule, const wchar_t* encoder,
                                     const mox::AttributeMap* requestedOptions, mox::SimpleOutputCallbacks& output) {
    buildings();
    const Ptr<const mox::AttributeMap> options(validatedOptions(encoder, requestedOptions));
    generateBuildings(state, rule, encoder, options.get(), false, &output);
}

const benchsupport::RuleShapes& benchsupport::cityFacadeShapes() {
    buildings();
    static const RuleShapes city(facadeBenchRule(), nullptr, 10000);
    return city;
}

BENCHMARK(BM_RidgeRoofsDerived)->Arg(1)->Arg(8)->ArgName("workers")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvexifyDerived)->Arg(1)->Arg(8)->ArgName("workers")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParcelsDerived)->Arg(0)->Arg(8)->ArgName("workers")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HugeRingDerived)->Arg(1)->Arg(4)->ArgName("workers")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BuildingsDerived)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->ArgName("workers")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_BuildingsToOBJInMemory)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->ArgName("workers")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FacadesDerived)->Apply(facadeWorkers);
BENCHMARK(BM_FacadesToOBJInMemory)->Apply(facadeWorkers);
BENCHMARK(BM_FacadesToGLTFInMemory)->Apply(encoderWorkers);
BENCHMARK(BM_FacadesToColladaInMemory)->Apply(encoderWorkers);
BENCHMARK(BM_FacadesToFBXInMemory)->Apply(encoderWorkers);
BENCHMARK(BM_FacadesToVistelInMemory)->Apply(encoderWorkers);
BENCHMARK(BM_FacadesToShapeBufferInMemory)->Apply(encoderWorkers);
BENCHMARK(BM_RepeatLayout100kLeaves)->Unit(benchmark::kMillisecond);

void benchsupport::startBuildingsLibrary() {
    buildings();
}

void benchsupport::deriveBuildings(benchmark::State& state, const RuleShapes& rule) {
    generateBuildings(state, rule, LEAF_PULL, buildings().leafOptions.get());
}
