// FBX materials, textures and the write-log statistics, read back from generated files.
#include "FBXExportSupport.h"

#include "TextureFixtures.h"
#include "fbx/FBXEncoder.h"
#include "fbx/FBXFactories.h"
#include "fbx/file/ObjectGraph.h"
#include "moxx/MaterialBuilder.h"
#include "moxx/TextureBuilder.h"

namespace {

using namespace fbxtest;

// Generates small lots with chosen rules and export options, then checks the materials, textures,
// texture files and statistics that result. Most tests run a Generation into a MemoryRecorder,
// parse the recorded FBX bytes with ReadBack and compare the objects found there with the streams
// and statistics the recorder kept. The lots and helper functions at the top supply the input and
// read single values out of the parsed records. The last test calls the texture step directly on
// an encoder state it prepares itself.
const std::vector<double> UNIT_UVS{0, 0, 0, 1, 1, 1, 1, 0};

// A textured quad with UV sets 0 to 4, so every slot keeps its texture.
Lot texturedLot(const std::wstring& name, double x = 0, const std::wstring& ruleFile = {}) {
    Lot lot = quadLot(name, x);
    // All five sets carry the same coordinates, so a test tells the slots apart by set number: the
    // tests below expect the colour map on set 0, the dirt map on set 2 and the opacity map on set
    // 4.
    for (std::uint32_t set = 0; set < 5; ++set)
        lot.uvSets.push_back({set, UNIT_UVS});
    // The name is a key from assets(), so a Generation that is to find this texture must be given
    // those assets.
    lot.texture = L"rgb.png";
    // Left empty, the lot runs on the rules given to the Generation; otherwise the name must match
    // a rule asset passed along with the textures.
    lot.ruleFile = ruleFile;
    return lot;
}

// Reads the first property of a child record. The marker "(none)" stands for a missing child or
// one without properties, which keeps that case apart from a value that is present but empty, as
// RelativeFilename is for embedded textures.
std::string text(const fbx::Record& object, const std::string& child) {
    const fbx::Record* r = object.child(child);
    return r != nullptr && !r->properties.empty() ? r->properties[0].text : std::string("(none)");
}

// Looks the name up in the object's Properties70 block and returns its value as text, or "(none)"
// when there is no such property, so a failed comparison shows that it was missing.
std::string property(const fbx::Record& object, const std::string& name) {
    const fbx::Record* p = fbx::findPropertyIn(object.child("Properties70"), name);
    return p != nullptr ? fbx::propertyText(*p) : std::string("(none)");
}

// Copies the array into strings of its own, so the result does not depend on the map's lifetime. A
// null array gives an empty vector, because the length is then taken as 0; callers check the size
// before they index.
std::vector<std::wstring> stringArray(const MapPtr& map, const wchar_t* key) {
    std::size_t n = 0;
    const wchar_t* const* values = map->getStringArray(key, &n);
    return std::vector<std::wstring>(values, values + (values != nullptr ? n : 0));
}

// Works like stringArray: a null array yields an empty vector instead of a read through a null
// pointer.
std::vector<std::int32_t> intArray(const MapPtr& map, const wchar_t* key) {
    std::size_t n = 0;
    const std::int32_t* values = map->getIntArray(key, &n);
    return std::vector<std::int32_t>(values, values + (values != nullptr ? n : 0));
}

// Keeps one mesh per shape. Three separate quads give three meshes with it, but a single merged
// mesh without it, so tests that compare nodes or count rows per shape need it.
const Options AS_GENERATED = [](mox::AttributeMapBuilder& b) { b.setString(L"meshGranularity", L"AS_GENERATED"); };

// googletest builds a new fixture for each test, so every test gets its own temp folder. The
// codecs are declared first and therefore start before the other members and go away after them.
class FBXMaterials : public ::testing::Test {
protected:
    StartedCodecs started;
    TextureFixtures fixtures;
    testsupport::TempDir dir;

