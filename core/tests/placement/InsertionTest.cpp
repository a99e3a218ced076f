// "i" and the primitive builtins: fitting the resolved geometry into the scope, sharing it with
// the asset cache, and refusing bad counts.
#include "PlacementFixture.h"

#include "testsupport/CapturingLogHandler.h"
#include "util/mesh/CoreGeometry.h"
#include "vm/DerivationContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace {

using namespace placement;

// The builtins take these enum arguments as plain integers.
constexpr std::int32_t Y_UP = 0, Z_UP = 1;
constexpr std::int32_t ALIGN = 0, KEEP_SIZE_AND_POSITION = 1, KEEP_SIZE_ALIGN_POSITION = 2;

// The geometry the derivation's asset cache hands out for `name`.
void cacheAsset(Running& run, const std::wstring& name, const CoreGeometryRef& geometry) {
    // Entries are keyed by the current import prefix and the asset name, so this has to run before
    // insert() is called with the same name.
    AssetCacheEntry<CoreGeometryRef> entry;
    entry.content = geometry;
    run.runner.context->geometryConverter.geometryCache.insert(*run.p().getCurrentImportPrefix(), name,
                                                               std::move(entry));
}

vm::StringRef str(const wchar_t* text) {
    return std::make_shared<const std::wstring>(text);
}

std::unique_ptr<Shape> scopeOf(const V3& size) {
    auto shape = std::make_unique<Shape>();
    shape->scopeSize = size;
    return shape;
}

