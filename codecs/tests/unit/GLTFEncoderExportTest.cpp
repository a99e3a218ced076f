// Documents of the glTF encoder from shapes placed by hand in its encode preparator (the asset
// shapes of the core's preparator tests), written into recording callbacks and read back by our
// glTF reader.
#include "EncoderSupport.h"
#include "OutsideReaders.h"

#include "../tests/encodeprep/PreparatorFixture.h"
#include "gltf/GLTFContainer.h"
#include "gltf/GLTFEncoder.h"
#include "moxx/StatusException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace {

using namespace codecstest;

const wchar_t* const GLTF = L"com.vorn.mox.codecs.GLTFEncoder";
const wchar_t* const ASSET = L"file:///assets/box.obj";

// Keeps the bytes of every block by name; open answers the status listed for the name (else
// openStatus), write fails with writeStatus, logStats throws when asked.
class KeepingOutput : public RecordingOutput {
public:
    std::map<std::wstring, std::string> blocks;
    std::map<std::wstring, mox::Status> openStatusOf;
    mox::Status writeStatus = mox::STATUS_OK;
    bool throwInLogStats = false;

    std::uint64_t open(const wchar_t* id, mox::ContentType type, const wchar_t* name, StringEncoding encoding,
                       OpenMode mode, mox::Status* status) override {
        current = name;
        const auto listed = openStatusOf.find(name);
        if (listed != openStatusOf.end()) {
            *status = listed->second;
            ++opens;
            return 0;
        }
        return RecordingOutput::open(id, type, name, encoding, mode, status);
    }
    mox::Status write(std::uint64_t handle, const std::uint8_t* bytes, std::size_t size) override {
        if (writeStatus != mox::STATUS_OK)
            return writeStatus;
        blocks[current].append(reinterpret_cast<const char*>(bytes), size);
        return RecordingOutput::write(handle, bytes, size);
    }
    mox::Status logStats(std::uint64_t handle, const std::size_t* indices, std::size_t count, mox::ContentType type,
                         const mox::AttributeMap* map) override {
        if (throwInLogStats)
            throw std::runtime_error("host refuses statistics");
        return RecordingOutput::logStats(handle, indices, count, type, map);
    }

private:
    std::wstring current;
};

// One export; the test starts the library first (once per process).
struct Export {
    KeepingOutput output;
    MapPtr options;
    std::unique_ptr<GLTFEncoder> encoder;
    encodeprep::InitialShapeScene scene;
    encodeprep::CachedAssets cache;
    CoreGeometryRef asset;

    explicit Export(const std::function<void(mox::AttributeMapBuilder&)>& set = {}) {
        options = encoderOptions(GLTF, [&](mox::AttributeMapBuilder& b) {
            b.setBool(L"writeLog", true);
            if (set)
                set(b);
        });
        encoder = std::make_unique<GLTFEncoder>(GLTF, options.get(), &output);
        encoder->beginExport();
        cache.geometries.insert(ASSET);
        asset = scene.asset(ASSET, encodeprep::quadStrip(2, encodeprep::namedMaterial(L"brick"), "box"));
    }

    // The asset placed dx further along x, with the shape's own material when named.
    void place(float dx, const std::wstring& material = L"") {
        const auto shape = scene.shape(asset, static_cast<std::int32_t>(scene.records.size()) + 1);
        scene.records.back()->scopeTranslation.x += dx;
        if (!material.empty())
            scene.records.back()->material = encodeprep::namedMaterial(material);
        encoder->state()->preparator->add(&cache, shape, nullptr, {});
    }

    // The validator finds no error in the written GLB.
    void expectValid(const std::wstring& name = L"base_name_0.glb") const {
        if (!gltfValidatorInstalled())
            MOX_SKIP_WITHOUT_CHECKER("gltf-validator not installed: scripts/install-deps.sh installs it");
        testsupport::TempDir dir;
        const auto file = dir.path() / "document.glb";
        std::ofstream(file, std::ios::binary) << output.blocks.at(name);
        const ValidatorReport report = validateGLTF(file);
        EXPECT_EQ(report.errors, 0) << report.messages;
    }

    fx::gltf::Document glb(const std::wstring& name = L"base_name_0.glb") const {
        std::istringstream in(output.blocks.at(name));
        std::uint32_t offset = 0;
        fx::gltf::Document document = fx::gltf::readBinaryDocument(in, offset);
        fx::gltf::readBinaryChunk(document, in);
        return document;
    }
};

std::vector<std::wstring> strings(const mox::AttributeMap& map, const wchar_t* key) {
    std::size_t count = 0;
    const wchar_t* const* values = map.getStringArray(key, &count);
    return std::vector<std::wstring>(values, values + count);
}

