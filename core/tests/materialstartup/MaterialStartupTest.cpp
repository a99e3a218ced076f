/*
 * Compares the default shader and material before and after mox::init, through both the util and
 * the moxx interface. Before it, the default is a shader without keys; afterwards it is the core
 * shader with 32 keys and the default material's values. Objects made before the call are kept, to
 * show that they stay on the empty shader while new ones pick up the installed one.
 */
#include "mox/Init.h"
#include "mox/Object.h"
#include "moxx/MaterialBuilder.h"
#include "moxx/Shader.h"
#include "util/materials/BuiltinMaterial.h"
#include "util/materials/Material.h"

#include <gtest/gtest.h>

namespace {

// Start-up is one-way within a process, so the state before and after it is checked in one test.
TEST(MaterialStartup, InitInstallsTheCoreShaderAndTheDefaultMaterial) {
    const util::Material before(util::Shader::getEmptyShader());
    EXPECT_EQ(util::Shader::getEmptyShader().getName(), L"EmptyShader");
    EXPECT_TRUE(util::Shader::getEmptyShader().getKeyNames().empty());
    // Reading a key index the shader does not have gives null and does not throw.
    EXPECT_EQ(before.findFloats(0), nullptr);
    const auto defaultBefore = moxx::Shader::getDefault();
    EXPECT_EQ(defaultBefore->getName(), L"EmptyShader");
    EXPECT_TRUE(defaultBefore->getKeys().empty());
    EXPECT_FALSE(defaultBefore->hasKey(L"name"));

    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    const mox::Object* handle = mox::init(nullptr, 0, mox::LOG_NONE, &status);
    ASSERT_EQ(status, mox::STATUS_OK);
    ASSERT_NE(handle, nullptr);

    // Fetched again after init, since the default shader has been replaced.
    const util::Shader& core = util::Shader::getEmptyShader();
    EXPECT_EQ(core.getName(), L"TownforgeShader");
    EXPECT_EQ(core.definition().getKeyCount(), 32u);
    EXPECT_FALSE(core.hasKey(L"shader"));
    EXPECT_EQ(core.getKeyIndex(L"bumpMap"), 23u);
    EXPECT_EQ(core.getKeyIndex(L"diffuseMap"), 24u);
    const auto& keys = core.definition().getKeyList();
    for (const char* name : {"bumpMap", "emissiveMap", "metallicMap", "normalMap", "occlusionMap", "opacityMap",
                             "roughnessMap", "specularMap"}) {
        // The names are plain ASCII, so widening them character by character is enough.
        const std::wstring wide(name, name + std::char_traits<char>::length(name));
        EXPECT_EQ(keys[core.getKeyIndex(wide)], std::make_pair(util::SKT_TEXTURE, std::uint64_t(1))) << name;
    }
    // Index 24 is the diffuse map, which holds two textures where the maps in the loop hold one.
    EXPECT_EQ(keys[24], std::make_pair(util::SKT_TEXTURE, std::uint64_t(2)));
    const auto defaultAfter = moxx::Shader::getDefault();
    EXPECT_EQ(defaultAfter->getName(), L"TownforgeShader");
    EXPECT_EQ(defaultAfter->getKeys().size(), 32u);
    EXPECT_FALSE(*defaultAfter == *defaultBefore);
    EXPECT_EQ(moxx::MaterialBuilder().createShared()->name(), L"TownforgeMaterial");

    // The default material is the new fallback; a material made earlier keeps the empty one.
    const util::Material after(util::Shader::getEmptyShader());
    EXPECT_EQ(after.getShader().getName(), L"TownforgeShader");
    EXPECT_EQ(after.color_g(), 1.0);
    EXPECT_EQ(*after.findString(util::coreShaderKeyIndexTable[21]), L"TownforgeMaterial");
    // The new defaults do not reach this material: the diffuse colour still has no value to fall
    // back on.
    EXPECT_EQ(before.findFloats(util::coreShaderKeyIndexTable[8]), nullptr);
    EXPECT_EQ(before.getShader().getName(), L"EmptyShader");

    handle->destroy();
}

} // namespace
