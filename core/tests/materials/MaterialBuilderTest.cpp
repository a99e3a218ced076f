/*
 * Tests the path from builder to material: setters collect values in a MaterialBuilder, and
 * createShared turns its current state into a material that later setter calls do not change.
 * Values are stored per shader key as runs of elements with a set flag for each element, and
 * helpers here read those flags to tell written elements from filled-in ones. Further tests cover
 * refused input, copying a material into a new builder, and ShaderBuilder, which starts from the
 * core shader and supplies the keys a material may use.
 */
#include "moxx/MaterialBuilder.h"
#include "core/moxx/materials/MaterialImpl.h"
#include "moxx/ShaderBuilder.h"
#include "moxx/TextureBuilder.h"
#include "util/materials/BuiltinMaterial.h"
#include "util/common/StringUtils.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The value parameter lets two textures differ in their pixel as well as in their URI.
std::shared_ptr<moxx::Texture> makeTexture(const std::wstring& uri, std::uint8_t value = 42) {
    moxx::TextureBuilder builder;
    return builder.createTexture(moxx::URI::create(uri), 1, 1, moxx::Texture::GREY8, new std::uint8_t[1]{value});
}

// Reaches the stored values behind the public interface. The reference points into the material,
// so the caller has to keep the shared pointer alive while using it; an object that is no
// MaterialImpl raises bad_cast.
const util::Material& valuesOf(const std::shared_ptr<moxx::Material>& material) {
    return dynamic_cast<const MaterialImpl&>(*material).getValues();
}

// Copies the set flags of one key, one byte per element. keyRow is a row of
// coreShaderKeyIndexTable, not a key index; the tests use 7 for ambientColor, 8 for diffuseColor
// and 25 for diffuseMap. A key without a run gives an empty vector, which differs from a run of
// zeros.
std::vector<std::uint8_t> ownFlags(const std::shared_ptr<moxx::Material>& material, std::size_t keyRow) {
    std::uint64_t n = 0;
    const std::uint8_t* run =
        valuesOf(material).ownValues().getSetFlags().lookup(util::coreShaderKeyIndexTable[keyRow], &n);
    return run ? std::vector<std::uint8_t>(run, run + n) : std::vector<std::uint8_t>();
}

TEST(MaterialBuilder, ElementSetterFlagsOnlyItsElement) {
    moxx::MaterialBuilder builder;
    builder.ambient_b(0.5);
    const auto material = builder.createShared();
    EXPECT_EQ(material->ambientColor(), (std::vector<double>{0.0, 0.0, 0.5}));
    // The run covers three elements, but only the blue one counts as set: the values are {0, 0,
    // 0.5} and the flags {0, 0, 1}.
    EXPECT_EQ(ownFlags(material, 7), (std::vector<std::uint8_t>{0, 0, 1}));
}

TEST(MaterialBuilder, GenericSettersTryBuiltinNamesFirst) {
    moxx::MaterialBuilder builder;
    // The builtin name addresses one element of ambientColor, although the shader itself has no
    // key "ambient.b".
    builder.setFloat(L"ambient.b", 0.75);
    builder.setFloat(L"opacitymap.cutoff", 0.3);
    builder.setFloat(L"opacityMap.cutoff", 0.3); // the shader key of the same value
    builder.setString(L"opacitymap.mode", L"mask");
    const auto material = builder.createShared();
    EXPECT_EQ(material->ambient_b(), 0.75);
    EXPECT_EQ(material->opacitymap_cutoff(), 0.3);
    EXPECT_EQ(material->getFloatArray(L"opacityMap.cutoff"), (std::vector<double>{0.3}));
    EXPECT_EQ(material->opacitymap_mode(), L"mask");

    try {
        builder.setFloat(L"material.opacity", 1.0);
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        // A name that is neither builtin nor a shader key is reported by the shader key lookup,
        // which comes second.
        EXPECT_STREQ(e.what(), "unknown shader key: material.opacity");
    }
    // The material's own generic setters know no builtin names.
    MaterialImpl impl;
    EXPECT_THROW(impl.setFloat(L"ambient.r", 1.0), std::invalid_argument);
    // setBool always writes a shader key, the byte unchanged; the float value stays.
    builder.setBool(L"opacity", 7);
    EXPECT_EQ(builder.createShared()->getBool(L"opacity"), 7);
    EXPECT_EQ(builder.createShared()->getFloat(L"opacity"), 1.0);
}

