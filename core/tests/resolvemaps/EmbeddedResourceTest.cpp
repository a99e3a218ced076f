/*
 * Checks that adding a container file to a resolve map builder also adds the entries inside it,
 * under keys that begin with the container's key. A fake container access decides which extensions
 * are containers and hands out fake maps, whose failures can be set for each test. It records the
 * questions and opened URIs and counts destroyed maps, so the tests can see what the builder asked
 * for and that it released what it got. Results are read back by building a real map from the
 * builder.
 */
#include "ResolveMapTestSupport.h"

#include "resources/EmbeddedResources.h"
#include "resources/ResolveMapBuilderImpl.h"
#include "testsupport/CapturingLogHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

using namespace resolvemaptest;
using resources::ResolveMapBuilderImpl;

// A container's map: fixed keys in order, each with its URI text; one key may fail to read.
class ContainerMap final : public mox::ResolveMap {
public:
    // The parameter hides the member and has been moved from, so the loop must read this->content.
    // The keys point into the strings of that member, which therefore must not change or move
    // after construction.
    ContainerMap(std::vector<std::pair<std::wstring, std::wstring>> content, int* destroyed)
        : content(std::move(content)), destroyed(destroyed) {
        for (const auto& entry : this->content)
            keys.push_back(entry.first.c_str());
    }
    ~ContainerMap() override { ++*destroyed; }

    // Hands out the key array even when keysStatus is an error, so a caller has to look at the
    // status and not at the pointer.
    const wchar_t* const* getKeys(std::size_t* count, mox::Status* status = nullptr) const override {
        *count = keys.size();
        if (status)
            *status = keysStatus;
        return keys.data();
    }
    // The failing key is listed by getKeys but cannot be read, which gives a failure in the middle
    // of an expansion.
    const wchar_t* getString(const wchar_t* key, mox::Status* status = nullptr) const override {
        for (const auto& entry : content) {
            if (entry.first == key) {
                const bool fails = entry.first == failingKey;
                if (status)
                    *status = fails ? mox::STATUS_KEY_NOT_FOUND : mox::STATUS_OK;
                return fails ? nullptr : entry.second.c_str();
            }
        }
        if (status)
            *status = mox::STATUS_KEY_NOT_FOUND;
        return nullptr;
    }
    // From here on the methods give fixed answers that ignore the content; hasKey denies even keys
    // that getKeys lists. Code under test that starts to use them needs real versions here.
    bool hasKey(const wchar_t*, mox::Status* = nullptr) const override { return false; }
    PrimitiveType getType(const wchar_t*, mox::Status* = nullptr) const override { return PT_STRING; }
    bool getBool(const wchar_t*, mox::Status* = nullptr) const override { return false; }
    std::int32_t getInt(const wchar_t*, mox::Status* = nullptr) const override { return 0; }
    double getFloat(const wchar_t*, mox::Status* = nullptr) const override { return 0; }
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
    char* toXML(char* buffer, std::size_t*, mox::Status* = nullptr) const override { return buffer; }

    std::vector<std::pair<std::wstring, std::wstring>> content;
    std::vector<const wchar_t*> keys;
    mox::Status keysStatus = mox::STATUS_OK;
    std::wstring failingKey;
    // Points to a counter of the TestAccess that made this map, so that object must outlive the
    // map.
    int* destroyed;
};

// Containers are the files with the extension ".ctr"; their maps come from a table.
class TestAccess final : public resources::ContainerAccess {
public:
    // The comparison is exact, so ".CTR" would be refused: the caller has to pass the extension in
    // lower case.
    bool isContainerExtension(const std::wstring& lowerExtension) const override {
        askedExtensions.push_back(lowerExtension);
        return lowerExtension == L".ctr";
    }
    // The new map belongs to the caller, who must delete it. With giveMap false the call reports
    // openStatus, by default OK, and still returns null.
    const mox::ResolveMap* openContainerMap(const std::wstring& uri, mox::Status* status) const override {
        openedURIs.push_back(uri);
        *status = openStatus;
        if (openStatus != mox::STATUS_OK || !giveMap)
            return nullptr;
        auto* map = new ContainerMap(content, &destroyed);
        map->failingKey = failingKey;
        map->keysStatus = keysStatus;
        return map;
    }

