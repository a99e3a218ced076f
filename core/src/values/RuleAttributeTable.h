#pragma once

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

class LBC;

namespace moxx {
class AssetError;
}

// Value-type codes of rule attributes, shared by the attribute table, the compiled rule's
// declarations and the store's value columns.
enum AttributeTypeCode : std::int32_t {
    ATTR_NONE = 0,
    ATTR_BOOL = 1,
    ATTR_FLOAT = 2,
    ATTR_STRING = 3,
    ATTR_BOOLARRAY = 4,
    ATTR_FLOATARRAY = 5,
    ATTR_STRINGARRAY = 6,
};

// "NONE", "BOOL", "FLOAT", "STRING", "BOOLARRAY", "FLOATARRAY", "STRINGARRAY"; "NONE" for every
// other code.
const char* attributeTypeName(std::int32_t code);

// The names of the attributes a store has seen, with their indices (from 1, so 0 never names an
// attribute) and the type code of their first registration. Guarded by the owning store's
// reader/writer lock: the Shared queries take it themselves, everything else assumes the caller
// holds it.
class RuleAttributeTable {
public:
    explicit RuleAttributeTable(std::shared_mutex& storeLock) : lock(storeLock) {}
    RuleAttributeTable(const RuleAttributeTable&) = delete;
    RuleAttributeTable& operator=(const RuleAttributeTable&) = delete;

    // The index of the name; a new name gets the next index and the code. A known name keeps the
    // code it was first registered with. Caller holds the exclusive lock.
    std::int32_t getOrAddIndex(const std::wstring& name, std::int32_t typeCode);
    // The index of the name, 0 when it is not registered. Caller holds a lock.
    std::int32_t findIndex(const std::wstring& name) const;
    // The name of an index, null when none. Caller holds a lock.
    const std::wstring* findName(std::int32_t index) const;

    // The registered type code of the name, 0 when unknown.
    std::int32_t getTypeCodeShared(const std::wstring& name) const;
    // Appends every registered name in the name table's order.
    void collectNames(std::vector<std::wstring>& out) const;

private:
    std::shared_mutex& lock;
    std::unordered_map<std::wstring, std::pair<std::int32_t, std::int32_t>> names;
    // Index - 1 -> the name's key in `names`, whose nodes never move.
    std::vector<const std::wstring*> indices;
    std::int32_t nextIndex = 1;
};

// Whether a host value of type `valueCode` may be stored under `key`: false without a report
// when the rule does not declare the key; false with a warning "<initial shape attributes>"
// appended to errors when it declares another type.
bool checkRuleAttributeType(const LBC& lbc, const std::wstring& key, std::int32_t valueCode,
                            std::vector<std::shared_ptr<moxx::AssetError>>& errors);