TEST(MaterialBuilder, ReservedTextureNamesAndIllegalModes) {
    moxx::MaterialBuilder builder;
    // These names read back the texture URIs. Writing them as plain strings is refused, as a URI
    // is set together with its texture through the texture setters.
    for (const wchar_t* name : {L"bumpmap", L"colormap", L"dirtmap", L"emissivemap", L"metallicmap", L"normalmap",
                                L"occlusionmap", L"opacitymap", L"roughnessmap", L"specularmap"}) {
        try {
            builder.setString(name, L"x.png");
            ADD_FAILURE();
        } catch (const std::domain_error& e) {
            EXPECT_EQ(std::string(e.what()), "Key " + util::StringUtils::toOSNarrow(name) + " reserved.");
        }
    }
    // A mode must match exactly: different case, a trailing space and an empty string are refused
    // like an unknown word.
    for (const wchar_t* bad : {L"Blend", L"blend ", L"", L"transparent"}) {
        try {
            builder.opacitymap_mode(bad);
            ADD_FAILURE();
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "illegal value");
        }
    }
    builder.opacitymap_mode(L"opaque");
    builder.setString(L"name", L"Brick");
    const auto material = builder.createShared();
    EXPECT_EQ(material->opacitymap_mode(), L"opaque");
    EXPECT_EQ(material->name(), L"Brick");
    // "color" is no builtin name and no key of the core shader.
    EXPECT_THROW(builder.setString(L"color", L"x"), std::invalid_argument);
}

// An array of the wrong length is fitted to the key's length. Surplus elements are dropped, so
// four values become {0.1, 0.2, 0.3}. Missing ones come from what the builder already holds, so
// {0.9} then gives {0.9, 0.2, 0.3}. In a fresh builder the rest of specularColor is 0.0.
TEST(MaterialBuilder, ArraysAreFittedFromTheOwnValues) {
    moxx::MaterialBuilder builder;
    builder.setFloatArray(L"ambientColor", {0.1, 0.2, 0.3, 0.4});
    EXPECT_EQ(builder.createShared()->ambientColor(), (std::vector<double>{0.1, 0.2, 0.3}));
    builder.setFloatArray(L"ambientColor", {0.9});
    EXPECT_EQ(builder.createShared()->ambientColor(), (std::vector<double>{0.9, 0.2, 0.3}));
    moxx::MaterialBuilder fresh;
    fresh.setFloatArray(L"specularColor", {0.9});
    EXPECT_EQ(fresh.createShared()->specularColor(), (std::vector<double>{0.9, 0.0, 0.0}));
}

TEST(MaterialBuilder, HandedOutMaterialsDoNotChangeAndResetKeepsTheShader) {
    moxx::ShaderBuilder shaders;
    shaders.setName(L"Custom");
    shaders.addKey(L"gloss", moxx::Shader::KT_FLOAT, 1);
    const auto shader = shaders.createShared();

    moxx::MaterialBuilder builder(shader);
    builder.setFloat(L"gloss", 0.5);
    const auto first = builder.createShared();
    const auto second = builder.createShared();
    // Two calls without a change between them give separate objects with equal content.
    EXPECT_NE(first, second);
    EXPECT_TRUE(*first == *second);
    builder.setFloat(L"gloss", 0.7);
    EXPECT_EQ(first->getFloat(L"gloss"), 0.5);

    // The reset happens after the material is made: the returned one has 0.7, and the next one is
    // back at 0.0. The shader given to the constructor survives the reset, so "gloss" is still a
    // known key.
    const auto handedOver = builder.createSharedAndReset();
    EXPECT_EQ(handedOver->getFloat(L"gloss"), 0.7);
    const auto afterReset = builder.createShared();
    EXPECT_EQ(afterReset->getFloat(L"gloss"), 0.0);
    EXPECT_EQ(afterReset->shader(), L"Custom");
    EXPECT_EQ(afterReset->getShader(), shader);
    EXPECT_TRUE(*handedOver->getShader() == *shader);

    // A builder made from a material starts with its values and shares its shader object, but
    // writes to its own copy: first still reads 0.5 afterwards.
    moxx::MaterialBuilder copied(first);
    copied.setFloat(L"gloss", 0.9);
    EXPECT_EQ(copied.createShared()->getFloat(L"gloss"), 0.9);
    EXPECT_EQ(first->getFloat(L"gloss"), 0.5);
    EXPECT_EQ(copied.createShared()->getShader(), first->getShader());
}

