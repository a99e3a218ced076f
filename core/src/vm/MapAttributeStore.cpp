/*
 * Fills and searches a two-level index that leads from a map id and a key to a position in a value
 * list. The builder gets an id from addMap and puts entries under it; a reader takes the same id
 * from getMapId, looks up a key and uses the returned index in the value list of that type. The
 * three key types share findKey and put, so they behave alike.
 */
#include "vm/MapAttributeStore.h"

#include "util/RuntimeErrorST.h"

#include <limits>

namespace {

template <typename Key>
std::optional<std::int32_t> findKey(const std::map<std::int32_t, std::map<Key, std::int32_t>>& table,
                                    std::int32_t mapId, const Key& key) {
    const auto map = table.find(mapId);
    if (map == table.end())
        return std::nullopt;
    const auto entry = map->second.find(key);
    if (entry == map->second.end())
        return std::nullopt;
    return entry->second;
}

template <typename Values, typename Key, typename Value>
std::int32_t put(std::map<std::int32_t, std::map<Key, std::int32_t>>& table, Values& values, std::int32_t mapId,
                 const Key& key, const Value& value) {
    // Entry indices are int32, so a full list is refused here, before anything has been changed.
    if (values.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw util::RuntimeErrorST("map attribute store: value list is full");
    const auto entry = static_cast<std::int32_t>(values.size());
    // A repeated key leaves its old value in the list: putting 5.0 and then 7.0 under one key of
    // an empty store returns 0 and then 1, and the key ends at 1.
    values.push_back(value);
    table[mapId][key] = entry;
    return entry;
}

} // namespace

MapAttributeStore::~MapAttributeStore() = default;

std::int32_t MapAttributeStore::getMapId(const std::wstring& name) const {
    const auto found = mapIds.find(name);
    return found == mapIds.end() ? 0 : found->second;
}

std::optional<std::int32_t> MapAttributeStore::findBoolKey(std::int32_t mapId, bool key) const {
    return findKey(boolKeys, mapId, key);
}

std::optional<std::int32_t> MapAttributeStore::findFloatKey(std::int32_t mapId, double key) const {
    return findKey(floatKeys, mapId, key);
}

std::optional<std::int32_t> MapAttributeStore::findStringKey(std::int32_t mapId, const std::wstring& key) const {
    return findKey(stringKeys, mapId, key);
}

MapAttributeStoreBuilder::~MapAttributeStoreBuilder() = default;

std::int32_t MapAttributeStoreBuilder::addMap(const std::wstring& name) {
    const auto found = mapIds.find(name);
    if (found != mapIds.end())
        return found->second;
    // Names are never removed, so size plus one is unused: the first names get 1, 2 and 3, and 0
    // stays free for getMapId's miss.
    const auto id = static_cast<std::int32_t>(mapIds.size() + 1);
    mapIds.emplace(name, id);
    return id;
}

std::int32_t MapAttributeStoreBuilder::putFloat(std::int32_t mapId, double key, double value) {
    return put(floatKeys, floatValues, mapId, key, value);
}

std::int32_t MapAttributeStoreBuilder::putBool(std::int32_t mapId, bool key, bool value) {
    return put(boolKeys, boolValues, mapId, key, static_cast<std::uint8_t>(value ? 1 : 0));
}

std::int32_t MapAttributeStoreBuilder::putString(std::int32_t mapId, const std::wstring& key,
                                                 const std::wstring& value) {
    return put(stringKeys, stringValues, mapId, key, value);
}
