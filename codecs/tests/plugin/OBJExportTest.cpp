#include "OBJExportSupport.h"

#include "mox/Version.h"

#include <array>
#include <cfloat>

namespace {

using namespace objexport;

std::string header() {
    // An empty application text between "with " and " (based on".
    const std::wstring version = std::wstring(L"# created with  (based on ") + mox::getVersion()->fullNameWide +
                                 L", build date: " + mox::getVersion()->buildDateWide + L")";
    return narrow(version) + "\n# creation date: DATE\n\n";
}

// The bounding box of the "v" lines of an OBJ text: minimum x, y, z, then maximum x, y, z.
std::array<double, 6> positionBox(const std::string& text) {
    std::array<double, 6> box{DBL_MAX, DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX, -DBL_MAX};
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("v ", 0) != 0)
            continue;
        std::istringstream values(line.substr(2));
        for (int a = 0; a < 3; ++a) {
            double v = 0;
            values >> v;
            box[a] = std::min(box[a], v);
            box[a + 3] = std::max(box[a + 3], v);
        }
    }
    return box;
}

std::size_t lineCount(const std::string& text, const std::string& start) {
    std::size_t n = 0;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
        n += line.rfind(start, 0) == 0 ? 1 : 0;
    return n;
}

TEST(OBJExport, OneQuadGoldenWithRoundedCoordinates) {
    PluginLibrary library;
    OBJExport e;
    // Corners at 0.0004, 0.0016 and -1.5: written at the default precision 0.001.
    Lot lot{L"lot", {0.0004, 0, 0.0016, -1.5, 0, 2, 2, 0, 2, 2, 0, 0}, {0, 1, 2, 3}, {4}};
    ASSERT_EQ(e.run({lot}), mox::STATUS_OK);
    for (const auto& error : e.output.errors)
        ADD_FAILURE() << error.status << " " << narrow(error.message);
    EXPECT_EQ(e.files(), (std::vector<std::string>{"base_name.mtl", "base_name_0.obj"}));
    EXPECT_EQ(e.text("base_name_0.obj"), header() + "mtllib base_name.mtl\n\n"
                                                    "# mesh 'mesh_TownforgeMaterial' from geometry "
                                                    "'mesh_TownforgeMaterial'\n"
                                                    "v 0.000 0.000 0.002\nv -1.500 0.000 2.000\n"
                                                    "v 2.000 0.000 2.000\nv 2.000 0.000 0.000\n# 4 vertices\n\n"
                                                    "g TownforgeMaterial\ns off\nusemtl TownforgeMaterial\n"
                                                    "f 1 2 3 4\n# 1 face\n\n");
    e.expectOutsideReadersAgree("base_name_0.obj");
}

// Two boxes in one file without merging: the second mesh's positions and normals are numbered on
// from the first's, and every corner names its face normal with "//".
TEST(OBJExport, MeshesOfOneFileNumberOnAndCornersNameTheirNormals) {
    PluginLibrary library;
    OBJExport e(BOX_RULES);
    ASSERT_EQ(e.run({quadLot(L"a"), quadLot(L"b", 3)},
                    [](mox::AttributeMapBuilder& b) {
                        b.setString(L"meshGranularity", L"AS_GENERATED");
                        b.setString(L"vertexNormals", L"SET_ALL");
                    }),
              mox::STATUS_OK);
    for (const auto& error : e.output.errors)
        ADD_FAILURE() << error.status << " " << narrow(error.message);
    ASSERT_EQ(e.files(), (std::vector<std::string>{"base_name.mtl", "base_name_0.obj"}));
    const std::string text = e.text("base_name_0.obj");
    const std::string normals = "vn 0.000 -1.000 0.000\nvn 0.000 1.000 0.000\nvn -1.000 0.000 0.000\n"
                                "vn 0.000 0.000 1.000\nvn 1.000 0.000 0.000\nvn 0.000 0.000 -1.000\n"
                                "# 6 vertex normals\n\n";
    EXPECT_EQ(text, header() +
                        "mtllib base_name.mtl\n\n"
                        "# mesh 'a' from geometry 'a'\n"
                        "v 0.000 0.000 0.000\nv 0.000 0.000 1.000\nv 1.000 0.000 1.000\nv 1.000 0.000 0.000\n"
                        "v 0.000 2.000 0.000\nv 0.000 2.000 1.000\nv 1.000 2.000 1.000\nv 1.000 2.000 0.000\n"
                        "# 8 vertices\n\n" +
                        normals +
                        "g a\ns off\nusemtl TownforgeMaterial\n"
                        "f 2//1 1//1 4//1 3//1\nf 5//2 6//2 7//2 8//2\nf 1//3 2//3 6//3 5//3\n"
                        "f 2//4 3//4 7//4 6//4\nf 3//5 4//5 8//5 7//5\nf 4//6 1//6 5//6 8//6\n# 6 faces\n\n"
                        "# mesh 'b' from geometry 'b'\n"
                        "v 3.000 0.000 0.000\nv 3.000 0.000 1.000\nv 4.000 0.000 1.000\nv 4.000 0.000 0.000\n"
                        "v 3.000 2.000 0.000\nv 3.000 2.000 1.000\nv 4.000 2.000 1.000\nv 4.000 2.000 0.000\n"
                        "# 8 vertices\n\n" +
                        normals +
                        "g b\ns off\nusemtl TownforgeMaterial\n"
                        "f 10//7 9//7 12//7 11//7\nf 13//8 14//8 15//8 16//8\nf 9//9 10//9 14//9 13//9\n"
                        "f 10//10 11//10 15//10 14//10\nf 11//11 12//11 16//11 15//11\n"
                        "f 12//12 9//12 13//12 16//12\n# 6 faces\n\n");
    e.expectOutsideReadersAgree("base_name_0.obj");
}

