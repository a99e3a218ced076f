#pragma once

#include "values/Array.h"
#include "values/AttributeStore.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The value columns of an attribute store: per type, a value sequence that only grows and a slot
// map from attribute index to the attribute's slot in the shapes' index sets. A lookup finds one
// shape's value of an attribute from the shape's index set; it locks nothing, allocates nothing
// and leaves the output untouched when the shape has no value.
struct AttributeColumns {
    using SlotMap = std::map<std::int32_t, std::int32_t>;
    using StringPtr = std::shared_ptr<const std::wstring>;
    using BoolArrayPtr = std::shared_ptr<const RX::BoolArray>;
    using FloatArrayPtr = std::shared_ptr<const RX::FloatArray>;
    using StringArrayPtr = std::shared_ptr<const RX::StringArray>;

    // Bools packed 32 to a word: value index v is bit v % 32 of word v / 32.
    struct BitSequence {
        std::vector<std::uint32_t> words;
        std::uint64_t bitCount = 0;
    };

    BitSequence boolValues;
    SlotMap boolSlots;
    std::vector<double> floatValues;
    SlotMap floatSlots;
    std::vector<StringPtr> stringValues;
    SlotMap stringSlots;
    std::vector<BoolArrayPtr> boolArrayValues;
    SlotMap boolArraySlots;
    std::vector<FloatArrayPtr> floatArrayValues;
    SlotMap floatArraySlots;
    std::vector<StringArrayPtr> stringArrayValues;
    SlotMap stringArraySlots;

    using SetPtr = std::shared_ptr<const AttributeStore::AttrIndexSet>;

    bool lookupBool(const SetPtr& set, std::int32_t attribute, bool& out) const;
    bool lookupFloat(const SetPtr& set, std::int32_t attribute, double& out) const;
    bool lookupString(const SetPtr& set, std::int32_t attribute, StringPtr& out) const;
    bool lookupBoolArray(const SetPtr& set, std::int32_t attribute, BoolArrayPtr& out) const;
    bool lookupFloatArray(const SetPtr& set, std::int32_t attribute, FloatArrayPtr& out) const;
    bool lookupStringArray(const SetPtr& set, std::int32_t attribute, StringArrayPtr& out) const;
};