// Three shapes on one asset: the prototype node holds the mesh node, each other instance node has
// its own matrix and a new child over a copy of the mesh (with materials) or the mesh itself
// (without); the vertex data is written once and no node has two parents.
TEST(GLTFEncoderExport, AnAssetPlacedThreeTimesIsWrittenOnceAndInstanced) {
    StartedCodecs started;
    for (const bool materials : {true, false}) {
        SCOPED_TRACE(materials);
        Export e([&](mox::AttributeMapBuilder& b) { b.setBool(L"includeMaterials", materials); });
        e.place(0);
        e.place(3, L"glass");
        e.place(6);
        e.encoder->writeDocument(nullptr);
        e.expectValid();
        const fx::gltf::Document d = e.glb();
        ASSERT_EQ(d.scenes.at(0).nodes.size(), 3u);
        std::vector<int> parents(d.nodes.size(), 0);
        for (const auto& node : d.nodes)
            for (const std::int32_t child : node.children)
                ++parents.at(static_cast<std::size_t>(child));
        for (std::size_t i = 0; i < parents.size(); ++i)
            EXPECT_LE(parents[i], 1) << i;
        std::vector<std::int32_t> meshes;
        for (std::size_t r = 0; r < 3; ++r) {
            const fx::gltf::Node& root = d.nodes.at(d.scenes[0].nodes[r]);
            EXPECT_EQ(root.mesh, -1);
            EXPECT_FLOAT_EQ(root.matrix[12], 3.0f * static_cast<float>(r));
            ASSERT_EQ(root.children.size(), 1u);
            meshes.push_back(d.nodes.at(static_cast<std::size_t>(root.children[0])).mesh);
        }
        EXPECT_EQ(d.meshes.size(), materials ? 3u : 1u);
        for (const std::int32_t m : meshes)
            EXPECT_EQ(d.meshes.at(static_cast<std::size_t>(m)).primitives.at(0).attributes,
                      d.meshes.at(static_cast<std::size_t>(meshes[0])).primitives.at(0).attributes);
        // Four triangles of positions (the asset has no vertex normals), once.
        EXPECT_EQ(d.accessors.size(), 1u);
        EXPECT_EQ(d.buffers.at(0).byteLength, 4u * 3u * 12u);
        if (materials) {
            const auto materialOf = [&](std::size_t r) {
                return d.materials
                    .at(static_cast<std::size_t>(
                        d.meshes.at(static_cast<std::size_t>(meshes[r])).primitives[0].material))
                    .name;
            };
            EXPECT_EQ(materialOf(0), "brick");
            EXPECT_EQ(materialOf(1), "glass");
            EXPECT_EQ(materialOf(2), "brick");
            ASSERT_EQ(e.output.statistics.size(), 2u);
            EXPECT_EQ(strings(*e.output.statistics[0], L"Material"), std::vector<std::wstring>{L"brick(2),glass(1),"});
            std::size_t count = 0;
            EXPECT_EQ(e.output.statistics[0]->getIntArray(L"Instance Occurrences", &count)[0], 3);
            EXPECT_EQ(e.output.statistics[1]->getInt(L"Total Materials"), 2);
        } else {
            ASSERT_EQ(d.materials.size(), 1u);
            EXPECT_EQ(d.materials[0].name, "TownforgeMaterial");
            ASSERT_EQ(e.output.statistics.size(), 1u);
            EXPECT_EQ(e.output.statistics[0]->getType(L"Material"), mox::Attributable::PT_UNDEFINED);
        }
        EXPECT_EQ(e.encoder->state()->fileCount, 1u);
    }
}