    std::vector<std::pair<std::wstring, std::wstring>> content = {
        {L"textures/a.png", L"ctr:file:/p/m.CTR!/textures/a.png"},
        {L"\\b.png", L"ctr:file:/p/m.CTR!/b.png"},
    };
    mox::Status openStatus = mox::STATUS_OK;
    mox::Status keysStatus = mox::STATUS_OK;
    bool giveMap = true;
    std::wstring failingKey;
    // The overridden methods are const, so the records they keep have to be mutable.
    mutable std::vector<std::wstring> askedExtensions;
    mutable std::vector<std::wstring> openedURIs;
    mutable int destroyed = 0;
};

// Builds a real map and copies it into a sorted one, so comparisons don't depend on the order of
// the keys. It works after a failed addEntry too and then shows what was kept.
std::map<std::wstring, std::wstring> entriesOf(const ResolveMapBuilderImpl& builder) {
    const MapPtr map(builder.createResolveMap());
    std::map<std::wstring, std::wstring> out;
    for (const auto& key : keysOf(*map))
        out[key] = map->getString(key.c_str());
    return out;
}

TEST(EmbeddedResources, ContainerEntriesAreExpandedUnderTheContainerKey) {
    // The extension is found whatever its case and whether a query or a fragment follows it.
    for (const wchar_t* uri : {L"file:/p/m.CTR", L"file:/p/m.ctr?v=1", L"file:/p/m.Ctr#x"}) {
        SCOPED_TRACE(testing::Message() << std::wstring(uri));
        TestAccess access;
        ResolveMapBuilderImpl builder;
        EXPECT_EQ(builder.addEntry(L"/P/assets/m.ctr", uri, 0, access), mox::STATUS_OK);
        const std::map<std::wstring, std::wstring> expected = {
            {L"/P/assets/m.ctr", uri},
            {L"/P/assets/m.ctr/textures/a.png", L"ctr:file:/p/m.CTR!/textures/a.png"},
            {L"/P/assets/m.ctr/b.png", L"ctr:file:/p/m.CTR!/b.png"},
        };
        EXPECT_EQ(entriesOf(builder), expected);
        EXPECT_EQ(access.askedExtensions, std::vector<std::wstring>{L".ctr"});
        // The container is opened with the URI as it was given, with its query or fragment, though
        // the extension was read without them.
        EXPECT_EQ(access.openedURIs, std::vector<std::wstring>{uri});
        // Exactly one destruction: the builder releases the map, and does so once.
        EXPECT_EQ(access.destroyed, 1);
    }
}

TEST(EmbeddedResources, EmbeddedEntriesAndOtherFilesAreNotExpanded) {
    TestAccess access;
    ResolveMapBuilderImpl builder;
    // With 1 as the third argument the URI is not even tested for its extension, which is why
    // ".ctr" is missing from askedExtensions below.
    EXPECT_EQ(builder.addEntry(L"k", L"file:/p/m.ctr", 1, access), mox::STATUS_OK);
    EXPECT_EQ(builder.addEntry(L"x", L"file:/p/m.png", 0, access), mox::STATUS_OK);
    // The dot stands in a directory name, so the last segment has no extension. The next two URIs
    // have nothing before their query or fragment, and none of the three leads to a question.
    EXPECT_EQ(builder.addEntry(L"y", L"file:/p.ctr/noext", 0, access), mox::STATUS_OK);
    EXPECT_EQ(builder.addEntry(L"z", L"?a.ctr", 0, access), mox::STATUS_OK);
    EXPECT_EQ(builder.addEntry(L"w", L"#a.ctr", 0, access), mox::STATUS_OK);
    EXPECT_EQ(entriesOf(builder).size(), 5u);
    EXPECT_TRUE(access.openedURIs.empty());
    EXPECT_EQ(access.askedExtensions, std::vector<std::wstring>{L".png"});
}