TEST(MaterialBuilder, NullOrForeignInputsAreRefused) {
    // The empty pointers are typed because the two constructors differ only in the pointer type
    // they take.
    EXPECT_THROW(moxx::MaterialBuilder(std::shared_ptr<moxx::Shader>()), std::invalid_argument);
    EXPECT_THROW(moxx::MaterialBuilder(std::shared_ptr<moxx::Material>()), std::invalid_argument);
    moxx::MaterialBuilder builder;
    EXPECT_THROW(builder.setTexture(L"bumpMap", nullptr, L"u"), std::invalid_argument);
    // One null entry is enough to refuse the whole list, even when the entries before it are
    // valid.
    EXPECT_THROW(builder.setTextureArray(L"diffuseMap", {makeTexture(L"memory://a"), nullptr}, {}),
                 std::invalid_argument);
    EXPECT_THROW(builder.bumpMap({nullptr}, {L"u"}), std::invalid_argument);
    // Nothing was written.
    EXPECT_EQ(builder.createShared()->bumpmap(), L"");
}

// A scalar write of an array key makes its whole run; the other elements keep their values.
TEST(MaterialBuilder, ScalarWriteOfAColourKeepsTheOtherElements) {
    moxx::MaterialBuilder builder;
    builder.setFloat(L"diffuseColor", 0.5);
    const auto material = builder.createShared();
    EXPECT_EQ(material->diffuseColor(), (std::vector<double>{0.5, 1.0, 1.0}));
    EXPECT_EQ(material->color_g(), 1.0);
    // The unwritten elements hold the default 1.0 in the new run, but their flags stay 0, so they
    // do not count as set.
    EXPECT_EQ(ownFlags(material, 8), (std::vector<std::uint8_t>{1, 0, 0}));
}

TEST(MaterialBuilder, SingleTextureOfTheDiffuseMapKeepsTheDirtMap) {
    moxx::MaterialBuilder builder;
    const auto texture = makeTexture(L"memory://colour");
    builder.setTexture(L"diffuseMap", texture, L"colour.png");
    const auto material = builder.createShared();
    ASSERT_EQ(material->diffuseMap().size(), 2u);
    // Compared by content, as a read may return a wrapper instead of the object passed in.
    EXPECT_TRUE(*material->diffuseMap()[0] == *texture);
    EXPECT_EQ(material->colormap(), L"colour.png");
    EXPECT_EQ(material->dirtmap(), L"");
    // The single setter writes element 0 only. Element 1, the dirt map, remains unset with an
    // empty URI.
    EXPECT_EQ(ownFlags(material, 25), (std::vector<std::uint8_t>{1, 0}));
}