    // Adds the two images to whatever assets the caller passes, typically rule files. The key
    // grey.png holds the bytes of grey-alpha.png, so an image with alpha hides behind the plain
    // name.
    std::vector<std::pair<std::wstring, std::string>>
    assets(std::vector<std::pair<std::wstring, std::string>> more = {}) {
        more.push_back({L"rgb.png", fixtures.bytes("rgb.png")});
        more.push_back({L"grey.png", fixtures.bytes("grey-alpha.png")});
        return more;
    }
};

// Equal materials are one FBX material; the kind follows the specular colour and reflectivity
// against the single-precision 1e-6.
TEST_F(FBXMaterials, EqualMaterialsAreOneAndTheKindFollowsTheSpecular) {
    // The rule attributes to set for one run and the shading model expected in the file.
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, double>> values;
        const char* shading;
    };
    // Rounded to single precision, 1e-6 is about 9.99999997e-7, a little below the double 1e-6.
    // The reflectivity case therefore sits right at the threshold and must still give phong, while
    // 5e-7 is clearly below it.
    for (const Case& c :
         {Case{"defaults", {}, "lambert"}, Case{"specular 1e-3", {{"material.specular.r", 0.001}}, "phong"},
          Case{"all 5e-7, reflectivity 0",
               {{"material.specular.r", 5e-7},
                {"material.specular.g", 5e-7},
                {"material.specular.b", 5e-7},
                {"material.reflectivity", 0}},
               "lambert"},
          Case{"reflectivity 1e-6", {{"material.reflectivity", 1e-6}}, "phong"}}) {
        SCOPED_TRACE(c.name);
        Generation g(materialRules(c.values));
        MemoryRecorder out;
        // The two quads have equal materials but stay separate meshes, so sharing one material
        // shows up as two nodes that refer to the same object.
        ASSERT_EQ(g.run({quadLot(L"a"), quadLot(L"b", 3)}, out, AS_GENERATED), mox::STATUS_OK);
        const ReadBack back(fbxBytes(out));
        ASSERT_TRUE(back.ok()) << back.error;
        const auto materials = back.objects("Material");
        ASSERT_EQ(materials.size(), 1u);
        EXPECT_EQ(text(*materials[0], "ShadingModel"), c.shading);
        EXPECT_EQ(back.scene->root()->children().size(), 2u);
        // Each node's material is compared with the first node's by id, as two materials with
        // equal values would still have different ids.
        for (const fbx::Node* node : back.scene->root()->children()) {
            ASSERT_EQ(node->materials().size(), 1u);
            EXPECT_EQ(node->materials()[0]->uniqueId(), back.scene->root()->children()[0]->materials()[0]->uniqueId());
        }
        expectReadersAccept(fbxBytes(out), dir.path());
    }
}

TEST_F(FBXMaterials, WithoutMaterialsOneDefaultMaterialAndNoTextureFile) {
    // The rule sets a specular colour and one lot has a texture, so both would leave traces in the
    // file if includeMaterials were ignored.
    Generation g(materialRules({{"material.specular.r", 0.5}}), assets());
    MemoryRecorder out;
    ASSERT_EQ(g.run({texturedLot(L"a"), quadLot(L"b", 3)}, out,
                    [](mox::AttributeMapBuilder& b) {
                        b.setBool(L"includeMaterials", false);
                        b.setString(L"meshGranularity", L"AS_GENERATED");
                    }),
              mox::STATUS_OK);
    EXPECT_EQ(out.names(), std::vector<std::wstring>{L"base_name_0.fbx"}) << "no texture file";
    const ReadBack back(fbxBytes(out));
    ASSERT_TRUE(back.ok()) << back.error;
    // The nodes share the one default material, which the export settings leave out of the file.
    EXPECT_TRUE(back.objects("Material").empty());
    EXPECT_TRUE(back.objects("Texture").empty());
    EXPECT_EQ(back.scene->root()->children().size(), 2u);
    expectReadersAccept(fbxBytes(out), dir.path());
}

