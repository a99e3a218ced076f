/*
 * Checks how material textures are packed into an atlas: cut to the UV range in use, laid out in
 * cells on a page, then drawn with margins. Items pass through createItemViews, then
 * SingleAtlasPacker, then createAtlasTextures, and a test may stop at the stage it checks. Views,
 * sizes, cells and transforms are matched to the items by index, so the stages of one test must be
 * fed from the same item list. One test takes its layouts from handLayout instead of the packer.
 */
#include "EncoderSupport.h"

#include "common/atlas/TextureAtlasPacking.h"

#include "testsupport/TestTextureEncoders.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace {

using namespace codecstest;
namespace ta = common::TextureAtlas;
using F = moxx::Texture;

// Repeats pixel over w * h pixels of three bytes; pixel needs at least three entries, because i %
// 3 reads indices 0 to 2.
std::shared_ptr<F> filled(std::uint32_t w, std::uint32_t h, const std::vector<std::uint8_t>& pixel) {
    auto* bytes = new std::uint8_t[std::size_t{w} * h * 3];
    for (std::size_t i = 0; i < std::size_t{w} * h * 3; ++i)
        bytes[i] = pixel[i % 3];
    return moxx::TextureBuilder().createTexture(moxx::URI::create(L"file:/t/a.png"), w, h, F::RGB8, bytes);
}

std::shared_ptr<moxx::Material> diffuse(const std::shared_ptr<F>& t) {
    return material(L"m", [&](moxx::MaterialBuilder& b) { b.diffuseMap({t}, {L"file:/t/a.png"}); });
}

ta::AtlasItem item(const std::shared_ptr<moxx::Material>& m, double uLo, double vLo, double uHi, double vHi,
                   double worldLength = 1e9) {
    return {m, {{uLo, vLo, 0}, {uHi, vHi, 0}}, worldLength, 1};
}

class AtlasPacking : public ::testing::Test {
protected:
    AtlasPacking() { testsupport::registerTestTextureEncoders(); }
    StartedCodecs started;
};