TEST(MaterialBuilder, RebuiltMaterialReturnsItsNewTexture) {
    moxx::MaterialBuilder builder;
    builder.setTexture(L"bumpMap", makeTexture(L"memory://old", 1), L"old.png");
    // Both read paths run before the material is copied into a builder. Any result kept from the
    // old texture and carried along with the copy would then show up in the checks below.
    const auto read = builder.createShared();
    const auto oldTexture = read->getTexture(L"bumpMap");
    read->getTextureArray(L"bumpMap");

    moxx::MaterialBuilder rebuild(read);
    const auto newTexture = makeTexture(L"memory://new", 2);
    rebuild.setTexture(L"bumpMap", newTexture, L"new.png");
    const auto rebuilt = rebuild.createShared();
    EXPECT_TRUE(*rebuilt->getTexture(L"bumpMap") == *newTexture);
    EXPECT_TRUE(*rebuilt->getTextureArrayItem(L"bumpMap", 0) == *newTexture);
    EXPECT_EQ(rebuilt->bumpmap(), L"new.png");
    // The material read first keeps its texture.
    EXPECT_EQ(read->getTexture(L"bumpMap"), oldTexture);

    // Repeats the check with the list setter, which must replace the old texture just like the
    // single setter.
    moxx::MaterialBuilder listRebuild(read);
    listRebuild.bumpMap({newTexture}, {L"new.png"});
    EXPECT_TRUE(*listRebuild.createShared()->getTexture(L"bumpMap") == *newTexture);
}

TEST(MaterialBuilder, TextureItemsUseTheGivenObjects) {
    moxx::MaterialBuilder builder;
    const auto dirt = makeTexture(L"memory://dirt");
    builder.setTextureArrayItem(L"diffuseMap", 1, dirt, L"dirt.png");
    const auto material = builder.createShared();
    const auto& list = material->getTextureArray(L"diffuseMap");
    ASSERT_EQ(list.size(), 2u);
    // A slot left unset beside a written item is null in this list, so code that walks it must
    // test the entries first.
    EXPECT_EQ(list[0], nullptr);
    // The item setter keeps the given object itself, hence the comparison of pointers here.
    EXPECT_EQ(list[1], dirt);
    EXPECT_EQ(material->dirtmap(), L"dirt.png");
    EXPECT_EQ(material->colormap(), L"");
    EXPECT_EQ(ownFlags(material, 25), (std::vector<std::uint8_t>{0, 1}));
}

TEST(ShaderBuilder, StartsFromTheCoreShaderAndMapsKinds) {
    moxx::ShaderBuilder builder;
    EXPECT_EQ(builder.createShared()->getName(), L"TownforgeShader");
    // Adding a key that exists with the same kind and size returns its present index and changes
    // nothing; a different size, as tried below, throws.
    EXPECT_EQ(builder.addKey(L"diffuseMap", moxx::Shader::KT_TEXTURE, 2), 24u);
    EXPECT_TRUE(*builder.createShared() == *moxx::Shader::getDefault());
    try {
        builder.addKey(L"diffuseMap", moxx::Shader::KT_TEXTURE, 1);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "tried to add an existing key with non-matching type/size");
    }
    // A kind value outside the enumeration is accepted and stored as an integer key. It gets index
    // 32, the next one after the core shader's keys 0 to 31.
    EXPECT_EQ(builder.addKey(L"odd", static_cast<moxx::Shader::KeyType>(7), 1), 32u);
    const auto shader = builder.createShared();
    // The shader handed out before this call must not gain the new key.
    builder.addKey(L"later", moxx::Shader::KT_FLOAT, 1);
    EXPECT_FALSE(shader->hasKey(L"later"));
    moxx::MaterialBuilder materials(shader);
    EXPECT_EQ(materials.createShared()->getType(L"odd"), moxx::Attributable::PT_INT);
    EXPECT_EQ(dynamic_cast<const CoreShader&>(*shader).getUtilShader().definition().getKeyList()[32].first,
              util::SKT_INT);

    const auto handedOver = builder.createSharedAndReset();
    EXPECT_TRUE(handedOver->hasKey(L"later"));
    // Unlike a material builder, which keeps its shader, this builder drops the added keys on
    // reset and starts again from the core shader.
    EXPECT_FALSE(builder.createShared()->hasKey(L"later"));
    EXPECT_TRUE(*moxx::Shader::getDefault() == *moxx::Shader::getDefault());
    EXPECT_FALSE(*handedOver == *moxx::Shader::getDefault());
}

} // namespace
