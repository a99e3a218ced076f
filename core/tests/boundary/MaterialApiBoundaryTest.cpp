// An extension library sees materials, shaders and textures only through the exported extension
// API; this program links the shipped core library alone.

#include "mox/Init.h"
#include "mox/Object.h"
#include "moxx/MaterialBuilder.h"
#include "moxx/ShaderBuilder.h"
#include "moxx/TextureBuilder.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(MaterialApiBoundary, BuildAndReadMaterialsShadersAndTextures) {
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    // An earlier init in the same process is accepted as well, and the handle may then be null,
    // which is why it is tested before destroy.
    const mox::Object* handle = mox::init(nullptr, 0, mox::LOG_NONE, &status);
    ASSERT_TRUE(status == mox::STATUS_OK || status == mox::STATUS_ALREADY_INITIALIZED);

    moxx::TextureBuilder textures;
    textures.setString(moxx::Texture::METADATA_KEY_UNIT, L"m");
    // One RGBA8 pixel needs four bytes, matching the buffer size read back below. The array is
    // handed over to createTexture and not freed here.
    const auto texture =
        textures.createTexture(moxx::URI::create(L"memory://t"), 1, 1, moxx::Texture::RGBA8, new std::uint8_t[4]());
    EXPECT_EQ(texture->getString(moxx::Texture::METADATA_KEY_UNIT), L"m");
    EXPECT_EQ(texture->getBufferSize(), 4u);

    moxx::ShaderBuilder shaders;
    // The key has to be declared in the shader before a material can hold a value for it; reading
    // the undeclared key "nothing" below throws.
    shaders.addKey(L"gloss", moxx::Shader::KT_FLOAT, 1);
    moxx::MaterialBuilder builder(shaders.createShared());
    builder.color_g(0.5);
    builder.setFloat(L"gloss", 0.25);
    builder.setTexture(L"bumpMap", texture, L"bump.png");
    const std::shared_ptr<moxx::Material> material = builder.createShared();
    // Setting green alone leaves red and blue at 1.0.
    EXPECT_EQ(material->diffuseColor(), (std::vector<double>{1.0, 0.5, 1.0}));
    EXPECT_EQ(material->getFloat(L"gloss"), 0.25);
    EXPECT_EQ(material->bumpmap(), L"bump.png");
    // Compares the textures' contents through the pointers, so the material need not return the
    // same object.
    EXPECT_TRUE(*material->getTexture(L"bumpMap") == *texture);
    EXPECT_EQ(material->name(), L"TownforgeMaterial");
    EXPECT_THROW(material->getFloat(L"nothing"), std::invalid_argument);
    EXPECT_THROW(builder.opacitymap_mode(L"Blend"), std::runtime_error);

    if (handle != nullptr)
        handle->destroy();
}

} // namespace
