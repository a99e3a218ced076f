/*
 * Runs util::TextureAtlasBuilder on small generated textures and quads, and checks the pixels,
 * texture coordinates, materials, regions and statistics that come back. A fixture test queues
 * meshes and materials in parallel lists; build hands both to a builder that the test made and
 * refills the result. The builder keeps its atlases and their numbering between calls, so a second
 * build with the same builder continues from the first. The textures carry a pattern that depends
 * on the position, which lets a test trace an atlas pixel back to its source pixel. The fixture
 * swaps the shared extension manager for its own, because scaling looks up its encoder there.
 */
#include "EncodePrepSupport.h"

#include "core/moxx/extensions/ExtensionManagerImpl.h"
#include "core/moxx/materials/TextureAtlasBuilder.h"
#include "mox/AttributeMap.h"
#include "moxx/MOXUtils.h"
#include "moxx/StatusException.h"
#include "testsupport/AcceptingCallbacks.h"
#include "testsupport/TestTextureEncoders.h"
#include "util/RuntimeErrorST.h"
#include "util/materials/CoreShaderKeyIndices.h"
#include "util/materials/SimpleTexture.h"
#include "util/materials/TextureAtlasLayers.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace encodeprep;
using util::TextureHandle;

namespace {

// Channel k of pixel (x, y) holds a value that tells the pixel apart from its neighbours.
std::uint8_t patternByte(std::uint32_t x, std::uint32_t y, std::uint32_t k) {
    // The cast keeps the sum modulo 256, so the pattern wraps: pixel (204, 0) gives 612 for
    // channel 0, stored as 100. A step in x changes the value by 3, a step in y by 7, which
    // exposes an image copied one pixel off.
    return static_cast<std::uint8_t>(x * 3 + y * 7 + k * 101);
}

// The texture URI text of a short name.
std::wstring uri(const std::wstring& name) {
    return L"file:/t/" + name + L".png";
}

TextureHandle texture(const std::wstring& name, std::uint32_t w, std::uint32_t h, std::uint32_t format = 3) {
    const std::uint32_t bpp = util::pixelFormatBytesPerPixel(format);
    // The product is formed in 64 bits so that large sides cannot overflow 32. The buffer goes to
    // the SimpleTexture below, and nothing here deletes it.
    auto* pixels = new std::uint8_t[std::uint64_t{w} * h * bpp];
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            for (std::uint32_t k = 0; k < bpp; ++k)
                pixels[(std::uint64_t{y} * w + x) * bpp + k] = patternByte(x, y, k);
    return std::make_shared<util::SimpleTexture>(uri(name), w, h, format, pixels);
}

// One quad whose corners take the given texture coordinates in the set.
std::shared_ptr<util::Mesh> quad(float u0, float v0, float u1, float v1, std::size_t set = 0) {
    auto mesh = std::shared_ptr<util::Mesh>(quadStrip(1, namedMaterial(L"q")));
    mesh->uvSets.resize(util::Mesh::UV_SET_COUNT);
    // The corners run low-low, low-high, high-high, high-low, matching the winding of quadStrip's
    // face, so u follows x and v follows z. The tests rely on entry 0 being the low corner and
    // entry 2 the high one. The other sets exist but stay empty.
    mesh->uvSets[set] = {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}};
    mesh->faces[0].uvIndices.edit(set) = {0, 1, 2, 3};
    return mesh;
}

// The texture goes in through the legacy layer number; layerTexture reads it back through the keys
// of the same layer, so the two must be given the same number.
util::Material textured(const TextureHandle& t, std::size_t layer = 0) {
    util::Material m = namedMaterial(L"m");
    util::convertLegacyTexture(m, layer, t);
    return m;
}

TextureHandle layerTexture(const util::Material& m, std::size_t layer) {
    const util::TextureLayerKeys keys = util::textureLayerKeys(m, layer);
    return m.getMaterialTextureWithFallback(keys.texture, keys.element);
}

util::TextureHeader header(const TextureHandle& t) {
    util::TextureHeader h;
    // A failed read is recorded without ending the test, and the caller then gets the header as it
    // was constructed.
    EXPECT_TRUE(util::readTextureHeader(*t, h));
    return h;
}

