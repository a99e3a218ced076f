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
