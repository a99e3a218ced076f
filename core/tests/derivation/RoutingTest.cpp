/*
 * Feeds fake host attribute maps through routeInitialShapeAttributes and checks where each key
 * lands: candidate lists, edge attributes, row counts, settings, local edits or street widths.
 * Each case fills a map, routes it into a fresh Routed and then inspects the outputs. Unsupported
 * types and bad array statuses are expected as exceptions, whereas undecodable local edits are
 * expected as log entries. The value type picks the group of destinations first, and the key's
 * prefix decides within it.
 */
#include "FakeAttributeMap.h"

#include "testsupport/CapturingLogHandler.h"
#include "util/RuntimeErrorST.h"
#include "vm/AttributeRouting.h"
#include "vm/LocalEdits.h"
#include "vm/MapAttributeStore.h"

#include "moxx/StatusException.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using derivationtest::FakeAttributeMap;
using PT = mox::Attributable::PrimitiveType;

// Owns the targets that one routing call fills by reference. Use a new one per map, since
// hasStreetWidths must start false for the empty-array case to prove anything.
struct Routed {
    LocalEditNode edits;
    MapAttributeStoreBuilder streetWidths;
    bool hasStreetWidths = false;
    RoutedAttributes out;
};

void route(const FakeAttributeMap& map, Routed& r) {
    routeInitialShapeAttributes(map, r.edits, r.streetWidths, r.hasStreetWidths, r.out);
}

// Where one key ended up.
std::string destination(const Routed& r, const std::wstring& key) {
    // Candidate lists hold the full key, prefix included, and are searched first; a key found
    // there is reported as a candidate whatever its prefix.
    auto in = [&](const std::vector<std::wstring>& list) {
        return std::find(list.begin(), list.end(), key) != list.end();
    };
    if (in(r.out.boolCandidates))
        return "bool candidate";
    if (in(r.out.floatCandidates))
        return "float candidate";
    if (in(r.out.stringCandidates))
        return "string candidate";
    if (in(r.out.boolArrayCandidates))
        return "bool array candidate";
    if (in(r.out.floatArrayCandidates))
        return "float array candidate";
    if (in(r.out.stringArrayCandidates))
        return "string array candidate";
    const std::wstring edge = L"/edgeattr/";
    // rfind with position 0 can match only at the start, which makes it a prefix test. The edge
    // maps are keyed by the rest, so '/edgeattr/label' is looked up as 'label'.
    if (key.rfind(edge, 0) == 0) {
        const std::wstring name = key.substr(edge.size());
        // The edge maps are held by pointer and may be null, so each is tested before the lookup.
        if (r.out.edgeBools && r.out.edgeBools->count(name))
            return "bool edge attribute";
        if (r.out.edgeFloats && r.out.edgeFloats->count(name))
            return "float edge attribute";
        if (r.out.edgeStrings && r.out.edgeStrings->count(name))
            return "string edge attribute";
    }
    const std::wstring rows = L"/arrayDimRows/";
    if (key.rfind(rows, 0) == 0 && r.out.rowCounts.count(key.substr(rows.size())))
        return "row count";
    // Settings, local edits and street widths are not searched here, so a key that went to one of
    // them also gives 'nowhere'; the tests check those outputs directly.
    return "nowhere";
}