const std::uint8_t* pixelAt(const TextureHandle& t, std::uint32_t x, std::uint32_t y) {
    const util::TextureHeader h = header(t);
    // Rows follow each other without padding, as texture() writes them. Nothing checks x and y, so
    // they must lie inside the width and height of the header.
    return t->getPixelData()->getData() + (std::uint64_t{y} * h.width + x) * util::pixelFormatBytesPerPixel(h.format);
}

// The statistics maps handed over, each as key -> its values (strings and ints as text).
class StatsCallbacks : public testsupport::AcceptingCallbacks<mox::SimpleOutputCallbacks> {
public:
    using Report = std::map<std::wstring, std::vector<std::wstring>>;
    std::vector<Report> reports;
    std::vector<mox::ContentType> types;

    bool supportsSeeking() const override { return false; }
    std::uint64_t open(const wchar_t*, mox::ContentType, const wchar_t*, StringEncoding, OpenMode,
                       mox::Status* status) override {
        *status = mox::STATUS_OK;
        // Every open yields the same handle, which is enough because the write, seek and close
        // calls ignore it.
        return 1;
    }
    mox::Status write(std::uint64_t, const std::uint8_t*, std::size_t) override { return mox::STATUS_OK; }
    mox::Status writeString(std::uint64_t, const wchar_t*) override { return mox::STATUS_OK; }
    mox::Status seek(std::uint64_t, std::int64_t, SeekOrigin) override { return mox::STATUS_OK; }
    std::uint64_t tell(std::uint64_t, mox::Status*) override { return 0; }
    mox::Status close(std::uint64_t, const std::size_t*, std::size_t) override { return mox::STATUS_OK; }

    // Turns one logged map into a Report and appends it together with its content type, so
    // reports[i] and types[i] belong to the same call. A single int or string becomes a list of
    // one value, which lets the tests compare all entries in the same way.
    mox::Status logStats(std::uint64_t, const std::size_t*, std::size_t, mox::ContentType type,
                         const mox::AttributeMap* map) override {
        Report report;
        std::size_t count = 0;
        const wchar_t* const* keys = map->getKeys(&count);
        for (std::size_t i = 0; i < count; ++i) {
            std::vector<std::wstring>& values = report[keys[i]];
            switch (map->getType(keys[i])) {
            case mox::Attributable::PT_INT: values.push_back(std::to_wstring(map->getInt(keys[i]))); break;
            case mox::Attributable::PT_STRING: values.emplace_back(map->getString(keys[i])); break;
            // Any type other than int and string is read as a string array, such as the "Name" and
            // "Reason" columns that the tests compare row by row.
            default: {
                std::size_t n = 0;
                const wchar_t* const* strings = map->getStringArray(keys[i], &n);
                values.assign(strings, strings + n);
            }
            }
        }
        reports.push_back(report);
        types.push_back(type);
        return mox::STATUS_OK;
    }
};

AtlasSettings settings(std::uint32_t side = 2048, bool border = true, bool repeats = false) {
    // The values fill AtlasSettings by position, so a change to the order of its fields must be
    // followed here.
    return {side, side, border, repeats};
}

class CoreAtlas : public ::testing::Test {
protected:
    void SetUp() override {
        // The previous manager is remembered before it is replaced, and the encoders are
        // registered after the fixture's own manager is in place. TearDown runs after a failed
        // assertion too, so later tests get the previous manager back.
        previous = moxx::ExtensionManager::instance();
        moxx::ExtensionManager::setInstance(&manager);
        testsupport::registerTestTextureEncoders();
    }
    void TearDown() override { moxx::ExtensionManager::setInstance(previous); }

    // Passes each queued mesh with the material of the same index and returns the number of
    // atlases that this call made. With atlases false a texture is cut out by itself; with true
    // several are packed into a page. A maxTexSize of 0 sets no limit.
    std::uint32_t build(util::TextureAtlasBuilder& builder, bool atlases, bool force = false,
                        std::uint32_t maxTexSize = 0, mox::SimpleOutputCallbacks* callbacks = nullptr) {
        // Clearing first means that out describes the latest call alone, also when the builder
        // makes nothing.
        out = {};
        std::vector<const util::Material*> byItem;
        // The pointers refer to elements of the materials vector, so add must not be called while
        // they are in use: growing the vector would move them.
        for (const util::Material& material : materials)
            byItem.push_back(&material);
        return builder.buildAtlases(items, byItem, out, callbacks, atlases, force, maxTexSize);
    }
    void add(const std::shared_ptr<util::Mesh>& mesh, const util::Material& material) {
        items.push_back(mesh);
        materials.push_back(material);
    }

