/*
 * Checks how node materials become texture files, shared resource JSON and layer material entries.
 * The main test serializes one leaf per material case into a MemoryWriter, compares paths and
 * JSON, then has GDAL and Pillow open the images. Other tests cover the sharing of layer materials
 * by key, an encoder that yields no output, and the key and texture set writers called directly.
 * Serializing, or ensureTexture alone, has to come before a test reads a material's layer index.
 */
#include "I3SSupport.h"
#include "I3STreeFixtures.h"
#include "TextureSupport.h"
#include "UnitSupport.h"

#include "i3s/BinaryTexture.h"
#include "i3s/LevelOfDetail.h"

#include "moxx/Encoder.h"
#include "moxx/EncoderInfoBuilder.h"
#include "moxx/ExtensionManager.h"
#include "moxx/FileExtensions.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using namespace i3stest;
namespace TA = common::TextureAtlas;

// Fills the pixels with a repeating pattern instead of one flat value: byte 7, for example, is 7 *
// 37 % 251 = 8. Because 251 does not divide the length of a row, neighbouring rows differ.
std::shared_ptr<moxx::Texture> filled(std::uint32_t w, std::uint32_t h, moxx::Texture::PixelFormat format) {
    const std::size_t bytes = moxx::Texture::getBytesPerPixel(format);
    std::string pixels(w * h * bytes, '\0');
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<char>((i * 37) % 251);
    return codecstest::madeTexture(w, h, format, pixels);
}

// The material's index selects its key in the registry's listing, so the material must be
// registered by then; at() throws for an index past the end.
std::string layerMaterialOf(i3s::Store& store, const i3s::MaterialDefinition& d) {
    const auto keys = store.getMaterialRegistry().listLayerMaterials();
    return jsonOf([&](i3s::JsonWriter& json) { i3s::writeLayerMaterial(json, keys.at(d.index)); });
}

