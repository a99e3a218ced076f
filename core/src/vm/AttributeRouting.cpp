/*
 * Sorts the attributes of an initial shape to the places that consume them. One pass over the keys
 * switches on the value type and then tests key prefixes: settings, edge attributes and row counts
 * are read at once into the result, local edits go into the caller's tree, and street widths go
 * into the caller's store. A key that matches no special case is usually kept by name alone in the
 * candidate list of its type, without its value being stored. Exceptions leave whatever was routed
 * before them in place.
 */
#include "vm/AttributeRouting.h"

#include "util/RuntimeErrorST.h"
#include "vm/LocalEdits.h"
#include "vm/MapAttributeStore.h"

#include "mox/AttributeMap.h"
#include "moxx/LogFormatter.h"
#include "moxx/StatusException.h"

#include <cmath>
#include <cwchar>
#include <string_view>

namespace {

constexpr std::wstring_view SETTINGS_PREFIX = L"/lumoenv/";
constexpr std::wstring_view LOCAL_EDITS_PREFIX = LOCAL_EDIT_PREFIX;
constexpr std::wstring_view EDGE_PREFIX = L"/edgeattr/";
constexpr std::wstring_view ROWS_PREFIX = L"/arrayDimRows/";

bool startsWith(const std::wstring& key, std::wstring_view prefix) {
    return key.size() >= prefix.size() && std::wstring_view(key).substr(0, prefix.size()) == prefix;
}

std::wstring rest(const std::wstring& key, std::wstring_view prefix) {
    return key.substr(prefix.size());
}

// The key list and the array getters report failure through a status, which has to be tested
// before their pointer and count are used.
void throwOnStatus(mox::Status status) {
    if (status != mox::STATUS_OK)
        throw moxx::StatusException(status);
}

// Decodes the key into the local-edit tree and appends the value to the list of its type.
template <typename Value>
void addLocalEdit(LocalEditNode& root, const std::wstring& key, Value value,
                  std::vector<std::pair<std::wstring, Value>> LocalEditSet::*list) {
    std::wstring name;
    // A key that cannot be decoded is logged and dropped, and the routing goes on with the next
    // key. The member pointer passed as list selects which typed vector of the node's edit set
    // receives the value.
    LocalEditNode* node = decodeLocalEditKey(root, key, name);
    if (node == nullptr) {
        moxx::LogError("LocalEdits: encoded key '%s' has illegal format.") % key;
        return;
    }
    (node->edits.get()->*list).emplace_back(std::move(name), std::move(value));
}

template <typename Map> Map& created(std::unique_ptr<Map>& map) {
    // The map is made only when a first key needs it, because RoutedAttributes::hasEdgeAttributes
    // reads a null pointer as no attributes of that type.
    if (!map)
        map = std::make_unique<Map>();
    return *map;
}

} // namespace

void storeStreetWidths(const double* values, std::size_t count, MapAttributeStoreBuilder& streetWidthStore,
                       bool& hasStreetWidths) {
    // The map is registered even when the array is empty, but then the flag below stays as it was.
    const std::int32_t id = streetWidthStore.addMap(L"streetWidth");
    // The element's position is its key, so a NaN leaves a gap instead of shifting later edges: 3,
    // NaN, 5 stores 3 under 0 and 5 under 2.
    for (std::size_t j = 0; j < count; ++j)
        if (!std::isnan(values[j]))
            streetWidthStore.putFloat(id, static_cast<double>(j), values[j]);
    // Depends on the element count and not on what was stored, so an array of nothing but NaN
    // still sets the flag. It is never cleared here.
    if (count > 0)
        hasStreetWidths = true;
}

