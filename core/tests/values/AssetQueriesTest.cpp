// Key search, the asset resolvers' fallbacks and records, and the file query bodies, on the
// processor of a rule runner (no frames: the project is empty).
#include "../resolvemaps/ResolveMapTestSupport.h"

#include "builtins/values/AssetResolution.h"
#include "moxx/AssetError.h"
#include "moxx/CTString.h"
#include "moxx/Table.h"
#include "moxx/Texture.h"
#include "moxx/URI.h"
#include "shape/Shape.h"
#include "testsupport/RuleRunner.h"
#include "util/mesh/CoreGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using namespace resolvemaptest;

namespace {

// The runner is given a program whose only rule returns at once, so no rule code adds messages and
// the tests call the processor's functions themselves.
const std::string EMPTY_RULES = "class T\npool rule:f()V\nmethod f ()V\n  is-rule\n  code\n    return\n  end\nend\n";

vm::StringRef str(const std::wstring& s) {
    return std::make_shared<const std::wstring>(s);
}

// Returns the messages in the order they were reported, so a comparison with a whole list also
// catches extra, missing or reordered ones.
std::vector<std::wstring> messages(const Processor& p) {
    std::vector<std::wstring> out;
    for (const auto& e : p.lumoErrors)
        out.push_back(e->getMessage());
    return out;
}

TEST(AssetKeys, CandidatesInOrder) {
    const MapPtr map = makeMap({{L"assets/k.obj", L"file:/a.obj"},
                                {L"k.obj", L"file:/k.obj"},
                                {L"only.obj", L"file:/only.obj"},
                                {L"/P/k.obj", L"file:/pk.obj"},
                                {L"/abs.obj", L"file:/abs.obj"}});
    // A plain pointer without ownership; map has to stay in scope for as long as m is used.
    const moxx::ResolveMap* m = &extensionFace(map);
    const struct {
        std::wstring key, project, resolved;
    } cases[] = {
        {L"k.obj", L"", L"assets/k.obj"}, // "assets/" first
        {L"only.obj", L"", L"only.obj"},  // then the key itself
        {L"k.obj", L"P", L"/P/k.obj"},    // "/P/assets/k.obj" is absent
        {L"only.obj", L"P", L""},         // a project tries only its own two
        {L"/abs.obj", L"P", L"/abs.obj"}, // absolute: exactly as passed
        {L"/k.obj", L"", L""},
    };
    for (const auto& c : cases) {
        // Starts with a wrong value on purpose: a failed search must clear it, otherwise callers
        // could go on with the key of an earlier search.
        std::wstring resolved = L"stale";
        const auto uri = values::findAssetKey(m, c.key, c.project, resolved);
        EXPECT_EQ(resolved, c.resolved) << c.key.c_str();
        EXPECT_EQ(uri != nullptr, !c.resolved.empty());
    }
    std::wstring resolved = L"stale";
    // Without a map the search fails like any other miss, with a null result and a cleared key.
    EXPECT_EQ(values::findAssetKey(nullptr, L"k.obj", L"", resolved), nullptr);
    EXPECT_TRUE(resolved.empty());

    const struct {
        std::wstring name, key;
    } builtins[] = {{L"builtin:sphere", L"builtin:sphere_16_16"},
                    {L"builtin:disk_zx", L"builtin:disk_zx_16"},
                    {L"builtin:cone", L"builtin:cone_16"},
                    {L"builtin:cube", L"builtin:cube"},
                    {L"builtin:sphere_8_4", L"builtin:sphere_8_4"}};
    for (const auto& b : builtins) {
        // The map holds none of these names, yet the key is still filled in. Sphere, disk and cone
        // names without counts get 16 added for each count they lack; the cube takes none, and a
        // name such as sphere_8_4 that already has its counts stays as it is.
        values::resolveAssetKey(m, L"", b.name, resolved);
        EXPECT_EQ(resolved, b.key);
    }
}

TEST(AssetResolvers, MissingAssetsGiveFallbacksARecordAndAnErrorOnEveryCall) {
    testsupport::RuleRunner r(EMPTY_RULES);
    Processor& p = r.processor;
    // The fallback is the shared placeholder object, and a second call for the same name has to
    // return that same object.
    const auto texture = values::resolveTexture(p, L"wall.png");
    EXPECT_EQ(texture, values::placeholderTexture());
    EXPECT_EQ(values::resolveTexture(p, L"wall.png"), texture);
    // An empty name is not a failed lookup: it gives a texture of width 0 and adds neither a
    // message nor a record, as the lists below show.
    EXPECT_TRUE(values::resolveTexture(p, L"")->getWidth() == 0);
    EXPECT_EQ(*values::resolveTextFile(p, L"notes.txt")->getString(), L"");
    EXPECT_EQ(values::resolveTableFile(p, L"t.csv")->getNumRows(), 0u);
    const CoreGeometryRef geometry = values::resolveGeometryAsset(p, L"house.obj");
    EXPECT_EQ(geometry.get(), values::placeholderGeometry().get());
    // Six calls leave five messages. The repeated texture reports again although its result is
    // already known, since the caller has to hear of the problem each time.
    EXPECT_EQ(messages(p),
              (std::vector<std::wstring>{
                  L"[Method: ''] Texture 'wall.png' (project ''): error, using 'builtin:unknowntexture.png'.",
                  L"[Method: ''] Texture 'wall.png' (project ''): error, using 'builtin:unknowntexture.png'.",
                  L"[Method: ''] Text file 'notes.txt' (project ''): error, using empty string.",
                  L"[Method: ''] Table file 't.csv' (project ''): error, using empty table.",
                  L"[Method: ''] Asset 'house.obj' (project ''): error, using 'builtin:unknownasset.png'.",
              }));

    // one record per (project, name), level 0, empty URI, the kind's text
    std::vector<std::shared_ptr<moxx::AssetError>> records;
    // Messages repeat, records do not: two failed calls for wall.png leave a single record in the
    // texture cache.
    r.context->textureCache.collectErrors(records);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->getLevel(), 0);
    EXPECT_EQ(records[0]->getKey(), L"wall.png");
    EXPECT_EQ(records[0]->getURI()->getWideString(), L"");
    EXPECT_EQ(records[0]->getMessage(), L"Texture not found in ResolveMap.");
    // Cleared so that the next count covers the geometry cache alone.
    records.clear();
    r.context->geometryConverter.geometryCache.collectErrors(records);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->getMessage(), L"Geometry asset not found in ResolveMap.");
}

