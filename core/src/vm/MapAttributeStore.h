#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Attributes that are maps keyed by bool, float or string values. Each map has a positive id
// (handed out from 1); the key tables give, per map id, the entry index of each key, and entry
// indices point into the value list of the value's type. Filled once while the derivation
// context is built (through MapAttributeStoreBuilder), then only read.
class MapAttributeStore {
public:
    MapAttributeStore() = default;
    MapAttributeStore(const MapAttributeStore&) = delete;
    MapAttributeStore& operator=(const MapAttributeStore&) = delete;
    virtual ~MapAttributeStore();

    // The map id of a name, 0 when there is no such map.
    std::int32_t getMapId(const std::wstring& name) const;
    // The entry index of a key in a map, none when the map or the key is absent. Floats match by
    // exact value.
    std::optional<std::int32_t> findBoolKey(std::int32_t mapId, bool key) const;
    std::optional<std::int32_t> findFloatKey(std::int32_t mapId, double key) const;
    std::optional<std::int32_t> findStringKey(std::int32_t mapId, const std::wstring& key) const;

    const std::vector<std::uint8_t>& getBoolValues() const { return boolValues; }
    const std::vector<double>& getFloatValues() const { return floatValues; }
    const std::vector<std::wstring>& getStringValues() const { return stringValues; }

protected:
    std::map<std::wstring, std::int32_t> mapIds;
    std::map<std::int32_t, std::map<bool, std::int32_t>> boolKeys;
    std::map<std::int32_t, std::map<double, std::int32_t>> floatKeys;
    std::map<std::int32_t, std::map<std::wstring, std::int32_t>> stringKeys;
    std::vector<std::uint8_t> boolValues;
    std::vector<double> floatValues;
    std::vector<std::wstring> stringValues;
};

// Write access for the one who fills the store.
class MapAttributeStoreBuilder : public MapAttributeStore {
public:
    MapAttributeStoreBuilder() = default;
    ~MapAttributeStoreBuilder() override;

    // The id of the named map; a new name gets the next id.
    std::int32_t addMap(const std::wstring& name);
    // Appends the value to its value list and points the key of the map at it (a later equal key
    // replaces the entry index); returns the entry index.
    std::int32_t putFloat(std::int32_t mapId, double key, double value);
    std::int32_t putBool(std::int32_t mapId, bool key, bool value);
    std::int32_t putString(std::int32_t mapId, const std::wstring& key, const std::wstring& value);
};
