/*
 * Turns an attribute name into a value index, and a value index into the value it stands for.
 * getHandleOfShape resolves the name to an attribute index, then goes through the slot map of its
 * type's column and the shape's own list. The by-value-index getters read the columns directly and
 * need no shape. Each call locks on its own, so a caller can keep the index between the two steps:
 * the columns only grow, and an index once handed out keeps its meaning.
 */
#include "values/AttributeStore.h"

#include "values/AttributeValueTable.h"

namespace {

// Goes from attribute to slot to value index, and gives -1 whenever a step has no answer. With
// slot 5 and a list of three entries the result is -1, because a list is not lengthened when later
// attributes add slots to its column.
std::int32_t valueIndexOf(const AttributeColumns::SlotMap& slots, const std::vector<std::int32_t>& list,
                          std::int32_t attribute) {
    const auto found = slots.find(attribute);
    if (found == slots.end() || found->second < 0 || static_cast<std::size_t>(found->second) >= list.size())
        return -1;
    return list[static_cast<std::size_t>(found->second)] < 0 ? -1 : list[static_cast<std::size_t>(found->second)];
}

// The sign is tested first, so the cast to unsigned cannot turn a negative index into a large one.
// On failure out keeps its old value. The caller holds the lock, since an append may move the
// column's storage.
template <typename Value, typename Out> bool valueAt(const std::vector<Value>& column, std::int64_t index, Out& out) {
    if (index < 0 || static_cast<std::uint64_t>(index) >= column.size())
        return false;
    out = column[static_cast<std::size_t>(index)];
    return true;
}

} // namespace

std::int32_t AttributeStore::getHandleOfShape(const AttrIndexSetPtr& set, const std::wstring& name,
                                              std::int32_t& attributeIndex) const {
    // The code of a registered name never changes, so it is read before the lock is taken.
    const std::int32_t code = table.getTypeCodeShared(name);
    // Taken only now because getTypeCodeShared locks the same mutex itself, and one thread must
    // not lock it twice.
    const auto shared = lockShared();
    attributeIndex = table.findIndex(name);
    // attributeIndex is already written here, so a null set still reports the index of a
    // registered name.
    if (attributeIndex == 0 || set == nullptr)
        return -1;
    switch (code) {
    case ATTR_BOOL: return valueIndexOf(values->boolSlots, set->bools, attributeIndex);
    case ATTR_FLOAT: return valueIndexOf(values->floatSlots, set->floats, attributeIndex);
    case ATTR_STRING: return valueIndexOf(values->stringSlots, set->strings, attributeIndex);
    case ATTR_BOOLARRAY: return valueIndexOf(values->boolArraySlots, set->boolArrays, attributeIndex);
    case ATTR_FLOATARRAY: return valueIndexOf(values->floatArraySlots, set->floatArrays, attributeIndex);
    case ATTR_STRINGARRAY: return valueIndexOf(values->stringArraySlots, set->stringArrays, attributeIndex);
    default: return -1;
    }
}

bool AttributeStore::getBoolAt(std::int64_t index, bool& out) const {
    const auto shared = lockShared();
    if (index < 0 || static_cast<std::uint64_t>(index) >= values->boolValues.bitCount)
        return false;
    // Bools are packed 32 to a word, lowest bit first: index 70 is bit 6 of word 2. The bound
    // above is therefore the bit count, not the number of words.
    const auto v = static_cast<std::uint64_t>(index);
    out = ((values->boolValues.words[v / 32] >> (v % 32)) & 1u) != 0;
    return true;
}

bool AttributeStore::getFloatAt(std::int64_t index, double& out) const {
    const auto shared = lockShared();
    return valueAt(values->floatValues, index, out);
}

bool AttributeStore::getStringAt(std::int64_t index, StringPtr& out) const {
    const auto shared = lockShared();
    return valueAt(values->stringValues, index, out);
}

bool AttributeStore::getBoolArrayAt(std::int64_t index, BoolArrayPtr& out) const {
    const auto shared = lockShared();
    return valueAt(values->boolArrayValues, index, out);
}

bool AttributeStore::getFloatArrayAt(std::int64_t index, FloatArrayPtr& out) const {
    const auto shared = lockShared();
    return valueAt(values->floatArrayValues, index, out);
}

bool AttributeStore::getStringArrayAt(std::int64_t index, StringArrayPtr& out) const {
    const auto shared = lockShared();
    return valueAt(values->stringArrayValues, index, out);
}
