/*
 * Reads a shape's attribute value through two indirections: the column's slot map turns the
 * attribute into a slot, and the shape's index list turns the slot into a position in the value
 * sequence. valueIndex does both steps for all six lookups, which differ in the column and list
 * they use. The set must not be null, and the caller has to keep writers out during a lookup.
 */
#include "values/AttributeColumns.h"

namespace {

// The value index of the shape's value, or -1: no slot in the column, a negative slot, a slot
// beyond the shape's list or an entry of -1 all mean "no value" (any negative entry is read so).
std::int32_t valueIndex(const AttributeColumns::SlotMap& slots, const std::vector<std::int32_t>& list,
                        std::int32_t attribute) {
    const auto found = slots.find(attribute);
    if (found == slots.end())
        return -1;
    const std::int32_t slot = found->second;
    // A set made before the attribute got its slot has a shorter list: slot 3 with a list of two
    // entries means no value.
    if (slot < 0 || static_cast<std::size_t>(slot) >= list.size())
        return -1;
    return list[static_cast<std::size_t>(slot)];
}

} // namespace

bool AttributeColumns::lookupBool(const SetPtr& set, std::int32_t attribute, bool& out) const {
    const std::int32_t v = valueIndex(boolSlots, set->bools, attribute);
    if (v < 0)
        return false;
    const auto index = static_cast<std::uint32_t>(v);
    // Value index 37 is bit 5 of word 1.
    out = ((boolValues.words[index / 32] >> (index % 32)) & 1u) != 0;
    return true;
}

bool AttributeColumns::lookupFloat(const SetPtr& set, std::int32_t attribute, double& out) const {
    const std::int32_t v = valueIndex(floatSlots, set->floats, attribute);
    if (v < 0)
        return false;
    // The index is not checked against the column, so the set must come from the store that owns
    // these columns.
    out = floatValues[static_cast<std::size_t>(v)];
    return true;
}

bool AttributeColumns::lookupString(const SetPtr& set, std::int32_t attribute, StringPtr& out) const {
    const std::int32_t v = valueIndex(stringSlots, set->strings, attribute);
    if (v < 0)
        return false;
    // Copies the shared pointer, so the caller's value does not depend on the column's lifetime.
    out = stringValues[static_cast<std::size_t>(v)];
    return true;
}

bool AttributeColumns::lookupBoolArray(const SetPtr& set, std::int32_t attribute, BoolArrayPtr& out) const {
    const std::int32_t v = valueIndex(boolArraySlots, set->boolArrays, attribute);
    if (v < 0)
        return false;
    out = boolArrayValues[static_cast<std::size_t>(v)];
    return true;
}

bool AttributeColumns::lookupFloatArray(const SetPtr& set, std::int32_t attribute, FloatArrayPtr& out) const {
    const std::int32_t v = valueIndex(floatArraySlots, set->floatArrays, attribute);
    if (v < 0)
        return false;
    out = floatArrayValues[static_cast<std::size_t>(v)];
    return true;
}

bool AttributeColumns::lookupStringArray(const SetPtr& set, std::int32_t attribute, StringArrayPtr& out) const {
    const std::int32_t v = valueIndex(stringArraySlots, set->stringArrays, attribute);
    if (v < 0)
        return false;
    out = stringArrayValues[static_cast<std::size_t>(v)];
    return true;
}