// One file per initial shape, named after it; the blank of the base name stays in file names but
// not in the library name; a name that climbs out of the folder stays inside it.
TEST(OBJExport, StartShapeFilesAreNamedAfterTheirShapes) {
    PluginLibrary library;
    OBJExport e;
    ASSERT_EQ(e.run({quadLot(L"lot 1"), quadLot(L"../../x", 5)},
                    [](mox::AttributeMapBuilder& b) {
                        b.setString(L"fileGranularity", L"START_SHAPE");
                        b.setString(L"baseName", L"my model");
                    }),
              mox::STATUS_OK);
    // Exactly these entries: the climbing name became a plain file name inside the folder.
    const std::vector<std::string> names = {"my model_.._.._x.obj", "my model_lot 1.obj", "my_model.mtl"};
    EXPECT_EQ(e.files(), names);
    // Written while encoding: the first file is there when the first shape's progress is told.
    ASSERT_FALSE(e.output.filesAtProgress.empty());
    EXPECT_EQ(e.output.filesAtProgress[0], std::vector<std::string>{"my model_lot 1.obj"});
    for (const std::string& name : {names[0], names[1]}) {
        const std::string text = e.text(name);
        EXPECT_EQ(text.rfind(header() + "mtllib my_model.mtl\n\n", 0), 0u) << name;
        EXPECT_NE(text.find("\nf 1 2 3 4\n"), std::string::npos) << name; // each file counts from 1
        EXPECT_EQ(lineCount(text, "v "), 4u) << name;
        e.expectOutsideReadersAgree(name);
    }
}

// Under MEMORY_BUDGET a file is written as soon as the estimate reaches the budget (in
// megabytes), else once in finish; a budget of 0 or less never splits. Each lot's estimate is
// above one megabyte.
TEST(OBJExport, MemoryBudgetSplitsOnlyAPositiveBudget) {
    struct Case {
        std::int32_t budget;
        std::vector<std::string> afterFirstShape;
        std::vector<std::string> files;
    };
    PluginLibrary library;
    const std::vector<std::string> one = {"base_name.mtl", "base_name_0.obj"};
    for (const Case& c : {Case{1, {"base_name_0.obj"}, {"base_name.mtl", "base_name_0.obj", "base_name_1.obj"}},
                          Case{500, {}, one}, Case{0, {}, one}, Case{-1, {}, one}}) {
        SCOPED_TRACE(c.budget);
        OBJExport e;
        ASSERT_EQ(e.run({gridLot(L"a", 60), gridLot(L"b", 60)},
                        [&](mox::AttributeMapBuilder& b) { b.setInt(L"memoryBudget", c.budget); }),
                  mox::STATUS_OK);
        ASSERT_GE(e.output.filesAtProgress.size(), 2u);
        EXPECT_EQ(e.output.filesAtProgress[0], c.afterFirstShape);
        EXPECT_EQ(e.files(), c.files);
        std::size_t faces = 0;
        for (const std::string& name : c.files)
            if (name.ends_with(".obj")) {
                faces += lineCount(e.text(name), "f ");
                e.expectOutsideReadersAgree(name);
            }
        EXPECT_EQ(faces, 2u * 3600u);
    }
}