TEST(AttributeRouting, ByValueTypeFirstThenKey) {
    testsupport::CapturingLogHandler log;
    FakeAttributeMap map;
    struct Case {
        std::wstring key;
        std::string where;
    };
    map.string(L"/shapeTree/localEdits/1;name", L"brick");
    map.string(L"/cache/key", L"k1");
    map.string(L"/lumoenv/occlInterDebug", L"x");
    map.string(L"wall", L"w");
    map.number(L"/lumoenv/trimPlanesComputeSize", 5.0);
    map.number(L"/shapeTree/localEdits/1;height", 3.5);
    map.number(L"height", 2.0);
    map.boolean(L"/lumoenv/lumoTrace", true);
    map.boolean(L"/shapeTree/localEdits/1;flag", true);
    map.boolean(L"flag", false);
    map.integer(L"/lumoenv/maxFuncCallDepth", 12);
    // The name 'grid' is used twice on purpose: this integer becomes its row count, while the
    // float array 'grid' below becomes a candidate.
    map.integer(L"/arrayDimRows/grid", 3);
    map.integer(L"/shapeTree/localEdits/1;count", 4);
    map.integer(L"plainInt", 4);
    map.strings(L"/edgeattr/label", {L"a", L"b"});
    map.strings(L"names", {L"n"});
    map.numbers(L"/edgeattr/width", {1.0, 2.0});
    map.numbers(L"/arrayDimRows/other", {1.0});
    map.numbers(L"grid", {1, 2, 3});
    map.bools(L"/edgeattr/open", {1, 0});
    // An array under the settings prefix is not a setting. It stays a candidate, and
    // generateTrimPlanes keeps its default of true, which is checked after pack().
    map.bools(L"/lumoenv/generateTrimPlanes", {0});
    map.ints(L"intArray", {1, 2});

    Routed r;
    route(map, r);
    const std::vector<Case> expected = {
        {L"/cache/key", "nowhere"},
        {L"/lumoenv/occlInterDebug", "string candidate"}, // a string never reaches the settings
        {L"wall", "string candidate"},
        {L"height", "float candidate"},
        {L"flag", "bool candidate"},
        {L"/arrayDimRows/grid", "row count"},
        {L"/shapeTree/localEdits/1;count", "nowhere"}, // int local edits do not exist
        {L"plainInt", "nowhere"},
        {L"/edgeattr/label", "string edge attribute"},
        {L"names", "string array candidate"},
        {L"/edgeattr/width", "float edge attribute"},
        {L"grid", "float array candidate"},
        {L"/edgeattr/open", "bool edge attribute"},
        {L"/lumoenv/generateTrimPlanes", "bool array candidate"},
        {L"intArray", "nowhere"},
    };
    // The key is narrowed character by character for the failure text, which works because these
    // keys are plain ASCII.
    for (const Case& c : expected)
        EXPECT_EQ(destination(r, c.key), c.where) << std::string(c.key.begin(), c.key.end());
    // The float array under the row-count prefix is a candidate, not a row count.
    EXPECT_EQ(r.out.floatArrayCandidates, (std::vector<std::wstring>{L"/arrayDimRows/other", L"grid"}));
    EXPECT_EQ(r.out.rowCounts.at(L"grid"), 3);

    const auto s = r.out.settings.pack();
    EXPECT_EQ(s->trimPlanesComputeSize, 5.0);
    EXPECT_TRUE(s->lumoTrace);
    EXPECT_EQ(s->maxFuncCallDepth, 12);
    EXPECT_TRUE(s->generateTrimPlanes);

    // The three local edits share the node of path 1;(0).
    ASSERT_EQ(r.edits.children.size(), 1u);
    // The keys give only the shape index 1, and their edits sit one level further down, in the
    // first child of that node's sub level.
    const LocalEditNode& one = *r.edits.children[0];
    ASSERT_TRUE(one.subLevel);
    const LocalEditSet& set = *one.subLevel->children.at(0)->edits;
    // Comparing whole lists also shows that nothing extra was stored, for instance from the
    // integer edit 'count'.
    EXPECT_EQ(set.strings, (std::vector<std::pair<std::wstring, std::wstring>>{{L"name", L"brick"}}));
    EXPECT_EQ(set.floats, (std::vector<std::pair<std::wstring, double>>{{L"height", 3.5}}));
    EXPECT_EQ(set.bools, (std::vector<std::pair<std::wstring, bool>>{{L"flag", true}}));

    EXPECT_EQ(*r.out.edgeStrings->at(L"label")[1], L"b");
    EXPECT_EQ(r.out.edgeFloats->at(L"width"), (std::vector<double>{1.0, 2.0}));
    EXPECT_EQ(r.out.edgeBools->at(L"open"), (std::vector<std::uint8_t>{1, 0}));
    // Keys that go nowhere, such as '/cache/key', 'plainInt' and 'intArray', are dropped without a
    // log entry at any level.
    EXPECT_TRUE(log.entries().empty());
}

