// Instanced scenes: assets that several shapes place share one FBX mesh. No rule can insert an
// asset yet, so the shapes come from the encode preparator's own test fixture.
#include "FBXExportSupport.h"

#include "../../../core/tests/encodeprep/PreparatorFixture.h"
#include "fbx/FBXEncoder.h"
#include "fbx/FBXFactories.h"

namespace {

using namespace fbxtest;

// Drives the encoder from a hand-built scene and checks that an asset placed by several shapes is
// stored once in the FBX file while each placement keeps its own node and transform. Each test
// registers an asset, gives its shapes distinct translations and adds them to the encoder state's
// preparator. It then calls buildScene and exportScene in that order and reads the recorded bytes
// back through ReadBack. The recorder and the cache are handed over by address, so they are
// declared before the encoder and outlive it.
const wchar_t* const ASSET = L"file:///assets/box.obj";

TEST(FBXInstancing, ShapesPlacingOneAssetShareItsMesh) {
    StartedCodecs started;
    testsupport::TempDir dir;
    encodeprep::InitialShapeScene scene;
    encodeprep::CachedAssets cache;
    // Both the cache entry and the scene's asset use the same URI, which ties the placed shapes to
    // one cached geometry.
    cache.geometries.insert(ASSET);
    const CoreGeometryRef box = scene.asset(ASSET, encodeprep::quadStrip(1, encodeprep::namedMaterial(L"a"), "box"));

    MemoryRecorder out;
    // The statistics checked at the end depend on writeLog.
    const MapPtr options = hostOptions([](mox::AttributeMapBuilder& b) { b.setBool(L"writeLog", true); });
    const std::unique_ptr<moxx::Encoder> created(FBXEncoderFactory::getInstance()->create(options.get(), &out));
    auto& encoder = dynamic_cast<FBXEncoder&>(*created);
    CacheContext context(&cache);
    encoder.init(context);
    // The reference points into the encoder, so it is valid only as long as created lives.
    FBXEncodeState& state = *encoder.state();
    for (std::int32_t id = 1; id <= 10; ++id) {
        const auto shape = scene.shape(box, id);
        // records.back() belongs to the shape just made, so the shift has to come before the next
        // shape() call and before add(). The shifts are 2, 4, up to 20, which makes ten distinct x
        // values.
        scene.records.back()->scopeTranslation.x += 2.f * static_cast<float>(id);
        state.preparator->add(&cache, shape, nullptr, {});
    }
    // Filled in by hand because the test calls the build and export steps directly instead of
    // running a generation.
    state.encodedShapeIndices = {0};
    fbxencode::buildScene(state, context, nullptr);
    fbxencode::exportScene(state, nullptr);

    const std::string bytes = fbxBytes(out);
    const ReadBack back(bytes);
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(back.objects("Geometry").size(), 1u);
    ASSERT_EQ(back.scene->meshes().size(), 1u);
    std::set<double> placements;
    // ASSERT rather than EXPECT, since the loop below reads the child and attribute of each of
    // these nodes.
    ASSERT_EQ(back.scene->root()->children().size(), 10u) << ::testing::PrintToString(back.tree());
    for (const fbx::Node* shape : back.scene->root()->children()) {
        ASSERT_EQ(shape->children().size(), 1u);
        const fbx::Node& meshNode = *shape->children()[0];
        ASSERT_NE(meshNode.attribute(), nullptr);
        // Comparing pointers proves that the nodes share one mesh object; equal copies would fail
        // here.
        EXPECT_EQ(meshNode.attribute()->mesh, back.scene->meshes()[0].get());
        // Row 0, column 3 is the x translation. Two instances at the same place would collapse in
        // the set and leave fewer than ten entries.
        placements.insert(meshNode.globalTransform()(0, 3));
    }
    EXPECT_EQ(placements.size(), 10u) << "each instance keeps its own transform";

    ASSERT_EQ(out.statistics.size(), 2u);
    const MapPtr& meshes = out.statistics[0].map;
    EXPECT_EQ(meshes->getInt(L"Total Meshes"), 1);
    std::size_t n = 0;
    const std::int32_t* occurrences = meshes->getIntArray(L"Instance Occurrences", &n);
    // The length is checked before element 0 is read, and n is then reused for the next array.
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(occurrences[0], 10);
    const wchar_t* const* materials = meshes->getStringArray(L"Material", &n);
    ASSERT_EQ(n, 1u);
    // An entry is the material name, the number of occurrences in brackets and a trailing comma,
    // so ten placements of a_mat give "a_mat(10),".
    EXPECT_EQ(std::wstring(materials[0]), L"a_mat(10),");

    const AssimpInfo info = expectReadersAccept(bytes, dir.path());
    MOX_FBX_NEED_ASSIMP(info);
    // assimp keeps the shared mesh once and places it with every node that holds it.
    EXPECT_EQ(info.faces, 1u);
    std::size_t placed = 0;
    // Counts the matches in assimp's text output; searching on from at + 1 keeps find from
    // returning the same match forever.
    for (std::size_t at = info.output.find("(mesh 0)"); at != std::string::npos;
         at = info.output.find("(mesh 0)", at + 1))
        ++placed;
    EXPECT_EQ(placed, 10u) << info.output;
}

// An asset of two meshes: each shape node holds a sub-node with the transform over the two shared
// meshes, and every name is distinct. (As generated, the preparator hands over one instance per
// mesh, so no grouping node arises there.)
TEST(FBXInstancing, TwoMeshAssetsGetASubNodePerInstance) {
    StartedCodecs started;
    {
        encodeprep::InitialShapeScene scene;
        encodeprep::CachedAssets cache;
        cache.geometries.insert(ASSET);
        CoreGeometry::MeshList meshes;
        // The strips differ in length and material, so the two meshes cannot be taken for equal
        // ones and merged.
        meshes.push_back(encodeprep::quadStrip(1, encodeprep::namedMaterial(L"a"), "left"));
        meshes.push_back(encodeprep::quadStrip(2, encodeprep::namedMaterial(L"b"), "right"));
        const CoreGeometryRef pair(new CoreGeometry("pair", std::move(meshes)));
        // The two-mesh geometry is registered under the asset's URI by hand, where the other test
        // lets scene.asset do it.
        scene.runner.context->geometryConverter.registerGeometry(
            std::make_shared<GeometryImpl>(moxx::URI::create(ASSET), pair));

        MemoryRecorder out;
        const MapPtr options = hostOptions({});
        const std::unique_ptr<moxx::Encoder> created(FBXEncoderFactory::getInstance()->create(options.get(), &out));
        auto& encoder = dynamic_cast<FBXEncoder&>(*created);
        CacheContext context(&cache);
        encoder.init(context);
        FBXEncodeState& state = *encoder.state();
        for (std::int32_t id = 1; id <= 2; ++id) {
            const auto shape = scene.shape(pair, id);
            // Shifts of 5 and 10 along z keep the two instances apart for the placement check.
            scene.records.back()->scopeTranslation.z += 5.f * static_cast<float>(id);
            state.preparator->add(&cache, shape, nullptr, {});
        }
        state.encodedShapeIndices = {0};
        fbxencode::buildScene(state, context, nullptr);
        fbxencode::exportScene(state, nullptr);

        const ReadBack back(fbxBytes(out));
        ASSERT_TRUE(back.ok()) << back.error;
        EXPECT_EQ(back.objects("Geometry").size(), 2u);
        std::set<std::string> names;
        std::set<double> placements;
        const std::vector<std::string> tree = back.tree();
        // Drops the two leading characters of each entry before comparing, so that they cannot
        // make two equal node names look distinct.
        for (const std::string& n : tree)
            names.insert(n.substr(2));
        EXPECT_EQ(names.size(), tree.size()) << ::testing::PrintToString(tree);
        ASSERT_EQ(back.scene->root()->children().size(), 2u) << ::testing::PrintToString(tree);
        for (const fbx::Node* top : back.scene->root()->children()) {
            ASSERT_EQ(top->children().size(), 1u);
            const fbx::Node* group = top->children()[0];
            // With start position 0, rfind can match only at the beginning, which makes this a
            // prefix test.
            EXPECT_EQ(group->name().rfind("f_m", 0), 0u) << group->name();
            ASSERT_EQ(group->children().size(), 2u);
            for (const fbx::Node* meshNode : group->children()) {
                ASSERT_NE(meshNode->attribute(), nullptr);
                EXPECT_NE(meshNode->attribute()->mesh, nullptr);
                EXPECT_EQ(meshNode->globalTransform(), group->globalTransform()) << "mesh nodes carry no transform";
            }
            // Row 2, column 3 is the z translation, the axis along which the instances were
            // shifted.
            placements.insert(group->globalTransform()(2, 3));
        }
        EXPECT_EQ(placements.size(), 2u) << "each instance keeps its transform";
    }
}

} // namespace