TEST(OBJExport, SkipLeavesAnExistingFileAndCountingGoesOn) {
    testsupport::CapturingLogHandler log;
    PluginLibrary library;
    OBJExport e;
    std::ofstream(e.folder.path() / "base_name_0.obj") << "keep\n";
    ASSERT_EQ(e.run({gridLot(L"a", 60), gridLot(L"b", 60)},
                    [](mox::AttributeMapBuilder& b) {
                        b.setInt(L"memoryBudget", 1);
                        b.setString(L"existingFiles", L"SKIP");
                    }),
              mox::STATUS_OK);
    EXPECT_TRUE(logged(log, L"Encoder 'com.vorn.mox.codecs.OBJEncoder' : must not override, skipping write "
                            L"operation of 'base_name_0.obj'."));
    EXPECT_EQ(e.files(), (std::vector<std::string>{"base_name.mtl", "base_name_0.obj", "base_name_1.obj"}));
    EXPECT_EQ(e.text("base_name_0.obj"), "keep\n");
    EXPECT_EQ(lineCount(e.text("base_name_1.obj"), "f "), 3600u);
    e.expectOutsideReadersAgree("base_name_1.obj");
}

TEST(OBJExport, WithoutMaterialsThereIsNoLibraryNoMtllibNoUsemtl) {
    PluginLibrary library;
    OBJExport e;
    ASSERT_EQ(e.run({quadLot(L"a")}, [](mox::AttributeMapBuilder& b) { b.setBool(L"includeMaterials", false); }),
              mox::STATUS_OK);
    EXPECT_EQ(e.files(), std::vector<std::string>{"base_name_0.obj"});
    const std::string text = e.text("base_name_0.obj");
    EXPECT_EQ(text.find("mtllib"), std::string::npos);
    EXPECT_EQ(text.find("usemtl"), std::string::npos);
    e.expectOutsideReadersAgree("base_name_0.obj");
}

// The first lot names a rule file nobody can resolve. With "errorFallback" true or absent the
// host hears of it from the encoder and the footprint is written; false lets the failure leave
// the encoder (the generate call reports it) and that lot is left out.
TEST(OBJExport, AnUnresolvableRuleFileFallsBackToTheFootprintUnlessForbidden) {
    struct Case {
        const char* name;
        int fallback; // -1 absent
        mox::Status status;
        std::size_t positions; // in the file
        const wchar_t* messageStart;
    };
    PluginLibrary library;
    for (const Case& c :
         {Case{"absent", -1, mox::STATUS_OK, 12, L"OBJEncoder::encode failed, exception caught: '"},
          Case{"true", 1, mox::STATUS_OK, 12, L"OBJEncoder::encode failed, exception caught: '"},
          Case{"false", 0, mox::STATUS_NOT_ALL_IS_GENERATED, 8, L"mox::generate failed, exception caught: '"}}) {
        SCOPED_TRACE(c.name);
        OBJExport e(BOX_RULES);
        Lot missing = quadLot(L"missing");
        missing.ruleFile = L"nowhere.lbc";
        ASSERT_EQ(e.run({missing, quadLot(L"good", 3)},
                        [&](mox::AttributeMapBuilder& b) {
                            if (c.fallback >= 0)
                                b.setBool(L"errorFallback", c.fallback == 1);
                        }),
                  c.status);
        ASSERT_EQ(e.output.errors.size(), 1u);
        EXPECT_EQ(e.output.errors[0].index, 0u);
        const std::wstring& message = e.output.errors[0].message;
        EXPECT_NE(e.output.errors[0].status, mox::STATUS_OK);
        EXPECT_EQ(message.rfind(c.messageStart, 0), 0u) << narrow(message);
        EXPECT_NE(message.find(L"'nowhere.lbc'"), std::wstring::npos) << narrow(message);
        ASSERT_EQ(e.files(), (std::vector<std::string>{"base_name.mtl", "base_name_0.obj"}));
        const std::string text = e.text("base_name_0.obj");
        // The good lot's box (8 corners) and, when it stands in, the flat footprint (4).
        EXPECT_EQ(lineCount(text, "v "), c.positions);
        e.expectOutsideReadersAgree("base_name_0.obj");
    }
}

TEST(OBJExport, WriteLogStatisticsReachTheHost) {
    PluginLibrary library;
    OBJExport e(BOX_RULES);
    ASSERT_EQ(e.run({quadLot(L"a")}, [](mox::AttributeMapBuilder& b) { b.setBool(L"writeLog", true); }),
              mox::STATUS_OK);
    ASSERT_EQ(e.output.statistics.size(), 2u);
    const auto& geometry = e.output.statistics[0];
    EXPECT_EQ(geometry.type, mox::CT_GEOMETRY);
    EXPECT_EQ(geometry.indices, std::vector<std::size_t>{0});
    EXPECT_EQ(geometry.map->getInt(L"Total Polygons"), 6);
    EXPECT_EQ(geometry.map->getInt(L"Total Meshes"), 1);
    std::size_t n = 0;
    const std::int32_t* polygons = geometry.map->getIntArray(L"Polygons", &n);
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(polygons[0], 6);
    const wchar_t* const* used = geometry.map->getStringArray(L"Material", &n);
    ASSERT_EQ(n, 1u);
    const std::string text = e.text("base_name_0.obj");
    EXPECT_NE(text.find("usemtl " + narrow(used[0]) + "\n"), std::string::npos);

    const auto& materials = e.output.statistics[1];
    EXPECT_EQ(materials.type, mox::CT_MATERIAL);
    EXPECT_EQ(materials.map->getInt(L"Total Materials"), 1);
    const wchar_t* const* names = materials.map->getStringArray(L"Name", &n);
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(std::wstring(names[0]), std::wstring(used[0]));
    e.expectOutsideReadersAgree("base_name_0.obj");
}

