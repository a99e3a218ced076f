/*
 * Checks which texture slots removeUnmappedTextures clears, depending on the UV sets in which a
 * mesh has coordinates. Each case starts from the same material, passes in a mesh with different
 * sets filled, and reads the slots back by their URIs.
 */
#include "MeshTestSupport.h"

#include "util/materials/CoreShaderKeyIndices.h"
#include "util/materials/SimpleTexture.h"

#include <gtest/gtest.h>

namespace {

using namespace meshtest;

// The one-byte pixel array is handed over to SimpleTexture and not freed here.
std::shared_ptr<const util::Texture> texture(const std::wstring& name) {
    return std::make_shared<const util::SimpleTexture>(name, 1, 1, 1, new std::uint8_t[1]{7});
}

// A material with a texture in the colour, dirt and bump slots.
util::Material textured() {
    util::Material m(util::Shader::getEmptyShader());
    const util::CoreShaderKeyIndices& k = util::getCoreShaderKeyIndices(m.ownValues());
    m.setTextureArrayItem(k.diffuseMap, 0, texture(L"colour"), L"colour.png");
    m.setTextureArrayItem(k.diffuseMap, 1, texture(L"dirt"), L"dirt.png");
    m.setTextureArrayItem(k.bumpMap, 0, texture(L"bump"), L"bump.png");
    return m;
}

// Returns "?" when the key has no array or the element is past its end, so a missing slot matches
// none of the URIs expected below.
std::wstring uriAt(const util::Material& m, std::uint64_t key, std::uint64_t element) {
    std::uint64_t count = 0;
    const std::wstring* uris = m.findStringArray(key, &count);
    return uris != nullptr && element < count ? uris[element] : L"?";
}

TEST(MeshUnmappedTextures, SlotsWithoutCoordinatesLoseTheirTextures) {
    const util::CoreShaderKeyIndices& k = util::getCoreShaderKeyIndices(textured().ownValues());
    Mesh bare = cube();
    util::Material cleared = textured();
    cleared.removeUnmappedTextures(bare);
    EXPECT_EQ(uriAt(cleared, k.diffuseMap, 0), L"");
    EXPECT_EQ(uriAt(cleared, k.diffuseMap, 1), L"");
    EXPECT_EQ(uriAt(cleared, k.bumpMap, 0), L"");
    // The texture goes along with the URI: the lookup still yields an object, but one without a
    // header.
    EXPECT_FALSE(cleared.getMaterialTextureWithFallback(k.bumpMap, 0)->getHeader());

    // Coordinates in set 0: nothing changes, whatever the other sets hold.
    Mesh mapped = cube();
    // A single coordinate is enough for the set to count, and the test points no face at it.
    mapped.uvSets[0] = {{0.f, 0.f}};
    util::Material kept = textured();
    const util::Material before = kept;
    kept.removeUnmappedTextures(mapped);
    // Compares addresses, not contents: a copied material shares its values, and a call that
    // changes nothing must not detach them.
    EXPECT_EQ(&kept.ownValues(), &before.ownValues());

    // Coordinates in set 1 only: the bump slot keeps its texture.
    Mesh bumpOnly = cube();
    bumpOnly.uvSets[1] = {{0.f, 0.f}};
    util::Material partial = textured();
    partial.removeUnmappedTextures(bumpOnly);
    EXPECT_EQ(uriAt(partial, k.diffuseMap, 0), L"");
    EXPECT_EQ(uriAt(partial, k.bumpMap, 0), L"bump.png");

    // A mesh without faces maps nothing and clears nothing.
    util::Material faceless = textured();
    // This mesh has no coordinates either, yet the slots stay, so the lack of faces decides before
    // the sets do.
    faceless.removeUnmappedTextures(Mesh("empty"));
    EXPECT_EQ(uriAt(faceless, k.diffuseMap, 1), L"dirt.png");
}

} // namespace
