/*
 * Checks resolve maps and their builders through two interfaces: the mox one, with strings, status
 * out-parameters and XML, and the moxx one, which hands out URI objects. Each test builds its maps
 * with makeMap or makeBuilder from pairs of key and URI string, often linked to a downstream map,
 * and then queries them. Lookups go to a map's own entries first and to the downstream map after
 * that. A status is usually preset to a value other than the expected one, so that a call that
 * leaves it alone fails the test.
 */
#include "ResolveMapTestSupport.h"

#include "mox/AttributeMap.h"
#include "moxx/URI.h"
#include "testsupport/CapturingLogHandler.h"
#include "testsupport/Command.h"
#include "testsupport/OutsideChecker.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace resolvemaptest;
using moxx::URI;

TEST(ResolveMap, OwnEntryWinsOverDownstream) {
    // Declared first and so destroyed last, after the map that was given its raw pointer.
    const MapPtr downstream = makeMap({{L"/P/a.png", L"file:/down/a.png"}, {L"/P/d.png", L"file:/down/d.png"}});
    const MapPtr map =
        makeMap({{L"/P/a.png", L"file:/own/a.png"}, {L"/P/o.png", L"file:/own/o.png"}}, downstream.get());
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    EXPECT_STREQ(map->getString(L"/P/a.png", &status), L"file:/own/a.png");
    EXPECT_EQ(status, mox::STATUS_OK);
    EXPECT_STREQ(map->getString(L"/P/d.png"), L"file:/down/d.png");
    EXPECT_EQ(map->getString(L"/P/none.png", &status), nullptr);
    EXPECT_EQ(status, mox::STATUS_KEY_NOT_FOUND);

    // Downstream keys first, duplicates kept; the same array on the next call.
    const auto keys = keysOf(*map);
    // Two keys from each map: /P/a.png is in both and counts twice, so the total is 4 and not 3.
    ASSERT_EQ(keys.size(), 4u);
    // Each half is sorted on its own, which pins downstream keys before own keys but leaves the
    // order inside one map open.
    std::vector<std::wstring> firstTwo(keys.begin(), keys.begin() + 2);
    std::vector<std::wstring> lastTwo(keys.begin() + 2, keys.end());
    std::sort(firstTwo.begin(), firstTwo.end());
    std::sort(lastTwo.begin(), lastTwo.end());
    EXPECT_EQ(firstTwo, (std::vector<std::wstring>{L"/P/a.png", L"/P/d.png"}));
    EXPECT_EQ(lastTwo, (std::vector<std::wstring>{L"/P/a.png", L"/P/o.png"}));
    std::size_t count = 0;
    EXPECT_EQ(map->getKeys(&count), map->getKeys(&count));

    // Each URI object lives in the map that holds the entry.
    const auto& ext = extensionFace(map);
    // Addresses are compared here: the URI reached through the upper map is the very object the
    // downstream map returns, not an equal copy.
    EXPECT_EQ(ext.resolveKey(L"/P/d.png").get(), extensionFace(downstream).resolveKey(L"/P/d.png").get());
    EXPECT_EQ(ext.resolveKey(L"/P/a.png").get(), ext.resolveKey(L"/P/a.png").get());
    EXPECT_EQ(ext.resolveKey(L"/P/none.png"), nullptr);
}