TEST(Insert, FitsTheAssetIntoTheScope) {
    // Unset sizes follow from the set ones. In the first row x is scaled by 10 / 2 = 5 and z by 5
    // / 6, and y takes their mean: 4 x 2.917 = 11.67. In the second, y alone gives 3 / 4 = 0.75
    // for all axes, so the size is (1.5, 3, 4.5), and the asset's own minimum, scaled alike,
    // becomes the translation (-0.75, 0, -2.25).
    struct Case {
        const char* name;
        V3 scope;
        std::int32_t mode;
        V3 size, translation;
    } cases[] = {
        // The asset spans (-1, 0, -3) to (1, 4, 3): extent (2, 4, 6).
        {"y unset", {10, 0, 5}, ALIGN, {10, 4.f * (5.f + 5.f / 6.f) / 2.f, 5}, {0, 0, 0}},
        {"x and z unset", {0, 3, 0}, ALIGN, {1.5f, 3, 4.5f}, {-0.75f, 0, -2.25f}},
        {"all unset", {0, 0, 0}, ALIGN, {2, 4, 6}, {-1, 0, -3}},
        {"keepSizeAndPosition", {10, 8, 10}, KEEP_SIZE_AND_POSITION, {2, 4, 6}, {-1, 0, -3}},
        {"keepSizeAlignPosition", {10, 8, 10}, KEEP_SIZE_ALIGN_POSITION, {2, 4, 6}, {4, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Running run(scopeOf(c.scope));
        const CoreGeometryRef asset = geometryOf(box({-1, 0, -3}, {1, 4, 3}));
        cacheAsset(run, L"window.obj", asset);
        run.p().insert(str(L"window.obj"), Y_UP, c.mode);
        EXPECT_EQ(run.errors(), "");
        // Shared with the cache, not copied.
        EXPECT_EQ(run.shape().geometry.get(), asset.get());
        expectNear(run.shape().scopeSize, c.size, 1e-4f);
        // The two keep modes share the size but not the place. KEEP_SIZE_AND_POSITION uses the
        // asset's own minimum; KEEP_SIZE_ALIGN_POSITION centres it in x and z, (10 - 2) / 2 = 4
        // and (10 - 6) / 2 = 2, and leaves it on the scope's floor in y.
        expectNear(run.shape().scopeTranslation, c.translation, 1e-4f);
    }
}

TEST(Insert, ZUpTurnsAPrivateCopy) {
    Running run(scopeOf({0, 0, 0}));
    const CoreGeometryRef asset = geometryOf(box({0, 0, 0}, {2, 3, 5}));
    cacheAsset(run, L"tower.obj", asset);
    run.p().insert(str(L"tower.obj"), Z_UP);
    const CoreGeometry& g = *run.shape().geometry.get();
    // The turn rewrites vertices, so it needs a copy; done on the shared asset, it would turn for
    // every other user of the cache entry. A point (x, y, z) becomes (x, z, -y), so the far
    // corner's y of 3 ends up as z = -3 and its z of 5 as the height.
    EXPECT_NE(&g, asset.get());
    const util::AABB<float> box = g.getBoundingBox();
    expectNear(box.min, {0, 0, -3}, 1e-6f);
    expectNear(box.max, {2, 5, 0}, 1e-6f);
    expectNear(run.shape().scopeSize, {2, 5, 3}, 1e-5f);
    // The cached asset keeps z up.
    expectNear(asset->getBoundingBox().max, {2, 3, 5}, 0.f);
}

TEST(Insert, AnAssetWithoutFacesIsLoggedAndNotFitted) {
    // The handler has to be in place before the insertion logs its line.
    testsupport::CapturingLogHandler log;
    Running run(scopeOf({0, 3, 0}));
    auto edges = std::make_unique<Mesh>("edges", Mesh::VertexList{{0, 0, 0}, {1, 0, 0}}, Mesh::PolygonList{});
    edges->edges.push_back(Mesh::Polygon(0, 1, V3(0, 1, 0)));
    const CoreGeometryRef asset = geometryOf(std::move(edges));
    cacheAsset(run, L"a%sb.obj", asset);
    run.p().insert(str(L"a%sb.obj"));
    // The shape still receives the asset, but with no faces to fit, the scope keeps its unset x
    // and z instead of having them derived from y.
    EXPECT_EQ(run.shape().geometry.get(), asset.get());
    expectNear(run.shape().scopeSize, {0, 3, 0}, 0.f);
    // The name is an argument of the line, never its format.
    const auto messages = log.messages();
    EXPECT_EQ(
        std::count(messages.begin(), messages.end(), L"Rule 'Lot$Building()V' : insert : asset 'a%sb.obj' is empty."),
        1);
}

TEST(Insert, EditingOneOfTwoSharersLeavesTheOther) {
    Running run(scopeOf({0, 0, 0}));
    const CoreGeometryRef asset = geometryOf(box({0, 0, 0}, {2, 3, 5}));
    cacheAsset(run, L"a.obj", asset);
    run.p().insert(str(L"a.obj"));
    // Builtins work on the top of the shape stack, so this second shape receives the next
    // insertion and the mirroring, while the first one stays below untouched. Both insertions hand
    // out the same cached geometry until one of them is edited.
    run.p().shapeStack.push_back(std::make_unique<Shape>(*run.predecessor, false));
    run.p().insert(str(L"a.obj"));
    EXPECT_EQ(run.p().shapeStack[0]->geometry.get(), run.p().shapeStack[1]->geometry.get());
    run.p().mirror(true, false, false);
    EXPECT_NE(run.p().shapeStack[0]->geometry.get(), run.p().shapeStack[1]->geometry.get());
    EXPECT_EQ(run.p().shapeStack[0]->geometry.get(), asset.get());
    // A mirroring in x that wrote through to the cache would have moved this corner.
    expectNear(asset->meshes[0]->vertices[1], {2, 0, 0}, 0.f);
    run.p().shapeStack.pop_back();
}

TEST(Primitives, CountsAreRoundedAndChecked) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Counts are rounded to the nearest integer before they are checked, with halves going to the
    // even neighbour: 2.5 becomes 2 and is refused, while 3.5 becomes 4 and passes in
    // KeysFollowCountsAndPlanes. Sides need 3 to 4096, sphere divisions 2 to 4096. Their product
    // is capped at 65536 as well: 256 x 256 just fits, 257 x 256 = 65792 does not, though both
    // counts are legal alone. Huge counts are reported in full, not clipped to 32 bits.
    struct Case {
        const char* name;
        std::function<void(Processor&)> call;
        std::string error;
    } cases[] = {
        {"cone 2", [](Processor& p) { p.primitiveCone(2); },
         "Illegal number of sides: 2, must be at least 3! Keeping original geometry."},
        {"cone -5", [](Processor& p) { p.primitiveCone(-5); },
         "Illegal number of sides: -5, must be at least 3! Keeping original geometry."},
        {"cone 2.5", [](Processor& p) { p.primitiveCone(2.5); },
         "Illegal number of sides: 2, must be at least 3! Keeping original geometry."},
        {"sphere 2 1", [](Processor& p) { p.primitiveSphere(2, 1); },
         "Illegal number of sides: 2, must be at least 3! Keeping original geometry."},
        {"sphere 3 1", [](Processor& p) { p.primitiveSphere(3, 1, 1); },
         "Illegal number of divisions: 1, must be at least 2! Keeping original geometry."},
        {"disk 2", [](Processor& p) { p.primitiveDisk(2, 1); },
         "Illegal number of vertices: 2, must be at least 3! Keeping original geometry."},
        {"cylinder above the cap", [](Processor& p) { p.primitiveCylinder(5000); },
         "Illegal number of sides: 5000, must be at most 4096! Keeping original geometry."},
        {"sphere divisions above the cap", [](Processor& p) { p.primitiveSphere(8, 1e12); },
         "Illegal number of divisions: 1000000000000, must be at most 4096! Keeping original geometry."},
        {"sphere sides above the cap", [](Processor& p) { p.primitiveSphere(1e12, 2); },
         "Illegal number of sides: 1000000000000, must be at most 4096! Keeping original geometry."},
        {"cone sides below the int range", [](Processor& p) { p.primitiveCone(-3e9); },
         "Illegal number of sides: -3000000000, must be at least 3! Keeping original geometry."},
        {"sphere of too many cells", [](Processor& p) { p.primitiveSphere(1024, 1024); },
         "Illegal sphere of 1024 sides and 1024 divisions: 1048576 cells, must be at most 65536! Keeping original "
         "geometry."},
        {"sphere of too many cells, sized", [](Processor& p) { p.primitiveSphere(257, 256, 1); },
         "Illegal sphere of 257 sides and 256 divisions: 65792 cells, must be at most 65536! Keeping original "
         "geometry."},
        {"NaN", [nan](Processor& p) { p.primitiveCone(nan, 1, 1); },
         "Illegal number of sides: -2147483648, must be at least 3! Keeping original geometry."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Running run(scopeOf({4, 4, 4}));
        // A refused call must leave the shape as it was, so the same geometry object has to be
        // there afterwards, and the scope must not change even when sizes were passed.
        const CoreGeometry* before = run.shape().geometry.get();
        c.call(run.p());
        EXPECT_NE(run.errors().find(c.error), std::string::npos) << run.errors();
        EXPECT_EQ(run.shape().geometry.get(), before);
        expectNear(run.shape().scopeSize, {4, 4, 4}, 0.f);
    }
}

TEST(Primitives, KeysFollowCountsAndPlanes) {
    // A builtin's cache key is made of its name, the plane for flat primitives, and the rounded
    // counts, with 16 as the default count. A single zero scope axis picks the plane across it: x
    // = 0 gives yz, y = 0 gives zx, z = 0 gives xy. With no zero axis, or with both x and z zero,
    // the disk falls back to zx.
    struct Case {
        V3 scope;
        std::function<void(Processor&)> call;
        const char* key;
    } cases[] = {
        {{4, 4, 4}, [](Processor& p) { p.primitiveCone(3.5); }, "builtin:cone_4"},
        {{4, 4, 4}, [](Processor& p) { p.primitiveCylinder(); }, "builtin:cylinder_16"},
        {{4, 4, 4}, [](Processor& p) { p.primitiveSphere(); }, "builtin:sphere_16_16"},
        {{4, 4, 4}, [](Processor& p) { p.primitiveSphere(5, 3); }, "builtin:sphere_5_3"},
        {{4, 4, 4}, [](Processor& p) { p.primitiveSphere(256, 256); }, "builtin:sphere_256_256"},
        {{4, 0, 4}, [](Processor& p) { p.primitiveDisk(); }, "builtin:disk_zx_16"},
        {{0, 4, 4}, [](Processor& p) { p.primitiveDisk(); }, "builtin:disk_yz_16"},
        {{4, 4, 0}, [](Processor& p) { p.primitiveDisk(); }, "builtin:disk_xy_16"},
        {{4, 4, 4}, [](Processor& p) { p.primitiveDisk(); }, "builtin:disk_zx_16"},
        {{0, 4, 0}, [](Processor& p) { p.primitiveDisk(); }, "builtin:disk_zx_16"},
        {{0, 4, 4}, [](Processor& p) { p.primitiveQuad(); }, "builtin:quad_yz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Running run(scopeOf(c.scope));
        c.call(run.p());
        EXPECT_EQ(run.errors(), "");
        // The keys are plain ASCII, so widening them character by character gives the cache's wide
        // string.
        const auto* entry = run.runner.context->geometryConverter.geometryCache.find(
            *run.p().getCurrentImportPrefix(), std::wstring(c.key, c.key + std::strlen(c.key)));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(run.shape().geometry.get(), entry->content.get());
    }
}

TEST(Primitives, DimensionsPlaceTheScope) {
    // Given dimensions replace the scope size, and the primitive is centred in the old scope in x
    // and z: the quad moves by (10 - 2) / 2 = 4 and (10 - 3) / 2 = 3.5. The cube moves by 2 and 1
    // but keeps y at 0, so it stands on the floor of the old scope.
    struct Case {
        const char* name;
        V3 scope;
        std::function<void(Processor&)> call;
        V3 size, translation;
    } cases[] = {
        {"quad 2 x 3", {10, 0, 10}, [](Processor& p) { p.primitiveQuad(2, 3); }, {2, 0, 3}, {4, 0, 3.5f}},
        {"cube 1 x 2 x 3", {5, 5, 5}, [](Processor& p) { p.primitiveCube(1, 2, 3); }, {1, 2, 3}, {2, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Running run(scopeOf(c.scope));
        c.call(run.p());
        EXPECT_EQ(run.errors(), "");
        expectNear(run.shape().scopeSize, c.size, 1e-5f);
        expectNear(run.shape().scopeTranslation, c.translation, 1e-5f);
    }
}

} // namespace
