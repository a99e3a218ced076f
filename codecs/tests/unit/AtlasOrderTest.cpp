/*
 * Tests the ordering of materials for texture atlases, the reports written about an atlas, and the
 * UV scale and bounding box helpers. The comparator tests build small materials from solid-colour
 * textures and check first which properties count, then the laws a sorted container needs, then
 * lookups shared between threads. The report test packs one and three textures through views,
 * layout and atlas creation and compares the resulting keys. The UV tests use one unit square
 * whose texture coordinates vary from case to case.
 */
#include "EncoderSupport.h"

#include "common/UVMeasures.h"
#include "common/atlas/AtlasReports.h"
#include "common/atlas/MaterialComparator.h"

#include "testsupport/TestTextureEncoders.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace {

using namespace codecstest;
namespace ta = common::TextureAtlas;
using F = moxx::Texture;

// Makes a solid w x h image of three bytes per pixel, so 4x4 takes 48 bytes. Widening to size_t
// before multiplying keeps the product out of 32-bit arithmetic. The buffer is passed on and not
// freed here. The URI is the same each time, so two textures differ by size and pixel value, never
// by name.
std::shared_ptr<F> filled(std::uint32_t w, std::uint32_t h, std::uint8_t value) {
    auto* bytes = new std::uint8_t[std::size_t{w} * h * 3];
    std::fill(bytes, bytes + std::size_t{w} * h * 3, value);
    return moxx::TextureBuilder().createTexture(moxx::URI::create(L"file:/t/a.png"), w, h, F::RGB8, bytes);
}

std::shared_ptr<moxx::Material> mat(const std::function<void(moxx::MaterialBuilder&)>& set) {
    return material(L"m", set);
}

TEST(MaterialComparator, OrdersByAtlasPixelsOnly) {
    StartedCodecs started;
    const ta::MaterialComparator less;
    // Equivalence as sorted containers define it: neither goes before the other.
    auto equal = [&](const auto& a, const auto& b) { return !less(a, b) && !less(b, a); };
    auto rough = [](double r) { return mat([=](moxx::MaterialBuilder& b) { b.roughness(r); }); };
    // A roughness difference of 0.001 must vanish, while 0.01 must already order the two, and in
    // one direction only.
    EXPECT_TRUE(equal(rough(0.5), rough(0.501)));
    EXPECT_TRUE(less(rough(0.5), rough(0.51)));
    EXPECT_FALSE(less(rough(0.51), rough(0.5)));
    // Diffuse colour does not enter the atlas pixels.
    EXPECT_TRUE(equal(mat([](moxx::MaterialBuilder& b) { b.diffuseColor({1, 0, 0}); }),
                      mat([](moxx::MaterialBuilder& b) { b.diffuseColor({0, 1, 0}); })));
    auto textured = [](std::uint32_t w, std::uint32_t h, std::uint8_t value) {
        return mat([=](moxx::MaterialBuilder& b) { b.diffuseMap({filled(w, h, value)}, {L"file:/t/a.png"}); });
    };
    // A material without a texture sorts before a textured one, and of two textures the larger
    // comes first.
    EXPECT_TRUE(less(mat({}), textured(4, 4, 1)));
    EXPECT_TRUE(less(textured(8, 8, 1), textured(4, 4, 1)));
    // 8x2, 16x1 and 4x4 each have 16 pixels, so area cannot decide here; the one with the longer
    // side goes first.
    EXPECT_TRUE(less(textured(8, 2, 1), textured(4, 4, 1)));
    EXPECT_TRUE(less(textured(16, 1, 1), textured(4, 4, 1)));
    // Same pixels, same digest: equal; other pixels: ordered either way, consistently.
    EXPECT_TRUE(equal(textured(4, 4, 1), textured(4, 4, 1)));
    const auto a = textured(4, 4, 1);
    const auto b = textured(4, 4, 2);
    // Exactly one direction may hold. Which one is left open, since it follows from the digests.
    EXPECT_NE(less(a, b), less(b, a));
    // Channels are compared in turn: red ties at 0 and green decides with 0.5 below 0.6, so the
    // larger blue of the first material has no say.
    EXPECT_TRUE(less(mat([](moxx::MaterialBuilder& m) { m.emissiveColor({0, 0.5, 1}); }),
                     mat([](moxx::MaterialBuilder& m) { m.emissiveColor({0, 0.6, 0}); })));
}