// An entry has the type PT_STRING, and a getter of another type does not convert it: it returns 0,
// false or null and reports the same status as for an absent key.
TEST(ResolveMap, AttributableFaceHoldsStringsOnly) {
    const MapPtr map = makeMap({{L"k", L"file:/a.png"}, {L"bad", L"not a uri"}});
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    EXPECT_EQ(map->getType(L"k", &status), mox::Attributable::PT_STRING);
    EXPECT_EQ(status, mox::STATUS_OK);
    EXPECT_EQ(map->getType(L"x", &status), mox::Attributable::PT_UNDEFINED);
    EXPECT_EQ(status, mox::STATUS_KEY_NOT_FOUND);
    EXPECT_EQ(map->getInt(L"k", &status), 0);
    EXPECT_EQ(status, mox::STATUS_KEY_NOT_FOUND);
    EXPECT_FALSE(map->getBool(L"k", &status));
    EXPECT_EQ(status, mox::STATUS_KEY_NOT_FOUND);
    EXPECT_EQ(map->getFloat(L"k", &status), 0.0);
    // 99 is a marker: the failed getStringArray call must leave the caller's count untouched.
    std::size_t count = 99;
    EXPECT_EQ(map->getStringArray(L"k", &count, &status), nullptr);
    EXPECT_EQ(status, mox::STATUS_KEY_NOT_FOUND);
    EXPECT_EQ(count, 99u);
    EXPECT_EQ(map->getIntArray(L"k", &count, &status), nullptr);
    EXPECT_EQ(map->getBoolArray(L"k", &count, &status), nullptr);
    EXPECT_EQ(map->getFloatArray(L"k", &count, &status), nullptr);
    EXPECT_EQ(status, mox::STATUS_KEY_NOT_FOUND);

    // A stored URI string that does not parse: the key is there, its URI object is invalid, and
    // the text handed out is that of the invalid URI (empty: it holds spaces).
    EXPECT_TRUE(map->hasKey(L"bad", &status));
    EXPECT_EQ(status, mox::STATUS_OK);
    const auto uri = extensionFace(map).resolveKey(L"bad");
    ASSERT_NE(uri, nullptr);
    EXPECT_FALSE(uri->isValid());
    EXPECT_STREQ(map->getString(L"bad"), L"");
    EXPECT_FALSE(map->hasKey(L"none", &status));
    // Absence is a normal answer for hasKey, so the status is OK where getType reports
    // STATUS_KEY_NOT_FOUND.
    EXPECT_EQ(status, mox::STATUS_OK);
}

// A null key gives STATUS_ILLEGAL_VALUE, while a null count pointer in getKeys gives
// STATUS_UNSPECIFIED_ERROR.
TEST(ResolveMap, CallerErrorsAreRefused) {
    const MapPtr map = makeMap({{L"k", L"file:/a.png"}});
    testsupport::CapturingLogHandler capture;
    mox::Status status = mox::STATUS_OK;
    EXPECT_FALSE(map->hasKey(nullptr, &status));
    EXPECT_EQ(status, mox::STATUS_ILLEGAL_VALUE);
    // Set back to OK, or the value left by hasKey would satisfy the next status check by itself.
    status = mox::STATUS_OK;
    EXPECT_EQ(map->getType(nullptr, &status), mox::Attributable::PT_UNDEFINED);
    EXPECT_EQ(status, mox::STATUS_ILLEGAL_VALUE);
    status = mox::STATUS_OK;
    EXPECT_EQ(map->getString(nullptr, &status), nullptr);
    EXPECT_EQ(status, mox::STATUS_ILLEGAL_VALUE);
    // The status still holds STATUS_ILLEGAL_VALUE from the call before, so it needs no reset to
    // show that getKeys wrote another one.
    EXPECT_EQ(map->getKeys(nullptr, &status), nullptr);
    EXPECT_EQ(status, mox::STATUS_UNSPECIFIED_ERROR);
}