// A colour map and a dirt map: file textures for UV sets 0 and 2 in one layered texture, the
// first laid over, the second modulating; the texture files are written once.
TEST_F(FBXMaterials, ColourAndDirtMapsLayerTheirTextures) {
    // The colour map comes from the lot's own texture and the dirt map from the rule, which gives
    // the diffuse channel two textures to combine.
    Generation g(materialRules({}, {{"material.dirtmap", "grey.png"}}), assets());
    MemoryRecorder out;
    ASSERT_EQ(g.run({texturedLot(L"a")}, out), mox::STATUS_OK);
    const std::string bytes = fbxBytes(out);
    const ReadBack back(bytes);
    ASSERT_TRUE(back.ok()) << back.error;
    const auto textures = back.objects("Texture");
    ASSERT_EQ(textures.size(), 2u);
    // The file textures appear in slot order, colour before dirt, and name the UV set of their
    // slot.
    EXPECT_EQ(property(*textures[0], "UVSet"), "uvSet0");
    EXPECT_EQ(property(*textures[1], "UVSet"), "uvSet2");
    const auto layered = back.objects("LayeredTexture");
    ASSERT_EQ(layered.size(), 1u);
    const fbx::SurfaceMaterial& material = *back.scene->meshes().at(0)->firstNode()->materials().at(0);
    const auto diffuse = material.layeredTextures("DiffuseColor");
    // A channel with two textures holds one layered texture; with a colour map alone, as in the
    // bump map test below, DiffuseColor holds the file texture directly.
    ASSERT_EQ(diffuse.size(), 1u);
    EXPECT_EQ(diffuse[0]->name(), "DiffuseLayeredTexture");
    // The modes follow the order of the textures: 4 belongs to the colour map laid over, 2 to the
    // dirt map that modulates.
    EXPECT_EQ(diffuse[0]->blendModes(), (std::vector<int>{4, 2}));
    ASSERT_EQ(diffuse[0]->textures().size(), 2u);
    EXPECT_EQ(out.streams.size(), 3u) << "two texture files and the model";
    const std::wstring written = streamWithExtension(out, L".png");
    // Two PNG streams exist at this point, and the one the helper picks has to be the colour map's
    // file.
    EXPECT_EQ(diffuse[0]->textures()[0]->fileName(), narrow(written));
    const AssimpInfo info = expectReadersAccept(bytes, dir.path());
    MOX_FBX_NEED_ASSIMP(info);
    EXPECT_EQ(info.materials.size(), 1u);
}

// One texture under two scales: two file textures naming one file.
TEST_F(FBXMaterials, OneTextureWithTwoScalesIsTwoFileTexturesAndOneFile) {
    // Both lots use rgb.png, but the second runs rules that double the scale in u, so the
    // materials differ only in how they place the image.
    Generation g(FOOTPRINT_RULES, assets({ruleAsset(L"scaled.lbc", materialRules({{"material.colormap.su", 2}}))}));
    MemoryRecorder out;
    ASSERT_EQ(g.run({texturedLot(L"a"), texturedLot(L"b", 3, L"scaled.lbc")}, out, AS_GENERATED), mox::STATUS_OK);
    const ReadBack back(fbxBytes(out));
    ASSERT_TRUE(back.ok()) << back.error;
    const auto textures = back.objects("Texture");
    ASSERT_EQ(textures.size(), 2u);
    EXPECT_EQ(text(*textures[0], "FileName"), text(*textures[1], "FileName"));
    // A set leaves the order of the two textures open and still fails if both had the same scale.
    std::set<std::vector<double>> scales;
    for (const fbx::Record* t : textures)
        scales.insert(fbx::propertyNumbers(*fbx::findPropertyIn(t->child("Properties70"), "Scaling")));
    EXPECT_EQ(scales, (std::set<std::vector<double>>{{1, 1, 1}, {2, 1, 1}}));
    EXPECT_EQ(out.streams.size(), 2u) << "one texture file and the model";
}