    ExtensionManagerImpl manager;
    moxx::ExtensionManager* previous = nullptr;
    std::vector<std::shared_ptr<util::Mesh>> items;
    std::vector<util::Material> materials;
    TexturePassResult out;
};

TEST(CoreAtlasUVs, UnitTileShiftAndFit) {
    struct Case {
        float lo, hi;
        bool repeats;
        bool fits;
        float shift;
    } cases[] = {
        {0.2f, 0.7f, false, true, 0.0f}, {3.0f, 3.99995f, false, true, -3.0f},     {0.0f, 1.5f, false, false, 0.0f},
        {0.0f, 1.5f, true, true, 0.0f},  {0.99995f, 2.00005f, false, true, -1.0f}, {-0.5f, 0.25f, false, false, 1.0f},
    };
    // The shift moves the low end into the first tile by whole tiles. From 3.0 it is -3; 0.99995
    // already counts as 1 and gives -1, leaving -0.00005 to 1.00005, which still fits. From -0.5
    // it is 1, but the range then ends at 1.25 and does not fit.
    for (const Case& c : cases) {
        EXPECT_EQ(util::unitTileShift(c.lo, c.hi), c.shift) << c.lo << ".." << c.hi;
        EXPECT_EQ(util::uvSetFitsUnitTile(*quad(c.lo, c.lo, c.hi, c.hi), 0, c.repeats), c.fits) << c.lo << ".." << c.hi;
    }
    // Set 1 of this quad is empty, and it is refused even though repeats are allowed.
    EXPECT_FALSE(util::uvSetFitsUnitTile(*quad(0, 0, 1, 1), 1, true)) << "a set without coordinates";

    // The quad has coordinates in set 0 alone, and layer 3 still gets their box.
    const util::UVBox box = util::textureLayerUVBox(*quad(0.2f, 0.2f, 0.7f, 0.7f), 3);
    EXPECT_EQ(box.min[0], 0.2f);
    EXPECT_EQ(box.max[1], 0.7f);
    // The axes are treated apart. In u the range 0 to 1.5 is longer than a tile, so the box takes
    // the whole 0 to 1; in v the range 3.25 to 3.5 moves down by 3 tiles to 0.25 to 0.5.
    const util::UVBox wide = util::textureLayerUVBox(*quad(0.0f, 3.25f, 1.5f, 3.5f), 0);
    EXPECT_EQ(wide.min[0], 0.0f);
    EXPECT_EQ(wide.max[0], 1.0f);
    EXPECT_FLOAT_EQ(wide.min[1], 0.25f);
    EXPECT_FLOAT_EQ(wide.max[1], 0.5f);

    util::Material m = namedMaterial(L"m");
    try {
        util::convertLegacyTexture(m, 10, texture(L"t", 1, 1));
        ADD_FAILURE() << "layer 10 accepted";
    } catch (const util::RuntimeErrorST& e) {
        EXPECT_STREQ(e.what(), "unknown legacy texture 10");
    }
}