// Having no keys is not an error: getKeys returns null with STATUS_OK and a count of 0, so a null
// array alone does not mean failure.
TEST(ResolveMap, EmptyMap) {
    const MapPtr map = makeMap({});
    std::size_t count = 5;
    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    EXPECT_EQ(map->getKeys(&count, &status), nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(status, mox::STATUS_OK);
    // Filled with x beforehand, so that an empty result proves searchKey wrote to the buffer.
    wchar_t result[8] = L"x";
    std::size_t size = 8;
    EXPECT_EQ(map->searchKey(L"P", L"", result, &size, &status), result);
    EXPECT_STREQ(result, L"");
    // The size goes in as the capacity, 8, and comes back as the length with its terminator: 0 + 1
    // = 1.
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(status, mox::STATUS_OK);
}

TEST(ResolveMapBuilder, LastEntryWinsAndNullsAreRefused) {
    const BuilderPtr builder = makeBuilder({{L"k", L"file:/first.png"}});
    EXPECT_EQ(builder->addEntry(L"k", L"file:/second.png", 0), mox::STATUS_OK);
    EXPECT_EQ(builder->addEntry(nullptr, L"file:/x.png", 0), mox::STATUS_UNSPECIFIED_ERROR);
    EXPECT_EQ(builder->addEntry(L"n", nullptr, 0), mox::STATUS_UNSPECIFIED_ERROR);
    // Empty strings are entries like any other; keys are taken as written.
    EXPECT_EQ(builder->addEntry(L"", L"", 0), mox::STATUS_OK);
    EXPECT_EQ(builder->addEntry(L"./K", L"file:/k.png", 0), mox::STATUS_OK);
    const MapPtr map(builder->createResolveMap());
    // The keys are k, the empty string and ./K: the second k replaced the first, and the two calls
    // with a null argument added nothing.
    EXPECT_EQ(keysOf(*map).size(), 3u);
    EXPECT_STREQ(map->getString(L"k"), L"file:/second.png");
    EXPECT_TRUE(map->hasKey(L""));
    // The key ./K is not shortened to K, so only the exact spelling finds it.
    EXPECT_FALSE(map->hasKey(L"K"));
    EXPECT_FALSE(map->hasKey(L"n"));
}

// Both create calls hand out a map that later changes to the builder do not touch;
// createResolveMapAndReset also clears the builder.
TEST(ResolveMapBuilder, CreateAndResetAndCopies) {
    const MapPtr downstream = makeMap({{L"d", L"file:/d.png"}});
    const BuilderPtr builder = makeBuilder({{L"a", L"file:/a.png"}}, downstream.get());
    const MapPtr first(builder->createResolveMap());
    // The builder is unchanged by createResolveMap; later additions do not reach the first map.
    EXPECT_EQ(builder->addEntry(L"b", L"file:/b.png", 0), mox::STATUS_OK);
    EXPECT_FALSE(first->hasKey(L"b"));
    EXPECT_TRUE(first->hasKey(L"d"));

    mox::Status status = mox::STATUS_UNSPECIFIED_ERROR;
    const MapPtr taken(builder->createResolveMapAndReset(&status));
    EXPECT_EQ(status, mox::STATUS_OK);
    EXPECT_TRUE(taken->hasKey(L"a"));
    EXPECT_TRUE(taken->hasKey(L"b"));
    EXPECT_TRUE(taken->hasKey(L"d"));
    const MapPtr afterReset(builder->createResolveMap());
    EXPECT_EQ(keysOf(*afterReset).size(), 0u);
    // The key d came from the downstream map, so its absence shows that the reset drops that link
    // and not just the builder's own entries.
    EXPECT_FALSE(afterReset->hasKey(L"d"));

    // A builder from a map: its own entries only, its downstream map kept.
    const BuilderPtr copy(mox::ResolveMapBuilder::createFromResolveMap(taken.get(), &status));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(status, mox::STATUS_OK);
    const MapPtr copied(copy->createResolveMap());
    // Compared unsorted, so the order has to match as well. Had the copy taken d as an entry of
    // its own, d would be listed twice and give 4 keys instead of 3.
    EXPECT_EQ(keysOf(*copied), keysOf(*taken));
    EXPECT_STREQ(copied->getString(L"d"), L"file:/d.png");
    // The same address through both paths shows that the copied map links to the original
    // downstream map and not to a duplicate of it.
    EXPECT_EQ(extensionFace(copied).resolveKey(L"d").get(), extensionFace(downstream).resolveKey(L"d").get());

    testsupport::CapturingLogHandler capture;
    EXPECT_EQ(mox::ResolveMapBuilder::createFromResolveMap(nullptr, &status), nullptr);
    EXPECT_EQ(status, mox::STATUS_UNSPECIFIED_ERROR);
}

// A resolve map of another implementation.
class ForeignMap final : public mox::ResolveMap {
public:
    // Answers as an empty map would. It writes through count unchecked, so a caller must pass a
    // valid pointer.
    const wchar_t* const* getKeys(std::size_t* count, mox::Status* = nullptr) const override {
        *count = 0;
        return nullptr;
    }
    bool hasKey(const wchar_t*, mox::Status* = nullptr) const override { return false; }
    PrimitiveType getType(const wchar_t*, mox::Status* = nullptr) const override { return PT_UNDEFINED; }
    bool getBool(const wchar_t*, mox::Status* = nullptr) const override { return false; }
    std::int32_t getInt(const wchar_t*, mox::Status* = nullptr) const override { return 0; }
    double getFloat(const wchar_t*, mox::Status* = nullptr) const override { return 0; }
    const wchar_t* getString(const wchar_t*, mox::Status* = nullptr) const override { return nullptr; }
    const bool* getBoolArray(const wchar_t*, std::size_t* = nullptr, mox::Status* = nullptr) const override {
        return nullptr;
    }
    const std::int32_t* getIntArray(const wchar_t*, std::size_t* = nullptr, mox::Status* = nullptr) const override {
        return nullptr;
    }
    const double* getFloatArray(const wchar_t*, std::size_t* = nullptr, mox::Status* = nullptr) const override {
        return nullptr;
    }
    const wchar_t* const* getStringArray(const wchar_t*, std::size_t* = nullptr,
                                         mox::Status* = nullptr) const override {
        return nullptr;
    }
    wchar_t* searchKey(const wchar_t*, const wchar_t*, wchar_t*, std::size_t*, mox::Status* = nullptr) const override {
        return nullptr;
    }
    // Writes no text and leaves the size as the caller set it.
    char* toXML(char* buffer, std::size_t*, mox::Status* = nullptr) const override { return buffer; }
};

TEST(ResolveMapBuilder, DownstreamOfAnotherImplementationIsRefused) {
    ForeignMap foreign;
    // Setting the foreign map succeeds, since makeBuilder expects STATUS_OK from
    // setDownstreamResolveMap; the refusal comes only when a map is to be created.
    const BuilderPtr builder = makeBuilder({{L"a", L"file:/a.png"}}, &foreign);
    mox::Status status = mox::STATUS_OK;
    EXPECT_EQ(builder->createResolveMap(&status), nullptr);
    EXPECT_EQ(status, mox::STATUS_UNSPECIFIED_ERROR);
    // With no map to print, only the builder's wrapper element is left.
    EXPECT_EQ(xmlOf(*builder), "<ResolveMapBuilder>\n</ResolveMapBuilder>");
    status = mox::STATUS_OK;
    EXPECT_EQ(builder->createResolveMapAndReset(&status), nullptr);
    EXPECT_EQ(status, mox::STATUS_UNSPECIFIED_ERROR);
    // The reset happened all the same.
    const MapPtr empty(builder->createResolveMap(&status));
    // Creation works again because the reset dropped the foreign downstream map together with the
    // entry a.
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(empty->hasKey(L"a"));

    testsupport::CapturingLogHandler capture;
    EXPECT_EQ(mox::ResolveMapBuilder::createFromResolveMap(&foreign, &status), nullptr);
    EXPECT_EQ(status, mox::STATUS_UNSPECIFIED_ERROR);
}

// The search by URI lists a map's own keys first, the other way round from getKeys, which starts
// with the downstream keys.
TEST(ResolveMap, KeysForURI) {
    const MapPtr downstream = makeMap({{L"/P/d.png", L"file:/x.png"}});
    const MapPtr map =
        makeMap({{L"/P/a.png", L"file:/x.png"}, {L"a.png", L"file:/x.png"}, {L"o", L"file:/o.png"}}, downstream.get());
    const auto& ext = extensionFace(map);
    auto keys = ext.getKeysForURI(URI::create(L"file:/x.png"));
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys.back(), L"/P/d.png"); // the downstream map's keys come after
    // The last key stays out of the sort, as its place at the end has just been checked; the order
    // of the two own keys is left open.
    std::sort(keys.begin(), keys.end() - 1);
    EXPECT_EQ(keys[0], L"/P/a.png");
    EXPECT_EQ(keys[1], L"a.png");
    // A builtin URI that no entry names stands for itself; any other gives nothing.
    EXPECT_EQ(ext.getKeysForURI(URI::create(L"builtin:cube")), std::vector<std::wstring>{L"builtin:cube"});
    EXPECT_TRUE(ext.getKeysForURI(URI::create(L"file:/none.png")).empty());
    // Once an entry maps to the builtin URI, that entry's key is returned instead of the URI text.
    const MapPtr builtinNamed = makeMap({{L"cube", L"builtin:cube"}});
    EXPECT_EQ(extensionFace(builtinNamed).getKeysForURI(URI::create(L"builtin:cube")),
              std::vector<std::wstring>{L"cube"});
}

