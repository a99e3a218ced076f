#pragma once

#include "vm/EdgeAttributes.h"
#include "vm/EnvironmentSettingsTable.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace mox {
class AttributeMap;
}

struct LocalEditNode;
class MapAttributeStoreBuilder;

// What the initial shape's attributes say before the root shape exists: settings overrides,
// edge attributes, array row counts and the keys of the rule attribute candidates, one list per
// value type in key order. Local edits and street widths go straight to their holders.
struct RoutedAttributes {
    EnvironmentSettingsTable settings;
    std::unique_ptr<EdgeAttributes::BoolMap> edgeBools;
    std::unique_ptr<EdgeAttributes::FloatMap> edgeFloats;
    std::unique_ptr<EdgeAttributes::StringMap> edgeStrings;
    std::map<std::wstring, std::int32_t> rowCounts;
    std::vector<std::wstring> boolCandidates;
    std::vector<std::wstring> floatCandidates;
    std::vector<std::wstring> stringCandidates;
    std::vector<std::wstring> boolArrayCandidates;
    std::vector<std::wstring> floatArrayCandidates;
    std::vector<std::wstring> stringArrayCandidates;

    bool hasEdgeAttributes() const { return edgeBools || edgeFloats || edgeStrings; }
};

// Sorts every key of the map, in key order, by value type first and key second. Throws
// moxx::StatusException for an array read that reports a status and util::RuntimeErrorST for a
// type that initial shapes do not support.
void routeInitialShapeAttributes(const mox::AttributeMap& attributes, LocalEditNode& localEdits,
                                 MapAttributeStoreBuilder& streetWidthStore, bool& hasStreetWidths,
                                 RoutedAttributes& out);

// Registers the "streetWidth" map and stores every element that is not NaN under its edge index.
void storeStreetWidths(const double* values, std::size_t count, MapAttributeStoreBuilder& streetWidthStore,
                       bool& hasStreetWidths);