// Each way a block can fail: the skip is a warning and still counts the document (its statistics
// are not passed); open, write and close failures are logged with their statuses and fail it.
TEST(GLTFEncoderExport, FailingCallbacksGiveTheSkipWarningAndTheFileErrors) {
    StartedCodecs started;
    struct Case {
        const char* name;
        const wchar_t* format;
        mox::Status open;
        mox::Status write;
        mox::Status close;
        const wchar_t* message;
        mox::Status thrown;
    };
    const std::wstring prefix = L"Encoder 'com.vorn.mox.codecs.GLTFEncoder' : ";
    const std::vector<Case> cases = {
        {"skip", L"GLTF_GLB_WITH_SINGLE_BUFFER", mox::STATUS_FILE_ALREADY_EXISTS, mox::STATUS_OK, mox::STATUS_OK,
         L"must not override, skipping write operation of 'base_name_0.glb'.", mox::STATUS_OK},
        {"open", L"GLTF_GLB_WITH_SINGLE_BUFFER", mox::STATUS_FILE_WRITE_FAILED, mox::STATUS_OK, mox::STATUS_OK,
         L"failed to open file/block 'base_name_0.glb': Could not write to file.", mox::STATUS_ENCODE_FAILED},
        {"write", L"GLTF_JSON_WITH_EXTERNAL_DATA", mox::STATUS_OK, mox::STATUS_FILE_WRITE_FAILED, mox::STATUS_OK,
         L"failed to write file/block 'base_name_0.bin'.", mox::STATUS_ENCODE_FAILED},
        {"close", L"GLTF_JSON_WITH_EXTERNAL_DATA", mox::STATUS_OK, mox::STATUS_OK, mox::STATUS_FILE_WRITE_FAILED,
         L"failed to close file/block 'base_name_0.bin'.", mox::STATUS_ENCODE_FAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::CapturingLogHandler log;
        Export e([&](mox::AttributeMapBuilder& b) { b.setString(L"outputFormat", c.format); });
        e.output.openStatus = c.open;
        e.output.writeStatus = c.write;
        e.output.closeStatus = c.close;
        e.place(0);
        mox::Status thrown = mox::STATUS_OK;
        try {
            e.encoder->writeDocument(nullptr);
        } catch (const moxx::StatusException& x) {
            thrown = x.getStatus();
        }
        EXPECT_EQ(thrown, c.thrown);
        EXPECT_TRUE(logged(log, prefix + c.message)) << narrow(c.message);
        EXPECT_EQ(e.output.opens, e.output.closes + (c.open != mox::STATUS_OK ? 1u : 0u));
        EXPECT_TRUE(e.output.statistics.empty());
        EXPECT_EQ(e.encoder->state()->fileCount, thrown == mox::STATUS_OK ? 1u : 0u);
    }
}

TEST(GLTFEncoderExport, WithoutWriteLogNoStatisticsReachTheHost) {
    StartedCodecs started;
    Export e([](mox::AttributeMapBuilder& b) { b.setBool(L"writeLog", false); });
    e.place(0);
    e.encoder->writeDocument(nullptr);
    e.expectValid();
    EXPECT_EQ(std::count(e.output.calls.begin(), e.output.calls.end(), L"logStats"), 0);
}

// A host whose logStats throws after the document block was opened: the block is closed, the
// failure goes on.
TEST(GLTFEncoderExport, TheDocumentBlockIsClosedWhenTheWriteFails) {
    StartedCodecs started;
    Export e;
    e.output.throwInLogStats = true;
    e.place(0);
    EXPECT_THROW(e.encoder->writeDocument(nullptr), std::runtime_error);
    EXPECT_EQ(e.output.opens, 1u);
    EXPECT_EQ(e.output.closes, 1u);
}

// With JSON output and an existing buffer file, the document still names it.
TEST(GLTFEncoderExport, ASkippedBufferFileIsStillTheDocumentsBuffer) {
    StartedCodecs started;
    testsupport::CapturingLogHandler log;
    Export e([](mox::AttributeMapBuilder& b) {
        b.setString(L"outputFormat", L"GLTF_JSON_WITH_EXTERNAL_DATA");
        b.setString(L"existingFiles", L"SKIP");
    });
    e.output.openStatusOf[L"base_name_0.bin"] = mox::STATUS_FILE_ALREADY_EXISTS;
    e.place(0);
    EXPECT_NO_THROW(e.encoder->writeDocument(nullptr));
    EXPECT_TRUE(logged(log, L"Encoder 'com.vorn.mox.codecs.GLTFEncoder' : must not override, skipping write "
                            L"operation of 'base_name_0.bin'."));
    EXPECT_EQ(e.output.blocks.count(L"base_name_0.bin"), 0u);
    std::istringstream in(e.output.blocks.at(L"base_name_0.gltf"));
    const fx::gltf::Document d = fx::gltf::readTextDocument(in);
    ASSERT_EQ(d.buffers.size(), 1u);
    EXPECT_EQ(d.buffers[0].uri, "base_name_0.bin");
}

// A document without a single triangle is not written.
TEST(GLTFEncoderExport, ADocumentWithoutFacesIsSkippedWithAWarning) {
    StartedCodecs started;
    testsupport::CapturingLogHandler log;
    Export e;
    auto empty = std::make_unique<util::Mesh>();
    encodeprep::InitialShapeScene& scene = e.scene;
    e.encoder->state()->preparator->add(&e.cache, scene.shape(std::move(empty), 1), nullptr, {});
    e.encoder->writeDocument(nullptr);
    EXPECT_EQ(e.output.opens, 0u);
    EXPECT_TRUE(logged(log, L"Encoder 'com.vorn.mox.codecs.GLTFEncoder' : no geometry, skipping write operation of "
                            L"'base_name_0.glb'."));
    EXPECT_EQ(e.encoder->state()->fileCount, 1u);
}

} // namespace