void routeInitialShapeAttributes(const mox::AttributeMap& attributes, LocalEditNode& localEdits,
                                 MapAttributeStoreBuilder& streetWidthStore, bool& hasStreetWidths,
                                 RoutedAttributes& out) {
    std::size_t keyCount = 0;
    mox::Status status = mox::STATUS_OK;
    const wchar_t* const* keys = attributes.getKeys(&keyCount, &status);
    throwOnStatus(status);
    for (std::size_t k = 0; k < keyCount; ++k) {
        const wchar_t* rawKey = keys[k];
        const std::wstring key(rawKey);
        const mox::Attributable::PrimitiveType type = attributes.getType(rawKey);
        std::size_t count = 0;
        switch (type) {
        case mox::Attributable::PT_STRING: {
            // Strings have no settings branch, so a string key under "/lumoenv/" ends up among the
            // string candidates.
            if (startsWith(key, LOCAL_EDITS_PREFIX)) {
                // A null string is stored as an empty one, since std::wstring cannot be built from
                // a null pointer.
                const wchar_t* value = attributes.getString(rawKey);
                addLocalEdit(localEdits, key, std::wstring(value ? value : L""), &LocalEditSet::strings);
            } else if (key != L"/cache/key") {
                out.stringCandidates.push_back(key);
            }
            break;
        }
        case mox::Attributable::PT_FLOAT:
            // The settings prefix is tested before the local-edit prefix, and a key takes the
            // first branch that matches.
            if (startsWith(key, SETTINGS_PREFIX))
                out.settings.overrideFloat(key, attributes.getFloat(rawKey));
            else if (startsWith(key, LOCAL_EDITS_PREFIX))
                addLocalEdit(localEdits, key, attributes.getFloat(rawKey), &LocalEditSet::floats);
            else
                out.floatCandidates.push_back(key);
            break;
        case mox::Attributable::PT_BOOL:
            if (startsWith(key, SETTINGS_PREFIX))
                out.settings.overrideBool(key, attributes.getBool(rawKey));
            else if (startsWith(key, LOCAL_EDITS_PREFIX))
                addLocalEdit(localEdits, key, attributes.getBool(rawKey), &LocalEditSet::bools);
            else
                out.boolCandidates.push_back(key);
            break;
        case mox::Attributable::PT_INT:
            if (startsWith(key, SETTINGS_PREFIX))
                out.settings.overrideInt(key, attributes.getInt(rawKey));
            else if (startsWith(key, ROWS_PREFIX))
                out.rowCounts[rest(key, ROWS_PREFIX)] = attributes.getInt(rawKey);
            break;
        case mox::Attributable::PT_STRING_ARRAY: {
            const wchar_t* const* values = attributes.getStringArray(rawKey, &count, &status);
            throwOnStatus(status);
            if (startsWith(key, EDGE_PREFIX)) {
                // The list is created before the loop, so an empty array still leaves an entry
                // with an empty list, and hasEdgeAttributes then returns true.
                auto& list = created(out.edgeStrings)[rest(key, EDGE_PREFIX)];
                for (std::size_t i = 0; i < count; ++i)
                    list.push_back(std::make_shared<const std::wstring>(values[i] ? values[i] : L""));
            } else {
                out.stringArrayCandidates.push_back(key);
            }
            break;
        }
        case mox::Attributable::PT_FLOAT_ARRAY: {
            const double* values = attributes.getFloatArray(rawKey, &count, &status);
            throwOnStatus(status);
            if (startsWith(key, EDGE_PREFIX)) {
                auto& list = created(out.edgeFloats)[rest(key, EDGE_PREFIX)];
                list.insert(list.end(), values, values + count);
            } else if (key == L"streetWidth") {
                // The plain key "streetWidth" is taken here only as a float array; as a single
                // float it becomes an ordinary candidate.
                storeStreetWidths(values, count, streetWidthStore, hasStreetWidths);
            } else {
                out.floatArrayCandidates.push_back(key);
            }
            break;
        }
        case mox::Attributable::PT_BOOL_ARRAY: {
            const bool* values = attributes.getBoolArray(rawKey, &count, &status);
            throwOnStatus(status);
            if (startsWith(key, EDGE_PREFIX)) {
                auto& list = created(out.edgeBools)[rest(key, EDGE_PREFIX)];
                for (std::size_t i = 0; i < count; ++i)
                    list.push_back(values[i] ? 1 : 0);
            } else {
                out.boolArrayCandidates.push_back(key);
            }
            break;
        }
        // Int arrays are skipped without an error, just as single ints outside the two prefixes
        // above are.
        case mox::Attributable::PT_INT_ARRAY: break;
        default:
            throw util::RuntimeErrorST(L"attribute '" + key + L"' has type " +
                                       std::to_wstring(static_cast<std::int32_t>(type)) + L" - not supported");
        }
    }
}
