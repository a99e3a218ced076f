#include "GLTFExportSupport.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <set>

namespace {

using namespace gltfexport;

struct Format {
    const char* name;
    const wchar_t* option;
    std::vector<std::string> files;
};

const std::vector<Format> FORMATS = {
    {"GLB", L"GLTF_GLB_WITH_SINGLE_BUFFER", {"base_name_0.glb"}},
    {"JSON", L"GLTF_JSON_WITH_EXTERNAL_DATA", {"base_name_0.bin", "base_name_0.gltf", "base_name_0.png"}},
};

// A textured box in both forms: the validator, assimp and the written data agree on 12
// triangles with positions, coordinates and the image, POSITION's bounds are those of its data,
// and GLB keeps every view 4-aligned.
TEST(GLTFExport, ATexturedBoxInBothFormsPassesTheValidatorAndAssimp) {
    PluginLibrary library;
    for (const Format& f : FORMATS) {
        SCOPED_TRACE(f.name);
        OBJExport e(BOX_RULES, GLTF_ENCODER);
        ASSERT_EQ(
            e.run({texturedLot(L"lot")}, [&](mox::AttributeMapBuilder& b) { b.setString(L"outputFormat", f.option); }),
            mox::STATUS_OK);
        for (const auto& error : e.output.errors)
            ADD_FAILURE() << error.status << " " << narrow(error.message);
        EXPECT_EQ(e.files(), f.files);
        const fs::path document = e.folderPath() / f.files[f.files.size() == 1 ? 0 : 1];
        expectValid(document);
        const Written w = readWritten(document);
        std::size_t triangles = 0;
        for (std::size_t m = 0; m < w.document["meshes"].size(); ++m) {
            const std::size_t position = w.attribute(m, "POSITION");
            const std::vector<float> p = w.floats(position);
            ASSERT_EQ(p.size() % 9, 0u);
            triangles += p.size() / 9;
            std::vector<float> low(3, FLT_MAX), high(3, -FLT_MAX);
            for (std::size_t i = 0; i < p.size(); ++i) {
                low[i % 3] = std::min(low[i % 3], p[i]);
                high[i % 3] = std::max(high[i % 3], p[i]);
            }
            EXPECT_EQ(w.document["accessors"][position]["min"].get<std::vector<float>>(), low);
            EXPECT_EQ(w.document["accessors"][position]["max"].get<std::vector<float>>(), high);
            EXPECT_EQ(w.document["accessors"][position].value("count", 0u), p.size() / 3);
        }
        EXPECT_EQ(triangles, 12u);
        EXPECT_EQ(w.document["images"].size(), 1u);
        if (std::string(f.name) == "GLB") {
            for (const auto& view : w.document["bufferViews"])
                EXPECT_EQ(view.value("byteOffset", 0u) % 4, 0u) << view.dump();
        }
        if (testsupport::haveProgram("assimp")) {
            EXPECT_EQ(codecstest::assimpMeshCounts(document).faces, 12u);
        } else {
            MOX_SKIP_WITHOUT_CHECKER("assimp not installed");
        }
    }
}

} // namespace

namespace {

// A quad whose corners name the normal (0, 1, 0) and a triangle in the plane z = 0 without
// normals, as an OBJ asset.
const std::string ASSET_OBJ = "v 0 0 0\nv 1 0 0\nv 1 0 1\nv 0 0 1\nv 0 1 0\nvn 0 1 0\n"
                              "f 1//1 4//1 3//1 2//1\nf 1 2 5\n";

struct AssetExport {
    std::string obj = ASSET_OBJ;
    OBJExport e{FOOTPRINT_RULES, GLTF_ENCODER, {{L"asset.obj", codecstest::memoryURI(obj, L".obj")}}};