TEST_F(CoreAtlas, RejectedTexturesAreReportedWithTheirReasonsInOrder) {
    util::Material shifted = textured(texture(L"trafo", 8, 8));
    // Even 0.0001 in one element of the transform is enough to keep the texture out of an atlas.
    shifted.setFloatArrayItem(util::getCoreShaderKeyIndices(shifted.ownValues()).colormapTrafo, 4, 0.0001);
    add(quad(0, 0, 1, 1), shifted);
    add(quad(0, 0, 1, 1), textured(texture(L"grey16", 8, 8, 2)));
    add(quad(0, 0, 1, 1), textured(texture(L"float32", 8, 8, 5)));
    // A width of 2040 is below the page side of 2048, but with 12 border pixels on either side the
    // image needs 2064.
    add(quad(0, 0, 1, 1), textured(texture(L"wide", 2040, 4)));
    // One texture, first outside a tile, then under a transform.
    const TextureHandle both = texture(L"both", 8, 8);
    add(quad(0, 0, 1.5f, 1), textured(both));
    util::Material bothShifted = textured(both);
    bothShifted.setFloatArrayItem(util::getCoreShaderKeyIndices(bothShifted.ownValues()).colormapTrafo, 0, 2.0);
    add(quad(0, 0, 1, 1), bothShifted);

    util::TextureAtlasBuilder builder(settings());
    StatsCallbacks callbacks;
    EXPECT_EQ(build(builder, true, false, 0, &callbacks), 0u);
    ASSERT_EQ(callbacks.reports.size(), 1u);
    EXPECT_EQ(callbacks.types[0], mox::CT_TEXTURE);
    auto report = callbacks.reports[0];
    // Six items give five entries, since the texture used twice is listed once with both of its
    // reasons joined in the order in which they were met.
    EXPECT_EQ(report[L"Textures not added to atlas: "], std::vector<std::wstring>{L"5"});
    // Listed by address: compare name and reason pairs as a set.
    std::set<std::pair<std::wstring, std::wstring>> rows;
    for (std::size_t i = 0; i < report[L"Name"].size(); ++i)
        rows.insert({report[L"Name"][i], report[L"Reason"].at(i)});
    EXPECT_EQ(rows, (std::set<std::pair<std::wstring, std::wstring>>{{uri(L"trafo"), L"layer trafo"},
                                                                     {uri(L"grey16"), L"texture format"},
                                                                     {uri(L"float32"), L"texture format"},
                                                                     {uri(L"wide"), L"texture format"},
                                                                     {uri(L"both"), L"uv range; layer trafo"}}));
    // When no atlas is made the results stay empty, rather than holding copies of the input.
    EXPECT_TRUE(out.meshes.empty());
    EXPECT_TRUE(out.materials.empty());

    // Without callbacks nothing is reported, and a size limit lifts the width test.
    EXPECT_EQ(build(builder, true, false, 0, nullptr), 0u);
    StatsCallbacks limited;
    build(builder, true, false, 4096, &limited);
    // The transformed textures and those with a refused format are still rejected under the limit,
    // so a report is expected even though the wide texture has left it.
    ASSERT_FALSE(limited.reports.empty());
    const auto& names = limited.reports[0].at(L"Name");
    EXPECT_EQ(std::count(names.begin(), names.end(), uri(L"wide")), 0);
}

TEST_F(CoreAtlas, ASizeLimitWithinTheBordersRejectsTheTexture) {
    add(quad(0, 0, 1, 1), textured(texture(L"t", 64, 64)));
    util::TextureAtlasBuilder builder(settings());
    StatsCallbacks callbacks;
    // The limit of 24 equals the two borders of 12 pixels, which leaves 24 - 24 = 0 pixels for the
    // image. Forcing an atlas does not override this.
    EXPECT_EQ(build(builder, true, true, 24, &callbacks), 0u);
    ASSERT_EQ(callbacks.reports.size(), 1u);
    EXPECT_EQ(callbacks.reports[0][L"Reason"], std::vector<std::wstring>{L"texture format"});
    EXPECT_TRUE(out.materials.empty());
}

