/*
 * Tests how a material answers reads by builtin name such as "ambient.b", by shader key such as
 * "ambientColor", and through its accessors. Builtin names and shader keys are two views of the
 * same stored values, so several tests write or read through one view and check the other. Reads
 * hand out references or shared pointers, and the tests compare addresses to pin which calls must
 * return the very same object. The rest covers comparison between content types, blind data and
 * the sharing of shader objects between materials.
 */
#include "core/moxx/materials/MaterialImpl.h"
#include "core/moxx/materials/TextureImpl.h"
#include "moxx/MaterialBuilder.h"
#include "moxx/ShaderBuilder.h"
#include "moxx/TextureBuilder.h"
#include "util/materials/BuiltinMaterial.h"
#include "util/common/StringUtils.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <typeinfo>

namespace {

using moxx::Attributable;

// Makes the smallest texture for comparisons: 1 x 1 pixel in GREY8 is one byte, so the buffer has
// to grow with any change of size or format here.
std::shared_ptr<moxx::Texture> makeTexture(const std::wstring& uri) {
    moxx::TextureBuilder builder;
    return builder.createTexture(moxx::URI::create(uri), 1, 1, moxx::Texture::GREY8, new std::uint8_t[1]{42});
}

// Reaches the protected by-name operations of a material.
struct BuiltinProbe : MaterialImpl {
    using MaterialImpl::fillBuiltinKeys;
    using MaterialImpl::getBuiltinBool;
    using MaterialImpl::getBuiltinFloat;
    using MaterialImpl::getBuiltinString;
    using MaterialImpl::getBuiltinType;
};

// The key list has a fixed layout: positions 0 to 68 are the float names, 69 to 81 the string
// names, and from 82 on come the 25 shader keys, which gives 82 + 25 = 107. Adding a builtin name
// moves the later positions, so the numbers in this test must change together.
TEST(ExtensionMaterial, KeysAreTheBuiltinNamesThenTheOtherShaderKeys) {
    const MaterialImpl material;
    const auto& keys = material.getKeys();
    ASSERT_EQ(keys.size(), 107u);
    EXPECT_EQ(keys[0], L"ambient.b");
    EXPECT_EQ(keys[68], L"specularmap.tv");
    EXPECT_EQ(keys[69], L"bumpmap");
    EXPECT_EQ(keys[81], L"specularmap");
    // These keys are in code unit order, where capitals sort before small letters: "bumpMap"
    // therefore precedes "bumpmapTrafo".
    const std::vector<std::wstring> shaderKeys(keys.begin() + 82, keys.end());
    EXPECT_EQ(shaderKeys, (std::vector<std::wstring>{
                              L"ambientColor",    L"bumpMap",           L"bumpmapTrafo",    L"colormapTrafo",
                              L"diffuseColor",    L"diffuseMap",        L"dirtmapTrafo",    L"emissiveColor",
                              L"emissiveMap",     L"emissivemapTrafo",  L"metallicMap",     L"metallicmapTrafo",
                              L"normalMap",       L"normalmapTrafo",    L"occlusionMap",    L"occlusionmapTrafo",
                              L"opacityMap",      L"opacityMap.cutoff", L"opacityMap.mode", L"opacitymapTrafo",
                              L"roughnessMap",    L"roughnessmapTrafo", L"specularColor",   L"specularMap",
                              L"specularmapTrafo"}));
    // A second call must return the same vector, so callers may hold on to the reference while the
    // material lives.
    EXPECT_EQ(&material.getKeys(), &keys);

    BuiltinProbe probe;
    // The two entries already present show that filling appends: 2 + 82 builtin names = 84, with
    // the first name at position 2.
    std::vector<std::wstring> filled{L"x", L"y"};
    probe.fillBuiltinKeys(filled);
    ASSERT_EQ(filled.size(), 84u);
    EXPECT_EQ(filled[0], L"x");
    EXPECT_EQ(filled[2], L"ambient.b");
}

TEST(ExtensionMaterial, TypesOfBuiltinAndShaderKeys) {
    const MaterialImpl material;
    // The type follows from the element count as well as the kind: "bumpMap" holds one texture and
    // reports PT_TEXTURE, while "diffuseMap" holds two and reports PT_TEXTURE_ARRAY.
    const std::pair<const wchar_t*, std::uint8_t> cases[] = {
        {L"ambient.r", Attributable::PT_FLOAT},
        {L"shader", Attributable::PT_STRING},
        {L"opacity", Attributable::PT_FLOAT},
        {L"name", Attributable::PT_STRING},
        {L"ambientColor", Attributable::PT_FLOAT_ARRAY},
        {L"opacityMap.mode", Attributable::PT_STRING},
        {L"bumpMap", moxx::Material::PT_TEXTURE},
        {L"diffuseMap", moxx::Material::PT_TEXTURE_ARRAY},
    };
    for (const auto& [key, type] : cases) {
        EXPECT_EQ(material.getType(key), type) << key;
        EXPECT_TRUE(material.hasKey(key)) << key;
    }
    // Names must match exactly. A capital letter, the group name "color.rgb" and a "material."
    // prefix each make a key unknown, and an unknown key throws from the typed reads instead of
    // giving a default.
    for (const wchar_t* unknown : {L"nope", L"Ambient.r", L"color.rgb", L"material.opacity"}) {
        EXPECT_FALSE(material.hasKey(unknown));
        try {
            material.getType(unknown);
            ADD_FAILURE() << unknown;
        } catch (const std::invalid_argument& e) {
            // The message carries the key as it was passed in, converted to a narrow string.
            EXPECT_EQ(std::string(e.what()), "unknown shader key: " + util::StringUtils::toOSNarrow(unknown));
        }
        EXPECT_THROW(material.getFloatArray(unknown), std::invalid_argument);
        EXPECT_THROW(material.getTexture(unknown), std::invalid_argument);
    }

    BuiltinProbe probe;
    // The flag is an output of the by-name reads. It starts as true here, so the false seen below
    // must have been written by the call.
    bool isBuiltin = true;
    // "ambient.r" is a builtin float, yet the bool lookup reports it as not builtin: the flag
    // answers for the requested type, not for the name alone.
    EXPECT_FALSE(probe.getBuiltinBool(L"ambient.r", isBuiltin));
    EXPECT_FALSE(isBuiltin);
    EXPECT_EQ(probe.getBuiltinType(L"ambientColor"), mox::Attributable::PT_UNDEFINED);
    EXPECT_EQ(probe.getBuiltinFloat(L"colormap.rw", isBuiltin), 0.0);
    EXPECT_TRUE(isBuiltin);
    // The string read returns a reference to the accessor's own string, not to a copy.
    EXPECT_EQ(&probe.getBuiltinString(L"dirtmap", isBuiltin), &probe.dirtmap());
    EXPECT_TRUE(isBuiltin);
    // An unknown name gives an empty string, just as an unset builtin may, so only the flag tells
    // the two cases apart.
    EXPECT_EQ(probe.getBuiltinString(L"color.rgb", isBuiltin), L"");
    EXPECT_FALSE(isBuiltin);
}

// Every default of the default material, through the by-name reads and the accessors.
TEST(ExtensionMaterial, FreshMaterialReadsEveryDefault) {
    const MaterialImpl material;
    // Only the first 69 names are floats; the string names after them are checked one by one
    // below.
    const std::vector<std::wstring> keys(material.getKeys().begin(), material.getKeys().begin() + 69);
    for (const std::wstring& key : keys) {
        double expected = 0.0;
        const auto dot = key.find(L'.');
        // Without a dot, find gives npos and substr(0, npos) is the whole key, so "opacity"
        // becomes the prefix and the suffix stays empty.
        const std::wstring prefix = key.substr(0, dot), suffix = dot == std::wstring::npos ? L"" : key.substr(dot + 1);
        // The prefix is compared as a whole: "color.r" expects 1.0, but "colormap.rw" has the
        // prefix "colormap" and expects 0.0. A name ending in ".su" or ".sv" expects 1.0 whatever
        // its prefix is.
        if (prefix == L"color" || suffix == L"su" || suffix == L"sv")
            expected = 1.0;
        else if (key == L"opacity" || key == L"bumpValue" || key == L"roughness" || key == L"shininess")
            expected = 1.0;
        else if (key == L"opacitymap.cutoff")
            expected = 0.5;
        EXPECT_EQ(material.getFloat(key), expected) << util::StringUtils::toOSNarrow(key);
    }
    EXPECT_EQ(material.name(), L"TownforgeMaterial");
    EXPECT_EQ(material.opacitymap_mode(), L"blend");
    EXPECT_EQ(material.shader(), L"TownforgeShader");
    EXPECT_EQ(material.getString(L"opacitymap.mode"), L"blend");
    for (const auto& uri : {material.bumpmap(), material.colormap(), material.dirtmap(), material.specularmap()})
        EXPECT_EQ(uri, L"");
    EXPECT_EQ(material.diffuseColor(), (std::vector<double>{1.0, 1.0, 1.0}));
    EXPECT_EQ(&material.diffuseColor(), &material.diffuseColor());
    EXPECT_EQ(material.diffuseMap().size(), 2u);
    // An unset texture slot is an object that reports itself invalid, not a null pointer.
    EXPECT_FALSE(material.diffuseMap()[1]->isValid());
}

TEST(ExtensionMaterial, ColorAlphaAndOpacityAreOneValue) {
    // The rule-language attributes "color.a" and "opacity" address one key.
    const auto& alpha = util::materialAttributeKeyMap[9];
    const auto& opacity = util::materialAttributeKeyMap[47];
    // The name checks pin positions 9 and 47. If the attribute table is reordered, the test fails
    // here instead of comparing two unrelated rows.
    EXPECT_EQ(std::wstring(util::materialAttributeNames[9]), L"color.a");
    EXPECT_EQ(std::wstring(util::materialAttributeNames[47]), L"opacity");
    EXPECT_EQ(alpha.keyRow, opacity.keyRow);
    EXPECT_EQ(alpha.element, opacity.element);

    // Writes through the table row of "color.a" and reads back as "opacity", which works only if
    // both names lead to the same stored value.
    util::Material values(util::Shader::getEmptyShader());
    values.setFloat(util::coreShaderKeyIndexTable[alpha.keyRow], 0.25);
    const MaterialImpl material(values);
    EXPECT_EQ(material.opacity(), 0.25);
    EXPECT_EQ(material.getFloat(L"opacity"), 0.25);
    // The extension API has no builtin "color.a".
    moxx::MaterialBuilder builder;
    EXPECT_THROW(builder.setFloat(L"color.a", 0.5), std::invalid_argument);
}

TEST(ExtensionMaterial, RepeatedReadsReturnTheSameObjects) {
    const MaterialImpl material;
    EXPECT_EQ(&material.getFloatArray(L"ambientColor"), &material.getFloatArray(L"ambientColor"));
    EXPECT_EQ(material.getTexture(L"bumpMap"), material.getTexture(L"bumpMap"));
    EXPECT_EQ(&material.getTextureArray(L"diffuseMap"), &material.getTextureArray(L"diffuseMap"));
    // Both sides as the comparable base: the reversed candidate of C++20 is then no rival.
    const moxx::ComparableContent& single = *material.getTexture(L"diffuseMap");
    EXPECT_TRUE(single == static_cast<const moxx::ComparableContent&>(*material.getTextureArrayItem(L"diffuseMap", 0)));
    try {
        material.getTextureArrayItem(L"diffuseMap", 2);
        ADD_FAILURE();
    } catch (const std::out_of_range& e) {
        // The text is part of the checked behaviour. Index 2 is the first one past the two
        // elements of "diffuseMap".
        EXPECT_STREQ(e.what(), "invalid vector subscript");
    }
}

// Every material's empty texture slots hand out the one wrapper of the empty texture; a texture
// of its own gets a wrapper per read path, whose metadata is the texture's header.
TEST(ExtensionMaterial, EmptySlotsShareOneWrapperAndTexturesKeepTheirOwn) {
    const MaterialImpl first, second;
    // The pointers match across two materials and two different keys, so the shared wrapper
    // belongs to no single material.
    EXPECT_EQ(first.getTexture(L"bumpMap"), second.getTextureArrayItem(L"diffuseMap", 0));
    EXPECT_EQ(first.normalMap().at(0), second.opacityMap().at(0));
    EXPECT_FALSE(first.normalMap().at(0)->isValid());
    EXPECT_EQ(first.normalMap().at(0)->getWidth(), 0u);

    moxx::TextureBuilder builder;
    // 3 x 2 pixels of three bytes each make the 18 byte buffer, which the size and bytes-per-pixel
    // checks below rely on.
    const auto texture = builder.createTexture(moxx::URI::create(L"file:/a/b.png"), 3, 2, moxx::Texture::RGB8,
                                               new std::uint8_t[18]{});
    moxx::MaterialBuilder materials;
    materials.setTextureArrayItem(L"diffuseMap", 0, texture, L"file:/a/b.png");
    const auto made = materials.createShared();
    const auto& own = dynamic_cast<const MaterialImpl&>(*made);
    const auto wrapper = own.getTextureArrayItem(L"diffuseMap", 0);
    // The single read and the item read give different wrapper objects for one texture, so callers
    // must compare textures by content, not by pointer.
    EXPECT_NE(own.getTexture(L"diffuseMap"), wrapper);
    EXPECT_NE(wrapper, first.getTextureArrayItem(L"diffuseMap", 0));
    EXPECT_EQ(wrapper->getWidth(), 3u);
    EXPECT_EQ(wrapper->getHeight(), 2u);
    EXPECT_EQ(wrapper->getFormat(), moxx::Texture::RGB8);
    EXPECT_EQ(wrapper->getBufferSize(), 18u);
    EXPECT_EQ(wrapper->getInt(moxx::Texture::METADATA_KEY_BYTESPERPIXEL), 3);
    EXPECT_EQ(wrapper->getFloatArray(moxx::Texture::METADATA_KEY_SCALE), (std::vector<double>{1.0, 1.0, 1.0}));
    EXPECT_EQ(wrapper->getFloatArray(moxx::Texture::METADATA_KEY_GEOTRANSFORM),
              (std::vector<double>{0.0, 1.0, 0.0, 0.0, 0.0, 1.0}));
    EXPECT_EQ(wrapper->getString(moxx::Texture::METADATA_KEY_UNIT), L"");
}

TEST(ExtensionMaterial, ShaderKeysWithoutValuesReadAsEmpty) {
    moxx::ShaderBuilder shaders;
    // The key is declared with three elements but gets no value. Its string array then reads as
    // empty rather than as three empty strings, while the unset bool reads as 0.
    shaders.addKey(L"tags", moxx::Shader::KT_STRING, 3);
    shaders.addKey(L"flag", moxx::Shader::KT_BOOL, 1);
    moxx::MaterialBuilder builder(shaders.createShared());
    const auto material = builder.createShared();
    EXPECT_TRUE(material->getStringArray(L"tags").empty());
    EXPECT_EQ(&material->getStringArray(L"tags"), &material->getStringArray(L"tags"));
    EXPECT_EQ(material->getBool(L"flag"), 0);
    EXPECT_EQ(material->getType(L"flag"), Attributable::PT_BOOL);
    EXPECT_EQ(material->getType(L"tags"), Attributable::PT_STRING_ARRAY);
}

TEST(ExtensionMaterial, EqualityIgnoresFallbacksAndOrderingNeedsAMaterial) {
    // Made before and after a change of the fallback: same own values, different fallbacks.
    util::Material withDefault(util::Shader::getEmptyShader());
    // Passes the own values as the fallback too. Nothing was set, so both materials have the same
    // own values and differ only in what lies behind them.
    util::Material withOther(withDefault.getOwnValues(), withDefault.getOwnValues());
    const MaterialImpl a(withDefault), b(withOther);
    // Compared as the comparable base, as the reversed candidates of C++20 are then no rivals.
    const moxx::ComparableContent &baseA = a, &baseB = b;
    EXPECT_TRUE(baseA == baseB);
    EXPECT_TRUE(a.isEqual(b));
    EXPECT_FALSE(baseA != baseB);
    // Neither material is less than the other, which keeps the ordering consistent with the
    // equality above.
    EXPECT_FALSE(a < b || b < a);

    const auto texture = makeTexture(L"memory://t");
    EXPECT_FALSE(a == *texture);
    EXPECT_TRUE(a != *texture);
    // Equality with another kind of content is simply false, but ordering has no answer for it and
    // throws bad_cast. Containers sorted with this operator must therefore hold one kind only.
    EXPECT_THROW((void)(a < *texture), std::bad_cast);
    const auto shader = moxx::Shader::getDefault();
    EXPECT_FALSE(*shader == a);
    EXPECT_THROW((void)(*shader < a), std::bad_cast);
}

// Blind data lives outside the shader's keys, so any name is accepted. The caller's pointer comes
// back unchanged, and a missing name gives null instead of the exception that an unknown shader
// key raises.
TEST(ExtensionMaterial, BlindDataNeedsNoShaderKey) {
    int payload = 0;
    moxx::MaterialBuilder builder;
    builder.setBlindData(L"/ext/anything", &payload);
    const auto material = builder.createShared();
    EXPECT_EQ(material->getBlindData(L"/ext/anything"), &payload);
    EXPECT_EQ(material->getBlindData(L"/ext/other"), nullptr);
    EXPECT_EQ(material->getBlindDataKeys(), (std::vector<std::wstring>{L"/ext/anything"}));
}

TEST(ExtensionMaterial, CopiesShareTheShaderObjectAndRenamesKeepIt) {
    moxx::MaterialBuilder builder;
    const auto first = builder.createShared();
    builder.shader(L"Renamed");
    const auto renamed = builder.createShared();
    EXPECT_EQ(renamed->shader(), L"Renamed");
    // The shader name is a value of the material. Renaming changes that value in later materials,
    // while the shader object, its own name and the material made earlier stay as they were.
    EXPECT_EQ(renamed->getShader(), first->getShader());
    EXPECT_EQ(renamed->getShader()->getName(), L"TownforgeShader");
    EXPECT_EQ(first->shader(), L"TownforgeShader");
}

} // namespace
