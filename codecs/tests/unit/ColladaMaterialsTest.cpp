/*
 * Writes quads with various materials through the COLLADA encoder and checks the effects, images,
 * exported texture files and statistics that come out. Materials are put together from small
 * setter functions, writeMaterials turns lists of them into documents with one instance per
 * material, and the written files are read back as JSON views for the checks. Textures are
 * compared by content, so each test texture needs pixels of its own. The last test drives the
 * encoder with a recording output to see the write log.
 */
#include "ColladaEncoderSupport.h"

namespace {

using namespace codecstest;
using nlohmann::json;

// A 1 x 1 texture; equal pixels make equal content, so each test texture gets its own value.
std::shared_ptr<moxx::Texture> texture(const std::wstring& uri,
                                       moxx::Texture::PixelFormat format = moxx::Texture::RGB8) {
    // Shared by the whole test program and counted in eight bits: after 256 textures the values
    // start over, and two textures with equal pixels could then be merged.
    static std::uint8_t value = 0;
    ++value;
    auto* pixels = new std::uint8_t[4]{value, value, value, value}; // enough for either format
    return moxx::TextureBuilder().createTexture(moxx::URI::create(uri), 1, 1, format, pixels);
}

using MaterialSetter = std::function<void(moxx::MaterialBuilder&)>;

// The lambda copies the shared pointer, so the texture lives at least as long as the setter. The
// index picks the layer under one key; in these tests layer 1 of diffuseMap is the dirt map.
MaterialSetter withTexture(const wchar_t* key, const std::shared_ptr<moxx::Texture>& t, std::uint64_t index = 0) {
    return [=](moxx::MaterialBuilder& b) { b.setTextureArrayItem(key, index, t, t->getURI()->getWideString()); };
}

// Starts from a black specular colour and zero reflectivity, so that a case becomes "phong" just
// through what its own setters add. The setters run afterwards in list order, and a later one can
// overwrite an earlier value or these defaults.
MaterialSetter all(std::vector<MaterialSetter> setters) {
    return [=](moxx::MaterialBuilder& b) {
        b.setFloatArray(L"specularColor", {0, 0, 0});
        b.setFloat(L"reflectivity", 0);
        for (const auto& s : setters)
            s(b);
    };
}

// The documents of one material per instance, one quad each, as read by pycollada.
struct Written {
    ColladaDocuments documents;
    // One entry for each written document, in the order of documents.files.
    std::vector<json> views;
    // The names of the written blocks that do not end in .dae.
    std::vector<std::wstring> textureFiles;
};

// The outer list holds documents, the inner one the materials of a document. Failures in here do
// not stop the caller, so callers assert the number of views before they index into it.
Written writeMaterials(const std::vector<std::vector<std::shared_ptr<moxx::Material>>>& documents,
                       const std::function<void(mox::AttributeMapBuilder&)>& set = {}) {
    std::vector<std::vector<InstanceGroup>> groups;
    for (const auto& materials : documents) {
        std::vector<ColladaInstance> instances;
        // The shared quad has to be copied, since the coordinates are added for these tests alone.
        // The UV indices 0 to 3 give each corner its own pair.
        MeshSpec withUVs = QUAD;
        withUVs.uvs = {0, 0, 1, 0, 1, 1, 0, 1};
        withUVs.uvIndices = {{0, 1, 2, 3}};
        for (const auto& m : materials)
            instances.push_back(placed({mesh(withUVs, m)}, {m}));
        groups.push_back(oneGroup(instances));
    }
    Written w{colladaDocuments(groups, set), {}, {}};
    EXPECT_EQ(w.documents.error, "");
    for (const auto& file : w.documents.files)
        w.views.push_back(expectReadableCollada(file));
    for (const Block& b : w.documents.blocks)
        if (!b.name.ends_with(L".dae"))
            w.textureFiles.push_back(b.name);
    return w;
}

TEST(ColladaMaterials, ShaderAndTransparencyFollowTheMaterial) {
    MOX_REQUIRE_COLLADA_CHECKERS();
    StartedCodecs started;
    const auto rgb = texture(L"file:/t/wall.png");
    const auto rgba = texture(L"file:/t/glass.png", moxx::Texture::RGBA8);
    struct Case {
        const char* name;
        MaterialSetter set;
        std::string shading;
        std::string opaque;
        // All cases use an opacity of 0.25. RGB_ZERO stores the complement, 1 - 0.25 = 0.75, while
        // A_ONE stores 0.25 itself.
        double transparency;
        // Null means that no reflectivity is expected in the effect.
        json reflectivity;
    };
    // The two reflective cases pin the limit. As a double, 1e-6f is about 9.99999997e-7, a little
    // below 1e-6, and must still count as reflective, while 0.99e-6 must not. Comparing against
    // the double 1e-6 would break the first of them.
    const std::vector<Case> cases = {
        {"dark", all({}), "lambert", "RGB_ZERO", 0.75, nullptr},
        {"specular map", all({withTexture(L"specularMap", rgb)}), "phong", "RGB_ZERO", 0.75, nullptr},
        {"reflective", all({[](auto& b) { b.setFloat(L"reflectivity", double(1e-6f)); }}), "phong", "RGB_ZERO", 0.75,
         double(1e-6f)},
        {"barely not reflective", all({[](auto& b) { b.setFloat(L"reflectivity", 0.99e-6); }}), "lambert", "RGB_ZERO",
         0.75, nullptr},
        {"rgba colour map", all({withTexture(L"diffuseMap", rgba)}), "lambert", "A_ONE", 0.25, nullptr},
        {"rgb colour map", all({withTexture(L"diffuseMap", rgb)}), "lambert", "RGB_ZERO", 0.75, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto m = material(L"m", [&](moxx::MaterialBuilder& b) {
            // Set before the case's own setters, so a case could still choose another opacity.
            b.setFloat(L"opacity", 0.25);
            c.set(b);
        });
        const Written w = writeMaterials({{m}});
        ASSERT_EQ(w.views.size(), 1u);
        const json& effect = w.views[0]["effects"][0];
        EXPECT_EQ(effect["shading"], c.shading);
        EXPECT_EQ(effect["opaque"], c.opaque);
        EXPECT_DOUBLE_EQ(effect["transparency"].get<double>(), c.transparency);
        if (c.reflectivity.is_null()) {
            // A missing element and a written zero mean the same here, so both are accepted.
            EXPECT_TRUE(effect["reflectivity"].is_null() || effect["reflectivity"] == 0.0) << effect.dump();
        } else {
            EXPECT_NEAR(effect["reflectivity"].get<double>(), c.reflectivity.get<double>(), 1e-12);
            // The reflective colour is plain white, which leaves the factor alone to carry the
            // strength.
            EXPECT_EQ(effect["reflective"], json::array({1.0, 1.0, 1.0, 1.0}));
        }
    }
}

// The colour map goes on diffuse with uvSet0; a bump map on both extra profiles with uvSet1; a
// normal map beside it and the dirt map are neither referenced nor exported.
TEST(ColladaMaterials, OnlyTheFirstBumpAndNoDirtMapAreWritten) {
    MOX_REQUIRE_COLLADA_CHECKERS();
    StartedCodecs started;
    const auto colour = texture(L"file:/t/wall.png");
    const auto dirt = texture(L"file:/t/dirt.png");
    const auto bump = texture(L"file:/t/bump.png");
    const auto normal = texture(L"file:/t/normal.png");
    struct Case {
        const char* name;
        MaterialSetter set;
        json bumps;
        // The expected number both of image entries in the document and of exported files: two for
        // a colour map with a bump map, one for a normal map alone.
        std::size_t images;
    };
    const std::vector<Case> cases = {
        {"bump and normal",
         all({withTexture(L"diffuseMap", colour), withTexture(L"diffuseMap", dirt, 1), withTexture(L"bumpMap", bump),
              withTexture(L"normalMap", normal)}),
         json::array({{"OpenCOLLADA3dsMax", "HEIGHTFIELD", "uvSet1"}, {"OpenCOLLADAMaya", nullptr, "uvSet1"}}), 2},
        {"normal alone", all({withTexture(L"normalMap", normal)}),
         json::array({{"OpenCOLLADA3dsMax", "NORMALMAP", "uvSet5"}, {"OpenCOLLADAMaya", nullptr, "uvSet5"}}), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Written w = writeMaterials({{material(L"m", c.set)}});
        ASSERT_EQ(w.views.size(), 1u);
        const json& effect = w.views[0]["effects"][0];
        EXPECT_EQ(effect["extraBumps"], c.bumps);
        EXPECT_EQ(w.views[0]["images"].size(), c.images);
        EXPECT_EQ(w.textureFiles.size(), c.images);
        // Two images occur in the first case alone, the one that also has a dirt map and a normal
        // map to leave out.
        if (c.images == 2) {
            EXPECT_EQ(effect["diffuse"]["texcoord"], "uvSet0");
            EXPECT_EQ(w.documents.blocks[0].bytes.find("dirt"), std::string::npos);
            // The search is case-sensitive, so an input semantic spelled NORMAL does not trip it.
            EXPECT_EQ(w.documents.blocks[0].bytes.find("normal"), std::string::npos);
        }
    }
}

// One texture used by two materials and kept over two documents is one image per document and
// one exported file for the export.
TEST(ColladaMaterials, ATextureIsExportedOnceAndSharedByItsImages) {
    MOX_REQUIRE_COLLADA_CHECKERS();
    StartedCodecs started;
    const auto wall = texture(L"file:/t/wall.png");
    const auto a = material(L"a", all({withTexture(L"diffuseMap", wall)}));
    const auto b =
        material(L"b", all({withTexture(L"diffuseMap", wall), [](auto& m) { m.setFloat(L"opacity", 0.5); }}));
    // The second material appears in both documents, which makes the wall texture needed three
    // times in two files.
    const Written w = writeMaterials({{a, b}, {b}});
    ASSERT_EQ(w.views.size(), 2u);
    ASSERT_EQ(w.textureFiles.size(), 1u);
    EXPECT_EQ(w.views[0]["materials"].size(), 2u);
    for (const json& view : w.views) {
        ASSERT_EQ(view["images"].size(), 1u);
        // Both documents must point to the same exported file, not to a copy each.
        EXPECT_EQ(view["images"][0]["source"], narrow(w.textureFiles[0]));
    }
    // Equal content is one material: a copy of a binds the same entry.
    const auto copy = material(L"a", all({withTexture(L"diffuseMap", wall)}));
    EXPECT_EQ(writeMaterials({{a, copy}}).views.at(0)["materials"].size(), 1u);
}

TEST(ColladaMaterials, WithoutMaterialsOrCoordinatesLessIsWritten) {
    MOX_REQUIRE_COLLADA_CHECKERS();
    StartedCodecs started;
    const auto wall = texture(L"file:/t/wall.png");
    const auto red = material(L"red", all({withTexture(L"diffuseMap", wall)}));
    const auto blue = material(L"blue", all({[](auto& b) { b.setFloatArray(L"diffuseColor", {0, 0, 1}); }}));
    // With materials switched off, red and blue can no longer be told apart, and the checks below
    // expect a single material with a single effect in their place.
    const Written off = writeMaterials({{red, blue}}, [](auto& b) { b.setBool(L"includeMaterials", false); });
    ASSERT_EQ(off.views.size(), 1u);
    EXPECT_EQ(off.views[0]["materials"].size(), 1u);
    EXPECT_EQ(off.views[0]["effects"].size(), 1u);
    EXPECT_TRUE(off.textureFiles.empty());
    // The faces still need something to bind to, so each node must refer to that one remaining
    // material.
    for (const json& node : off.views[0]["nodes"])
        EXPECT_EQ(node["geometries"][0]["bindings"][0]["target"], off.views[0]["materials"][0]["id"]);

    const Written none = writeMaterials({{red}}, [](auto& b) { b.setString(L"textureCoordinates", L"NONE"); });
    ASSERT_EQ(none.views.size(), 1u);
    EXPECT_TRUE(none.views[0]["images"].empty());
    EXPECT_TRUE(none.textureFiles.empty());
    // A colour is read back as an array and a texture as an object, so an array shows that the
    // diffuse texture has given way to a plain colour.
    EXPECT_TRUE(none.views[0]["effects"][0]["diffuse"].is_array());
}

// collectTextures off: a file texture is referenced where it is, with the scheme "file". (A
// relative file URI is no valid URI here, so such a texture never reaches an image.)
TEST(ColladaMaterials, UncollectedFileTexturesKeepTheirPath) {
    MOX_REQUIRE_COLLADA_CHECKERS();
    StartedCodecs started;
    testsupport::TempDir elsewhere;
    // The ampersand has to be escaped in the XML. Reading back the unchanged path proves that this
    // happened exactly once.
    const std::string wallPath = (elsewhere.path() / "w&all.png").string();
    // The validator follows the links: the file must be there.
    std::ofstream(wallPath) << "png";
    const auto absolute =
        material(L"a", all({withTexture(L"diffuseMap", texture(L"file:" + util::StringUtils::fromUTF8(wallPath)))}));
    const Written w = writeMaterials({{absolute}}, [](auto& b) { b.setBool(L"collectTextures", false); });
    ASSERT_EQ(w.views.size(), 1u);
    EXPECT_TRUE(w.textureFiles.empty());
    ASSERT_EQ(w.views[0]["images"].size(), 1u);
    // The texture's URI was given as "file:" followed by the path; the document must hold it with
    // the two slashes after the scheme.
    EXPECT_EQ(w.views[0]["images"][0]["source"], "file://" + wallPath);
    // The sampler keeps the writer's default filters, which write no element.
    EXPECT_EQ(w.documents.blocks[0].bytes.find("filter>"), std::string::npos);
}

TEST(ColladaMaterials, TheWriteLogHasMaterialAndGeometryStatistics) {
    StartedCodecs started;
    RecordingOutput output;
    const auto wall = texture(L"file:/t/wall.png");
    const auto red = material(L"red", all({withTexture(L"diffuseMap", wall)}));
    const auto blue = material(L"blue", all({}));
    // Placed twice below, so one mesh has two instances. Three instances thus make two meshes, and
    // the quad that is used twice counts once in the polygon total.
    const ColladaInstance shared = placed({mesh(QUAD, red)}, {red}, L"s", 0);
    ColladaDocuments d;
    writeColladaDocuments(
        d, {oneGroup({shared, shared, placed({mesh(QUAD, blue)}, {blue})})},
        [](auto& b) { b.setBool(L"writeLog", true); }, output);
    ASSERT_EQ(d.error, "");
    // The material statistics come first and the geometry statistics second; the indices below
    // rely on this order.
    ASSERT_EQ(output.statistics.size(), 2u);
    const mox::AttributeMap& materials = *output.statistics[0];
    EXPECT_EQ(materials.getInt(L"Total Materials"), 2);
    std::size_t n = 0;
    // Each array call overwrites the length, so it is asserted again after every one of them
    // before the pointers are read.
    const wchar_t* const* names = materials.getStringArray(L"Name", &n);
    ASSERT_EQ(n, 2u);
    const wchar_t* const* textures = materials.getStringArray(L"Texture_0", &n);
    ASSERT_EQ(n, 2u);
    // Matches the rows by name, because the order of the materials is not fixed here. Blue has no
    // texture and must show an empty entry.
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_EQ(std::wstring(textures[i]).empty(), std::wstring(names[i]) == L"blue") << narrow(names[i]);
    const mox::AttributeMap& geometry = *output.statistics[1];
    EXPECT_EQ(geometry.getInt(L"Total Meshes"), 2);
    EXPECT_EQ(geometry.getInt(L"Total Polygons"), 2);
    const std::int32_t* occurrences = geometry.getIntArray(L"Instance Occurrences", &n);
    ASSERT_EQ(n, 2u);
    // The row of the shared mesh comes first with its two instances, then the blue one.
    EXPECT_EQ(std::vector<std::int32_t>(occurrences, occurrences + 2), (std::vector<std::int32_t>{2, 1}));
    const wchar_t* const* used = geometry.getStringArray(L"Material", &n);
    ASSERT_EQ(n, 2u);
    // The number in brackets counts the instances that use the material, and the comma follows
    // even the last entry of the list.
    EXPECT_EQ(std::wstring(used[0]), L"red(2),");
    EXPECT_EQ(std::wstring(used[1]), L"blue(1),");
    // The statistics come before the bytes, and both before the close.
    const auto& calls = output.calls;
    // Taking the last element of an empty list is undefined, so the list is checked first.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), L"close");
}

} // namespace