TEST(I3STextures, TheFilesOfANodeAtlasAndWhatOutsideReadersSee) {
    codecstest::StartedCodecs codecs;
    struct Case {
        const char* name;
        std::function<void(moxx::MaterialBuilder&)> set;
        std::vector<std::wstring> files; // below the node's textures/ folder
        const char* encoding;
        const char* channels;
        std::string layerMaterial;
    };
    // The layer entry of a default material; set -1: no colour texture.
    const auto layerEntry = [](const std::string& alphaMode, int set) {
        // The fragment brings its own trailing comma, so leaving it out still gives valid JSON.
        // The result is compared as text, which makes field order and number format (1 against
        // 1.0) part of the check.
        const std::string colour =
            set < 0 ? std::string()
                    : R"("baseColorTexture":{"textureSetDefinitionId":)" + std::to_string(set) + R"(,"texCoord":0},)";
        return R"({"alphaMode":")" + alphaMode +
               R"(","doubleSided":false,"cullFace":"none","emissiveFactor":[0.0,0.0,0.0],)"
               R"("pbrMetallicRoughness":{"baseColorFactor":[1,1,1,1],)" +
               colour + R"("metallicFactor":0.0,"roughnessFactor":1.0}})";
    };
    const std::vector<Case> cases = {
        {"opaque colour",
         [](moxx::MaterialBuilder& b) { b.diffuseMap({filled(64, 32, moxx::Texture::RGB8)}, {L"file:/t/a.png"}); },
         {L"0.jpg", L"0_0_1.bin.dds"},
         "image/jpeg",
         "rgb",
         layerEntry("opaque", 0)},
        // The atlas draws a colour texture's alpha only through an opacity map: RGBA8 alone is RGB.
        {"colour with alpha",
         [](moxx::MaterialBuilder& b) { b.diffuseMap({filled(64, 32, moxx::Texture::RGBA8)}, {L"file:/t/a.png"}); },
         {L"0.jpg", L"0_0_1.bin.dds"},
         "image/jpeg",
         "rgb",
         layerEntry("opaque", 0)},
        {"opacity map",
         [](moxx::MaterialBuilder& b) {
             // Adding an opacity map changes the whole chain: JPEG has no alpha channel, so the
             // image becomes a PNG stored as 0.bin, with channels rgba, texture set 1 instead of 0
             // and alpha mode blend.
             b.diffuseMap({filled(64, 32, moxx::Texture::RGB8)}, {L"file:/t/a.png"});
             b.opacityMap({filled(64, 32, moxx::Texture::RGB8)}, {L"file:/t/o.png"});
         },
         {L"0.bin", L"0_0_1.bin.dds"},
         "image/png",
         "rgba",
         layerEntry("blend", 1)},
        {"no texture", [](moxx::MaterialBuilder& b) { b.opacity(0.5); }, {}, nullptr, nullptr, layerEntry("blend", -1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the root because the tree nodes refer to its store, which has to outlive
        // them.
        LayerFixture f;
        i3s::TreeNode root(&f.store());
        root.attachChild(f.leaf({{1, 2, 0, true}}, codecstest::material(L"m", c.set)));
        i3s::TreeNode& node = *root.children[0];
        // The page index names the folder nodes/12 and the material DefaultMaterial12, so it must
        // be set before serializing.
        node.pageIndex = 12;
        MemoryWriter writer;
        // Without this the writer answers that reports are off, and the report checked below
        // depends on it.
        writer.reports = true;
        node.sharedResource->serialize(writer);
        std::vector<std::wstring> expected;
        for (const std::wstring& file : c.files)
            expected.push_back(L"nodes/12/textures/" + file);
        // The JSON comes after the textures. Asserting the exact list also makes the later
        // accesses to files[0] and files[1] valid.
        expected.push_back(L"nodes/12/shared/sharedResource.json");
        ASSERT_EQ(writer.paths(), expected);
        const i3s::MaterialDefinition& d = *node.sharedResource->material;
        const nlohmann::json shared = nlohmann::json::parse(writer.text(expected.back()));
        const nlohmann::json& params = shared["materialDefinitions"]["DefaultMaterial12"]["params"];
        EXPECT_EQ(shared["materialDefinitions"]["DefaultMaterial12"]["name"], "DefaultMaterial12");
        EXPECT_EQ(params["useVertexColorAlpha"], d.semiTransparent);
        // The index is read only now, after serialize has run.
        EXPECT_EQ(layerMaterialOf(f.store(), d), c.layerMaterial);
        if (c.files.empty()) {
            // The key has to be present with a null value: operator[] on a const JSON object must
            // not be used with a missing key.
            EXPECT_TRUE(shared["textureDefinitions"].is_null());
            EXPECT_EQ(d.texture->getColorKind(), 0);
            // Leaves before the null encoding and channels of this case are used and before
            // files[0] is taken for an image.
            continue;
        }
        // The expected size comes from the atlas slot, not from the 64 by 32 source, so the checks
        // hold whatever size the atlas gives the slot.
        const auto [w, h] = d.texture->slotPixelSize(TA::DIFFUSE);
        const nlohmann::json& definition = shared["textureDefinitions"][std::to_string(d.texture->getId())];
        // The order matches the files: first the image's encoding, then that of the DDS.
        EXPECT_EQ(definition["encoding"], nlohmann::json::array({c.encoding, "image/vnd-ms.dds"}));
        EXPECT_EQ(definition["channels"], c.channels);
        EXPECT_EQ(definition["images"][0]["id"], i3s::textureImageId(w, h, d.texture->getId()));
        // The size field carries the height of the image, not its width or byte count.
        EXPECT_EQ(definition["images"][0]["size"], h);
        // Only the DDS file is compressed; the paths report travels with the first file.
        EXPECT_FALSE(writer.files[0].compress);
        EXPECT_TRUE(writer.files[1].compress);
        ASSERT_EQ(writer.files[0].reports.size(), 1u);
        EXPECT_EQ(writer.files[0].reports[0].contentType, 3);
        EXPECT_EQ(std::wstring(writer.files[0].reports[0].attributes->getString(L"Texture Paths")),
                  expected[0] + L", " + expected[1]);
        EXPECT_TRUE(writer.files[1].reports.empty());
        // GDAL reads the image and Pillow the DDS at the slot's size; the DDS header counts its levels.
        testsupport::TempDir dir;
        // One name without an extension serves both JPEG and PNG, since GDAL recognises them by
        // their content.
        writeFile(dir.path() / "image", writer.files[0].bytes);
        writeFile(dir.path() / "image.dds", writer.files[1].bytes);
        // Pillow opens files lazily, so load() is needed to make it decode the DDS. The level
        // count stands at byte 28, after four magic bytes and six 32-bit header fields.
        const auto result = runPython(dir,
                                      "import sys, struct\n"
                                      "from osgeo import gdal\n"
                                      "from PIL import Image\n"
                                      "d = gdal.Open(sys.argv[1])\n"
                                      "dds = open(sys.argv[2], 'rb').read()\n"
                                      "levels = struct.unpack_from('<I', dds, 28)[0]\n"
                                      "with Image.open(sys.argv[2]) as i:\n"
                                      "    i.load()\n"
                                      "    print(d.RasterXSize, d.RasterYSize, i.size[0], i.size[1], levels)\n",
                                      testsupport::shellQuote((dir.path() / "image").string()) + " " +
                                          testsupport::shellQuote((dir.path() / "image.dds").string()));
        ASSERT_EQ(result.exitCode, 0) << result.output;
        std::istringstream read(result.output);
        // If the output cannot be parsed the values stay 0, and the comparisons below fail.
        std::uint32_t gw = 0, gh = 0, pw = 0, ph = 0, levels = 0;
        read >> gw >> gh >> pw >> ph >> levels;
        EXPECT_EQ(gw, w);
        EXPECT_EQ(gh, h);
        EXPECT_EQ(pw, w);
        EXPECT_EQ(ph, h);
        EXPECT_GE(levels, 1u);
    }
}

TEST(I3STextures, LayerMaterialsAreSharedByEqualKeys) {
    codecstest::Library library;
    LayerFixture f;
    // The first two materials differ only in name and must end up with one layer entry; the third
    // differs in opacity and gets its own.
    const auto metal = codecstest::material(L"metal", [](moxx::MaterialBuilder& b) {
        b.metallic(0.25);
        b.roughness(0.5);
    });
    i3s::TreeNode root(&f.store());
    root.attachChild(f.leaf({{1, 2, 0}}, metal));
    root.attachChild(f.leaf({{2, 2, 10}}, codecstest::material(L"other", [](moxx::MaterialBuilder& b) {
                                b.metallic(0.25);
                                b.roughness(0.5);
                            })));
    root.attachChild(
        f.leaf({{3, 2, 20}}, codecstest::material(L"glass", [](moxx::MaterialBuilder& b) { b.opacity(0.5); })));
    // Layer indexes are given out as textures are ensured, so walking the children in order is
    // what makes the expected values 0, 0 and 1.
    for (const auto& child : root.children)
        child->sharedResource->material->ensureTexture();
    const auto& a = *root.children[0]->sharedResource->material;
    const auto& b = *root.children[1]->sharedResource->material;
    const auto& c = *root.children[2]->sharedResource->material;
    EXPECT_EQ(a.index, 0u);
    EXPECT_EQ(b.index, 0u);
    EXPECT_EQ(c.index, 1u);
    EXPECT_EQ(f.store().getMaterialRegistry().listLayerMaterials().size(), 2u);
    const nlohmann::json layer = nlohmann::json::parse(layerMaterialOf(f.store(), a));
    EXPECT_EQ(layer["pbrMetallicRoughness"]["metallicFactor"], 0.25);
    EXPECT_EQ(layer["pbrMetallicRoughness"]["roughnessFactor"], 0.5);
    // With plain factors and no map, the texture reference is left out altogether.
    EXPECT_FALSE(layer["pbrMetallicRoughness"].contains("metallicRoughnessTexture"));
    // Leaf definitions draw no identifier: the node report gives -1.
    EXPECT_EQ(static_cast<std::int32_t>(a.id), -1);
}

// A JPEG encoder that writes no output at all.
class SilentEncoder final : public moxx::TextureEncoder {
public:
    using moxx::TextureEncoder::TextureEncoder;
    // Returns normally without opening any output, so the caller gets no exception and has to
    // notice the missing bytes itself.
    void encode(const std::vector<std::shared_ptr<moxx::Content>>&) override {}
};
class SilentFactory final : public moxx::EncoderFactory {
public:
    // Runs describe() while the base class is still being built, which is why that method is
    // static and uses no members.
    SilentFactory() : moxx::EncoderFactory(describe()) {}
    moxx::Encoder* create(const mox::AttributeMap* options, mox::Callbacks* callbacks) const override {
        return new SilentEncoder(getID(), options, callbacks);
    }

private:
    static const mox::EncoderInfo* describe() {
        codecstest::BuilderPtr defaults(mox::AttributeMapBuilder::create());
        defaults->setString(L"textureName", L"");
        defaults->setBool(L"textureFlipH", false);
        defaults->setString(L"existingFiles", L"OVERWRITE");
        moxx::EncoderInfoBuilder builder;
        builder.setType(mox::CT_TEXTURE);
        // This identifier makes the factory answer for the JPEG encoder, and the failure message
        // checked below repeats it.
        builder.setID(L"com.vorn.mox.codecs.JPGEncoder");
        builder.setName(L"silent");
        builder.setDescription(L"writes nothing");
        builder.setExtensions(moxx::FileExtensions(std::vector<std::wstring>{L".jpg"}));
        // The info takes the map.
        builder.setDefaultOptions(defaults->createAttributeMap());
        return builder.createAndReset();
    }
};

TEST(I3STextures, AnEncoderThatWritesNothingFailsTheNode) {
    codecstest::Library library;
    // Registered after the library is set up and before serializing, when the encoder is looked
    // up.
    moxx::ExtensionManager::instance()->addFactory(new SilentFactory());
    LayerFixture f;
    i3s::TreeNode root(&f.store());
    // An opaque colour texture without an opacity map goes out as JPEG, which leads to the silent
    // encoder.
    root.attachChild(f.leaf({{1, 2, 0, true}}, codecstest::material(L"m", [](moxx::MaterialBuilder& b) {
                                b.diffuseMap({filled(64, 32, moxx::Texture::RGB8)}, {L"file:/t/a.png"});
                            })));
    root.children[0]->pageIndex = 12;
    MemoryWriter writer;
    try {
        root.children[0]->sharedResource->serialize(writer);
        // Reached only if serialize returns normally, which would mean the missing output went
        // unnoticed.
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "texture encoder 'com.vorn.mox.codecs.JPGEncoder' wrote nothing for 'nodes/12/textures/0.jpg'");
    }
    // The failure comes before anything is handed to the writer, so no partial node is left, not
    // even the shared resource JSON.
    EXPECT_TRUE(writer.files.empty());
}