// A map with a downstream map writes that map's complete XML inside a DownstreamResolveMap element
// ahead of its own ResolveMap element. The builder puts the same text between its own tags.
TEST(ResolveMap, XMLNestsTheDownstreamMapFirst) {
    const MapPtr downstream = makeMap({{L"d", L"file:/d.png"}});
    const MapPtr map = makeMap({{L"a&b", L"file:/a.png?x=1&y=2"}}, downstream.get());
    const std::string downstreamXML = xmlOf(*downstream);
    EXPECT_EQ(downstreamXML,
              "<ResolveMap>\n\t<attribute key=\"d\" value=\"file:/d.png\" type=\"str\"/>\n</ResolveMap>");
    const std::string xml = xmlOf(*map);
    EXPECT_EQ(xml, "<DownstreamResolveMap>\n" + downstreamXML +
                       "\n\n</DownstreamResolveMap>\n<ResolveMap>\n\t<attribute key=\"a&b\" "
                       "value=\"file:/a.png?x=1&amp;y=2\" type=\"str\"/>\n</ResolveMap>");

    const BuilderPtr builder(mox::ResolveMapBuilder::createFromResolveMap(map.get()));
    const std::string builderXML = xmlOf(*builder);
    EXPECT_EQ(builderXML, "<ResolveMapBuilder>" + xml + "\n</ResolveMapBuilder>");

    // A cut text: the map reports it, the builder does not.
    char small[8];
    std::size_t size = sizeof small;
    mox::Status status = mox::STATUS_OK;
    map->toXML(small, &size, &status);
    EXPECT_EQ(status, mox::STATUS_STRING_TRUNCATED);
    // Even for a cut text the size comes back as what the whole text needs, with one more for the
    // terminator.
    EXPECT_EQ(size, xml.size() + 1);
    // The call before has overwritten size with the needed length, so the real capacity of 8 must
    // be set again; otherwise the next call would be told of a larger buffer than there is.
    size = sizeof small;
    builder->toXML(small, &size, &status);
    EXPECT_EQ(status, mox::STATUS_OK);
    EXPECT_EQ(size, builderXML.size() + 1);
}

