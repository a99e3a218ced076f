// The scene layer's node tree: R-tree insertion of 100,000 one-triangle contents, and for 1,000
// and 10,000 box buildings (textured or not) the tree's build with its finalisation and the
// layer's serialisation into a gzipped package, timed apart; the package bytes are a counter.

#include "ByteCountingOutput.h"
#include "Registration.h"
#include "i3s/CoordinateSystem.h"
#include "i3s/I3SRTree.h"
#include "i3s/I3sMesh.h"
#include "i3s/Layer.h"
#include "i3s/MaterialDefinition.h"
#include "i3s/MergeableNodeContent.h"
#include "i3s/Store.h"
#include "i3s/StoreTree.h"
#include "i3s/Writer.h"
#include "mox/Init.h"
#include "moxx/ExtensionManager.h"
#include "moxx/MaterialBuilder.h"
#include "moxx/MeshBuilder.h"
#include "moxx/TextureBuilder.h"
#include "moxx/URI.h"
#include "testsupport/AcceptingCallbacks.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

// The constructor initialises mox first and then hands the codec factories to the extension
// manager.
struct Started {
    Started() {
        mox::init(nullptr, 0, mox::LOG_NONE);
        codecs::registerFactories(*moxx::ExtensionManager::instance(), codecs::registrationList());
    }
};

// The instance is never read; it exists so that its constructor runs on the first call and not
// again.
void start() {
    static Started instance;
}

struct NoCoords final : testsupport::AcceptingCallbacks<mox::Callbacks> {};

void BM_I3SRTreeInsert100k(benchmark::State& state) {
    start();
    NoCoords callbacks;
    i3s::I3SCoordSys cs(&callbacks, true, L"32631", L"EPSG");
    i3s::Layer layer("bench", 0, 2, &cs);
    // The fixed seed yields the same boxes in the same order on each run, which matters because
    // the shape of an R-tree depends on insertion order.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> position(0, 10000);
    std::vector<util::AABBox> boxes;
    for (int i = 0; i < 100000; ++i) {
        const float x = position(random), z = position(random);
        boxes.emplace_back(x, 0, z, x + 1, 0, z + 1);
    }
    for (auto _ : state) {
        // Each iteration fills an empty tree; its construction and destruction are part of the
        // measured time.
        i3s::I3SRTree tree(layer.getStore());
        // One triangle: 132 + 16 bytes of geometry, below the 64 x 64 atlas cell of its material.
        for (const util::AABBox& box : boxes)
            tree.insert(std::make_unique<i3s::RTreeEntry>(box, nullptr, 64 * 64), 0);
        benchmark::DoNotOptimize(tree.getRoot().getLoad());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * boxes.size()));
}
BENCHMARK(BM_I3SRTreeInsert100k)->Unit(benchmark::kMillisecond)->UseRealTime();

