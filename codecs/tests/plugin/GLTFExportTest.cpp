#include "GLTFExportSupport.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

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
        ASSERT_EQ(e.run({texturedLot(L"lot")}, [&](mox::AttributeMapBuilder& b) { b.setString(L"outputFormat", f.option); }),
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
