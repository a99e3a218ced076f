#include "PreparatorFixture.h"

#include "moxx/Geometry.h"
#include "moxx/Mesh.h"
#include "util/materials/CoreShaderKeyIndices.h"
#include "util/materials/SimpleTexture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

using namespace encodeprep;
using Flags = moxx::EncodePreparator::PreparationFlags;
using Record = moxx::EncodePreparator::FinalizedInstance;

namespace {

std::shared_ptr<const util::Texture> texture(const std::wstring& name, std::uint32_t side, std::uint8_t value) {
    auto* pixels = new std::uint8_t[std::size_t{side} * side * 3];
    std::fill(pixels, pixels + std::size_t{side} * side * 3, value);
    return std::make_shared<util::SimpleTexture>(name, side, side, 3, pixels);
}

// A quad whose colour map and normal map use UV set 0 over [lo, hi] on both axes.
std::unique_ptr<util::Mesh> texturedQuad(const std::wstring& name, const std::shared_ptr<const util::Texture>& colour,
                                         float lo, float hi) {
    util::Material m = namedMaterial(name);
    const util::CoreShaderKeyIndices& k = util::getCoreShaderKeyIndices(m.ownValues());
    m.setTextureArrayItem(k.diffuseMap, 0, colour, colour->getName());
    m.setTextureArrayItem(k.normalMap, 0, texture(L"normal", 16, 128), L"normal.png");
    auto mesh = quadStrip(1, m);
    mesh->uvSets.resize(util::Mesh::UV_SET_COUNT);
    mesh->uvSets[0] = {{lo, lo}, {lo, hi}, {hi, lo}, {hi, hi}};
    mesh->faces[0].uvIndices.edit(0) = mesh->faces[0].vertexIndices;
    return mesh;
}

std::wstring textureURI(const Record& r, const wchar_t* key) {
    const auto& maps = r.getMaterials().at(0)->getTextureArray(key);
    return maps.empty() || !maps[0] ? L"" : maps[0]->getURI()->getWideString();
}

class TexturePass : public ::testing::Test {
protected:
    TexturePass() { addShapes(); }
    // A fetch takes the shapes it finalises; a later fetch gets new shapes on the same textures.
    void addShapes() {
        p.handle->add(nullptr, scene.shape(texturedQuad(L"a", a, 0.f, 1.f), 1), nullptr, {});
        p.handle->add(nullptr, scene.shape(texturedQuad(L"b", b, 0.f, 2.5f), 2), nullptr, {});
        p.handle->add(nullptr, scene.shape(texturedQuad(L"c", c, 0.25f, 0.75f), 3), nullptr, {});
    }
    const std::shared_ptr<const util::Texture> a = texture(L"a.png", 256, 10);
    const std::shared_ptr<const util::Texture> b = texture(L"b.png", 128, 20);
    const std::shared_ptr<const util::Texture> c = texture(L"c.png", 128, 30);
    InitialShapeScene scene;
    Preparator p;
};

TEST_F(TexturePass, AtlasesCarryTheColourMapsOnlyWithCoordinatesInsideEachPlace) {
    const std::vector<Record> out = p.fetch(Flags().createTextureAtlases(true).atlasAddWrapBorder(false));
    ASSERT_EQ(out.size(), 3u);
    std::set<std::wstring> colours;
    for (const Record& r : out) {
        EXPECT_EQ(textureURI(r, L"normalMap"), L"");
        const std::wstring colour = textureURI(r, L"diffuseMap");
        if (colour.find(L"name=textureatlas_0") == std::wstring::npos) {
            // b repeats 2.5 times and stays as it was.
            EXPECT_EQ(colour, L"b.png");
            continue;
        }
        colours.insert(colour);
        const std::vector<double>& uvs = r.getGeometry()->getMeshes().at(0)->getUVCoords(0);
        ASSERT_FALSE(uvs.empty());
        double lo = 1.0, hi = 0.0;
        for (std::size_t i = 0; i < uvs.size(); i += 2) {
            lo = std::min(lo, uvs[i]);
            hi = std::max(hi, uvs[i]);
        }
        // a fills 256 of the atlas's 512 columns; c's used half of 128 is 64 of them.
        const double extent = (hi - lo) * 512.0;
        EXPECT_TRUE(std::abs(extent - 256.0) < 1e-3 || std::abs(extent - 64.0) < 1e-3) << extent;
        EXPECT_GE(lo, 0.0);
        EXPECT_LE(hi, 1.0);
    }
    EXPECT_EQ(colours.size(), 1u) << "a and c share one atlas";

    // A later fetch asking for 1024 keeps the first settings and reuses the atlas made.
    addShapes();
    const std::vector<Record> again = p.fetch(Flags().createTextureAtlases(true).maxAtlasDim(10));
    EXPECT_EQ(p.impl.getAtlasSettings()->width, 2048u);
    std::set<std::wstring> reused;
    for (const Record& r : again)
        reused.insert(textureURI(r, L"diffuseMap"));
    EXPECT_EQ(reused.count(*colours.begin()), 1u);
}

TEST_F(TexturePass, RepeatingTexturesBringTheirRegionsIntoTheFinalisedMeshes) {
    const std::vector<Record> out =
        p.fetch(Flags().createTextureAtlases(true).atlasRepeatingTextures(true).atlasAddWrapBorder(false));
    ASSERT_EQ(out.size(), 3u);
    std::size_t withRegions = 0;
    for (const Record& r : out) {
        ASSERT_NE(textureURI(r, L"diffuseMap").find(L"name=textureatlas_0"), std::wstring::npos);
        const moxx::Mesh& mesh = *r.getGeometry()->getMeshes().at(0);
        const std::vector<double>& regions = mesh.getTextureRegions(0);
        // Region 0 is the whole square; c uses half of its texture: it is cut, not repeated,
        // and keeps region 0.
        ASSERT_GE(regions.size(), 4u);
        EXPECT_EQ(std::vector<double>(regions.begin(), regions.begin() + 4), (std::vector<double>{0, 0, 1, 1}));
        if (regions.size() == 4) {
            EXPECT_EQ(mesh.getFaceTextureRegionIndex(0, 0), 0u);
            continue;
        }
        ++withRegions;
        ASSERT_EQ(regions.size(), 8u);
        EXPECT_EQ(mesh.getFaceTextureRegionIndex(0, 0), 1u);
        // a region is a's 256 or b's 128 columns of the 512 of the atlas.
        const double width = (regions[6] - regions[4]) * 512.0;
        EXPECT_TRUE(std::abs(width - 256.0) < 1e-3 || std::abs(width - 128.0) < 1e-3) << width;
    }
    EXPECT_EQ(withRegions, 2u);
}

} // namespace
