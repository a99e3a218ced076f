#pragma once

#include "rules/RuleVersion.h"
#include "values/Array.h"
#include "values/RuleAttributeTable.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

struct AttributeValueTable;

// The attribute values of one derivation. Every value is stored once, in append-only typed
// columns; shapes refer to their values through a shared index record. Writing a value gives the
// shape a modified copy, so sets are never changed once shared and readers can keep using a set
// while other threads write.
//
// One reader/writer lock guards the whole store. The setters take it exclusively, the keyed
// getters and the Shared queries of the attribute table take it shared; the by-index getters
// take none: their caller holds the shared lock (lockShared). No path takes it twice.
class AttributeStore {
public:
    // Per column (bool, float, string, bool array, float array, string array), the value index
    // of the shape's value for the attribute owning each slot, or -1. A list may be shorter than
    // its column's slot count; a missing entry counts as -1.
    struct AttrIndexSet {
        std::vector<std::int32_t> bools;
        std::vector<std::int32_t> floats;
        std::vector<std::int32_t> strings;
        std::vector<std::int32_t> boolArrays;
        std::vector<std::int32_t> floatArrays;
        std::vector<std::int32_t> stringArrays;
    };
    using AttrIndexSetPtr = std::shared_ptr<const AttrIndexSet>;
    using StringPtr = std::shared_ptr<const std::wstring>;
    using BoolArrayPtr = std::shared_ptr<const RX::BoolArray>;
    using FloatArrayPtr = std::shared_ptr<const RX::FloatArray>;
    using StringArrayPtr = std::shared_ptr<const RX::StringArray>;

    AttributeStore();
    AttributeStore(const AttributeStore&) = delete;
    AttributeStore& operator=(const AttributeStore&) = delete;
    ~AttributeStore();

    // Names, indices and type codes of the attributes seen so far.
    const RuleAttributeTable& getAttributeTable() const { return table; }
    // The shared lock that callers of the by-index getters hold.
    std::shared_lock<std::shared_mutex> lockShared() const { return std::shared_lock<std::shared_mutex>(mutex); }

    // By attribute index, caller holds the shared lock. The shape's own value for the index;
    // failing that, the key's translations for a rule file of that compiler version, tried in
    // order until one declines. The output is written only when a value is found.
    bool getBool(const AttrIndexSetPtr& set, std::int32_t index, const std::wstring& key, const util::Version& version,
                 bool& out) const;
    bool getFloat(const AttrIndexSetPtr& set, std::int32_t index, const std::wstring& key, const util::Version& version,
                  double& out) const;
    bool getString(const AttrIndexSetPtr& set, std::int32_t index, const std::wstring& key,
                   const util::Version& version, StringPtr& out) const;
    bool getBoolArray(const AttrIndexSetPtr& set, std::int32_t index, const std::wstring& key,
                      const util::Version& version, BoolArrayPtr& out) const;
    bool getFloatArray(const AttrIndexSetPtr& set, std::int32_t index, const std::wstring& key,
                       const util::Version& version, FloatArrayPtr& out) const;
    bool getStringArray(const AttrIndexSetPtr& set, std::int32_t index, const std::wstring& key,
                        const util::Version& version, StringArrayPtr& out) const;

    // By key, under the shared lock.
    bool getBool(const AttrIndexSetPtr& set, const std::wstring& key, const util::Version& version, bool& out) const;
    bool getFloat(const AttrIndexSetPtr& set, const std::wstring& key, const util::Version& version, double& out) const;
    bool getString(const AttrIndexSetPtr& set, const std::wstring& key, const util::Version& version,
                   StringPtr& out) const;
    bool getBoolArray(const AttrIndexSetPtr& set, const std::wstring& key, const util::Version& version,
                      BoolArrayPtr& out) const;
    bool getFloatArray(const AttrIndexSetPtr& set, const std::wstring& key, const util::Version& version,
                       FloatArrayPtr& out) const;
    bool getStringArray(const AttrIndexSetPtr& set, const std::wstring& key, const util::Version& version,
                        StringArrayPtr& out) const;

    // Under the exclusive lock: the new set of a shape whose set was `set` after writing the
    // value under key (registered with the column's type code when new). `set` is not changed.
    AttrIndexSetPtr setBool(const AttrIndexSetPtr& set, const std::wstring& key, bool value);
    AttrIndexSetPtr setFloat(const AttrIndexSetPtr& set, const std::wstring& key, double value);
    AttrIndexSetPtr setString(const AttrIndexSetPtr& set, const std::wstring& key, StringPtr value);
    AttrIndexSetPtr setBoolArray(const AttrIndexSetPtr& set, const std::wstring& key, BoolArrayPtr value);
    AttrIndexSetPtr setFloatArray(const AttrIndexSetPtr& set, const std::wstring& key, FloatArrayPtr value);
    AttrIndexSetPtr setStringArray(const AttrIndexSetPtr& set, const std::wstring& key, StringArrayPtr value);

    // The attribute builtins' handles (vm/AttributeStoreHandles.cpp), under the shared lock.
    // The value index of the set's value of name in the column of its type, -1 when the name is
    // not registered or the set has no value; the attribute index goes to attributeIndex (0 for
    // an unregistered name).
    std::int32_t getHandleOfShape(const AttrIndexSetPtr& set, const std::wstring& name,
                                  std::int32_t& attributeIndex) const;
    // The value at a value index of a column; false for an index outside the column.
    bool getBoolAt(std::int64_t valueIndex, bool& out) const;
    bool getFloatAt(std::int64_t valueIndex, double& out) const;
    bool getStringAt(std::int64_t valueIndex, StringPtr& out) const;
    bool getBoolArrayAt(std::int64_t valueIndex, BoolArrayPtr& out) const;
    bool getFloatArrayAt(std::int64_t valueIndex, FloatArrayPtr& out) const;
    bool getStringArrayAt(std::int64_t valueIndex, StringArrayPtr& out) const;

    // A new set with copies of the six lists (an empty set for null).
    static std::shared_ptr<AttrIndexSet> copyAttrIndexSet(const AttrIndexSetPtr& set);

private:
    mutable std::shared_mutex mutex;
    RuleAttributeTable table;
    std::unique_ptr<AttributeValueTable> values;
};