// A key that the map holds but whose content cannot be decoded: the exception's own text.
TEST(AssetResolvers, UndecodableContentRecordsTheFailureText) {
    // Declared before the runner, so it is destroyed after it; the context keeps only a plain
    // pointer to the map.
    const MapPtr map = makeMap({{L"broken.txt", L"file:/no/such/folder/broken.txt"}});
    testsupport::RuleRunner r(EMPTY_RULES);
    r.context->resolveMap = &extensionFace(map);
    EXPECT_EQ(*values::resolveTextFile(r.processor, L"broken.txt")->getString(), L"");
    std::vector<std::shared_ptr<moxx::AssetError>> records;
    r.context->textFileCache.collectErrors(records);
    ASSERT_EQ(records.size(), 1u);
    // The key was found here, so the record carries the URI from the map, whereas a missing key
    // leaves it empty.
    EXPECT_EQ(records[0]->getURI()->getWideString(), L"file:/no/such/folder/broken.txt");
    // The exact failure text comes from the loading code, so the test only demands that it is
    // present and differs from the text for a missing key.
    EXPECT_NE(records[0]->getMessage(), L"Text file not found in ResolveMap.");
    EXPECT_FALSE(records[0]->getMessage().empty());
}

TEST(AssetResolvers, EightThreadsResolvingOneNameInsertOneEntry) {
    testsupport::RuleRunner r(EMPTY_RULES);
    // All eight processors use the same context and so compete for one text file cache, but each
    // keeps its own error list.
    std::vector<std::unique_ptr<Processor>> processors;
    for (int i = 0; i < 8; ++i)
        processors.push_back(std::make_unique<Processor>(r.context));
    // Sized before the threads start, so each thread writes only its own slot and the vector never
    // reallocates under them.
    std::vector<std::shared_ptr<moxx::CTString>> got(8);
    std::vector<std::thread> threads;
    // The index is captured by value because the loop changes it while earlier threads may still
    // be running.
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] { got[i] = values::resolveTextFile(*processors[i], L"shared.txt"); });
    // Joining comes first: the results, the records and the error lists may be read only once no
    // thread writes to them.
    for (auto& t : threads)
        t.join();
    std::vector<std::shared_ptr<moxx::AssetError>> records;
    r.context->textFileCache.collectErrors(records);
    EXPECT_EQ(records.size(), 1u);
    for (int i = 0; i < 8; ++i) {
        // Equal pointers show that every thread got the one cached object, whichever of them
        // inserted it.
        EXPECT_EQ(got[i], got[0]);
        EXPECT_EQ(processors[i]->lumoErrors.size(), 1u); // the rule error on every call
    }
}

