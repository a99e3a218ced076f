// Geometry assets decoded from files (the test decoder behind the "test" adaptor): the geometry
// queries on them, their registration in the derivation's converter, and decoder failures.
#include "../backend/BackendTestSupport.h"
#include "../resolvemaps/ResolveMapTestSupport.h"

#include "builtins/values/AssetResolution.h"
#include "moxx/AssetError.h"
#include "moxx/CTString.h"
#include "moxx/Geometry.h"
#include "moxx/URI.h"
#include "resources/TextContent.h"
#include "shape/Shape.h"
#include "testsupport/RuleRunner.h"
#include "testsupport/TestGeometryDecoder.h"
#include "util/mesh/CoreGeometry.h"

#include <gtest/gtest.h>

namespace {

const std::string EMPTY_RULES = "class T\npool rule:f()V\nmethod f ()V\n  is-rule\n  code\n    return\n  end\nend\n";

// Three meshes; wall and roof share the material "brick". The box spans (0, 0, -1) to (2, 4, 1).
const char* const HOUSE = "# a house\n"
                          "g wall\nm brick\nv 0 0 0\nv 2 0 0\nv 2 3 0\nv 0 3 0\nf 0 1 2 3\n"
                          "g roof\nm brick\nv 0 3 0\nv 2 3 0\nv 1 4 1\nf 0 1 2\n"
                          "g door\nm wood\nv 1 0 -1\nv 1.5 0 -1\nv 1.5 2 -1\nf 0 1 2\n";

struct Scene {
    Scene() : runner(EMPTY_RULES) {
        testsupport::registerTestGeometryDecoder();
        backendtest::sources().put(L"test:/house.tgeo", HOUSE);
        backendtest::sources().put(L"test:/broken.tgeo", "v 0 0 0\nx 1\n");
        map = resolvemaptest::makeMap(
            {{L"assets/house.tgeo", L"test:/house.tgeo"}, {L"broken.tgeo", L"test:/broken.tgeo"}});
        runner.context->resolveMap = &resolvemaptest::extensionFace(map);
        runner.processor.shapeStack.push_back(std::make_unique<Shape>());
    }
    vm::StringRef str(const std::wstring& s) const { return std::make_shared<const std::wstring>(s); }
    std::vector<std::wstring> row(const vm::StringArrayRef& a) const {
        std::vector<std::wstring> out;
        for (const auto& s : a->getData())
            out.push_back(*s);
        return out;
    }

    backendtest::Started library;
    testsupport::RuleRunner runner;
    resolvemaptest::MapPtr map;
};

TEST(ResolvedGeometry, QueriesReadTheDecodedFile) {
    Scene s;
    Processor& p = s.runner.processor;
    const auto path = s.str(L"house.tgeo");
    const struct {
        std::int32_t selector;
        double value;
    } infos[] = {{0, 2.0}, {1, 4.0}, {2, 2.0}, {3, 0.0}, {4, 0.0}, {5, -1.0}};
    for (const auto& info : infos)
        EXPECT_EQ(p.assetInfo(path, info.selector), info.value) << info.selector;
    EXPECT_EQ(s.row(p.assetNamingInfos(path, 0)), (std::vector<std::wstring>{L"wall", L"roof", L"door"}));
    EXPECT_EQ(s.row(p.assetNamingInfos(path, 1)), (std::vector<std::wstring>{L"brick", L"wood"}));
    EXPECT_EQ(*p.assetNamingInfo(path, 1), L"brick;wood;");
    EXPECT_TRUE(p.fileExists(path));
    EXPECT_TRUE(p.lumoErrors.empty());
    // The decoded file is one cache entry, resolved once.
    std::vector<std::shared_ptr<moxx::AssetError>> records;
    s.runner.context->geometryConverter.geometryCache.collectErrors(records);
    EXPECT_TRUE(records.empty());
}

TEST(ResolvedGeometry, ResolvedAssetsConvertToThemselvesOtherGeometryToAnEmptyURI) {
    Scene s;
    GeometryConverter& converter = s.runner.context->geometryConverter;
    const CoreGeometryRef house = values::resolveGeometryAsset(s.runner.processor, L"house.tgeo");
    ASSERT_NE(house.get(), values::placeholderGeometry().get());
    EXPECT_TRUE(converter.contains(house));
    const std::shared_ptr<moxx::Geometry> asset = converter.convert(house);
    EXPECT_EQ(asset->getURI()->getWideString(), L"test:/house.tgeo");
    EXPECT_EQ(asset->getMeshes().size(), 3u);
    EXPECT_EQ(converter.convert(house), asset);

    // A copy, as scope edits make it, keeps the name but is not the asset.
    const CoreGeometryRef copy(new CoreGeometry(*house));
    EXPECT_EQ(copy->name, house->name);
    EXPECT_FALSE(converter.contains(copy));
    const std::shared_ptr<moxx::Geometry> made = converter.convert(copy);
    EXPECT_EQ(made->getURI()->getWideString(), L"");
    EXPECT_EQ(converter.convert(copy), made);
    EXPECT_TRUE(converter.contains(copy));

    // Shapes that never got a geometry are the builtin cube; the placeholder is not registered.
    const CoreGeometryRef cube(Shape::getDefaultGeometry());
    EXPECT_EQ(converter.convert(cube)->getURI()->getWideString(), L"builtin:cube");
    values::resolveGeometryAsset(s.runner.processor, L"missing.tgeo");
    EXPECT_FALSE(converter.contains(values::placeholderGeometry()));
}

TEST(ResolvedGeometry, AThrowingDecoderGivesItsTextAndThePlaceholder) {
    Scene s;
    Processor& p = s.runner.processor;
    EXPECT_EQ(p.assetInfo(s.str(L"broken.tgeo"), 0), 0.0);
    std::vector<std::shared_ptr<moxx::AssetError>> records;
    s.runner.context->geometryConverter.geometryCache.collectErrors(records);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->getLevel(), 0);
    EXPECT_EQ(records[0]->getURI()->getWideString(), L"test:/broken.tgeo");
    EXPECT_EQ(records[0]->getMessage(), L"test geometry line 2: unknown tag 'x'");
    ASSERT_EQ(p.lumoErrors.size(), 2u);
    EXPECT_EQ(p.lumoErrors[0]->getMessage(),
              L"[Method: ''] Asset 'broken.tgeo' (project ''): error, using 'builtin:unknownasset.png'.");
    EXPECT_EQ(p.lumoErrors[1]->getMessage(),
              L"[Method: ''] assetInfo(): could not load file 'broken.tgeo' - returning 0.");
}