TEST(EmbeddedResources, FailuresReachTheCallerAndEarlierEntriesStay) {
    testsupport::CapturingLogHandler capture;
    {
        // An embedded key that climbs out of its container: 30, the entries before it stay.
        TestAccess access;
        access.content = {{L"a.png", L"file:/a.png"}, {L"../up.png", L"file:/up.png"}, {L"c.png", L"file:/c.png"}};
        ResolveMapBuilderImpl builder;
        EXPECT_EQ(builder.addEntry(L"m.ctr", L"file:/m.ctr", 0, access), mox::STATUS_ILLEGAL_VALUE);
        const auto entries = entriesOf(builder);
        // The container itself and a.png are kept. c.png would be valid but comes after the
        // failing key, so it is not reached.
        EXPECT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries.count(L"m.ctr"), 1u);
        EXPECT_EQ(entries.count(L"m.ctr/a.png"), 1u);
        EXPECT_EQ(access.destroyed, 1);
    }
    {
        TestAccess access;
        access.openStatus = mox::STATUS_FILE_NOT_FOUND;
        ResolveMapBuilderImpl builder;
        EXPECT_EQ(builder.addEntry(L"m.ctr", L"file:/m.ctr", 0, access), mox::STATUS_FILE_NOT_FOUND);
        // The container's own entry is added before the container is opened and stays when opening
        // fails.
        EXPECT_EQ(entriesOf(builder).size(), 1u);
    }
    {
        TestAccess access;
        // Opening reports success but gives no map; the builder has to turn this into an error of
        // its own.
        access.giveMap = false;
        ResolveMapBuilderImpl builder;
        EXPECT_EQ(builder.addEntry(L"m.ctr", L"file:/m.ctr", 0, access), mox::STATUS_UNABLE_TO_RESOLVE);
    }
    {
        TestAccess access;
        access.keysStatus = mox::STATUS_OUT_OF_MEM;
        ResolveMapBuilderImpl builder;
        EXPECT_EQ(builder.addEntry(L"m.ctr", L"file:/m.ctr", 0, access), mox::STATUS_OUT_OF_MEM);
        // The map must be released on this path too, although its keys were never used.
        EXPECT_EQ(access.destroyed, 1);
    }
    {
        TestAccess access;
        access.failingKey = L"\\b.png";
        ResolveMapBuilderImpl builder;
        EXPECT_EQ(builder.addEntry(L"m.ctr", L"file:/m.ctr", 0, access), mox::STATUS_KEY_NOT_FOUND);
        // The failing key is the second one, so the container and textures/a.png are already in.
        EXPECT_EQ(entriesOf(builder).size(), 2u);
        EXPECT_EQ(access.destroyed, 1);
    }
}

TEST(EmbeddedResources, ExtensionOfAURIString) {
    // The query or fragment is cut first, so the dots in "?x=.y" and "#f.x" don't count. Then the
    // last dot of the last segment decides: "m.tar.GZ" gives ".gz", and a final dot gives "."
    // alone.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"file:/p/m.CTR", L".ctr"},
        {L"file:/p/m.tar.GZ?x=.y", L".gz"},
        {L"file:/p.d/m", L""},
        {L"?a.ctr", L""},
        {L"m.ctr#f.x", L".ctr"},
        {L"file:/p/m.", L"."},
        {L"lmp:file:/x.lmp!/m.Glb", L".glb"},
        {L"", L""},
    };
    for (const auto& [uri, extension] : cases)
        EXPECT_EQ(resources::containerExtension(uri), extension) << std::wstring(uri);
}

TEST(EmbeddedResources, PublicAddEntryWithoutManagerExpandsNothing) {
    // No mox::init in this process: there is no extension manager.
    const BuilderPtr builder(mox::ResolveMapBuilder::create());
    // The key alone comes back and the status is OK: a missing manager is not an error.
    EXPECT_EQ(builder->addEntry(L"m.glb", L"file:/m.glb", 0), mox::STATUS_OK);
    const MapPtr map(builder->createResolveMap());
    EXPECT_EQ(keysOf(*map), std::vector<std::wstring>{L"m.glb"});
}

} // namespace
