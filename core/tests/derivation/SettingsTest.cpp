/*
 * Checks how the environment settings record comes about: a table starts from built-in defaults,
 * host attributes under '/lumoenv/' override entries of their own value type, and pack() produces
 * the finished record. The tests either drive the table directly or go through the attribute
 * routing by way of settingsOf. Overrides have to be made before pack() to show in its result.
 */
#include "FakeAttributeMap.h"

#include "testsupport/CapturingLogHandler.h"
#include "vm/AttributeRouting.h"
#include "vm/EnvironmentSettingsTable.h"
#include "vm/LocalEdits.h"
#include "vm/MapAttributeStore.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using derivationtest::FakeAttributeMap;

// Routes a whole map but keeps only the settings; the other outputs are locals that are thrown
// away. The caller owns the packed record.
std::unique_ptr<EnvironmentSettings> settingsOf(const FakeAttributeMap& map) {
    LocalEditNode edits;
    MapAttributeStoreBuilder streetWidths;
    bool hasStreetWidths = false;
    RoutedAttributes routed;
    routeInitialShapeAttributes(map, edits, streetWidths, hasStreetWidths, routed);
    return routed.settings.pack();
}

TEST(EnvironmentSettings, DefaultsAreTheBuiltInTable) {
    const auto s = EnvironmentSettingsTable().pack();
    EXPECT_TRUE(s->generateTrimPlanes);
    // The switches are joined with ||, so a failure tells that one of them is on but not which.
    EXPECT_FALSE(s->lumoTrace || s->occlInterDebug || s->occlDisableIntra || s->occlDisableInter ||
                 s->printShapeTreeDimsDebug);
    EXPECT_EQ(s->trimPlanesComputeSize, 100.0);
    // The single-precision 0.001 widened: not the double 0.001.
    EXPECT_EQ(s->touchesMaxDist, 0.0010000000474974513);
    EXPECT_NE(s->touchesMaxDist, 0.001);
    EXPECT_EQ(s->maxDerivationDepth, 1024);
    EXPECT_EQ(s->maxDerivationWidth, 100000);
    EXPECT_EQ(s->maxFuncCallDepth, 1024);
    EXPECT_EQ(s->floatCheck, 2);
    EXPECT_EQ(s->maxArraySize, 100000);
    // The record layout readers rely on: six bools, two doubles, five int32 values.
    EXPECT_EQ(offsetof(EnvironmentSettings, printShapeTreeDimsDebug), 5u);
    EXPECT_EQ(offsetof(EnvironmentSettings, trimPlanesComputeSize), 8u);
    EXPECT_EQ(offsetof(EnvironmentSettings, maxDerivationDepth), 24u);
    EXPECT_EQ(offsetof(EnvironmentSettings, maxArraySize), 40u);
}

TEST(EnvironmentSettings, HostAttributesOverrideByTheirOwnType) {
    testsupport::CapturingLogHandler log;
    FakeAttributeMap map;
    map.boolean(L"/lumoenv/generateTrimPlanes", false)
        .boolean(L"/lumoenv/occlDisableIntra", true)
        .number(L"/lumoenv/floatCheck", 0.0)           // an int setting given as a float
        .number(L"/lumoenv/maxDerivationDepth", 3.0)   // likewise
        .boolean(L"/lumoenv/noSuchSwitch", true)       // not in the bool section
        .integer(L"/lumoenv/trimPlanesComputeSize", 1) // a float setting given as an int
        .number(L"/lumoenv/touchesMaxDist", 0.25)
        .integer(L"/lumoenv/maxArraySize", -5) // stored as given
        .integer(L"/lumoenv/maxFuncCallDepth", 0)
        .string(L"/lumoenv/lumoTrace", L"true"); // strings never reach the settings
    const auto s = settingsOf(map);
    EXPECT_FALSE(s->generateTrimPlanes);
    EXPECT_TRUE(s->occlDisableIntra);
    EXPECT_FALSE(s->lumoTrace);
    // The attribute was the float 0.0, which is looked up among the float settings only, so the
    // int default 2 remains.
    EXPECT_EQ(s->floatCheck, 2);
    EXPECT_EQ(s->maxDerivationDepth, 1024);
    EXPECT_EQ(s->touchesMaxDist, 0.25);
    EXPECT_EQ(s->trimPlanesComputeSize, 100.0);
    // Overrides are not limited to a range: -5 and 0 arrive unchanged, and code that uses these
    // settings has to cope with them.
    EXPECT_EQ(s->maxArraySize, -5);
    EXPECT_EQ(s->maxFuncCallDepth, 0);

    // One message for each key missing from the section of its type, in the order the keys were
    // added. The string '/lumoenv/lumoTrace' causes none.
    const std::vector<std::wstring> expected = {
        L"Lumo Environment float attribute '/lumoenv/floatCheck' undefined, ignoring.",
        L"Lumo Environment float attribute '/lumoenv/maxDerivationDepth' undefined, ignoring.",
        L"Lumo Environment bool attribute '/lumoenv/noSuchSwitch' undefined, ignoring.",
        L"Lumo Environment int attribute '/lumoenv/trimPlanesComputeSize' undefined, ignoring.",
    };
    std::vector<std::wstring> errors;
    for (const auto& e : log.entries())
        if (e.level == mox::LOG_ERROR)
            errors.push_back(e.message);
    EXPECT_EQ(errors, expected);
}

TEST(EnvironmentSettings, LaterOverrideWins) {
    EnvironmentSettingsTable table;
    table.overrideInt(L"/lumoenv/maxDerivationWidth", 7);
    table.overrideInt(L"/lumoenv/maxDerivationWidth", 9);
    table.overrideBool(L"/lumoenv/occlDisableInter", true);
    // Setting the value back to false, which is also the default, shows that the earlier true
    // leaves no trace.
    table.overrideBool(L"/lumoenv/occlDisableInter", false);
    const auto s = table.pack();
    EXPECT_EQ(s->maxDerivationWidth, 9);
    EXPECT_FALSE(s->occlDisableInter);
}

} // namespace