// Where texture files go and how the FBX file names them.
TEST_F(FBXMaterials, TextureFilesByCollectingAndEmbedding) {
    const std::string outputPath = (dir.path() / "out").string();
    const std::string tempPath = (dir.path() / "temp").string();
    // The temp folder must exist before the embedding runs, because a missing one sends the files
    // to the output path instead. The output folder is created only in the block that writes to it
    // on disk.
    std::filesystem::create_directories(tempPath);
    Generation g(FOOTPRINT_RULES, assets());
    {
        MemoryRecorder out;
        ASSERT_EQ(g.run({texturedLot(L"a")}, out,
                        [&](mox::AttributeMapBuilder& b) {
                            // The texture comes from memory and has no file of its own to refer
                            // to, so it has to be written even with collecting off.
                            b.setBool(L"collectTextures", false);
                            b.setString(L"outputPath", util::StringUtils::fromUTF8(outputPath).c_str());
                        }),
                  mox::STATUS_OK);
        const std::string written = narrow(streamWithExtension(out, L".png"));
        ASSERT_FALSE(written.empty()) << "a texture in memory is written anyway";
        const ReadBack back(fbxBytes(out));
        const auto textures = back.objects("Texture");
        ASSERT_EQ(textures.size(), 1u);
        // The relative name is the bare stream name, while FileName puts the output path in front
        // of it.
        EXPECT_EQ(text(*textures[0], "RelativeFilename"), written);
        EXPECT_EQ(text(*textures[0], "FileName"), outputPath + "/" + written);
        EXPECT_TRUE(back.objects("Video").empty());
    }
    // The options are the same for both file types, which shows that the type alone decides
    // whether the texture is embedded.
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary);
        MemoryRecorder out;
        ASSERT_EQ(g.run({texturedLot(L"a")}, out,
                        [&](mox::AttributeMapBuilder& b) {
                            b.setBool(L"embedTextures", true);
                            // Embedding and collecting exclude each other, so every run that is
                            // meant to embed turns collecting off.
                            b.setBool(L"collectTextures", false);
                            b.setString(L"fileType", binary ? L"BINARY" : L"TEXT");
                            b.setString(L"tempPath", util::StringUtils::fromUTF8(tempPath).c_str());
                        }),
                  mox::STATUS_OK);
        const std::string bytes = fbxBytes(out);
        const ReadBack back(bytes);
        ASSERT_TRUE(back.ok()) << back.error;
        const auto textures = back.objects("Texture");
        ASSERT_EQ(textures.size(), 1u);
        const auto videos = back.objects("Video");
        // A text file falls back to a texture stream beside the model, so the checks for embedded
        // content are skipped.
        if (!binary) {
            EXPECT_TRUE(videos.empty()) << "text files embed nothing";
            EXPECT_EQ(text(*textures[0], "RelativeFilename"), narrow(streamWithExtension(out, L".png")));
            continue;
        }
        EXPECT_EQ(out.names(), std::vector<std::wstring>{L"base_name_0.fbx"}) << "the texture goes to the temp folder";
        const std::string fileName = text(*textures[0], "FileName");
        EXPECT_EQ(fileName.rfind(tempPath + "/", 0), 0u) << fileName;
        // An empty string here means the record is present with an empty value; a missing record
        // would read as "(none)".
        EXPECT_EQ(text(*textures[0], "RelativeFilename"), "");
        ASSERT_EQ(videos.size(), 1u);
        // The file in the temp folder is still there after the export, so its bytes can be
        // compared with the embedded ones. The check for emptiness keeps two empty contents from
        // passing as equal.
        const auto onDisk = testsupport::readFileBytes(fileName);
        EXPECT_FALSE(onDisk.empty());
        EXPECT_EQ(text(*videos[0], "Content"), std::string(onDisk.begin(), onDisk.end()));
        const AssimpInfo info = expectReadersAccept(bytes, dir.path());
        MOX_FBX_NEED_ASSIMP(info);
        EXPECT_EQ(info.embedded, 1u);
    }
    {
        // A temp folder that does not exist: the embedded file goes below the output path.
        const std::string missing = (dir.path() / "no-such-folder").string();
        // The embedded texture is written to disk here and not only to the recorder, so its target
        // folder has to exist.
        std::filesystem::create_directories(outputPath);
        MemoryRecorder out;
        ASSERT_EQ(g.run({texturedLot(L"a")}, out,
                        [&](mox::AttributeMapBuilder& b) {
                            b.setBool(L"embedTextures", true);
                            b.setBool(L"collectTextures", false);
                            b.setString(L"tempPath", util::StringUtils::fromUTF8(missing).c_str());
                            b.setString(L"outputPath", util::StringUtils::fromUTF8(outputPath).c_str());
                        }),
                  mox::STATUS_OK);
        const ReadBack back(fbxBytes(out));
        const std::string fileName = text(*back.objects("Texture").at(0), "FileName");
        EXPECT_EQ(fileName.rfind(outputPath + "/", 0), 0u) << fileName;
        EXPECT_TRUE(std::filesystem::exists(fileName));
        EXPECT_FALSE(std::filesystem::exists(missing));
        EXPECT_EQ(back.objects("Video").size(), 1u);
    }
    {
        // Both on (a host that sets them after validation): refused at the first texture.
        testsupport::CapturingLogHandler log({mox::LOG_ERROR});
        MemoryRecorder out;
        const mox::Status status = g.run({texturedLot(L"a")}, out, [&](mox::AttributeMapBuilder& b) {
            b.setBool(L"embedTextures", true);
            b.setBool(L"collectTextures", true);
        });
        EXPECT_EQ(status, mox::STATUS_ILLEGAL_VALUE);
        EXPECT_TRUE(logged(log, L"Encoder 'com.vorn.mox.codecs.FBXEncoder' : illegal combination of options "
                                L"embedTextures (1) and collectTextures (1)."))
            << ::testing::PrintToString(log.messages());
        // The refusal stops the export, so no FBX stream may be left behind.
        EXPECT_EQ(out.find(L"base_name_0.fbx"), nullptr);
    }
}

