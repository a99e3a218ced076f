/*
 * Builds textures and materials in memory, runs the writers on them and checks the JSON that comes
 * out. A material takes its attribute changes through transformed(), which builds a new one, so
 * the source can serve as the comparison; entry() then writes it and parses the text back.
 * textureMembers() and injected() return the text itself, for embedded images and for added JSON
 * blocks. StartedCodecs is the first local of each test, so it is destroyed after the textures and
 * materials made there.
 */
#include "VistelSupport.h"

#include "vistel/JSONInjector.h"
#include "vistel/MaterialTransfomer.h"
#include "vistel/VistelMaterials.h"

namespace {

using namespace vistelt;

std::shared_ptr<moxx::Texture> texture(const std::wstring& uri, moxx::Texture::PixelFormat format,
                                       std::uint32_t width = 4, std::uint32_t height = 2) {
    const std::size_t size = std::size_t{width} * height * moxx::Texture::getBytesPerPixel(format);
    auto* pixels = new std::uint8_t[size];
    // Since 37 is odd, the first 256 bytes all differ and the picture is not flat. The alpha bytes
    // of RGBA8 vary as well: byte 3 is 111 and byte 7 is 3.
    for (std::size_t i = 0; i < size; ++i)
        pixels[i] = static_cast<std::uint8_t>(i * 37);
    moxx::TextureBuilder builder;
    return builder.createTexture(moxx::URI::create(uri), width, height, format, pixels);
}

MapPtr attributes(const Options& set) {
    BuilderPtr b(mox::AttributeMapBuilder::create());
    set(*b);
    return MapPtr(b->createAttributeMap());
}

// The material after the transformer ran with the attributes over it.
std::shared_ptr<moxx::Material> transformed(const std::shared_ptr<moxx::Material>& source, const Options& set) {
    const MapPtr map = attributes(set);
    // The builder starts from the source and the transformer writes its changes into the builder.
    // The map is held in a local because transform() gets a bare pointer.
    moxx::MaterialBuilder builder(source);
    MaterialTransfomer::instance().transform(map.get(), source, builder);
    return builder.createShared();
}

// Without a texture map there are no names for textures, but the alpha check still works, as the
// cull face test relies on. Parsing the buffer also shows that the writer produced one complete
// JSON value.
Json entry(const moxx::Material& m, const VistelTextureMap& textures = {}, std::int32_t mode = 2) {
    VistelTextureSettings settings;
    settings.mode = mode;
    rapidjson::StringBuffer buffer;
    VistelWriter writer(buffer);
    writeVistelMaterial(settings, writer, m, textures);
    return parse(buffer.GetString());
}

std::shared_ptr<moxx::Material> textured(const std::shared_ptr<moxx::Texture>& t) {
    return material(L"m", [&t](moxx::MaterialBuilder& b) { b.setTextureArrayItem(L"diffuseMap", 0, t, L""); });
}

TEST(VistelMaterials, CullFaceComesFromTheOverrideOrFromAnAlphaTexture) {
    StartedCodecs started;
    const auto alpha = textured(texture(L"file:/t/a.png", moxx::Texture::RGBA8));
    const auto opaque = textured(texture(L"file:/t/o.png", moxx::Texture::RGB8));
    const Options back = [](mox::AttributeMapBuilder& b) { b.setString(L"/enc/cullFaceOverride", L"back"); };
    const Options none = [](mox::AttributeMapBuilder& b) { b.setString(L"/enc/cullFaceOverride", L"none"); };
    // The value is case-sensitive: Back counts as no override, and with an opaque texture the
    // member is then left out.
    const Options other = [](mox::AttributeMapBuilder& b) { b.setString(L"/enc/cullFaceOverride", L"Back"); };
    // An accepted override wins over the alpha texture, which by itself gives none.
    EXPECT_EQ(entry(*transformed(alpha, back))["params"]["cullFace"], "back");
    EXPECT_EQ(entry(*alpha)["params"]["cullFace"], "none");
    EXPECT_EQ(entry(*transformed(opaque, none))["params"]["cullFace"], "none");
    EXPECT_FALSE(entry(*opaque)["params"].contains("cullFace"));
    EXPECT_FALSE(entry(*transformed(opaque, other))["params"].contains("cullFace"));
    EXPECT_FALSE(entry(*material(L"plain"))["params"].contains("cullFace"));
    const auto offset =
        transformed(opaque, [](mox::AttributeMapBuilder& b) { b.setBool(L"/enc/polygonOffset", true); });
    EXPECT_EQ(entry(*offset)["params"]["polygonOffset"], true);
    EXPECT_FALSE(entry(*opaque)["params"].contains("polygonOffset"));
}

TEST(VistelMaterials, EntryRoundsScalarsAndNamesTheTextureUnlessSkipped) {
    StartedCodecs started;
    const auto t = texture(L"file:/t/wall.png", moxx::Texture::RGB8);
    const auto m = material(L"m", [&t](moxx::MaterialBuilder& b) {
        b.setTextureArrayItem(L"diffuseMap", 0, t, L"");
        b.setFloat(L"opacity", 0.123456);
        b.color_r(0.25);
    });
    // The name in the entry comes from this map, looked up by the texture, and not from the file
    // name wall.png.
    const VistelTextureMap textures = {{t, L"tex_wall"}};
    const Json params = entry(*m, textures)["params"];
    EXPECT_EQ(params["opacity"], 0.1235);
    EXPECT_EQ(params["color"][0], 0.25);
    EXPECT_EQ(params["map"], "tex_wall");
    // The expected list is not alphabetical, so this checks the order of writing and needs a Json
    // type that keeps it.
    std::vector<std::string> keys;
    for (const auto& [key, value] : params.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"opacity", "reflectivity", "ambient", "color", "specular", "shininess",
                                              "map"}));
    EXPECT_FALSE(entry(*m, textures, VistelObjectOptions::TEXTURES_SKIP)["params"].contains("map"));

    // Only the first slot counts: an invalid one there exports no texture and no alpha.
    const auto alpha = texture(L"file:/t/alpha.png", moxx::Texture::RGBA8);
    moxx::TextureBuilder invalidBuilder;
    const auto invalid = invalidBuilder.createTexture(moxx::URI::create(L""), 1, 1, moxx::Texture::RGBA8,
                                                      new std::uint8_t[4]{1, 2, 3, 4});
    // The case depends on this: a valid RGBA8 texture in slot 0 would bring a cullFace member.
    ASSERT_FALSE(invalid->isValid());
    const auto second = material(L"second", [&](moxx::MaterialBuilder& b) {
        b.setTextureArrayItem(L"diffuseMap", 0, invalid, L"");
        b.setTextureArrayItem(L"diffuseMap", 1, alpha, L"");
    });
    // The alpha texture has a name here, so the missing map is due to its slot and not to a failed
    // lookup.
    const Json skipped = entry(*second, {{alpha, L"tex_alpha"}})["params"];
    EXPECT_FALSE(skipped.contains("map"));
    EXPECT_FALSE(skipped.contains("cullFace"));
}

