/*
 * Checks how the glTF decoder translates materials, their textures and the UV sets these use. The
 * first test edits a base document per table row, decodes it with a new decoder, compares the
 * warnings and then inspects the first material of the first mesh. The second keeps one decoder
 * for two decodes, to see that materials share the texture of one image and that a bad UV set
 * aborts the decode. Image data comes from a resolve map that is built once per test and shared by
 * its decodes.
 */
#include "unit/DecoderSupport.h"
#include "unit/GLTFSupport.h"

#include "gltf/GLTFDecoder.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace fx::gltf;
using namespace codecstest;

// A string built from a literal ends at the first zero byte, so a pixel with a zero component
// would need an explicit length.
const std::string RGB_PIXEL = "\x10\x20\x30";
const std::string RGBA_PIXEL = "\x10\x20\x30\x40";

// One table row: change edits a freshly made document, check sees the first decoded mesh, and
// warnings is the complete expected text. The single text "*" stands for "contains the line about
// the failed material", for rows whose full wording is not fixed.
struct MaterialCase {
    const char* what;
    std::function<void(Document&)> change;
    std::function<void(const moxx::Mesh&)> check;
    std::wstring warnings;
};

// True only if the first entry under the key exists and is valid, so an empty array and a null
// entry both count as no texture.
bool hasItem(const moxx::Material& material, const wchar_t* key) {
    const auto& textures = material.getTextureArray(key);
    return !textures.empty() && textures[0] != nullptr && textures[0]->isValid();
}