TEST_F(FBXMaterials, OpacityMapsTakeTheirAlphaSourceFromThePixelFormat) {
    // Both runs keep rgb.png as the lot's colour map and change only the opacity map. The image
    // without alpha is expected to give source 1, the one with alpha source 2.
    for (const auto& [key, source] : {std::pair{"rgb.png", 1.0}, std::pair{"grey.png", 2.0}}) {
        SCOPED_TRACE(key);
        Generation g(materialRules({}, {{"material.opacitymap", key}}), assets());
        MemoryRecorder out;
        ASSERT_EQ(g.run({texturedLot(L"a")}, out), mox::STATUS_OK);
        const ReadBack back(fbxBytes(out));
        const fbx::SurfaceMaterial& material = *back.scene->meshes().at(0)->firstNode()->materials().at(0);
        const auto opacity = material.fileTextures("TransparentColor");
        ASSERT_EQ(opacity.size(), 1u);
        EXPECT_EQ(opacity[0]->findProperty("AlphaSource")->asDouble(), source);
        EXPECT_EQ(opacity[0]->findProperty("UVSet")->asString(), "uvSet4");
    }
}

TEST_F(FBXMaterials, WriteLogStatisticsPerFile) {
    // Each rule file changes a different material attribute, so lots that use different files
    // cannot end up sharing one material.
    Generation g(FOOTPRINT_RULES,
                 assets({ruleAsset(L"shiny.lbc", materialRules({{"material.specular.r", 0.5}})),
                         ruleAsset(L"dull.lbc", materialRules({{"material.reflectivity", 0.25}})),
                         ruleAsset(L"bumpy.lbc", materialRules({}, {{"material.bumpmap", "grey.png"}}))}));
    {
        MemoryRecorder out;
        ASSERT_EQ(g.run({quadLot(L"a")}, out), mox::STATUS_OK);
        // Without writeLog the export must not report statistics at all.
        EXPECT_TRUE(out.statistics.empty());
    }
    {
        // Three materials, only the second textured; logStats comes before the last write and close.
        MemoryRecorder out;
        // The first and third lots get their own rules and no texture; the second keeps the
        // default rules with rgb.png. That makes three distinct materials of which one has a
        // texture.
        Lot first = quadLot(L"a");
        first.ruleFile = L"shiny.lbc";
        Lot third = quadLot(L"c", 6);
        third.ruleFile = L"dull.lbc";
        ASSERT_EQ(g.run({first, texturedLot(L"b", 3), third}, out,
                        [](mox::AttributeMapBuilder& b) {
                            b.setBool(L"writeLog", true);
                            b.setString(L"meshGranularity", L"AS_GENERATED");
                        }),
                  mox::STATUS_OK);
        ASSERT_EQ(out.statistics.size(), 2u);
        const std::vector<std::wstring> tail(out.calls.end() - 4, out.calls.end());
        EXPECT_EQ(tail, (std::vector<std::wstring>{L"logStats 1", L"logStats 2", L"write", L"close"}));
        const auto& meshes = out.statistics[0];
        EXPECT_EQ(meshes.type, mox::CT_GEOMETRY);
        // The indices name the initial shapes that went into the file, here all three lots.
        EXPECT_EQ(meshes.indices, (std::vector<std::size_t>{0, 1, 2}));
        EXPECT_EQ(meshes.map->getInt(L"Total Meshes"), 3);
        EXPECT_EQ(meshes.map->getInt(L"Total Polygons"), 3);
        // One entry per mesh: each lot is a single quad, so three entries of 1 add up to the total
        // of 3.
        EXPECT_EQ(intArray(meshes.map, L"Polygons"), (std::vector<std::int32_t>{1, 1, 1}));
        // Occurrences are reported for instanced meshes only; with one mesh per shape the key is
        // left out.
        EXPECT_FALSE(meshes.map->hasKey(L"Instance Occurrences"));
        const auto& materials = out.statistics[1];
        EXPECT_EQ(materials.type, mox::CT_MATERIAL);
        EXPECT_EQ(materials.map->getInt(L"Total Materials"), 3);
        const std::vector<std::wstring> names = stringArray(materials.map, L"Name");
        ASSERT_EQ(names.size(), 3u);
        // The mesh table names the materials in the order of the material table, and without a
        // count in brackets, unlike the instanced form below.
        EXPECT_EQ(stringArray(meshes.map, L"Material"), names);
        // One row per material, empty but for the textured one.
        const std::vector<std::wstring> column = stringArray(materials.map, L"Texture_0");
        ASSERT_EQ(column.size(), 3u);
        EXPECT_EQ(std::count(column.begin(), column.end(), L""), 2);
        // The one filled cell must hold the name under which the texture was actually written.
        EXPECT_NE(std::find(column.begin(), column.end(), streamWithExtension(out, L".png")), column.end());
    }
    {
        // INSTANCED: occurrences per mesh and the material key with its count.
        MemoryRecorder out;
        // The three quads are merged into one mesh that is placed once, so the count is 1 and not
        // 3, and the material entry ends in "(1),".
        ASSERT_EQ(g.run({quadLot(L"a"), quadLot(L"b", 3), quadLot(L"c", 6)}, out,
                        [](mox::AttributeMapBuilder& b) { b.setBool(L"writeLog", true); }),
                  mox::STATUS_OK);
        ASSERT_EQ(out.statistics.size(), 2u);
        const auto& meshes = out.statistics[0];
        EXPECT_EQ(meshes.map->getInt(L"Total Meshes"), 1);
        EXPECT_EQ(intArray(meshes.map, L"Instance Occurrences"), std::vector<std::int32_t>{1});
        const std::vector<std::wstring> names = stringArray(out.statistics[1].map, L"Name");
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(stringArray(meshes.map, L"Material"), std::vector<std::wstring>{names[0] + L"(1),"});
    }
    {
        // The bump map comes first in slot order.
        MemoryRecorder out;
        // The lot has its own colour map and gets a bump map from the rule, so its material fills
        // two texture columns.
        ASSERT_EQ(g.run({texturedLot(L"a", 0, L"bumpy.lbc")}, out,
                        [](mox::AttributeMapBuilder& b) { b.setBool(L"writeLog", true); }),
                  mox::STATUS_OK);
        ASSERT_EQ(out.statistics.size(), 2u);
        const MapPtr& materials = out.statistics[1].map;
        ASSERT_EQ(stringArray(materials, L"Texture_0").size(), 1u);
        // rgb.png is the colour map, the one named after the base name and shape; the bump map's
        // file comes from grey.png.
        const std::wstring bump = stringArray(materials, L"Texture_0")[0];
        const std::vector<std::wstring> colour = stringArray(materials, L"Texture_1");
        ASSERT_EQ(colour.size(), 1u);
        EXPECT_NE(bump, colour[0]);
        const ReadBack back(fbxBytes(out));
        const fbx::SurfaceMaterial& material = *back.scene->meshes().at(0)->firstNode()->materials().at(0);
        // Ties the log to the file: the texture on the Bump channel must be the one in Texture_0
        // and the diffuse one that in Texture_1, so a swap of the columns would be noticed.
        ASSERT_EQ(material.fileTextures("Bump").size(), 1u);
        EXPECT_EQ(util::StringUtils::fromUTF8(material.fileTextures("Bump")[0]->fileName()), bump);
        ASSERT_EQ(material.fileTextures("DiffuseColor").size(), 1u);
        EXPECT_EQ(util::StringUtils::fromUTF8(material.fileTextures("DiffuseColor")[0]->fileName()), colour[0]);
    }
}