TEST(ResolveMap, XMLDocumentIsWellFormed) {
    if (!testsupport::haveProgram("xmllint"))
        MOX_SKIP_WITHOUT_CHECKER("xmllint not installed");
    const MapPtr downstream = makeMap({{L"d", L"file:/d.png"}});
    const MapPtr map = makeMap({{L"/P/q.png", L"file:/a.png?x=1&y='2'"}}, downstream.get());
    const BuilderPtr builder(mox::ResolveMapBuilder::createFromResolveMap(map.get()));
    // The map's form has two top-level elements; the builder's wraps them in one.
    testsupport::TempDir dir;
    const auto file = dir.path() / "builder.xml";
    // The builder's text has no XML declaration, and one is only allowed at the very start of a
    // document, so it goes in front.
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n" + xmlOf(*builder);
    testsupport::writeFileBytes(file, text.data(), text.size());
    // The file has to be parsed before anything can be counted, so malformed XML shows up in the
    // exit code. Error output is merged in, so that a failing check prints it.
    const auto result = testsupport::runCommand("xmllint --xpath 'count(//attribute)' " +
                                                testsupport::shellQuote(file.string()) + " 2>&1");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // One attribute element for d and one for /P/q.png make 2. Only the first character is
    // compared, as a line end may follow the number.
    EXPECT_EQ(result.output.substr(0, 1), "2") << result.output;
}

// A key found in the map gives that entry's URI object; otherwise the key text itself is read as a
// URI. The map pointer may be null, which leaves only the second way.
TEST(ResolveMap, KeyFallsBackToItsURI) {
    const MapPtr map = makeMap({{L"k", L"file:/a.png"}});
    const auto& ext = extensionFace(map);
    EXPECT_EQ(moxx::ResolveMap::resolveKeyWithURIFallback(&ext, L"k").get(), ext.resolveKey(L"k").get());
    EXPECT_EQ(moxx::ResolveMap::resolveKeyWithURIFallback(&ext, L"file:/b.png")->getWideString(), L"file:/b.png");
    // Without a map, k is read as a URI and is not a valid one; the result is an invalid URI
    // object and not null, so it can still be dereferenced.
    EXPECT_EQ(moxx::ResolveMap::resolveKeyWithURIFallback(nullptr, L"k")->isValid(), false);
    EXPECT_EQ(moxx::ResolveMap::resolveKeyWithURIFallback(nullptr, L"builtin:cube")->getWideString(), L"builtin:cube");
}

} // namespace
