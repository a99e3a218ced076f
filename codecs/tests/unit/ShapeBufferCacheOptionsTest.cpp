/*
 * Checks what stands between the encoder's input and its records: the least-recently-used store,
 * the JPEG cache keyed by a texture's URI text, the conversion of materials into property blocks,
 * and the validator that normalises requested options. The cache tests depend on call order: a hit
 * changes which entry is evicted next, so adding or moving a call shifts the counts after it. The
 * material test replaces the JPEG cache with one that stores empty encodings, and the option tests
 * go through validated, which takes charge of the maps the library hands out.
 */
#include "unit/ShapeBufferSupport.h"
#include "unit/TextureSupport.h"
#include "unit/UnitSupport.h"

#include "mox/EncoderInfo.h"
#include "moxx/Material.h"
#include "moxx/MaterialBuilder.h"
#include "shapebuffer/JPEGEncoderCache.h"
#include "shapebuffer/LRUCache.h"
#include "shapebuffer/MultiPatchRecord.h"
#include "shapebuffer/RecordBuilders.h"
#include "shapebuffer/ShapeBufferEncoder.h"

#include <gtest/gtest.h>

namespace {

using namespace codecstest;
namespace mpr = common::mpr;

const wchar_t* const ENCODER = L"com.vorn.mox.codecs.ShapeBufferEncoder";

// One RGB pixel whose three bytes all equal value. Another value under the same URI makes a
// different image, which shows whether a cache goes by the pixels or by the URI text.
std::shared_ptr<moxx::Texture> pixel(const std::wstring& uri, char value = 10) {
    return madeTexture(1, 1, moxx::Texture::RGB8, std::string(3, value), moxx::URI::create(uri));
}

TEST(ShapeBufferCacheOptionsTest, LeastRecentlyUsedEntryIsEvictedAndHitsRefresh) {
    util::LRUCache<std::wstring, int> cache(3);
    cache.insert(L"a", 1);
    cache.insert(L"b", 2);
    cache.insert(L"c", 3);
    ASSERT_NE(cache.find(L"a"), nullptr); // a is the most recent now
    // Before this call the order, newest first, is a, c, b, so b goes. The reference is kept to
    // show that its slot still holds 4 after the next eviction.
    int& d = cache.insert(L"d", 4);       // evicts b
    EXPECT_EQ(cache.find(L"b"), nullptr);
    EXPECT_EQ(cache.keysByUse(), (std::vector<std::wstring>{L"d", L"a", L"c"}));
    cache.insert(L"e", 5); // evicts c, reusing its slots
    EXPECT_EQ(d, 4);       // other slots never move
    // The key is still present, so its value is replaced and the entry becomes the newest without
    // an eviction: e, d, a turns into a, e, d.
    EXPECT_EQ(cache.insert(L"a", 9), 9);
    EXPECT_EQ(cache.keysByUse(), (std::vector<std::wstring>{L"a", L"e", L"d"}));
    EXPECT_EQ(cache.size(), 3u);
}

TEST(ShapeBufferCacheOptionsTest, TexturesAreEncodedOncePerURITextWhileCached) {
    StartedCodecs codecs;
    JPEGEncoderCache cache(nullptr);
    const EncodedTexture& first = cache.get(pixel(L"zip:/t/a.png"));
    // A copy and not a reference: the next get returns the same entry, and comparing that with
    // itself would prove nothing.
    const auto bytes = first.bytes;
    // The same URI text again (another texture object): no second encode, the same bytes.
    EXPECT_EQ(cache.get(pixel(L"zip:/t/a.png", 99)).bytes, bytes);
    EXPECT_EQ(cache.encodeCount(), 1u);
    // Another URI text for the same pixels is a new entry.
    cache.get(pixel(L"zip:/t/a.png?v=2"));
    EXPECT_EQ(cache.encodeCount(), 2u);

    // 50 entries now after 48 more; a refreshed first entry survives the 51st.
    for (int i = 0; i < 48; ++i)
        cache.get(pixel(L"zip:/t/" + std::to_wstring(i) + L".png"));
    EXPECT_EQ(cache.encodeCount(), 50u);
    // This hit makes a.png the newest, which leaves a.png?v=2 as the oldest of the 50 entries. The
    // next insertion drops that one, so a.png is still found afterwards while a.png?v=2 has to be
    // encoded again.
    cache.get(pixel(L"zip:/t/a.png"));
    cache.get(pixel(L"zip:/t/new.png"));
    EXPECT_EQ(cache.encodeCount(), 51u);
    cache.get(pixel(L"zip:/t/a.png"));
    EXPECT_EQ(cache.encodeCount(), 51u);
    cache.get(pixel(L"zip:/t/a.png?v=2")); // the one evicted
    EXPECT_EQ(cache.encodeCount(), 52u);

    // The dependent encoder keeps rows in buffer order and writes JFIF headers, whatever the
    // encoder's own options say.
    BuilderPtr b(mox::AttributeMapBuilder::create());
    b->setBool(L"textureFlipH", true);
    b->setBool(L"forceJFIFHeaders", false);
    b->setFloat(L"textureQuality", 0.3);
    const MapPtr options(b->createAttributeMap());
    const JPEGEncoderCache configured(options.get());
    EXPECT_FALSE(configured.getEncoderOptions()->getBool(L"textureFlipH"));
    EXPECT_TRUE(configured.getEncoderOptions()->getBool(L"forceJFIFHeaders"));
    EXPECT_DOUBLE_EQ(configured.getEncoderOptions()->getFloat(L"textureQuality"), 0.3);
}

// A cache whose encoder writes nothing.
class EmptyCache final : public TextureEncoderCache {
public:
    const EncodedTexture& get(const std::shared_ptr<moxx::Texture>& texture) override {
        return insert(texture->getURI()->getWideString(), EncodedTexture{});
    }
};

TEST(ShapeBufferCacheOptionsTest, MaterialBlocksFromMaterials) {
    StartedCodecs codecs;
    const auto material = [](double opacity, double shininess, bool textured, bool cull) {
        moxx::MaterialBuilder b;
        b.color_r(1.2);
        b.color_g(0.5);
        b.color_b(-1);
        b.setFloat(L"opacity", opacity);
        b.setFloat(L"shininess", shininess);
        if (textured)
            b.setTextureArrayItem(L"diffuseMap", 0, pixel(L"zip:/t/a.png"), L"zip:/t/a.png");
        if (cull)
            b.setBlindData(L"/enc/cullFaceOverride", reinterpret_cast<void*>(std::uintptr_t{1}));
        return b.createSharedAndReset();
    };
    const std::vector<std::shared_ptr<moxx::Material>> materials = {
        material(0.25, 64, false, false), material(1.0, 300, false, true), material(1.0, 10, true, false)};
    EmptyCache empty;
    mpr::MultiPatchRecord record(1, 3, 3, 0, 2, 3, 3);
    std::vector<shapebuffer::Statistics> statistics;
    shapebuffer::buildMaterialBlocks(record, materials, empty, &statistics);
    const auto codes = [&](std::size_t k) {
        std::vector<int> out;
        for (const auto& p : record.blocks[k]->properties)
            out.push_back(p->type);
        return out;
    };
    // Code 1 is the colour, 3 the transparency, 4 the shininess and 6 the cull flag. Full opacity
    // writes no transparency property, so code 3 appears in the first block alone.
    EXPECT_EQ(codes(0), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(codes(1), (std::vector<int>{1, 4, 6}));
    // An encoder that wrote nothing gives no texture property.
    EXPECT_EQ(codes(2), (std::vector<int>{1, 4}));
    const auto value = [&](std::size_t k, std::size_t i) {
        // Gives null for a property of another type, so the indices passed in must follow the code
        // lists checked above.
        return dynamic_cast<const mpr::MaterialPropertyShininess*>(record.blocks[k]->properties[i].get());
    };
    // Opacity 0.25 is stored as its complement in percent, 75. Shininess 64 becomes 50, while 300
    // is capped at 100.
    EXPECT_EQ(dynamic_cast<const mpr::MaterialPropertyTransparency&>(*record.blocks[0]->properties[1]).value, 75);
    EXPECT_EQ(value(0, 2)->value, 50);
    EXPECT_EQ(value(1, 1)->value, 100);
    const auto& color = dynamic_cast<const mpr::MaterialPropertyColor&>(*record.blocks[0]->properties[0]);
    // Clamped, then rounded half to even: 0.5 x 255 = 127.5 gives 128.
    EXPECT_EQ(color.rgb, (std::array<std::uint8_t, 3>{255, 128, 0}));
    // The byte offsets of the blocks, with the total size as the last entry. A colour takes 4
    // bytes, a transparency or shininess 2 and the cull flag 1: 4 + 2 + 2 = 8, then 8 + 4 + 2 + 1
    // = 15, then 15 + 4 + 2 = 21.
    EXPECT_EQ(record.materials, (std::vector<std::int32_t>{0, 8, 15, 21}));
    EXPECT_EQ(static_cast<std::uint32_t>(record.shapeType) & mpr::HAS_MATERIALS, mpr::HAS_MATERIALS);
    ASSERT_EQ(statistics.size(), 1u);
    EXPECT_EQ(statistics[0].kind, mox::CT_MATERIAL);
    EXPECT_EQ(statistics[0].map->getInt(L"Total Materials"), 3);
}

// Runs the requested options through the encoder's validator and returns the normalised map. An
// empty set requests no option at all, so the result holds the defaults.
MapPtr validated(const std::function<void(mox::AttributeMapBuilder&)>& set, MapPtr* states = nullptr) {
    BuilderPtr b(mox::AttributeMapBuilder::create());
    if (set)
        set(*b);
    const MapPtr requested(b->createAttributeMap());
    const mox::EncoderInfo* info = mox::createEncoderInfo(ENCODER);
    const mox::AttributeMap* out = nullptr;
    const mox::AttributeMap* outStates = nullptr;
    info->createValidatedOptionsAndStates(requested.get(), &out, &outStates);
    // Both maps stay in use after the info object is gone, so each needs an owner of its own: the
    // returned MapPtr for the options, and for the states either the caller or the destroy call
    // below.
    info->destroy();
    if (states != nullptr)
        *states = MapPtr(outStates);
    else
        outStates->destroy();
    return MapPtr(out);
}

std::vector<std::wstring> strings(const MapPtr& map, const wchar_t* key) {
    std::size_t n = 0;
    const wchar_t* const* values = map->getStringArray(key, &n);
    return std::vector<std::wstring>(values, values + n);
}

TEST(ShapeBufferCacheOptionsTest, ValidatorNormalisesAndSetsTheHoleOptionState) {
    StartedCodecs codecs;
    MapPtr states;
    const MapPtr defaults = validated(nullptr, &states);
    std::size_t n = 0;
    const bool* models = defaults->getBoolArray(L"generateModels", &n);
    ASSERT_EQ(n, 1u);
    EXPECT_TRUE(models[0]);
    EXPECT_EQ(strings(defaults, L"encodeInitialShapes"), std::vector<std::wstring>{L"shapeNull"});
    EXPECT_STREQ(defaults->getString(L"emitReports"), L"FULL");
    EXPECT_STREQ(defaults->getString(L"facesWithHoles"), L"PASS");
    EXPECT_EQ(defaults->getFloat(L"textureQuality"), 1.0);
    EXPECT_EQ(defaults->getFloat(L"globalScalingFactor"), 1.0);
    // With default options the hole option is disabled; the last check of this test sees it
    // enabled once triangulateMeshes is false.
    EXPECT_STREQ(states->getString(L"facesWithHoles"), L"DISABLED");

    struct Row {
        const char* what;
        std::function<void(mox::AttributeMapBuilder&)> set;
        std::function<void(const MapPtr&)> check;
    };
    const Row rows[] = {
        {"unknown enumerants",
         [](auto& b) {
             b.setString(L"emitReports", L"ALL");
             b.setString(L"facesWithHoles", L"x");
         },
         [](const MapPtr& m) {
             EXPECT_STREQ(m->getString(L"emitReports"), L"FULL");
             EXPECT_STREQ(m->getString(L"facesWithHoles"), L"PASS");
         }},
        {"low clamps",
         [](auto& b) {
             b.setFloat(L"textureQuality", 0.05);
             b.setFloat(L"globalScalingFactor", 0);
         },
         [](const MapPtr& m) {
             // A scaling factor of 0 would collapse the whole model into one point, so the
             // validator raises it to a small positive minimum.
             EXPECT_DOUBLE_EQ(m->getFloat(L"textureQuality"), 0.1);
             EXPECT_DOUBLE_EQ(m->getFloat(L"globalScalingFactor"), 0.00001);
         }},
        {"high clamps",
         [](auto& b) {
             b.setFloat(L"textureQuality", 3.0);
             b.setFloat(L"globalScalingFactor", 1e9);
         },
         [](const MapPtr& m) {
             EXPECT_DOUBLE_EQ(m->getFloat(L"textureQuality"), 1.0);
             EXPECT_DOUBLE_EQ(m->getFloat(L"globalScalingFactor"), 10000);
         }},
        {"unequal arrays kept",
         [](auto& b) {
             const wchar_t* uids[] = {L"a", L"b", L"c"};
             b.setStringArray(L"layerUID", uids, 3);
             const bool on[] = {false};
             b.setBoolArray(L"generateModels", on, 1);
             b.setString(L"emitReports", L"SUM_ONLY");
         },
         [](const MapPtr& m) {
             // Three layer names stand against one generateModels flag, and the validator neither
             // pads nor cuts either array.
             EXPECT_EQ(strings(m, L"layerUID").size(), 3u);
             std::size_t count = 0;
             EXPECT_FALSE(m->getBoolArray(L"generateModels", &count)[0]);
             EXPECT_EQ(count, 1u);
             EXPECT_STREQ(m->getString(L"emitReports"), L"SUM_ONLY");
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.check(validated(row.set));
    }
    MapPtr enabled;
    validated([](auto& b) { b.setBool(L"triangulateMeshes", false); }, &enabled);
    EXPECT_STREQ(enabled->getString(L"facesWithHoles"), L"ENABLED");
}

} // namespace