TEST(VistelMaterials, ModulationsOfOneChangeNothing) {
    StartedCodecs started;
    const auto m = material(L"m", [](moxx::MaterialBuilder& b) {
        b.setFloat(L"opacity", 0.8);
        b.color_r(0.8);
        b.color_g(0.6);
        b.color_b(0.4);
    });
    const double ones[] = {1, 1, 1};
    const auto same = transformed(m, [&](mox::AttributeMapBuilder& b) {
        b.setFloat(L"/enc/materialModulation/opacity", 1.0);
        b.setFloatArray(L"/enc/materialModulation/color", ones, 3);
    });
    EXPECT_TRUE(*same == *m);
    const double half[] = {0.5, 1, 2};
    const auto changed = transformed(m, [&](mox::AttributeMapBuilder& b) {
        b.setFloat(L"/enc/materialModulation/opacity", 0.5);
        b.setFloatArray(L"/enc/materialModulation/color", half, 3);
    });
    EXPECT_DOUBLE_EQ(changed->opacity(), 0.4);
    // Channels are multiplied one by one and a factor may exceed 1: 0.4 * 2 = 0.8. Comparing
    // doubles exactly works because factors of 0.5, 1 and 2 lose no bits.
    EXPECT_EQ(changed->diffuseColor(), (std::vector<double>{0.4, 0.6, 0.8}));
    // Two values are no colour modulation.
    const auto two = transformed(
        m, [&](mox::AttributeMapBuilder& b) { b.setFloatArray(L"/enc/materialModulation/color", half, 2); });
    EXPECT_TRUE(*two == *m);
}