TEST(MaterialComparator, IsAStrictWeakOrderAndKeepsWhatItCached) {
    StartedCodecs started;
    std::vector<std::shared_ptr<moxx::Material>> all;
    // The moduli make a mix of distinct and equivalent materials. Numbers 1 and 31 agree in
    // roughness (1 % 5), metallic (1 % 3) and a 2x2 texture of value 1, so they are equivalent
    // though separate objects.
    for (int i = 0; i < 50; ++i)
        all.push_back(mat([=](moxx::MaterialBuilder& b) {
            b.roughness((i % 5) * 0.2);
            b.metallic((i % 3) * 0.5);
            if (i % 4 != 0)
                b.diffuseMap({filled(1 + i % 3, 2, static_cast<std::uint8_t>(i % 2))}, {L"file:/t/a.png"});
        }));
    const ta::MaterialComparator less;
    auto equal = [&](const auto& x, const auto& y) { return !less(x, y) && !less(y, x); };
    // Tries each triple of the 50 materials, 125,000 in total, for irreflexivity, asymmetry and
    // the transitivity of both order and equivalence. A std::set has undefined behaviour if one of
    // these breaks. The innermost checks are fatal, so a broken order stops at the first triple
    // instead of flooding the log.
    for (const auto& x : all) {
        EXPECT_FALSE(less(x, x));
        for (const auto& y : all) {
            EXPECT_FALSE(less(x, y) && less(y, x));
            for (const auto& z : all) {
                ASSERT_FALSE(less(x, y) && less(y, z) && !less(x, z));
                ASSERT_FALSE(equal(x, y) && equal(y, z) && !equal(x, z));
            }
        }
    }
    std::set<std::shared_ptr<moxx::Material>, ta::MaterialComparator> unique(all.begin(), all.end(), less);
    // Equivalent pairs such as 1 and 31 must collapse into one element.
    EXPECT_LT(unique.size(), all.size());
    // The cache holds its materials: a material's address cannot be reused while it may answer.
    std::weak_ptr<moxx::Material> watched = all[1];
    // With both containers emptied, the test keeps no strong reference of its own, so only what
    // the comparator holds can keep the material alive. The comparator less must still be in scope
    // at this point.
    all.clear();
    unique.clear();
    EXPECT_FALSE(watched.expired());
}