TEST_F(CoreAtlas, CutoutCopiesTheUsedPartWithClampedBorders) {
    const TextureHandle source = texture(L"facade", 1024, 1024);
    // In pixels of the 1024 source this quad uses 256 to 768 both ways, and the next one a quarter
    // of that square. The cutout covers both, so it is 512 pixels wide and both items share one
    // atlas.
    add(quad(0.25f, 0.25f, 0.75f, 0.75f), textured(source));
    add(quad(0.25f, 0.5f, 0.5f, 0.75f), textured(source));
    util::TextureAtlasBuilder builder(settings());
    StatsCallbacks callbacks;
    ASSERT_EQ(build(builder, false, false, 0, &callbacks), 1u);
    EXPECT_EQ(builder.getAtlasCount(), 1u);

    const TextureHandle atlas = layerTexture(out.materials.at(0), 0);
    EXPECT_EQ(atlas, layerTexture(out.materials.at(1), 0));
    EXPECT_NE(atlas->getName().find(L"name=textureatlas_0"), std::wstring::npos) << atlas->getName();
    const util::TextureHeader h = header(atlas);
    EXPECT_EQ(h.width, 512u + 24u);
    EXPECT_EQ(h.height, 512u + 24u);
    EXPECT_EQ(h.format, 3u);
    // The image starts after 12 border pixels; the border repeats its edge, the corners its corners.
    struct Probe {
        std::uint32_t ax, ay, sx, sy;
    } probes[] = {{12, 12, 256, 256}, {523, 523, 767, 767}, {0, 0, 256, 256},     {535, 535, 767, 767},
                  {100, 0, 344, 256}, {0, 100, 256, 344},   {535, 100, 767, 344}, {100, 535, 344, 767}};
    for (const Probe& p : probes)
        for (std::uint32_t k = 0; k < 3; ++k)
            EXPECT_EQ(pixelAt(atlas, p.ax, p.ay)[k], patternByte(p.sx, p.sy, k)) << p.ax << "," << p.ay;

    // Both items' coordinates now run inside the image's place; the sources stay untouched.
    const float lo = 12.0f / 536.0f, hi = 524.0f / 536.0f;
    const auto& uv0 = out.meshes.at(0)->uvSets[0];
    EXPECT_NEAR(uv0[0].x, lo, 1e-6);
    EXPECT_NEAR(uv0[2].y, hi, 1e-6);
    // The second quad starts at v = 0.5, source pixel 512. That is 256 pixels into the cutout,
    // which itself begins after 12 border pixels.
    EXPECT_NEAR(out.meshes.at(1)->uvSets[0][0].y, (12.0f + 256.0f) / 536.0f, 1e-6);
    // The output meshes and materials are changed copies; the queued ones must keep their
    // coordinates and texture.
    EXPECT_EQ(items[0]->uvSets[0][0].x, 0.25f);
    EXPECT_EQ(layerTexture(materials[0], 0), source);

    ASSERT_EQ(callbacks.reports.size(), 1u);
    auto report = callbacks.reports[0];
    EXPECT_EQ(report[L"textureatlas_0"], std::vector<std::wstring>{L"1 textures, size 536x536x3"});
    EXPECT_EQ(report[L"Source size"], std::vector<std::wstring>{L"1024 1024"});
    EXPECT_EQ(report[L"Pos in atlas"], std::vector<std::wstring>{L"12 12"});
    EXPECT_EQ(report[L"Size in atlas"], std::vector<std::wstring>{L"512 512"});
    EXPECT_EQ(report.count(L"Scaled size"), 0u);
}

TEST_F(CoreAtlas, AWhollyUsedTextureGetsAnAtlasOnlyWhenForced) {
    add(quad(0, 0, 1, 1), textured(texture(L"whole", 64, 32)));
    util::TextureAtlasBuilder builder(settings(2048, false));
    // With the whole texture in use and no border there is nothing to cut, so no atlas is made.
    // The forced call below still gets number 0, which shows that this one used up no number.
    EXPECT_EQ(build(builder, false), 0u);
    EXPECT_TRUE(out.materials.empty());
    StatsCallbacks callbacks;
    EXPECT_EQ(build(builder, false, true, 0, &callbacks), 1u);
    EXPECT_NE(layerTexture(out.materials.at(0), 0)->getName().find(L"textureatlas_0"), std::wstring::npos);
    ASSERT_EQ(callbacks.reports.size(), 1u);
    // The size rows are left out when the texture goes in whole and unscaled.
    EXPECT_EQ(callbacks.reports[0].count(L"Source size"), 0u);
    EXPECT_EQ(callbacks.reports[0].count(L"Scaled size"), 0u);
}

TEST_F(CoreAtlas, AZeroExtentBoxCutsOnePixel) {
    add(quad(0.5f, 0.5f, 0.5f, 0.5f), textured(texture(L"dot", 16, 16)));
    util::TextureAtlasBuilder builder(settings(2048, false));
    ASSERT_EQ(build(builder, false, true), 1u);
    const TextureHandle atlas = layerTexture(out.materials.at(0), 0);
    EXPECT_EQ(header(atlas).width, 1u);
    EXPECT_EQ(header(atlas).height, 1u);
    // The coordinate 0.5 of 16 pixels falls on pixel 8. The box has no extent there, and the cut
    // is widened to one pixel instead of giving an empty image.
    EXPECT_EQ(pixelAt(atlas, 0, 0)[0], patternByte(8, 8, 0));
}