TEST(VistelMaterials, TextureEncoderFollowsTheExtensionInAnyCase) {
    StartedCodecs started;
    struct Case {
        const wchar_t* uri;
        moxx::Texture::PixelFormat format;
        const wchar_t* expected;
    };
    // A JPEG extension decides even for RGBA8, and PNG even for RGB8. Other extensions go by the
    // pixel format, PNG with alpha and JPEG without, as the two a.tif rows show.
    for (const Case& c : std::vector<Case>{
             {L"file:/t/a.JPG", moxx::Texture::RGBA8, L"com.vorn.mox.codecs.JPGEncoder"},
             {L"file:/t/a.Jpeg", moxx::Texture::RGB8, L"com.vorn.mox.codecs.JPGEncoder"},
             {L"file:/t/a.jpe", moxx::Texture::RGB8, L"com.vorn.mox.codecs.JPGEncoder"},
             {L"file:/t/a.PNG", moxx::Texture::RGB8, L"com.vorn.mox.codecs.PNGEncoder"},
             {L"file:/t/a.tif", moxx::Texture::RGBA8, L"com.vorn.mox.codecs.PNGEncoder"},
             {L"file:/t/a.tif", moxx::Texture::GREY8, L"com.vorn.mox.codecs.JPGEncoder"},
             // DDS sources are chosen like any other extension: a texture entry holds JPEG or PNG.
             {L"file:/t/a.dds", moxx::Texture::RGBA8, L"com.vorn.mox.codecs.PNGEncoder"},
             {L"file:/t/a.DDS", moxx::Texture::RGB8, L"com.vorn.mox.codecs.JPGEncoder"},
         })
        EXPECT_EQ(selectVistelTextureEncoder(*texture(c.uri, c.format)), c.expected) << narrow(c.uri);
}

// Writes the textures into one object under their ids, with default settings; the outside check
// takes that object as its input.
std::string textureMembers(const std::vector<std::pair<std::string, std::shared_ptr<moxx::Texture>>>& textures) {
    rapidjson::StringBuffer buffer;
    VistelWriter writer(buffer);
    writer.StartObject();
    for (const auto& [id, t] : textures) {
        vistel::writeKey(writer, id);
        writeVistelTexture(VistelTextureSettings{}, writer, t);
    }
    writer.EndObject();
    return buffer.GetString();
}

TEST(VistelMaterials, TextureEntriesEmbedImagesThatGDALReads) {
    StartedCodecs started;
    const std::string members = textureMembers({{"dds", texture(L"file:/t/a.dds", moxx::Texture::RGBA8, 4, 2)},
                                                {"jpg", texture(L"file:/t/b.jpg", moxx::Texture::RGB8, 16, 8)}});
    // rfind with position 0 tests the start of the string. This check stands before the one for
    // python3, so it does not depend on that program.
    EXPECT_EQ(parse(members)["dds"]["params"]["uri"].get<std::string>().rfind("data:image/png;base64,", 0), 0u);
    if (!testsupport::haveProgram("python3"))
        MOX_SKIP_WITHOUT_CHECKER("python3 not available");
    const auto result = outsideCheck("textures", members);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("texture dds 4x2 PNG"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("texture jpg 16x8 JPEG"), std::string::npos) << result.output;
}

// The items alternate between a section name and the JSON text for it. The member own is written
// first, so the result also shows the comma in front of the injected members.
std::string injected(const std::vector<std::wstring>& items, const std::string& section) {
    BuilderPtr b(mox::AttributeMapBuilder::create());
    std::vector<const wchar_t*> p;
    // The loop takes references because p keeps pointers into the strings; with a copy in each
    // step they would dangle before setStringArray reads them.
    for (const auto& i : items)
        p.push_back(i.c_str());
    b->setStringArray(L"injectJSON", p.data(), p.size());
    const MapPtr map(b->createAttributeMap());
    JSONInjector injector;
    injector.parseBlocks(map.get(), L"injectJSON");
    rapidjson::StringBuffer buffer;
    VistelWriter writer(buffer);
    writer.StartObject();
    vistel::writeKey(writer, "own");
    writer.Int(1);
    injector.inject(writer, section);
    writer.EndObject();
    return buffer.GetString();
}

TEST(VistelMaterials, InjectedBlocksAddTheirMembers) {
    StartedCodecs started;
    testsupport::CapturingLogHandler log;
    EXPECT_EQ(injected({L"root", LR"({"a":[1,{"b":"c"}],"d":null})"}, "root"),
              R"({"own":1,"a":[1,{"b":"c"}],"d":null})");
    // A name without a block at the end spoils the whole list: the complete root pair before it is
    // not injected either.
    EXPECT_EQ(injected({L"root", L"{\"a\":1}", L"layers"}, "root"), R"({"own":1})");
    // A later block for the same section replaces the earlier one, so a is gone and not merged
    // with b.
    EXPECT_EQ(injected({L"x", L"{\"a\":1}", L"x", L"{\"b\":2}"}, "x"), R"({"own":1,"b":2})");
    EXPECT_EQ(injected({L"x", L"{\"a\":1}"}, "y"), R"({"own":1})");
    // Text after the object rejects the whole block, even though the object in front of it is well
    // formed.
    EXPECT_EQ(injected({L"x", L"{\"a\":1} trailing"}, "x"), R"({"own":1})");
    EXPECT_TRUE(loggedStart(log, L"parsing error(s) detected: "));
    EXPECT_EQ(injected({L"x", L"[1,2]"}, "x"), R"({"own":1})");
    EXPECT_TRUE(logged(log, L"ignoring injected block 'x': its root is not an object"));
}

} // namespace