    Lot lot(const std::wstring& name) const {
        Lot l = quadLot(name);
        l.geometryKey = L"asset.obj";
        return l;
    }
};

// Every node but the scene's roots has exactly one parent.
void expectTree(const json& document) {
    std::vector<int> parents(document["nodes"].size(), 0);
    for (const auto& node : document["nodes"])
        for (const auto& child : node.value("children", json::array()))
            ++parents.at(child.get<std::size_t>());
    for (const auto& root : document["scenes"][0]["nodes"])
        EXPECT_EQ(parents.at(root.get<std::size_t>()), 0);
    for (std::size_t i = 0; i < parents.size(); ++i)
        EXPECT_LE(parents[i], 1) << "node " << i;
}

// Without instancing or merging every initial shape keeps its own mesh, vertex data and node,
// each node with the identity matrix.
TEST(GLTFExport, AsGeneratedWritesEveryMeshOnItsOwnUnderIdentityMatrices) {
    PluginLibrary library;
    AssetExport a;
    ASSERT_EQ(a.e.run({a.lot(L"a"), a.lot(L"b")},
                      [&](mox::AttributeMapBuilder& b) { b.setString(L"meshGranularity", L"AS_GENERATED"); }),
              mox::STATUS_OK);
    for (const auto& error : a.e.output.errors)
        ADD_FAILURE() << error.status << " " << narrow(error.message);
    const fs::path file = a.e.folderPath() / "base_name_0.glb";
    expectValid(file);
    const Written w = readWritten(file);
    EXPECT_EQ(w.document["scenes"][0]["nodes"].size(), 2u);
    expectTree(w.document);
    for (const auto& node : w.document["nodes"])
        EXPECT_FALSE(node.contains("matrix")) << node.dump();
    EXPECT_EQ(w.document["meshes"].size(), 2u);
    EXPECT_EQ(w.document["accessors"].size(), 4u); // POSITION and NORMAL of each
    EXPECT_EQ(w.document["buffers"][0]["byteLength"].get<std::size_t>(), 2u * 2u * 9u * 12u);
}

// A face without normals in a mesh with normals gets its face normal at its corners.
TEST(GLTFExport, FacesWithoutNormalsGetTheirFaceNormal) {
    PluginLibrary library;
    AssetExport a;
    ASSERT_EQ(a.e.run({a.lot(L"a")}), mox::STATUS_OK);
    const fs::path file = a.e.folderPath() / "base_name_0.glb";
    expectValid(file);
    const Written w = readWritten(file);
    ASSERT_TRUE(w.hasAttribute(0, "NORMAL"));
    const std::vector<float> n = w.floats(w.attribute(0, "NORMAL"));
    const std::vector<float> p = w.floats(w.attribute(0, "POSITION"));
    ASSERT_EQ(n.size(), 27u);
    ASSERT_EQ(p.size(), 27u);
    for (std::size_t t = 0; t < 3; ++t) {
        // The triangle of the asset is the one with a corner at y = 1.
        const bool upright = p[9 * t + 1] == 1.0f || p[9 * t + 4] == 1.0f || p[9 * t + 7] == 1.0f;
        const std::vector<float> expected = upright ? std::vector<float>{0, 0, 1} : std::vector<float>{0, 1, 0};
        for (std::size_t k = 0; k < 9; ++k)
            EXPECT_NEAR(n[9 * t + k], expected[k % 3], 1e-6) << "triangle " << t;
    }
}

} // namespace

#include "unit/RecordingOutput.h"

#include "moxx/DataBackend.h"
#include "moxx/Geometry.h"
#include "moxx/Material.h"
#include "moxx/Mesh.h"