// A scene that fails while it is built leaves no counts behind for the next file.
TEST_F(FBXMaterials, AFailedSceneLeavesNoStatisticsForTheNextFile) {
    Generation g(BOX_RULES, assets());
    MemoryRecorder out;
    // The textured lot fails because embedding and collecting are both on. The run's status is not
    // looked at; what matters is the file that is still written for the last lot.
    g.run({quadLot(L"a"), texturedLot(L"b", 3), quadLot(L"c", 6)}, out, [](mox::AttributeMapBuilder& b) {
        b.setBool(L"writeLog", true);
        b.setBool(L"createShapeGroups", true);
        b.setString(L"meshGranularity", L"AS_GENERATED");
        b.setBool(L"embedTextures", true);
        b.setBool(L"collectTextures", true);
    });
    ASSERT_EQ(out.names(), std::vector<std::wstring>{L"base_name_0.fbx"});
    ASSERT_EQ(out.statistics.size(), 2u);
    const auto& meshes = out.statistics[0];
    // Shape 0 has no texture but goes down with shape 1, so only index 2 remains.
    EXPECT_EQ(meshes.indices, std::vector<std::size_t>{2}) << "the failed batch's shapes are dropped";
    EXPECT_EQ(meshes.map->getInt(L"Total Meshes"), 1);
    // A box has six faces. If the counts of the first box had been carried over, there would be 12
    // polygons and two meshes.
    EXPECT_EQ(meshes.map->getInt(L"Total Polygons"), 6);
    EXPECT_EQ(out.statistics[1].map->getInt(L"Total Materials"), 1);
    const ReadBack back(fbxBytes(out));
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(back.scene->meshes().size(), 1u);
}