TEST_F(CoreAtlas, ASizeLimitScalesThroughTheRawEncoder) {
    add(quad(0, 0, 1, 1), textured(texture(L"big", 1000, 500)));
    util::TextureAtlasBuilder builder(settings());
    StatsCallbacks callbacks;
    // The counter also holds runs from before this test, so the difference is compared and not the
    // total.
    const std::size_t runs = testsupport::testTextureEncoderRuns();
    ASSERT_EQ(build(builder, false, false, 512, &callbacks), 1u);
    EXPECT_EQ(testsupport::testTextureEncoderRuns(), runs + 1);
    // K = (512 - 24) / 1000.
    const TextureHandle atlas = layerTexture(out.materials.at(0), 0);
    // K is 0.488, so 1000 by 500 becomes 488 by 244, and the borders bring the width to exactly
    // the limit of 512.
    EXPECT_EQ(header(atlas).width, 488u + 24u);
    EXPECT_EQ(header(atlas).height, 244u + 24u);
    ASSERT_EQ(callbacks.reports.size(), 1u);
    EXPECT_EQ(callbacks.reports[0][L"Scaled size"], std::vector<std::wstring>{L"488 244"});
    EXPECT_EQ(callbacks.reports[0][L"Source size"], std::vector<std::wstring>{L"1000 500"});
    // Nearest-neighbour: atlas pixel 12 + i takes source pixel floor(i / K).
    EXPECT_EQ(pixelAt(atlas, 12 + 100, 12)[0], patternByte(204, 0, 0));
}

TEST_F(CoreAtlas, WithoutTheRawEncoderOnlyScalingFails) {
    ExtensionManagerImpl bare;
    // This manager gets no encoders registered, so the lookup during scaling finds none.
    moxx::ExtensionManager::setInstance(&bare);
    add(quad(0, 0, 1, 1), textured(texture(L"big", 1000, 500)));
    util::TextureAtlasBuilder builder(settings());
    try {
        build(builder, false, false, 512);
        ADD_FAILURE() << "scaled without an encoder";
    } catch (const moxx::StatusException& e) {
        EXPECT_EQ(e.getStatus(), 20);
        EXPECT_STREQ(e.what(), "Encoder not found. Codecs.dll needed for texture atlasing.");
    }
    // The failed call must leave no atlas behind. The same builder then copies the same texture
    // unscaled, which needs no encoder.
    EXPECT_EQ(builder.getAtlasCount(), 0u);
    EXPECT_EQ(build(builder, false, true, 0), 1u);
    // The local manager ends with this scope, before TearDown runs, so the fixture's manager is
    // put back first.
    moxx::ExtensionManager::setInstance(&manager);
}

TEST_F(CoreAtlas, RawOutputOfTheWrongLengthFails) {
    ExtensionManagerImpl other;
    moxx::ExtensionManager::setInstance(&other);
    // Writes the pixels unscaled under the raw encoder's identifier.
    testsupport::registerTestTextureEncoder(L"com.vorn.mox.codecs.RAWEncoder", {L".raw"}, 1.0);
    add(quad(0, 0, 1, 1), textured(texture(L"big", 1000, 500)));
    util::TextureAtlasBuilder builder(settings());
    try {
        build(builder, false, false, 512);
        ADD_FAILURE() << "unchecked raw output";
    } catch (const util::RuntimeErrorST& e) {
        // Unscaled, the encoder writes 1000 * 500 * 3 = 1500000 bytes, while the scaled image
        // needs 488 * 244 * 3 = 357216. The length is checked before the bytes are taken as
        // pixels.
        EXPECT_STREQ(e.what(), "raw texture encoder wrote 1500000 bytes, expected 357216");
    }
    moxx::ExtensionManager::setInstance(&manager);
}