namespace {

std::wstring fileURI(const fs::path& file) {
    return moxx::URIUtils::createFileURI(moxx::URIUtils::percentEncode(file.wstring()))->getWideString();
}

// Our glTF decoder (through the file adaptor) reads back the triangles, the texture coordinates
// of the textured faces, the material and the colour map's pixels from both forms.
TEST(GLTFExport, OurDecoderReadsBackTrianglesCoordinatesAndTheImage) {
    Library library({L"" MOX_CODECS_DIR, L"" MOX_ADAPTORS_DIR});
    const auto original = moxx::DataBackend::resolveTexture(nullptr, L"builtin:uvtest.png", nullptr, nullptr);
    ASSERT_TRUE(original);
    for (const Format& f : FORMATS) {
        SCOPED_TRACE(f.name);
        OBJExport e(FOOTPRINT_RULES, GLTF_ENCODER);
        ASSERT_EQ(
            e.run({texturedLot(L"lot")}, [&](mox::AttributeMapBuilder& b) { b.setString(L"outputFormat", f.option); }),
            mox::STATUS_OK);
        const std::wstring uri = fileURI(e.folderPath() / f.files[f.files.size() == 1 ? 0 : 1]);
        std::wstring warnings;
        std::shared_ptr<moxx::Geometry> geometry;
        if (f.files.size() == 1) {
            // A host's entry that may embed resources, so that the GLB's image resolves as an asset.
            mox::ResolveMapBuilder* builder = mox::ResolveMapBuilder::create();
            EXPECT_EQ(builder->addEntry(L"model.glb", uri.c_str(), 0), mox::STATUS_OK);
            const ResolveMapPtr map(dynamic_cast<const moxx::ResolveMap*>(builder->createResolveMap()));
            builder->destroy();
            geometry = moxx::DataBackend::resolveGeometry(nullptr, L"model.glb", map.get(), &warnings);
        } else {
            geometry = moxx::DataBackend::resolveGeometry(nullptr, uri, nullptr, &warnings);
        }
        ASSERT_TRUE(geometry);
        expectValid(e.folderPath() / f.files[f.files.size() == 1 ? 0 : 1]);
        EXPECT_EQ(warnings, L"");
        ASSERT_EQ(geometry->getMeshes().size(), 1u);
        const moxx::Mesh& mesh = *geometry->getMeshes()[0];
        EXPECT_EQ(mesh.getFaceCount(), 2u);
        ASSERT_GE(mesh.getUVSetsCount(), 1u);
        // The quad's corners (0, 0), (0, 1), (1, 1), (1, 0) in the written orientation.
        std::vector<double> uvs = mesh.getUVCoords(0);
        std::set<std::pair<double, double>> corners;
        for (std::size_t i = 0; i + 1 < uvs.size(); i += 2)
            corners.insert({uvs[i], uvs[i + 1]});
        EXPECT_EQ(corners, (std::set<std::pair<double, double>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
        ASSERT_FALSE(mesh.getMaterials().empty());
        const auto& colourMaps = mesh.getMaterials()[0]->diffuseMap();
        ASSERT_FALSE(colourMaps.empty());
        ASSERT_TRUE(colourMaps[0] && colourMaps[0]->isValid());
        EXPECT_EQ(colourMaps[0]->getWidth(), original->getWidth());
        EXPECT_EQ(colourMaps[0]->getFormat(), original->getFormat());
        ASSERT_EQ(colourMaps[0]->getBufferSize(), original->getBufferSize());
        EXPECT_EQ(std::memcmp(colourMaps[0]->getBuffer(), original->getBuffer(), original->getBufferSize()), 0);
    }
}

// One document per initial shape that produced shapes, named after it; with a budget of 0 one
// document at the end; without materials one default material for every primitive.
TEST(GLTFExport, FileGranularityBudgetAndTheDefaultMaterial) {
    PluginLibrary library;
    {
        OBJExport e(BOX_RULES, GLTF_ENCODER);
        ASSERT_EQ(e.run({quadLot(L"a"), quadLot(L"b", 3)},
                        [](mox::AttributeMapBuilder& b) { b.setString(L"fileGranularity", L"START_SHAPE"); }),
                  mox::STATUS_OK);
        EXPECT_EQ(e.files(), (std::vector<std::string>{"base_name_a.glb", "base_name_b.glb"}));
        expectValid(e.folderPath() / "base_name_a.glb");
        ASSERT_FALSE(e.output.filesAtProgress.empty());
        EXPECT_EQ(e.output.filesAtProgress[0], std::vector<std::string>{"base_name_a.glb"});
    }
    {
        OBJExport e(BOX_RULES, GLTF_ENCODER);
        ASSERT_EQ(e.run({gridLot(L"a", 60), gridLot(L"b", 60)},
                        [](mox::AttributeMapBuilder& b) {
                            b.setInt(L"memoryBudget", 0);
                            b.setBool(L"includeMaterials", false);
                        }),
                  mox::STATUS_OK);
        EXPECT_EQ(e.files(), std::vector<std::string>{"base_name_0.glb"});
        EXPECT_TRUE(e.output.filesAtProgress.front().empty());
        const fs::path file = e.folderPath() / "base_name_0.glb";
        expectValid(file);
        const Written w = readWritten(file);
        ASSERT_EQ(w.document["materials"].size(), 1u);
        EXPECT_EQ(w.document["materials"][0]["name"], "TownforgeMaterial");
        for (const auto& mesh : w.document["meshes"])
            EXPECT_EQ(mesh["primitives"][0].value("material", -1), 0);
    }
}

// The first document's open fails: that shape's collection is dropped and the host hears of it;
// the next shape starts a new collection under the same file number (made unique against the
// name the failed one took).
class FailingFirstOpen final : public codecstest::RecordingOutput {
public:
    std::vector<std::wstring> names;
    std::uint64_t open(const wchar_t* id, mox::ContentType type, const wchar_t* name, StringEncoding encoding,
                       OpenMode mode, mox::Status* status) override {
        names.emplace_back(name);
        openStatus = names.size() == 1 ? mox::STATUS_FILE_WRITE_FAILED : mox::STATUS_OK;
        return RecordingOutput::open(id, type, name, encoding, mode, status);
    }
};

TEST(GLTFExport, AFailedDocumentDropsItsShapesAndTheNextStartsAnew) {
    PluginLibrary library;
    OBJExport e(FOOTPRINT_RULES, GLTF_ENCODER);
    FailingFirstOpen output;
    // Each grid's estimate is above one megabyte: a document per shape.
    EXPECT_EQ(e.run(
                  {gridLot(L"a", 60), gridLot(L"b", 60)},
                  [](mox::AttributeMapBuilder& b) { b.setInt(L"memoryBudget", 1); }, &output),
              mox::STATUS_NOT_ALL_IS_GENERATED);
    EXPECT_EQ(output.names, (std::vector<std::wstring>{L"base_name_0.glb", L"base_name_0_1.glb"}));
    std::size_t errors = 0;
    for (const auto& call : output.calls)
        errors += call.rfind(L"generateError 0 43", 0) == 0 ? 1 : 0;
    EXPECT_EQ(errors, 1u);
    // Only shape b's 3,600 quads: 7,200 triangles of 36 bytes of positions (no normals or UVs).
    EXPECT_GE(output.position, 7200u * 36u);
    EXPECT_LT(output.position, 2u * 7200u * 36u);
}

} // namespace

namespace {

// A shape whose rule leaves no shape adds nothing: alone it writes no document, beside another
// it does not delay or rename that one's.
TEST(GLTFExport, AShapeWithoutLeavesChangesNothing) {
    PluginLibrary library;
    const std::vector<std::uint8_t> nil = testsupport::lbc::assemble(ruleFile("    invokestatic builtin:NIL()V\n"));
    const Entries assets = {
        {L"nil.lbc", moxx::URIUtils::createMemoryURI(nil.data(), nil.size(), L".lbc")->getWideString()}};
    Lot empty = quadLot(L"empty");
    empty.ruleFile = L"nil.lbc";
    {
        OBJExport e(FOOTPRINT_RULES, GLTF_ENCODER, assets);
        ASSERT_EQ(e.run({empty}), mox::STATUS_OK);
        EXPECT_TRUE(e.files().empty());
    }
    {
        OBJExport e(FOOTPRINT_RULES, GLTF_ENCODER, assets);
        ASSERT_EQ(e.run({empty, quadLot(L"b"), empty},
                        [](mox::AttributeMapBuilder& b) { b.setString(L"fileGranularity", L"START_SHAPE"); }),
                  mox::STATUS_OK);
        EXPECT_EQ(e.files(), std::vector<std::string>{"base_name_b.glb"});
        expectValid(e.folderPath() / "base_name_b.glb");
    }
}

} // namespace