// One box building as content that converts into one bundle.
class Building final : public i3s::IMergeableNodeContent {
public:
    Building(i3s::Store& store, std::uint64_t id, double x, double z, const std::shared_ptr<moxx::Material>& material)
        : store(store), id(id), material(material) {
        moxx::MeshBuilder builder;
        const double h = 10;
        // Corners 0 to 3 form the ring at y = 0 and 4 to 7 the ring at y = h, with corner i + 4
        // directly above corner i.
        const double corners[] = {x, 0, z, x + 8, 0, z, x + 8, 0, z + 8, x, 0, z + 8,
                                  x, h, z, x + 8, h, z, x + 8, h, z + 8, x, h, z + 8};
        builder.addVertexCoords(corners, 24);
        const double uvs[] = {0, 0, 1, 0, 1, 1, 0, 1};
        builder.addUVCoords(0, uvs, 8);
        builder.addMaterial(material);
        const std::uint32_t quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                           {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
        // Splits each quad along the diagonal from its first to its third corner, so 4, 5, 6, 7
        // becomes 4, 5, 6 and 4, 6, 7, giving 12 triangles in all. The four UVs are shared by both
        // rings through the remainder: corner 6 uses UV 2.
        for (const auto& q : quads)
            for (const auto& t : {std::array<std::uint32_t, 3>{q[0], q[1], q[2]}, {q[0], q[2], q[3]}})
                builder.addFace({t[0], t[1], t[2]}, {}, 0, {}, {{t[0] % 4, t[1] % 4, t[2] % 4}});
        mesh = builder.createShared();
        // Two opposite corners are enough for an axis-aligned box.
        box.add(x, 0, z);
        box.add(x + 8, h, z + 8);
    }
    // Only remembers the other building and shares its ownership; the geometry is put together
    // later, in getMeshes. The cast is unchecked and needs other to be a Building, which holds
    // because Scene adds nothing else to the tree.
    void unite(const std::shared_ptr<i3s::IMergeableNodeContent>& other) override {
        united.push_back(std::static_pointer_cast<Building>(other));
    }
    // Lists this building first and then the united ones, each as a feature under its own id, and
    // makes one mesh of them. With two others united, the single bundle returned holds three
    // features.
    std::vector<i3s::NodeMeshBundle> getMeshes() override {
        i3s::FeatureInputs inputs{{id, {{{mesh}, {material}, id}}}};
        for (const auto& other : united)
            inputs.push_back({other->id, {{{other->mesh}, {other->material}, other->id}}});
        auto m = std::make_shared<i3s::I3sMesh>(inputs, std::set<std::uint64_t>{0}, store.getCoordinateSystem());
        // One null entry per feature: the buildings carry no reports, but the list must still
        // match the features in number.
        const std::vector<std::shared_ptr<moxx::Reports>> reports(inputs.size());
        return {{m, store.getAttributeManager().createStorage(reports, m->getFeatureIds()),
                 std::make_shared<i3s::MaterialDefinition>(inputs, false)}};
    }
    const i3s::AttributeManager::ReportTypes& getReportTypes() const override { return types; }
    // Twelve triangles at 132 bytes plus 16 bytes make 1,600, the same formula as for the single
    // triangle in the insertion benchmark. The texture is not counted.
    std::uint64_t getSizeEstimate() const override { return 12 * 132 + 16; }
    const moxx::BoundingBox& getBoundingBox() const override { return box; }

private:
    i3s::Store& store;
    std::uint64_t id;
    std::shared_ptr<moxx::Material> material;
    std::shared_ptr<moxx::Mesh> mesh;
    moxx::BoundingBox box;
    i3s::AttributeManager::ReportTypes types;
    std::vector<std::shared_ptr<Building>> united;
};

std::shared_ptr<moxx::Material> buildingMaterial(bool textured) {
    moxx::MaterialBuilder builder;
    if (textured) {
        auto* pixels = new std::uint8_t[128 * 128 * 3];
        // Fills 49,152 bytes, three per pixel, with a pattern that repeats every 256 bytes: i = 40
        // gives 280, stored as 24.
        for (int i = 0; i < 128 * 128 * 3; ++i)
            pixels[i] = static_cast<std::uint8_t>(i * 7);
        moxx::TextureBuilder tb;
        builder.diffuseMap(
            {tb.createTexture(moxx::URI::create(L"zip:/bench/facade.raw"), 128, 128, moxx::Texture::RGB8, pixels)},
            {L"zip:/bench/facade.raw"});
    }
    return builder.createShared();
}

// A layer holding the buildings on a square grid.
struct Scene {
    Scene(int count, bool textured) : layer("bench", 0, 2, &cs) {
        // All buildings of a scene share this one material, and with it the texture.
        const auto material = buildingMaterial(textured);
        // Rounds up so that the square grid has room for every building: 1000 gives 32, with 31
        // full rows and 8 buildings in the last. At a spacing of 12 and a width of 8, neighbours
        // are 4 apart.
        const int side = static_cast<int>(std::ceil(std::sqrt(count)));
        for (int i = 0; i < count; ++i)
            layer.getStore().getTree().add(
                std::make_shared<Building>(layer.getStore(), i + 1, 12.0 * (i % side), 12.0 * (i / side), material));
        // The buildings took the ids 1 to count, so the next free one is count + 1.
        layer.nextFeatureId = static_cast<std::uint64_t>(count) + 1;
    }
    // The order of these three members matters: cs takes the address of callbacks and layer that
    // of cs, so each must be constructed before, and destroyed after, the one that points to it.
    NoCoords callbacks;
    i3s::I3SCoordSys cs{&callbacks, true, L"32631", L"EPSG"};
    i3s::Layer layer;
};

void BM_I3STreeBuild(benchmark::State& state) {
    start();
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration needs a scene of its own because build works on the tree inside it.
        // Making the scene stays outside the timing.
        auto scene = std::make_unique<Scene>(static_cast<int>(state.range(0)), state.range(1) != 0);
        state.ResumeTiming();
        benchmark::DoNotOptimize(scene->layer.getStore().getTree().build());
        state.PauseTiming();
        // Freed while the clock is stopped; left to the end of the scope, the destruction would be
        // timed.
        scene.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// Runs the four combinations of building count and texture flag.
BENCHMARK(BM_I3STreeBuild)->ArgsProduct({{1000, 10000}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_I3SLayerSerialize(benchmark::State& state) {
    start();
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>(static_cast<int>(state.range(0)), state.range(1) != 0);
        // The tree is built before the clock starts, so that the timed part is the writing alone,
        // from open to close.
        scene->layer.getStore().getTree().build();
        ByteCountingOutput out;
        // The gzip writer owns the package writer, which sends its bytes to out. As out is
        // declared first, it outlives both.
        i3s::GZipWriter writer(std::make_unique<i3s::PackageWriter>(L"bench.slpk", &out, false));
        state.ResumeTiming();
        writer.open();
        scene->layer.serialize(writer);
        writer.close();
        state.PauseTiming();
        // Read after close, when the package is complete. The variable lives outside the loop, so
        // the counter reports the size from the last iteration, not a sum.
        bytes = out.bytes;
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["package_bytes"] = static_cast<double>(bytes);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_I3SLayerSerialize)->ArgsProduct({{1000, 10000}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