TEST_F(AtlasPacking, ViewsAreCutToTheUsedRegion) {
    const auto m = diffuse(filled(256, 256, {1, 2, 3}));
    struct Case {
        const char* name;
        ta::AtlasItem item;
        std::uint32_t width, height;
        double scaleU, offsetU, sizeValue;
    };
    // A cut keeps whole pixels: U from 0.75 to 1 of 256 pixels keeps 64 columns, so the scale is
    // 256 / 64 = 4 and the offset 192 / 256 = 0.75. A range without width still keeps one column,
    // and at U = 1 that is column 255, the last one there is. A range past 1 repeats the texture
    // and needs it whole.
    const Case cases[] = {
        {"left half", item(m, 0, 0, 0.5, 1, 8), 128, 256, 2.0, 0.0, 8},
        {"right quarter", item(m, 0.75, 0, 1, 1, 8), 64, 256, 4.0, 0.75, 8},
        {"a line in u", item(m, 0, 0.25, 0, 0.5, 8), 1, 64, 256.0, 0.0, 2},
        {"a line at the right edge", item(m, 1, 0, 1, 1, 8), 1, 256, 256.0, 255.0 / 256, 8},
        {"repeating both ways", item(m, 0, 0, 1.5, 1.5, 8), 256, 256, 1.0, 0.0, 8},
        {"the whole texture", item(m, 0, 0, 1, 1, 8), 256, 256, 1.0, 0.0, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ta::ItemViews views = ta::createItemViews({c.item});
        const auto& d = *views.views[ta::DIFFUSE][0];
        EXPECT_EQ(d.getWidth(), c.width);
        EXPECT_EQ(d.getHeight(), c.height);
        EXPECT_EQ(d.getScaleU(), c.scaleU);
        EXPECT_EQ(d.getOffsetU(), c.offsetU);
        // The size value follows the longer cut side: the line in U keeps 64 of 256 rows, so 8
        // becomes 8 * 64 / 256 = 2, while a cut of full height stays at 8.
        EXPECT_EQ(views.sizeValues[0], c.sizeValue);
        // Default views stay as they are.
        EXPECT_EQ(views.views[ta::NORMAL][0]->getWidth(), 32u);
    }
}

TEST_F(AtlasPacking, LayoutsOfCellsAndPages) {
    using Cell = std::tuple<std::int32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>;
    auto layout = [](const std::vector<ta::AtlasItem>& items) {
        return ta::SingleAtlasPacker().pack(ta::createItemViews(items)).at(0);
    };
    // A cell is larger than the texture it holds, to leave room for a margin: 512 pixels take a
    // cell of 1024, which fills the page.
    const auto one = layout({item(diffuse(filled(512, 512, {9, 9, 9})), 0, 0, 1, 1)});
    EXPECT_EQ(one.width, 1024u);
    EXPECT_EQ(one.height, 1024u);
    EXPECT_EQ(Cell(one.cells[0].page, one.cells[0].x0, one.cells[0].x1, one.cells[0].y0, one.cells[0].y1),
              Cell(0, 0, 1024, 0, 1024));

    const auto two = layout({item(diffuse(filled(100, 100, {1, 1, 1})), 0, 0, 1, 1),
                             item(diffuse(filled(30, 30, {2, 2, 2})), 0, 0, 1, 1)});
    // The 30-pixel texture counts as 32, because its material's default views are 32 pixels wide
    // and share the item's cell.
    EXPECT_EQ(two.sizes[1].width, 32u);
    EXPECT_EQ(two.sizes[1].tag, 4u);
    EXPECT_EQ(two.width, 256u);
    EXPECT_EQ(two.height, 128u);
    std::set<Cell> cells;
    for (const auto& c : two.cells)
        cells.insert({c.page, c.x0, c.x1, c.y0, c.y1});
    // End coordinates are exclusive. The cells of 128 and 64 pixels stand side by side and take
    // 192 columns, so the page is 256 wide, the next power of two.
    EXPECT_EQ(cells, (std::set<Cell>{{0, 0, 128, 0, 128}, {0, 128, 192, 0, 64}}));
    EXPECT_EQ(two.order, (std::vector<std::int32_t>{0, 1}));

    // Too many pixels for one page: the sides halve, never below 10 pixels.
    std::vector<ta::AtlasItem> many;
    // Forty textures of 1000 by 1000 hold 40 million pixels. The first twenty have half the world
    // length of the others, so sizes[0] and sizes[39] stand for the two groups.
    for (int i = 0; i < 40; ++i)
        many.push_back(item(diffuse(filled(1000, 1000, {3, 3, 3})), 0, 0, 1, 1, i < 20 ? 1e9 : 2e9));
    const auto shrunk = layout(many);
    for (const auto& c : shrunk.cells)
        EXPECT_EQ(c.page, 0);
    std::uint32_t smallest = 4096;
    for (const auto& s : shrunk.sizes)
        smallest = std::min(smallest, s.width);
    EXPECT_GE(smallest, 10u);
    // The lower size value per pixel halves first.
    EXPECT_LE(shrunk.sizes[0].width, shrunk.sizes[39].width);
}

TEST_F(AtlasPacking, DrawnAtlasesClampTheirMarginsAndSkipWhatIsNotNeeded) {
    // One 2 x 1 texture: cell 32 x 32 after the margin of 22 (size 32 by its default views).
    auto* bytes = new std::uint8_t[6]{10, 0, 0, 20, 0, 0};
    const auto strip = moxx::TextureBuilder().createTexture(moxx::URI::create(L"file:/t/s.png"), 2, 1, F::RGB8, bytes);
    const std::vector<ta::AtlasItem> items{item(diffuse(strip), 0, 0, 1, 1)};
    ta::Atlas atlas;
    atlas.items = items;
    atlas.views = ta::createItemViews(items);
    atlas.layout = ta::SingleAtlasPacker().pack(atlas.views).at(0);
    EXPECT_TRUE(atlas.hasAtlasTexture(ta::DIFFUSE));
    EXPECT_FALSE(atlas.hasAtlasTexture(ta::ROUGHNESS_METALLIC));
    EXPECT_FALSE(atlas.hasAtlasTexture(ta::NORMAL));
    const auto size = atlas.atlasTextureSize(ta::DIFFUSE);
    const auto result = ta::createAtlasTextures(atlas.layout, atlas.views, items, false, L"_n");
    ASSERT_TRUE(result.textures[ta::DIFFUSE]);
    EXPECT_FALSE(result.textures[ta::ROUGHNESS_METALLIC]);
    EXPECT_FALSE(result.textures[ta::EMISSIVE]);
    EXPECT_FALSE(result.textures[ta::NORMAL]);
    const auto& t = *result.textures[ta::DIFFUSE];
    EXPECT_EQ(t.getURI()->getQueryValue(L"name"), L"DiffuseAtlas_n");
    ASSERT_EQ((std::array<std::uint32_t, 2>{t.getWidth(), t.getHeight()}), size);
    // The texture sits in the middle of its cell; left of it the first column, right of it the
    // last one repeats, every row alike.
    const std::uint32_t w = t.getWidth();
    const auto [uMin, uMax] = std::pair(result.transforms[0].uMin, result.transforms[0].uMax);
    const auto first = static_cast<std::uint32_t>(uMin * w);
    const auto end = static_cast<std::uint32_t>(uMax * w);
    ASSERT_LT(first, end);
    for (std::uint32_t y = 0; y < t.getHeight(); ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            // Each of the two source columns fills half of the drawn range and extends into the
            // margin on its side. With first 8 and end 24, for instance, columns 0 to 15 hold 10
            // and those from 16 on hold 20.
            const std::uint8_t expected = x < first + (end - first) / 2 ? 10 : 20;
            ASSERT_EQ(t.getBuffer()[(y * w + x) * 3], expected) << x << " " << y;
        }

    // No items: four one-pixel defaults.
    const auto none = ta::createAtlasTextures({}, {}, {}, false, L"");
    // Listed in the order of the texture types. Unlike above, where a type that needs no atlas
    // gives null, an empty item list gives a texture for each type.
    const std::array<std::vector<std::uint8_t>, 4> defaults{{{255, 255, 255}, {255, 255, 0}, {0, 0, 0}, {127, 127, 255}}};
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_EQ((std::vector<std::uint8_t>(none.textures[k]->getBuffer(), none.textures[k]->getBuffer() + 3)),
                  defaults[k]);
}

TEST_F(AtlasPacking, RoughnessAtlasOnlyForDifferingValues) {
    auto pbr = [](double roughness) {
        return material(L"p", [=](moxx::MaterialBuilder& b) {
            b.shader(L"TownforgePBRShader");
            b.roughness(roughness);
        });
    };
    // Equal values need no atlas, differing ones do. hasAtlasTexture and createAtlasTextures are
    // held to the same expected answer.
    for (const auto& [second, expected] : {std::pair(0.5, false), std::pair(0.25, true)}) {
        ta::Atlas atlas;
        atlas.items = {item(pbr(0.5), 0, 0, 1, 1), item(pbr(second), 0, 0, 1, 1)};
        atlas.views = ta::createItemViews(atlas.items);
        atlas.layout = ta::SingleAtlasPacker().pack(atlas.views).at(0);
        EXPECT_EQ(atlas.hasAtlasTexture(ta::ROUGHNESS_METALLIC), expected);
        EXPECT_EQ(ta::createAtlasTextures(atlas.layout, atlas.views, atlas.items, false, L"")
                      .textures[ta::ROUGHNESS_METALLIC] != nullptr,
                  expected);
    }
}

// Builds a square layout without the packer. sizes and cells are matched by index, and order is
// the identity, so items are drawn from first to last.
ta::PackedAtlas handLayout(std::uint32_t side, std::vector<ta::CellSize> sizes, std::vector<ta::Cell> cells) {
    ta::PackedAtlas layout;
    layout.width = side;
    layout.height = side;
    layout.sizes = std::move(sizes);
    layout.cells = std::move(cells);
    for (std::size_t i = 0; i < layout.sizes.size(); ++i)
        layout.order.push_back(static_cast<std::int32_t>(i));
    return layout;
}

// Cells on a page the atlas does not have, and scales that round a side to nothing.
TEST_F(AtlasPacking, CellsOffThePageAreNotDrawnAndNoSideVanishes) {
    const std::vector<ta::AtlasItem> items{item(diffuse(filled(10, 10, {50, 60, 70})), 0, 0, 1, 1),
                                           item(diffuse(filled(10, 10, {80, 90, 100})), 0, 0, 1, 1)};
    const ta::ItemViews views = ta::createItemViews(items);
    // Cell 1 lies on page 1 but covers the same area as cell 0, so if it were drawn, its 80 would
    // replace the 50 expected below.
    const ta::PackedAtlas layout = handLayout(64, {{10, 10, 4}, {10, 10, 4}}, {{0, 0, 64, 0, 64}, {1, 0, 64, 0, 64}});
    testsupport::CapturingLogHandler log({mox::LOG_WARNING});
    const auto result = ta::createAtlasTextures(layout, views, items, false, L"");
    EXPECT_EQ(log.messages(),
              std::vector<std::wstring>{L"TextureAtlas: 1 textures do not fit on the atlas page and are not drawn."});
    const auto& t = *result.textures[ta::DIFFUSE];
    for (std::size_t i = 0; i < t.getBufferSize(); i += 3)
        ASSERT_EQ(t.getBuffer()[i], 50);
    // The item that is not drawn still gets a transform, here with the left edge of item 0.
    EXPECT_EQ(result.transforms[1].uMin, result.transforms[0].uMin);

    // The first item makes the scale 1/64, which rounds the second one's 10 pixels to nothing.
    const std::vector<ta::AtlasItem> tiny{item(diffuse(filled(10, 10, {7, 7, 7})), 0, 0, 1, 1),
                                          item(diffuse(filled(10, 10, {9, 9, 9})), 0, 0, 1, 1)};
    // The first item's 640 pixels stand for a texture of 10, hence the scale 10 / 640 = 1 / 64 and
    // a side of 1024 / 64 = 16. The second item's 10 / 64, about 0.16, is kept at one pixel. The
    // cells overlap, so that pixel survives only because it is drawn later.
    const ta::PackedAtlas big =
        handLayout(1024, {{640, 640, 4}, {10, 10, 4}}, {{0, 0, 1024, 0, 1024}, {0, 0, 32, 0, 32}});
    const auto small = ta::createAtlasTexture(ta::createItemViews(tiny).views[ta::DIFFUSE], big, ta::DIFFUSE, false, L"");
    ASSERT_TRUE(small);
    EXPECT_EQ(small->getWidth(), 16u);
    EXPECT_EQ(small->getBuffer()[0], 9);
    for (std::size_t i = 3; i < small->getBufferSize(); ++i)
        ASSERT_EQ(small->getBuffer()[i], 7);
}

} // namespace