TEST(GLTFMaterialTest, TableOfMaterialsGivesTheirTranslation) {
    // Declared first and therefore destroyed last, after the map, the decoders and the decoded
    // geometry.
    Library library;
    const auto map = makeResolveMap({{L"model/a.gltf", L"file:///model/a.gltf"},
                                     {L"model/rgb.png", rawTextureURI(RGB_PIXEL)},
                                     {L"model/rgba.png", rawTextureURI(RGBA_PIXEL, 4)}});
    // The explicit return type matters: without it the lambda would return a copy of the material.
    // at(0) throws for a mesh without materials instead of reading past the end.
    const auto material = [](const moxx::Mesh& mesh) -> const moxx::Material& { return *mesh.getMaterials().at(0); };
    const MaterialCase cases[] = {
        {"blend clamps opacity to 1",
         [](Document& d) {
             d.materials[0].alphaMode = Material::AlphaMode::Blend;
             d.materials[0].pbrMetallicRoughness.baseColorFactor = {0.5f, 0.25f, 1.0f, 1.5f};
         },
         [&](const moxx::Mesh& mesh) {
             // The alpha factor 1.5 is cut to 1, while the three colour factors reach diffuseColor
             // unchanged.
             EXPECT_EQ(material(mesh).getFloat(L"opacity"), 1.0);
             EXPECT_EQ(material(mesh).getString(L"opacitymap.mode"), L"blend");
             EXPECT_EQ(numbers(material(mesh).getFloatArray(L"diffuseColor")), L"0.5 0.25 1");
             EXPECT_EQ(material(mesh).getString(L"shader"), L"TownforgePBRShader");
             EXPECT_EQ(material(mesh).getString(L"name"), L"m");
         },
         L""},
        {"opaque clamps opacity to 0 and keeps the cutoff",
         [](Document& d) {
             d.materials[0].pbrMetallicRoughness.baseColorFactor[3] = -0.5f;
             d.materials[0].alphaCutoff = 0.3f;
         },
         [&](const moxx::Mesh& mesh) {
             // Opacity is written in opaque mode too, with -0.5 raised to 0.
             EXPECT_EQ(material(mesh).getFloat(L"opacity"), 0.0);
             EXPECT_EQ(material(mesh).getString(L"opacitymap.mode"), L"opaque");
             // The document's 0.3 has no effect outside mask mode; the value stays 0.5.
             EXPECT_EQ(material(mesh).getFloat(L"opacitymap.cutoff"), 0.5);
         },
         L""},
        {"mask sets the cutoff",
         [](Document& d) {
             d.materials[0].alphaMode = Material::AlphaMode::Mask;
             d.materials[0].alphaCutoff = 0.3f;
         },
         [&](const moxx::Mesh& mesh) {
             EXPECT_EQ(material(mesh).getString(L"opacitymap.mode"), L"mask");
             // 0.3 has no exact binary form, so this compares as float with a tolerance; 0.5 and
             // 0.25 elsewhere are exact and can be compared directly.
             EXPECT_FLOAT_EQ(static_cast<float>(material(mesh).getFloat(L"opacitymap.cutoff")), 0.3f);
         },
         L""},
        {"RGBA8 base colour is also the opacity map, on UV set 0 only",
         [](Document& d) { d.materials[0].pbrMetallicRoughness.baseColorTexture.index = 1; },
         [&](const moxx::Mesh& mesh) {
             EXPECT_TRUE(hasItem(material(mesh), L"diffuseMap"));
             // The four-channel image behind texture 1 serves both keys; the next case uses the
             // three-channel one behind texture 0 and gets no opacity map.
             EXPECT_TRUE(hasItem(material(mesh), L"opacityMap"));
             EXPECT_EQ(numbers(mesh.getUVCoords(0)), L"0 0 1 0 0 1");
             for (std::size_t set = 1; set < mesh.getUVSetsCount(); ++set)
                 EXPECT_TRUE(mesh.getUVCoords(set).empty()) << set;
         },
         L""},
        {"RGB8 base colour is only the diffuse map",
         [](Document& d) { d.materials[0].pbrMetallicRoughness.baseColorTexture.index = 0; },
         [&](const moxx::Mesh& mesh) {
             EXPECT_TRUE(hasItem(material(mesh), L"diffuseMap"));
             EXPECT_FALSE(hasItem(material(mesh), L"opacityMap"));
         },
         L""},
        {"one metallic-roughness texture on both keys, UV sets 8 and 9 from its texCoord",
         [](Document& d) {
             // Texture 0 with texCoord 1 and no extensions.
             d.materials[0].pbrMetallicRoughness.metallicRoughnessTexture = {0, 1, nullptr};
             d.materials[0].pbrMetallicRoughness.metallicFactor = 0.25f;
         },
         [&](const moxx::Mesh& mesh) {
             EXPECT_TRUE(hasItem(material(mesh), L"metallicMap"));
             EXPECT_TRUE(hasItem(material(mesh), L"roughnessMap"));
             EXPECT_EQ(material(mesh).getFloat(L"metallic"), 0.25);
             // Sets 8 and 9 both receive the pairs of the second coordinate set, 0.5 0.875 for
             // each of the three vertices. Set 0 stays empty, as no base colour texture asks for
             // it.
             EXPECT_EQ(numbers(mesh.getUVCoords(8)), L"0.5 0.875 0.5 0.875 0.5 0.875");
             EXPECT_EQ(numbers(mesh.getUVCoords(9)), L"0.5 0.875 0.5 0.875 0.5 0.875");
             EXPECT_TRUE(mesh.getUVCoords(0).empty());
         },
         L""},
        {"normal scale warns, occlusion strength 1 does not",
         [](Document& d) {
             d.materials[0].normalTexture.index = 0;
             d.materials[0].normalTexture.scale = 0.5f;
             d.materials[0].occlusionTexture.index = 0;
         },
         [&](const moxx::Mesh& mesh) {
             // The scale only produces the warning; the normal texture is still translated.
             EXPECT_NE(material(mesh).getTexture(L"normalMap"), nullptr);
             EXPECT_TRUE(hasItem(material(mesh), L"occlusionMap"));
         },
         L"glTF decoder: Normal texture scale is not supported.\n"},
        {"specular-glossiness diffuse texture and factor",
         [](Document& d) {
             // The extension has no typed record here and travels as raw JSON on the material,
             // which is why these cases parse text instead of setting fields.
             d.materials[0].extensionsAndExtras = nlohmann::json::parse(
                 R"({"extensions":{"KHR_materials_pbrSpecularGlossiness":{"diffuseTexture":{"index":0,"texCoord":1},
                     "diffuseFactor":[0.2,0.4,0.6,0.5],"specularGlossinessTexture":{"index":1}}}})");
         },
         [&](const moxx::Mesh& mesh) {
             EXPECT_TRUE(hasItem(material(mesh), L"diffuseMap"));
             // The first three of the four factors become the colour.
             EXPECT_EQ(numbers(material(mesh).getFloatArray(L"diffuseColor")), L"0.2 0.4 0.6");
             // Set 0 holds the same values as in the cases with texCoord 0, although the extension
             // names texCoord 1.
             EXPECT_EQ(numbers(mesh.getUVCoords(0)), L"0 0 1 0 0 1");
         },
         L"glTF decoder: specularGlossinessTexture is not supported.\n"},
        {"three diffuse factors and a texture without index are ignored",
         [](Document& d) {
             d.materials[0].extensionsAndExtras = nlohmann::json::parse(
                 R"({"extensions":{"KHR_materials_pbrSpecularGlossiness":{"diffuseFactor":[0.2,0.4,0.6],
                     "specularGlossinessTexture":{}}}})");
         },
         [&](const moxx::Mesh& mesh) {
             // With three factors instead of four the whole array is ignored and the colour stays
             // white. The empty texture object gives no warning, unlike the one with an index in
             // the case before.
             EXPECT_EQ(numbers(material(mesh).getFloatArray(L"diffuseColor")), L"1 1 1");
         },
         L""},
        // The default material: every UV set from TEXCOORD_0.
        {"a string texture index gives the default material",
         [](Document& d) {
             d.materials[0].extensionsAndExtras = nlohmann::json::parse(
                 R"({"extensions":{"KHR_materials_pbrSpecularGlossiness":{"diffuseTexture":{"index":"0"}}}})");
         },
         [&](const moxx::Mesh& mesh) {
             // The JSON error is caught per material: it becomes a warning, followed by a line
             // naming the material, and the decode goes on with the default material.
             EXPECT_EQ(material(mesh).getString(L"name"), L"TownforgeMaterial");
             EXPECT_FALSE(hasItem(material(mesh), L"diffuseMap"));
             EXPECT_EQ(numbers(mesh.getUVCoords(0)), L"0 0 1 0 0 1");
             EXPECT_EQ(numbers(mesh.getUVCoords(9)), L"0 0 1 0 0 1");
         },
         L"glTF decoder: [json.exception.type_error.302] type must be number, but is string\n"
         L"glTF decoder: failed to read material m.\n"},
        {"a texture without image is not correctly specified and fails the material",
         [](Document& d) {
             // No image has this index, so the texture cannot be resolved once the emissive slot
             // uses it.
             d.textures[0].source = 7;
             d.materials[0].emissiveTexture.index = 0;
         },
         [&](const moxx::Mesh& mesh) { EXPECT_EQ(material(mesh).getString(L"name"), L"TownforgeMaterial"); }, L"*"},
    };
    for (const MaterialCase& c : cases) {
        // A new document and a new decoder per row keep edits and cached textures from leaking
        // into the next row.
        Document document = materialDocument();
        c.change(document);
        GLTFDecoder decoder;
        const Decoded decoded = decodeWith(decoder, embeddedText(document), L"model/a.gltf", map.get());
        // Fatal on purpose, because the geometry is dereferenced below; a failed decode ends the
        // whole test, not just this row.
        ASSERT_EQ(decoded.error, "") << c.what;
        if (c.warnings == L"*")
            EXPECT_NE(decoded.warnings.find(L"glTF decoder: failed to read material m.\n"), std::wstring::npos)
                << decoded.warnings;
        else
            EXPECT_EQ(decoded.warnings, c.warnings) << c.what;
        c.check(*decoded.geometry->getMeshes().at(0));
    }
}