// Comparators that share one table of lookups, on several threads at once, answer as a comparator
// of their own does; a second table, made after the first and its materials are gone (their
// addresses free to be reused), answers for its own materials.
TEST(MaterialComparator, SharedLookupsAnswerAsOwnLookupsOnEveryThreadAndTable) {
    StartedCodecs started;
    for (int table = 0; table < 2; ++table) {
        std::vector<std::shared_ptr<moxx::Material>> all;
        for (int i = 0; i < 24; ++i)
            all.push_back(mat([=](moxx::MaterialBuilder& b) {
                // Shifting by the table number gives the same index a different material: number 0
                // has roughness 0 and no texture in the first table, but 0.4 and a 2x2 texture in
                // the second. A stale answer from the first table would therefore show.
                b.roughness(((i + table) % 3) * 0.4);
                if ((i + table) % 2 != 0)
                    b.diffuseMap({filled(1 + (i + table) % 3, 2, static_cast<std::uint8_t>(i % 2))},
                                 {L"file:/t/a.png"});
            }));
        const ta::MaterialComparator own;
        // Reference answers from a comparator with its own lookups, stored row by row: the pair
        // (x, y) sits at x * 24 + y.
        std::vector<char> expected;
        for (const auto& x : all)
            for (const auto& y : all)
                expected.push_back(own(x, y) ? 1 : 0);
        const auto lookups = std::make_shared<ta::MaterialComparator::SharedTextureLookups>();
        // Sized before the threads start, so no element moves while they run, and each thread
        // appends only to its own.
        std::vector<std::vector<char>> answers(4);
        std::vector<std::thread> threads;
        // t is captured by value because the loop changes it while earlier threads are still
        // running.
        for (std::size_t t = 0; t < answers.size(); ++t)
            threads.emplace_back([&, t] {
                const ta::MaterialComparator shared(lookups);
                // Only the third round is recorded. By then the thread has already asked for each
                // pair twice, so the answers come after the lookups have been used repeatedly.
                for (int round = 0; round < 3; ++round)
                    for (const auto& x : all)
                        for (const auto& y : all)
                            if (round == 2)
                                answers[t].push_back(shared(x, y) ? 1 : 0);
            });
        // Joining first makes the threads' writes visible and finished before the answers are
        // compared.
        for (std::thread& thread : threads)
            thread.join();
        for (const std::vector<char>& answer : answers)
            EXPECT_EQ(answer, expected) << "table " << table;
        // This thread's lookups through the table, after the others'.
        const ta::MaterialComparator here(lookups);
        for (std::size_t x = 0; x < all.size(); ++x)
            for (std::size_t y = 0; y < all.size(); ++y)
                ASSERT_EQ(here(all[x], all[y]) ? 1 : 0, expected[x * all.size() + y]) << "table " << table;
    }
}

TEST(AtlasReports, OneTextureAndThree) {
    StartedCodecs started;
    testsupport::registerTestTextureEncoders();
    // Takes count textures of 64x64 through the whole chain of views, packing, atlas textures and
    // reports. The pixel value is the index, so the textures differ and are not merged as equals.
    // Only the first layout is used; at(0) throws if the packer returns none.
    auto build = [](std::size_t count) {
        std::vector<ta::AtlasItem> items;
        for (std::size_t i = 0; i < count; ++i)
            items.push_back({mat([&](moxx::MaterialBuilder& b) {
                                 b.diffuseMap({filled(64, 64, static_cast<std::uint8_t>(i))}, {L"file:/t/a.png"});
                             }),
                             {{0, 0, 0}, {1, 1, 0}}, 1e9, 1});
        const auto views = ta::createItemViews(items);
        const auto layout = ta::SingleAtlasPacker().pack(views).at(0);
        return ta::createReports(ta::createAtlasTextures(layout, views, items, false, L""));
    };
    auto keys = [](const mox::AttributeMapBuilder& b) {
        // The key pointers belong to this map, so they are copied into strings before it is
        // released on return.
        const moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> m(b.createAttributeMap());
        std::size_t n = 0;
        const wchar_t* const* k = m->getKeys(&n);
        return std::set<std::wstring>(k, k + n);
    };
    const auto one = build(1);
    // Fatal, because the report is dereferenced below. The materials have a diffuse map only, so
    // the normal slot stays empty.
    ASSERT_TRUE(one[ta::DIFFUSE]);
    EXPECT_FALSE(one[ta::NORMAL]);
    // A lone texture gets no patch entries; the subtexture count, patch position and patch size
    // appear only in the report for three.
    EXPECT_EQ(keys(*one[ta::DIFFUSE]), (std::set<std::wstring>{L"Type", L"Atlas Size", L"Source Texture Name",
                                                               L"Source Size"}));
    const moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> single(one[ta::DIFFUSE]->createAttributeMap());
    EXPECT_EQ(std::wstring(single->getString(L"Type")), L"Diffuse");
    EXPECT_EQ(std::wstring(single->getString(L"Source Size")), L"64x64");
    EXPECT_EQ(std::wstring(single->getString(L"Atlas Size")), L"128x128");

    const auto three = build(3);
    EXPECT_EQ(keys(*three[ta::DIFFUSE]),
              (std::set<std::wstring>{L"Type", L"Atlas Size", L"Subtexture Count", L"Patch Position", L"Patch Size",
                                      L"Source Size", L"Source Texture Name"}));
    const moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> m(three[ta::DIFFUSE]->createAttributeMap());
    EXPECT_EQ(m->getInt(L"Subtexture Count"), 3);
    std::size_t n = 0;
    const wchar_t* const* sizes = m->getStringArray(L"Patch Size", &n);
    ASSERT_EQ(n, 3u);
    for (std::size_t i = 0; i < n; ++i)
        EXPECT_EQ(std::wstring(sizes[i]), L"64x64");
    const wchar_t* const* positions = m->getStringArray(L"Patch Position", &n);
    // A set drops repeats, so a size of 3 proves that no two patches share a position.
    std::set<std::wstring> distinct(positions, positions + n);
    EXPECT_EQ(distinct.size(), 3u);
    EXPECT_EQ(common::formatPair(0, 64, L','), L"0,64");
}

