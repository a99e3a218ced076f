/*
 * Checks which textures the two enumerators visit and which they pass over. A material gets one
 * invalid and three valid textures under three keys, and is walked once with a mask for a single
 * key and once with every mask bit set. A plain list with a null and an invalid entry then tests
 * ValidTextureEnumerator.
 */
#include "UnitSupport.h"

#include "common/MaterialTextureEnumerator.h"
#include "moxx/MaterialBuilder.h"
#include "moxx/Texture.h"
#include "moxx/TextureBuilder.h"

#include <gtest/gtest.h>

namespace {

using namespace codecstest;

std::shared_ptr<moxx::Texture> texture(const std::wstring& name, bool valid) {
    moxx::TextureBuilder builder;
    auto* pixels = new std::uint8_t[3]{1, 2, 3};
    // With valid false the texture gets the other URI; the test asserts that such a texture
    // reports itself as invalid.
    const auto uri = moxx::URI::create(valid ? L"file:/t/" + name + L".png" : L"");
    return builder.createTexture(uri, 1, 1, moxx::Texture::RGB8, pixels);
}

TEST(MaterialTextureEnumerator, WalksValidTexturesOfTheSelectedKeys) {
    Library library;
    moxx::MaterialBuilder builder;
    // The diffuse key holds two elements: colour map and dirt map.
    builder.setTextureArray(L"diffuseMap", {texture(L"bad", false), texture(L"dirt", true)},
                            {L"", L"file:/t/dirt.png"});
    builder.setTextureArray(L"bumpMap", {texture(L"bump", true)}, {L"file:/t/bump.png"});
    builder.setTextureArray(L"normalMap", {texture(L"normal", true)}, {L"file:/t/normal.png"});
    const std::shared_ptr<moxx::Material> material = builder.createShared();
    ASSERT_FALSE(material->diffuseMap()[0]->isValid());

    // Bit n of the mask selects key n, so 0x2 selects key 1, the diffuse key. Its element 0 is
    // invalid, so the first hit is at position 1.
    common::MaterialTextureEnumerator diffuse(&material, nullptr, 0x2);
    ASSERT_TRUE(diffuse.next());
    EXPECT_EQ(diffuse.keyIndex(), 1);
    EXPECT_EQ(diffuse.position(), 1u);
    EXPECT_EQ(diffuse.current(), material->diffuseMap()[1]);
    EXPECT_FALSE(diffuse.next());

    std::vector<std::pair<std::int32_t, std::uint64_t>> seen;
    common::MaterialTextureEnumerator all(&material, nullptr, 0xFFFFFFFFu);
    while (all.next())
        seen.emplace_back(all.keyIndex(), all.position());
    // The position is the index in the key's own array, not a running count of hits: the dirt map
    // stays at 1 although the element before it was skipped.
    EXPECT_EQ(seen, (std::vector<std::pair<std::int32_t, std::uint64_t>>{{0, 0}, {1, 1}, {2, 0}}));

    // The null and the invalid entry must both be passed over, which leaves element 1.
    const std::vector<std::shared_ptr<moxx::Texture>> list = {nullptr, texture(L"a", true), texture(L"b", false)};
    common::ValidTextureEnumerator valid(&list);
    ASSERT_TRUE(valid.next());
    EXPECT_EQ(valid.current(), list[1]);
    EXPECT_FALSE(valid.next());
}

} // namespace