// With collectTextures off, a texture on disk is referenced by its path and not written.
TEST_F(FBXMaterials, CollectOffKeepsFilesWhereTheyAre) {
    MemoryRecorder out;
    // Only collecting is turned off. The test then calls the texture step itself, so no rules or
    // generation are involved.
    const MapPtr options = hostOptions([](mox::AttributeMapBuilder& b) { b.setBool(L"collectTextures", false); });
    const std::unique_ptr<moxx::Encoder> created(FBXEncoderFactory::getInstance()->create(options.get(), &out));
    auto& encoder = dynamic_cast<FBXEncoder&>(*created);
    CacheContext context(nullptr);
    encoder.init(context);
    FBXEncodeState& state = *encoder.state();
    // The texture step is called without buildScene, so the test supplies the manager and the
    // scene that belong to the state.
    state.manager = std::make_unique<fbx::out::Manager>();
    state.scene = &state.manager->createScene("s");
    moxx::TextureBuilder textures;
    // One RGB8 pixel takes three bytes. The image is built in memory but carries a file URI, and
    // that URI is what the encoder refers to, so no such file has to exist.
    const auto onDisk = textures.createTexture(moxx::URI::create(L"file:///textures/facade.png"), 1, 1,
                                               moxx::Texture::RGB8, new std::uint8_t[3]{1, 2, 3});
    moxx::MaterialBuilder builder;
    builder.setString(L"name", L"wall");
    builder.setTexture(L"diffuseMap", onDisk, L"file:///textures/facade.png");
    const std::shared_ptr<moxx::Material> material = builder.createShared();
    // Passed to the call as a running count of textures; the checks expect it to go from 0 to 1
    // for the single texture.
    std::size_t textureIndex = 0;
    fbxencode::createFileTextures(state, *material, material->diffuseMap(), 1, 0, textureIndex);
    // Must hold before begin() is dereferenced below.
    ASSERT_EQ(state.fileTextures.size(), 1u);
    EXPECT_EQ(state.fileTextures.begin()->second->fileName(), "/textures/facade.png");
    EXPECT_EQ(state.fileTextures.begin()->second->relativeFileName(), "");
    EXPECT_EQ(state.fileTextures.begin()->second->uvSet, "uvSet0");
    EXPECT_EQ(textureIndex, 1u);
    // Nothing reached the recorder, in contrast to a texture that exists only in memory, which is
    // written even with collecting off.
    EXPECT_TRUE(out.streams.empty());
}

} // namespace