TEST_F(CoreAtlas, PackedAtlasesKeepBytesPerPixelApartAndContinueOnLaterCalls) {
    const TextureHandle a = texture(L"a", 256, 256), b = texture(L"b", 128, 128);
    add(quad(0, 0, 1, 1), textured(a));
    add(quad(0, 0, 1, 1), textured(b));
    add(quad(0, 0, 1, 1), textured(texture(L"g", 64, 64, 1)));
    add(quad(0, 0, 1, 1), textured(texture(L"h", 64, 64, 1)));
    util::TextureAtlasBuilder builder(settings(2048, false));
    // Four textures give two pages, one for format 3 and one for format 1, as a page holds a
    // single pixel size. Side by side, the format 3 images take 256 + 128 = 384 pixels, and the
    // page is 512 wide.
    ASSERT_EQ(build(builder, true), 2u);
    const TextureHandle rgb = layerTexture(out.materials.at(0), 0);
    EXPECT_EQ(rgb, layerTexture(out.materials.at(1), 0));
    const TextureHandle grey = layerTexture(out.materials.at(2), 0);
    EXPECT_EQ(header(rgb).format, 3u);
    EXPECT_EQ(header(grey).format, 1u);
    // The larger image at the origin, the smaller beside it; the page shrinks to what it holds.
    EXPECT_EQ(header(rgb).width, 512u);
    EXPECT_EQ(header(rgb).height, 256u);
    // Each item's coordinates lie in its own image, and the pixels there are its texture's.
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& uv = out.meshes.at(i)->uvSets[0];
        // The cast truncates, so a coordinate slightly below its pixel's edge would read the
        // neighbouring pixel.
        const auto x = static_cast<std::uint32_t>(uv[0].x * 512.0f), y = static_cast<std::uint32_t>(uv[0].y * 256.0f);
        EXPECT_EQ(pixelAt(rgb, x, y)[1], patternByte(0, 0, 1)) << i;
        const std::uint32_t side = i == 0 ? 256 : 128;
        EXPECT_NEAR((uv[2].y - uv[0].y) * 256.0f, static_cast<float>(side), 1e-3) << i;
    }

    // A later call reuses the placement of a texture it sees again and numbers new atlases on.
    items.clear();
    materials.clear();
    add(quad(0.1f, 0.1f, 0.9f, 0.9f), textured(a));
    add(quad(0, 0, 1, 1), textured(texture(L"c", 32, 32)));
    add(quad(0, 0, 1, 1), textured(texture(L"d", 32, 32)));
    // Only the atlas for the two new textures counts as made. The first texture was placed whole
    // in the earlier call, so its smaller range of 0.1 to 0.9 is already covered there.
    ASSERT_EQ(build(builder, true), 1u);
    EXPECT_EQ(layerTexture(out.materials.at(0), 0), rgb);
    EXPECT_NE(layerTexture(out.materials.at(1), 0)->getName().find(L"name=textureatlas_2"), std::wstring::npos);
    EXPECT_EQ(builder.getAtlasCount(), 3u);
}

TEST_F(CoreAtlas, RepeatingTexturesGetRegionsPerFace) {
    const TextureHandle t = texture(L"tile", 64, 64);
    add(quad(0, 0, 2.5f, 1), textured(t));
    add(quad(0, 0, 1, 1), textured(texture(L"other", 64, 64)));
    util::TextureAtlasBuilder builder(settings(2048, false, true));
    // The first quad repeats its texture two and a half times in u, which would be refused as out
    // of range if the settings did not allow repeats.
    ASSERT_EQ(build(builder, true), 1u);
    const TextureRegionSets& sets = out.regions.at(0);
    ASSERT_EQ(sets.size(), 1u);
    // Region 0 stands for the whole square, as for faces without a region.
    ASSERT_EQ(sets[0].regionCoords.size(), 8u);
    EXPECT_EQ(std::vector<double>(sets[0].regionCoords.begin(), sets[0].regionCoords.begin() + 4),
              (std::vector<double>{0, 0, 1, 1}));
    // The quad's single face points to region 1, the four numbers after region 0: low u, low v,
    // high u, high v. Their differences are the share of the atlas that the 64 pixel tile takes
    // up.
    EXPECT_EQ(sets[0].faceRegions, std::vector<std::uint32_t>{1});
    const TextureHandle atlas = layerTexture(out.materials.at(0), 0);
    const util::TextureHeader h = header(atlas);
    EXPECT_NEAR(sets[0].regionCoords[6] - sets[0].regionCoords[4], 64.0 / h.width, 1e-6);
    EXPECT_NEAR(sets[0].regionCoords[7] - sets[0].regionCoords[5], 64.0 / h.height, 1e-6);
    // The coordinates keep their repeats: they run over the region's tiles, not into the atlas.
    EXPECT_FLOAT_EQ(out.meshes.at(0)->uvSets[0][2].x, 2.5f);
}

} // namespace