TEST(AttributeRouting, UnsupportedTypesAndArrayStatusesFail) {
    for (const PT type :
         {mox::Attributable::PT_BLIND_DATA, mox::Attributable::PT_BLIND_DATA_ARRAY, mox::Attributable::PT_UNDEFINED}) {
        FakeAttributeMap map;
        map.number(L"before", 1.0).ofType(L"blob", type);
        Routed r;
        try {
            route(map, r);
            // Reached only when routing returns normally; without it a missing exception would let
            // the test pass.
            ADD_FAILURE() << "type " << type;
        } catch (const util::RuntimeErrorST& e) {
            EXPECT_EQ(std::string(e.what()), "attribute 'blob' has type " + std::to_string(type) + " - not supported");
        }
    }
    // Array values are read before the key is looked at: the edge and street-width keys fail too.
    for (const std::wstring key : {L"/edgeattr/w", L"streetWidth", L"plain"}) {
        FakeAttributeMap map;
        FakeAttributeMap::Entry e{key, mox::Attributable::PT_FLOAT_ARRAY};
        e.doubles = {1.0};
        // The map reports this status for the array read, and the exception has to carry the same
        // number.
        e.arrayStatus = static_cast<mox::Status>(5);
        map.add(e);
        Routed r;
        try {
            route(map, r);
            ADD_FAILURE();
        } catch (const moxx::StatusException& ex) {
            EXPECT_EQ(ex.getStatus(), 5);
        }
    }
}

TEST(AttributeRouting, StreetWidthsSkipNaN) {
    FakeAttributeMap map;
    // The position in the array is the edge index: edge 0 has 4.0, edge 1 has no width, edge 2 has
    // 6.0 and edge 3 has 4.0.
    map.numbers(L"streetWidth", {4.0, std::nan(""), 6.0, 4.0});
    Routed r;
    route(map, r);
    EXPECT_TRUE(r.hasStreetWidths);
    const std::int32_t id = r.streetWidths.getMapId(L"streetWidth");
    EXPECT_EQ(id, 1);
    std::vector<double> found;
    for (double edge : {0.0, 1.0, 2.0, 3.0}) {
        // The lookup gives an index into the float values, or nothing; -1.0 marks the missing edge
        // in the comparison below.
        const auto entry = r.streetWidths.findFloatKey(id, edge);
        found.push_back(entry ? r.streetWidths.getFloatValues().at(static_cast<std::size_t>(*entry)) : -1.0);
    }
    EXPECT_EQ(found, (std::vector<double>{4.0, -1.0, 6.0, 4.0}));
    // Three values for four edges: the NaN takes no slot, and the repeated 4.0 is stored twice
    // rather than shared.
    EXPECT_EQ(r.streetWidths.getFloatValues().size(), 3u);

    FakeAttributeMap empty;
    empty.numbers(L"streetWidth", {});
    Routed e;
    route(empty, e);
    EXPECT_FALSE(e.hasStreetWidths);
    // An empty array still registers the map under id 1; only the flag tells that there are no
    // widths.
    EXPECT_EQ(e.streetWidths.getMapId(L"streetWidth"), 1);
}

TEST(AttributeRouting, UndecodableLocalEditIsLoggedAndDropped) {
    testsupport::CapturingLogHandler log;
    FakeAttributeMap map;
    // The first key has an empty part between two separators. In the second, 2147483648 is one
    // more than the largest 32-bit signed integer, 2147483647.
    map.number(L"/shapeTree/localEdits/1;;height", 2.0).number(L"/shapeTree/localEdits/1;2147483648;h", 1.0);
    Routed r;
    route(map, r);
    std::vector<std::wstring> errors;
    for (const auto& e : log.entries())
        if (e.level == mox::LOG_ERROR)
            errors.push_back(e.message);
    // The messages are expected in the order in which the keys were added to the map.
    EXPECT_EQ(errors, (std::vector<std::wstring>{
                          L"LocalEdits: encoded key '/shapeTree/localEdits/1;;height' has illegal format.",
                          L"LocalEdits: encoded key '/shapeTree/localEdits/1;2147483648;h' has illegal format.",
                      }));
}

} // namespace
