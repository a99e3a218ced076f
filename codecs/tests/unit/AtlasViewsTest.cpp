/*
 * Checks the texture views made from a material, one for each texture type, with default pixels
 * where the material has no usable texture. The tests read a view's size, name, format and single
 * pixels, and render it with toTexture so that uniformPixel can compare the result. The last test
 * instead cuts a numbered texture directly, to check which parent pixels a cut view reads and the
 * UV transform it reports.
 */
#include "EncoderSupport.h"

#include "common/TexturePixels.h"
#include "common/atlas/TextureViews.h"

#include "testsupport/TestTextureEncoders.h"

#include <gtest/gtest.h>

namespace {

using namespace codecstest;
namespace ta = common::TextureAtlas;
using F = moxx::Texture;

std::shared_ptr<F> filled(std::uint32_t w, std::uint32_t h, F::PixelFormat format,
                          const std::vector<std::uint8_t>& pixel, const std::wstring& path = L"file:/t/a.png") {
    const std::size_t b = F::getBytesPerPixel(format);
    auto* bytes = new std::uint8_t[std::size_t{w} * h * b];
    for (std::size_t i = 0; i < std::size_t{w} * h * b; ++i)
        bytes[i] = pixel[i % b];
    return moxx::TextureBuilder().createTexture(moxx::URI::create(path), w, h, format, bytes);
}

// Every pixel of the texture equals the first one, which is returned.
std::vector<std::uint8_t> uniformPixel(const std::shared_ptr<F>& t) {
    const std::size_t b = F::getBytesPerPixel(t->getFormat());
    const std::vector<std::uint8_t> first(t->getBuffer(), t->getBuffer() + b);
    // Each byte is held against the same channel of the first pixel. A difference returns an empty
    // vector, which equals no expected pixel and so fails the caller's comparison.
    for (std::size_t i = 0; i < t->getBufferSize(); ++i)
        if (t->getBuffer()[i] != first[i % b])
            return {};
    return first;
}

class AtlasViews : public ::testing::Test {
protected:
    AtlasViews() { testsupport::registerTestTextureEncoders(); }
    StartedCodecs started;
};

TEST_F(AtlasViews, DefaultsAndPbrValues) {
    const auto plain = ta::createMaterialViews(*material(L"plain"));
    struct Expected {
        ta::TextureType type;
        std::vector<std::uint8_t> pixel;
    };
    for (const Expected& e : {Expected{ta::DIFFUSE, {255, 255, 255}}, Expected{ta::ROUGHNESS_METALLIC, {255, 255, 0}},
                              Expected{ta::EMISSIVE, {0, 0, 0}}, Expected{ta::NORMAL, {127, 127, 255}}}) {
        SCOPED_TRACE(e.type);
        const auto& view = *plain[e.type];
        EXPECT_TRUE(view.isDefault());
        EXPECT_EQ(view.getWidth(), 32u);
        EXPECT_EQ(view.getHeight(), 32u);
        const auto texture = view.toTexture();
        EXPECT_EQ(texture->getFormat(), F::RGB8);
        EXPECT_EQ(texture->getWidth(), 32u);
        EXPECT_EQ(uniformPixel(texture), e.pixel);
    }
    EXPECT_EQ(plain[ta::DIFFUSE]->getName(), L"<DEFAULT>;<DEFAULT>");

    const auto pbr = ta::createMaterialViews(*material(L"pbr", [](moxx::MaterialBuilder& b) {
        b.shader(L"TownforgePBRShader");
        b.roughness(0.5);
        b.metallic(1.0);
        // 2.0 would wrap 200 round to 144 in a byte.
        b.emissiveColor({1.0, 0.5, 2.0});
        b.emissiveMap({filled(2, 2, F::RGB8, {255, 255, 200}, L"file:/t/glow.png")}, {L"file:/t/glow.png"});
    }));
    const auto orm = pbr[ta::ROUGHNESS_METALLIC]->toTexture();
    EXPECT_EQ(orm->getWidth(), 32u);
    // Roughness 0.5 gives 0.5 * 255 = 127.5, cut down to 127, while the same product in the
    // emissive view below becomes 128. Metallic 1.0 gives 255 although the default blue is 0.
    EXPECT_EQ(uniformPixel(orm), (std::vector<std::uint8_t>{255, 127, 255}));
    EXPECT_EQ(pbr[ta::ROUGHNESS_METALLIC]->getName(), L"<DEFAULT>;0.500000*<DEFAULT>;1.000000*<DEFAULT>");
    EXPECT_FALSE(pbr[ta::EMISSIVE]->isDefault());
    // Map times colour, channel by channel: 255 * 1.0 = 255, 255 * 0.5 = 127.5 gives 128, and 200
    // * 2.0 = 400 is capped at 255.
    EXPECT_EQ(uniformPixel(pbr[ta::EMISSIVE]->toTexture()), (std::vector<std::uint8_t>{255, 128, 255}));
    EXPECT_EQ(pbr[ta::EMISSIVE]->getName(), L"/t/glow.png");
    const auto unlit = ta::createMaterialViews(*material(L"pbr", [](moxx::MaterialBuilder& b) {
        b.shader(L"TownforgePBRShader");
        b.emissiveColor({1.0, 0.5, 0.0});
    }));
    // isDefault tells that no texture is behind the view, not that its pixels are the default
    // black: the colour alone still fills it.
    EXPECT_TRUE(unlit[ta::EMISSIVE]->isDefault());
    EXPECT_EQ(uniformPixel(unlit[ta::EMISSIVE]->toTexture()), (std::vector<std::uint8_t>{255, 128, 0}));
}

TEST_F(AtlasViews, DiffuseAndOpacity) {
    const auto grey = filled(4, 4, F::GREY8, {9});
    const auto greyOnly = ta::createMaterialViews(*material(L"g", [&](moxx::MaterialBuilder& b) {
        b.diffuseMap({grey}, {L"file:/t/a.png"});
    }));
    // A GREY8 diffuse map is not used, so the view stays the white default instead of showing 9.
    EXPECT_TRUE(greyOnly[ta::DIFFUSE]->isDefault());
    EXPECT_EQ(uniformPixel(greyOnly[ta::DIFFUSE]->toTexture()), (std::vector<std::uint8_t>{255, 255, 255}));

    const auto wide = filled(512, 256, F::RGB8, {1, 2, 3});
    const auto wideMaterial = material(L"w", [&](moxx::MaterialBuilder& b) { b.diffuseMap({wide}, {L"file:/t/a.png"}); });
    const auto same = ta::createMaterialViews(*wideMaterial);
    EXPECT_EQ(same[ta::DIFFUSE]->getWidth(), 512u);
    EXPECT_EQ(same[ta::DIFFUSE]->getHeight(), 256u);
    // Both sides are pointers: a view of a single unchanged map hands back the material's own
    // texture, not a copy.
    EXPECT_EQ(same[ta::DIFFUSE]->toTexture(), wideMaterial->diffuseMap()[0]);
    EXPECT_EQ(same[ta::DIFFUSE]->getPixel(3, 7, 2), 3);

    // Each side takes the larger of the two maps, so 64 by 64 and 128 by 32 give 128 by 64. The
    // opacity map's colours are 0 and its alpha is 77, which shows that its alpha is what is read.
    const auto composed = ta::createMaterialViews(*material(L"c", [&](moxx::MaterialBuilder& b) {
        b.diffuseMap({filled(64, 64, F::RGB8, {10, 20, 30})}, {L"file:/t/a.png"});
        b.opacityMap({filled(128, 32, F::RGBA8, {0, 0, 0, 77}, L"file:/t/o.png")}, {L"file:/t/o.png"});
    }));
    const auto& view = *composed[ta::DIFFUSE];
    EXPECT_EQ(view.getFormat(), F::RGBA8);
    EXPECT_EQ(view.getName(), L"/t/a.png;/t/o.png");
    const auto texture = view.toTexture();
    EXPECT_EQ(texture->getWidth(), 128u);
    EXPECT_EQ(texture->getHeight(), 64u);
    EXPECT_EQ(texture->getFormat(), F::RGBA8);
    EXPECT_EQ(uniformPixel(texture), (std::vector<std::uint8_t>{10, 20, 30, 77}));
    EXPECT_EQ(view.getPixel(127, 63, 3), 77);
}

TEST_F(AtlasViews, CutViewsReadTheirParentAndCarryTheTransform) {
    auto* bytes = new std::uint8_t[4 * 2 * 3];
    for (std::uint8_t i = 0; i < 24; ++i)
        bytes[i] = i;
    const auto parent = ta::makeIdentityView(
        moxx::TextureBuilder().createTexture(moxx::URI::create(L"file:/t/c.png"), 4, 2, F::RGB8, bytes));
    // The bounds are columns 1 to 3 and rows 1 to 2, ends excluded. Scale is parent over cut, 4 /
    // 2 and 2 / 1; offset is start over parent, 1 / 4 and 1 / 2.
    const auto cut = ta::makeCutView(parent, 1, 3, 1, 2);
    EXPECT_EQ(cut->getWidth(), 2u);
    EXPECT_EQ(cut->getHeight(), 1u);
    EXPECT_EQ(cut->getScaleU(), 2.0);
    EXPECT_EQ(cut->getScaleV(), 2.0);
    EXPECT_EQ(cut->getOffsetU(), 0.25);
    EXPECT_EQ(cut->getOffsetV(), 0.5);
    const auto t = cut->toTexture();
    // Each parent byte holds its own offset. Row 1 starts at 4 * 3 = 12 and column 1 three bytes
    // later, so the two pixels are bytes 15 to 20.
    EXPECT_EQ((std::vector<std::uint8_t>(t->getBuffer(), t->getBuffer() + t->getBufferSize())),
              (std::vector<std::uint8_t>{15, 16, 17, 18, 19, 20}));
}

} // namespace