TEST(I3STextures, LayerMaterialEntriesByKey) {
    // Each call starts from the same base key, changes it through set and returns the parsed
    // entry, so a check depends only on the fields it sets.
    const auto entry = [](const std::function<void(i3s::LayerMaterialKey&)>& set) {
        i3s::LayerMaterialKey key;
        key.metallic = 0.5;
        key.roughness = 0.25;
        key.emissive = {0.1, 0.2, 0.3, 0.4};
        set(key);
        return nlohmann::json::parse(jsonOf([&](i3s::JsonWriter& json) { i3s::writeLayerMaterial(json, key); }));
    };
    // Colour kind 2 without blend gives a mask and refers to texture set 1, the set with alpha.
    const auto alpha = entry([](auto& k) { k.colorKind = 2; });
    EXPECT_EQ(alpha["alphaMode"], "mask");
    EXPECT_EQ(alpha["pbrMetallicRoughness"]["baseColorTexture"]["textureSetDefinitionId"], 1);
    // Only the first three of the four emissive values are written.
    EXPECT_EQ(alpha["emissiveFactor"], nlohmann::json::parse("[0.1,0.2,0.3]"));
    // Blend takes precedence over the mask that the colour kind alone would give.
    EXPECT_EQ(entry([](auto& k) {
                  k.colorKind = 2;
                  k.blend = true;
              })["alphaMode"],
              "blend");
    const auto textured = entry([](auto& k) {
        k.cullBack = true;
        k.hasNormalTexture = k.hasOcclusionTexture = k.hasEmissiveTexture = k.hasMetallicRoughnessTexture = true;
    });
    EXPECT_EQ(textured["cullFace"], "back");
    EXPECT_EQ(textured["normalTexture"]["textureSetDefinitionId"], 4);
    // Occlusion and metallic-roughness both point to set 2, while emissive and normal have sets of
    // their own.
    EXPECT_EQ(textured["occlusionTexture"]["textureSetDefinitionId"], 2);
    EXPECT_EQ(textured["emissiveTexture"]["textureSetDefinitionId"], 3);
    EXPECT_EQ(textured["pbrMetallicRoughness"]["metallicRoughnessTexture"]["textureSetDefinitionId"], 2);
    // With a metallic-roughness texture the factor becomes 1 in place of the key's 0.5, so the
    // texture's values are not scaled down.
    EXPECT_EQ(textured["pbrMetallicRoughness"]["metallicFactor"], 1);
    EXPECT_FALSE(textured["pbrMetallicRoughness"].contains("baseColorTexture"));
    // Keys order field by field; a proper prefix of the emissive values comes first.
    i3s::LayerMaterialKey a, b;
    a.emissive = {1, 1};
    b.emissive = {1, 1, 0};
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    // Starts again from equal keys, so that only the two fields set below can decide.
    b = a;
    b.cullBack = true;
    a.colorKind = 2;
    // The cullBack field is compared before colorKind: false against true settles it, and a's
    // colour kind 2 no longer counts.
    EXPECT_TRUE(a < b);
}

TEST(I3STextures, ImageIdsAndTextureSets) {
    // The number is (1 << 60) + (1024 << 44) + (512 << 32) + 5, so width, height and texture id
    // sit in separate bit ranges. It is far above 2^53, where a reader that holds JSON numbers as
    // doubles would lose the low bits, so it is kept as a string.
    EXPECT_EQ(i3s::textureImageId(1024, 512, 5), "1170938102139584517");
    const std::string sets = jsonOf([](i3s::JsonWriter& json) {
        // The array joins the two definitions into one JSON value.
        json.StartArray();
        i3s::writeTextureSetDefinition(json, "jpg", 0);
        i3s::writeTextureSetDefinition(json, "png", 9);
        json.EndArray();
    });
    // The DDS name always uses the number after the image's: 0 goes with 0_0_1 and 0_0_9 with
    // 0_0_10. Image 0 is written as plain "0", which matches the file name 0.jpg above.
    EXPECT_EQ(sets, R"([{"formats":[{"name":"0","format":"jpg"},{"name":"0_0_1","format":"dds"}],"atlas":true},)"
                    R"({"formats":[{"name":"0_0_9","format":"png"},{"name":"0_0_10","format":"dds"}],"atlas":true}])");
}

} // namespace