// The local offset moves each start shape's model to the origin (centre or bottom centre of
// what it added, or of its footprint); the global offset is added on top.
TEST(OBJExport, LocalAndGlobalOffsetsMoveTheModel) {
    struct Case {
        const wchar_t* mode;
        std::array<double, 3> global;
        std::array<double, 6> box;
    };
    PluginLibrary library;
    for (const Case& c : {Case{L"NONE", {0, 0, 0}, {10, 0, 20, 11, 2, 21}},
                          Case{L"MODEL_CENTROID", {0, 0, 0}, {-0.5, -1, -0.5, 0.5, 1, 0.5}},
                          Case{L"MODEL_CENTROID_BOTTOM", {1, 0, 0}, {0.5, 0, -0.5, 1.5, 2, 0.5}},
                          Case{L"SHAPE_CENTROID", {0, 0, 0}, {-0.5, 0, -0.5, 0.5, 2, 0.5}},
                          Case{L"SHAPE_CENTROID_BOTTOM", {0, 5, 0}, {-0.5, 5, -0.5, 0.5, 7, 0.5}}}) {
        SCOPED_TRACE(narrow(c.mode));
        OBJExport e(BOX_RULES);
        ASSERT_EQ(e.run({quadLot(L"a", 10, 20)},
                        [&](mox::AttributeMapBuilder& b) {
                            b.setString(L"fileGranularity", L"START_SHAPE");
                            b.setString(L"localOffset", c.mode);
                            b.setFloatArray(L"globalOffset", c.global.data(), 3);
                        }),
                  mox::STATUS_OK);
        EXPECT_EQ(positionBox(e.text("base_name_a.obj")), c.box);
        e.expectOutsideReadersAgree("base_name_a.obj");
    }
}

} // namespace

namespace {

// A textured footprint: with the plug-in's PNG encoder the MTL names the written image, which
// pngcheck accepts; without one the library fails with status 20, the log names the encoder, and
// "errorFallback" decides whether that ends the export.
TEST(OBJExport, TexturesGoThroughThePluginsTextureEncoders) {
    PluginLibrary library;
    mox::Status status = mox::STATUS_OK;
    const mox::EncoderInfo* png = mox::createEncoderInfo(L"com.vorn.mox.codecs.PNGEncoder", &status);
    if (png != nullptr)
        png->destroy();
    Lot lot = quadLot(L"lot");
    lot.texture = L"builtin:uvtest.png";
    lot.uvs = {0, 0, 0, 1, 1, 1, 1, 0};
    for (const bool fallback : {true, false}) {
        SCOPED_TRACE(fallback);
        testsupport::CapturingLogHandler log({mox::LOG_ERROR});
        OBJExport e;
        const mox::Status generated =
            e.run({lot}, [&](mox::AttributeMapBuilder& b) { b.setBool(L"errorFallback", fallback); });
        const std::string mtl = e.text("base_name.mtl");
        if (png != nullptr) {
            EXPECT_EQ(generated, mox::STATUS_OK);
            EXPECT_NE(mtl.find("map_Kd uvtest.png\n"), std::string::npos) << mtl;
            const fs::path image = e.folderPath() / "uvtest.png";
            ASSERT_TRUE(fs::exists(image));
            EXPECT_EQ(testsupport::runCommand("pngcheck -q " + testsupport::shellQuote(image.string())).exitCode, 0);
            continue;
        }
        EXPECT_EQ(status, mox::STATUS_ENCODER_NOT_FOUND);
        EXPECT_EQ(mtl.find("map_Kd"), std::string::npos) << mtl;
        EXPECT_EQ(generated == mox::STATUS_OK, fallback);
        const auto lines = log.messages();
        EXPECT_NE(std::find(lines.begin(), lines.end(), L"Unknown encoder id 'com.vorn.mox.codecs.PNGEncoder'."),
                  lines.end());
    }
}

} // namespace