TEST(FileQueries, ExistenceAndSearches) {
    const MapPtr map =
        makeMap({{L"assets/a.obj", L"file:/a.obj"}, {L"b.obj", L"file:/b.obj"}, {L"c.txt", L"file:/c.txt"}});
    testsupport::RuleRunner r(EMPTY_RULES);
    r.context->resolveMap = &extensionFace(map);
    Processor& p = r.processor;
    // Found through its "assets/" form, while b.obj is stored under its plain name; a query
    // accepts both.
    EXPECT_TRUE(p.fileExists(str(L"a.obj")));
    EXPECT_TRUE(p.fileExists(str(L"b.obj")));
    EXPECT_FALSE(p.fileExists(str(L"d.obj")));
    // The map has no builtin entries, so these names are answered without it. The prefix alone is
    // not enough, as the unknown builtin name shows.
    EXPECT_TRUE(p.fileExists(str(L"builtin:cube")));
    EXPECT_TRUE(p.fileExists(str(L"builtin:default")));
    EXPECT_FALSE(p.fileExists(str(L"builtin:nothing")));

    const std::wstring found = *p.fileSearch(str(L"*.obj"));
    // Each match ends with a semicolon. Only presence is checked, so the order of the matches is
    // left open.
    EXPECT_NE(found.find(L"a.obj;"), std::wstring::npos) << found;
    EXPECT_NE(found.find(L"b.obj;"), std::wstring::npos) << found;
    EXPECT_EQ(p.filesSearch(str(L"*.obj"))->size(), 2u);
    EXPECT_EQ(p.filesSearch(str(L"*.obj"))->getRows(), 1u);
    // No match is a normal answer, empty and without an error; the check of lumoErrors below
    // depends on that.
    EXPECT_EQ(*p.fileSearch(str(L"*.png")), L"");
    EXPECT_EQ(p.filesSearch(str(L"*.png")), RX::StringArray::emptyArray());
    EXPECT_TRUE(p.lumoErrors.empty());

    // a bad pattern is caught and reported
    EXPECT_EQ(p.filesSearch(str(L"$(")), RX::StringArray::emptyArray());
    ASSERT_EQ(p.lumoErrors.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this compares the prefix
    // and leaves the exception's own text open.
    EXPECT_EQ(
        p.lumoErrors[0]->getMessage().rfind(L"[Method: ''] failed, returning emtpy array. Exception caught: '", 0), 0u);
}

TEST(FileQueries, MissingAssetsAnswerWithWarnings) {
    testsupport::RuleRunner r(EMPTY_RULES);
    Processor& p = r.processor;
    EXPECT_EQ(p.assetInfo(str(L"x.obj"), 0), 0.0);
    EXPECT_EQ(p.imageInfo(str(L"x.png"), 1), -1.0);
    EXPECT_EQ(*p.readTextFile(str(L"x.txt")), L"");
    EXPECT_EQ(p.readStringTable(str(L"x.csv"))->getRows(), 0u);
    EXPECT_EQ(p.readFloatTable(str(L"x.csv"))->size(), 0u);
    const auto m = messages(p);
    // The asset and image queries report twice, once for the failed load and once for the value
    // they return; the three read calls report once each: 2 + 2 + 3 = 7. The queries' own messages
    // therefore sit at 1 and 3.
    ASSERT_EQ(m.size(), 7u);
    EXPECT_EQ(m[1], L"[Method: ''] assetInfo(): could not load file 'x.obj' - returning 0.");
    EXPECT_EQ(m[3], L"[Method: ''] imageInfo() : could not load image 'x.png' - returning -1.");
    // the placeholders asked for by name are loaded assets
    const double width = p.imageInfo(str(L"builtin:unknowntexture.png"), 0);
    // Asked for by its own name, the placeholder counts as a loaded image and reports its real
    // width instead of -1.
    EXPECT_GT(width, 0);
}

// Bodies called outside a run work on a shape of their own.
Processor& withShape(testsupport::RuleRunner& r, util::Vector3<float> scope = util::Vector3<float>(1.f, 1.f, 1.f)) {
    // Adds a shape that the shape stack then owns, for queries that read the current shape or its
    // scope. The returned processor belongs to the runner and is valid only while the runner
    // lives.
    r.processor.shapeStack.push_back(std::make_unique<Shape>());
    r.processor.shapeStack.back()->scopeSize = scope;
    return r.processor;
}

// Copies the texts so that arrays compare by content rather than by string pointer. Every entry
// must be non-null.
std::vector<std::wstring> names(const RX::StringArray& a) {
    std::vector<std::wstring> out;
    for (const auto& s : a.getData())
        out.push_back(*s);
    return out;
}

// Builds an array of one row, the form in which the queries take a list of names.
vm::StringArrayRef list(const std::vector<std::wstring>& items) {
    std::vector<vm::StringRef> refs;
    for (const auto& i : items)
        refs.push_back(str(i));
    return std::make_shared<const RX::StringArray>(std::make_shared<const std::vector<vm::StringRef>>(refs), 1);
}

TEST(AssetQueries, BuiltinAssetsHaveSizesAndNames) {
    testsupport::RuleRunner r(EMPTY_RULES);
    Processor& p = withShape(r);
    EXPECT_EQ(p.assetInfo(str(L"builtin:cube"), 0), 1.0);
    EXPECT_EQ(p.assetInfo(str(L"builtin:cube"), 5), 0.0);
    // Selectors 5 and 9 both answer 0 for the cube, and without a message, as the empty error list
    // further down confirms.
    EXPECT_EQ(p.assetInfo(str(L"builtin:cube"), 9), 0.0);
    const auto groups = p.assetNamingInfos(str(L"builtin:cube"), 0);
    ASSERT_EQ(groups->size(), 1u);
    // The string form puts a semicolon after every name, the last one included, so a single group
    // reads as its name plus ";".
    EXPECT_EQ(*p.assetNamingInfo(str(L"builtin:cube"), 0), *groups->getData()[0] + L";");
    EXPECT_EQ(p.assetNamingInfos(str(L"builtin:cube"), 1)->size(), 1u);
    EXPECT_EQ(p.assetNamingInfos(str(L"builtin:cube"), 7)->getRows(), 0u);
    // These two take no asset name and work on the shape pushed by withShape.
    EXPECT_EQ(names(*p.geometryGroups()).size(), 1u);
    EXPECT_EQ(p.geometryMaterials()->getRows(), 1u);
    EXPECT_TRUE(p.lumoErrors.empty());

    EXPECT_EQ(p.assetNamingInfos(str(L"none.obj"), 0), RX::StringArray::emptyArray());
    EXPECT_EQ(*p.assetNamingInfo(str(L"none.obj"), 0), L"");
    // Looks at the last message only, because the failed load also reports an error of its own.
    EXPECT_EQ(messages(p).back(), L"[Method: ''] could not load file 'none.obj'.");
}

TEST(AssetQueries, SortsByRatioAndSize) {
    testsupport::RuleRunner r(EMPTY_RULES);
    Processor& p = withShape(r, util::Vector3<float>(2.f, 1.f, 1.f));
    const auto flatFirst = list({L"builtin:quad_xy", L"builtin:cube", L"missing.obj"});
    // xz: the quad has no depth, so its ratio is the largest float
    EXPECT_EQ(names(*p.assetsSortRatio(flatFirst, 2)),
              (std::vector<std::wstring>{L"builtin:cube", L"builtin:quad_xy"}));
    // With selector 9 the names keep the order they were passed in, but the missing file is still
    // dropped.
    EXPECT_EQ(names(*p.assetsSortRatio(flatFirst, 9)),
              (std::vector<std::wstring>{L"builtin:quad_xy", L"builtin:cube"}));
    const auto m = messages(p);
    // Searched for rather than compared by position, since the failed loads put other messages
    // into the same list.
    EXPECT_NE(std::find(m.begin(), m.end(), L"[Method: ''] could not load file 'missing.obj' - ignoring."), m.end());
    // The string form takes names separated by semicolons and returns each with one after it, so
    // the result has a trailing semicolon that the input lacks.
    EXPECT_EQ(*p.assetsSortRatio(str(L"builtin:quad_xy;builtin:cube"), 2), L"builtin:cube;builtin:quad_xy;");
    EXPECT_EQ(*p.assetsSortRatio(str(L""), 2), L"");

    // x: the cube is half the scope's width (score 2)
    const auto cube = list({L"builtin:cube"});
    // A limit of 0.5 drops the cube and 1.0 keeps it. A limit of 0.0 keeps it too, so zero is not
    // the strictest setting but one that drops nothing here.
    EXPECT_EQ(p.assetsSortSize(cube, 0, 0.5)->size(), 0u);
    EXPECT_EQ(p.assetsSortSize(cube, 0, 1.0)->size(), 1u);
    EXPECT_EQ(p.assetsSortSize(cube, 0, 0.0)->size(), 1u);
}

TEST(AssetQueries, ImagesWarnOnceForAFlatScope) {
    testsupport::RuleRunner r(EMPTY_RULES);
    Processor& p = withShape(r, util::Vector3<float>(1.f, 0.f, 1.f));
    const auto images =
        p.imagesSortRatio(list({L"builtin:unknowntexture.png", L"builtin:unknowntexture.png", L"x.png"}), 0);
    // The same image listed twice stays twice; only the image that cannot be loaded is left out.
    EXPECT_EQ(images->size(), 2u);
    const auto m = messages(p);
    // Both loaded images meet the same zero height of the scope, but the warning must appear once
    // per call, not once per image.
    EXPECT_EQ(std::count(m.begin(), m.end(), L"[Method: ''] division by zero, zero dimension in scope!"), 1);
    EXPECT_EQ(std::count(m.begin(), m.end(), L"[Method: ''] could not load image 'x.png' - ignoring."), 1);
}

} // namespace