TEST(GLTFMaterialTest, OneResolutionPerImageAndTexCoord2FailsTheDecode) {
    Library library;
    const auto map = makeResolveMap(
        {{L"model/a.gltf", L"file:///model/a.gltf"}, {L"model/rgb.png", rawTextureURI(RGB_PIXEL)}});
    Document document = materialDocument();
    document.materials.resize(2);
    document.materials[0].pbrMetallicRoughness.baseColorTexture.index = 0;
    document.materials[1].emissiveTexture.index = 0;
    // The copy still uses material 0 until the next line, and it takes a node of its own, listed
    // in the scene, to be decoded as a second mesh.
    document.meshes.push_back(document.meshes[0]);
    document.meshes[1].primitives[0].material = 1;
    document.nodes.push_back(document.nodes[0]);
    document.nodes[1].mesh = 1;
    document.scenes[0].nodes = {0, 1};
    GLTFDecoder decoder;
    {
        // The inner block releases the first geometry and its textures before the same decoder is
        // used again.
        std::istringstream in(embeddedText(document));
        std::vector<std::shared_ptr<moxx::Content>> results;
        std::wstring warnings;
        decoder.decode(results, in, nullptr, L"model/a.gltf", map.get(), warnings);
        const auto geometry = std::dynamic_pointer_cast<moxx::Geometry>(results.at(0));
        const auto& meshes = geometry->getMeshes();
        ASSERT_EQ(meshes.size(), 2u);
        // The meshes come out in the reverse of the scene's node order: index 1 carries the
        // diffuse texture of material 0, index 0 the emissive one of material 1.
        const auto diffuse = meshes[1]->getMaterials().at(0)->getTextureArray(L"diffuseMap").at(0);
        const auto emissive = meshes[0]->getMaterials().at(0)->getTextureArray(L"emissiveMap").at(0);
        ASSERT_NE(diffuse, nullptr);
        // Compares pointers, not pixels: both materials must hold the very same texture object.
        EXPECT_EQ(diffuse, emissive);
    }
    // Only coordinate sets 0 and 1 are used in the passing cases. Set 2 is not turned into a
    // default material with a warning but ends the decode with an exception.
    document.materials[0].pbrMetallicRoughness.baseColorTexture.texCoord = 2;
    std::istringstream in(embeddedText(document));
    std::vector<std::shared_ptr<moxx::Content>> results;
    std::wstring warnings;
    try {
        decoder.decode(results, in, nullptr, L"model/a.gltf", map.get(), warnings);
        // Not fatal, so the check on the results below still runs.
        ADD_FAILURE() << "decoded";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid UV set access");
    }
    // A failed decode must leave nothing behind in the caller's vector.
    EXPECT_TRUE(results.empty());
}

} // namespace