// Text decoders that throw something that is no standard exception, or succeed with warnings.
TEST(ResolvedAssets, ANonStandardThrowIsUnspecifiedAndWarningsAloneAreARecordWithoutRuleError) {
    Scene s;
    s.library.decoder(L"test.Thrower", mox::CT_STRING, {L".odd"},
                      [](auto&, std::istream&, mox::Cache*, const std::wstring&, const moxx::ResolveMap*,
                         std::wstring&) { throw 42; });
    s.library.decoder(L"test.Warner", mox::CT_STRING, {L".warn"},
                      [](auto& results, std::istream&, mox::Cache*, const std::wstring&, const moxx::ResolveMap*,
                         std::wstring& warnings) {
                          warnings += L"odd line endings";
                          results.push_back(
                              std::make_shared<resources::CTStringImpl>(std::make_shared<std::wstring>(L"kept")));
                      });
    backendtest::sources().put(L"test:/a.odd", "x");
    backendtest::sources().put(L"test:/b.warn", "y");
    const resolvemaptest::MapPtr map =
        resolvemaptest::makeMap({{L"a.odd", L"test:/a.odd"}, {L"b.warn", L"test:/b.warn"}});
    s.runner.context->resolveMap = &resolvemaptest::extensionFace(map);
    Processor& p = s.runner.processor;

    EXPECT_EQ(*values::resolveTextFile(p, L"a.odd")->getString(), L"");
    EXPECT_EQ(*values::resolveTextFile(p, L"b.warn")->getString(), L"kept");
    EXPECT_EQ(*values::resolveTextFile(p, L"b.warn")->getString(), L"kept");
    std::vector<std::shared_ptr<moxx::AssetError>> records;
    s.runner.context->textFileCache.collectErrors(records);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]->getLevel(), 0);
    EXPECT_EQ(records[0]->getMessage(), L"Unspecified error.");
    EXPECT_EQ(records[1]->getLevel(), 1);
    EXPECT_EQ(records[1]->getKey(), L"b.warn");
    EXPECT_EQ(records[1]->getURI()->getWideString(), L"test:/b.warn");
    EXPECT_EQ(records[1]->getMessage(), L"odd line endings");
    // Only the failed file raises a rule error.
    ASSERT_EQ(p.lumoErrors.size(), 1u);
    EXPECT_EQ(p.lumoErrors[0]->getMessage(),
              L"[Method: ''] Text file 'a.odd' (project ''): error, using empty string.");
}

} // namespace