TEST(UVMeasures, ScalesAndBoxes) {
    StartedCodecs started;
    const auto m = material(L"m");
    // The unit square in the plane z = 0, split into two triangles along the diagonal from corner
    // 0 to corner 2.
    const std::vector<double> square = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    const std::vector<std::vector<std::uint32_t>> triangles = {{0, 1, 2}, {0, 2, 3}};
    const auto unit = mesh({L"a", square, triangles, {}, {}, {0, 0, 1, 0, 1, 1, 0, 1}, triangles}, m);
    EXPECT_EQ(common::estimateUVScale(*unit), (std::array<double, 2>{1, 1}));
    // The UVs run from 0 to 2 over a side of length 1, so one UV unit covers 1 / 2 = 0.5 in space.
    const auto doubled = mesh({L"b", square, triangles, {}, {}, {0, 0, 2, 0, 2, 2, 0, 2}, triangles}, m);
    EXPECT_EQ(common::estimateUVScale(*doubled), (std::array<double, 2>{0.5, 0.5}));
    // The same square as a single four-cornered face gives no estimate: zero for both axes, just
    // as for the mesh without UVs below.
    const auto quads = mesh({L"c", square, {{0, 1, 2, 3}}, {}, {}, {0, 0, 1, 0, 1, 1, 0, 1}, {{0, 1, 2, 3}}}, m);
    EXPECT_EQ(common::estimateUVScale(*quads), (std::array<double, 2>{0, 0}));
    EXPECT_EQ(common::estimateUVScale(*mesh({L"d", square, triangles, {}, {}, {}, {}}, m)),
              (std::array<double, 2>{0, 0}));
    // A triangle collapsed in UV space measures through the plane's gradient.
    const auto flat = common::triangleUVScale(square, {0, 0, 1, 0, 2, 0}, {0, 1, 2}, {0, 1, 2});
    // The v coordinate is 0 at all three corners, so nothing can be measured along it and its
    // scale is 0.
    EXPECT_EQ(flat[1], 0.0);

    // The box is moved back by whole tiles: u from 2.25 to 2.75 loses 2 and becomes 0.25 to 0.75,
    // v from 1 to 1.5 loses 1 and becomes 0 to 0.5. The extent itself is unchanged.
    const auto shifted = mesh({L"e", square, triangles, {}, {}, {2.25, 1, 2.75, 1, 2.75, 1.5, 2.25, 1.5}, triangles}, m);
    const auto box = common::uvBoundingBox(*shifted);
    EXPECT_EQ(box.min[0], 0.25);
    EXPECT_EQ(box.max[0], 0.75);
    EXPECT_EQ(box.min[1], 0.0);
    EXPECT_EQ(box.max[1], 0.5);
    // Without UVs the upper corner falls back to 1 on both axes.
    const auto none = common::uvBoundingBox(*mesh({L"f", square, triangles, {}, {}, {}, {}}, m));
    EXPECT_EQ(none.max[0], 1.0);
    EXPECT_EQ(none.max[1], 1.0);
}

} // namespace
