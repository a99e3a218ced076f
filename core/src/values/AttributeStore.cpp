/*
 * Stores attribute values in append-only columns and lets each shape refer to them through an
 * index set. A setter never alters the set it is given: it registers the key, copies the set,
 * appends the value and points the copy's slot at it, all under the exclusive lock. A getter by
 * key takes the shared lock, finds the index and searches the column, then falls back to
 * translated forms of the key.
 */
#include "values/AttributeStore.h"

#include "rules/AttributeKeyTranslator.h"
#include "util/RuntimeErrorST.h"
#include "values/AttributeValueTable.h"

#include <limits>

namespace {

using SlotMap = AttributeColumns::SlotMap;

// The position the next appended value gets; value indices are int32.
std::int32_t nextPosition(std::uint64_t size) {
    // The largest position given out is 2147483646. Callers ask for it before they append, so a
    // full column is left unchanged by the exception.
    if (size >= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        throw util::RuntimeErrorST("attribute store: value column is full");
    return static_cast<std::int32_t>(size);
}

// Points the set's slot of the attribute at position p: lengthens the list to the slot count,
// then reuses the attribute's slot or opens the next one.
void assignSlot(SlotMap& slots, std::vector<std::int32_t>& list, std::int32_t attribute, std::int32_t p) {
    // Padding with -1 keeps list positions equal to slot numbers. With three slots in use and a
    // list [7], the list becomes [7, -1, -1]; a new attribute is then pushed to position 3 and
    // gets slot 3. Without the padding it would land in a slot that belongs to another attribute.
    if (list.size() < slots.size())
        list.resize(slots.size(), -1);
    const auto found = slots.find(attribute);
    if (found == slots.end()) {
        list.push_back(p);
        slots.emplace(attribute, static_cast<std::int32_t>(list.size() - 1));
    } else {
        list[static_cast<std::size_t>(found->second)] = p;
    }
}

template <typename Values, typename V>
void appendValue(Values& values, SlotMap& slots, std::vector<std::int32_t>& list, std::int32_t attribute, V&& value) {
    // The position is the size before the push, so it must be taken first. An earlier value of the
    // attribute stays in the column, because other index sets may still point at it.
    const std::int32_t p = nextPosition(values.size());
    values.push_back(std::forward<V>(value));
    assignSlot(slots, list, attribute, p);
}

// The column lookup for the index, then the translations of the key: a declining translator ends
// the search, a translation that is not registered or has no value passes to the next one.
template <typename Lookup>
bool lookupTranslated(const RuleAttributeTable& table, std::int32_t index, const std::wstring& key,
                      const util::Version& version, Lookup&& lookup) {
    // A direct value wins over translated ones, and the output is written only by the lookup that
    // succeeds.
    if (lookup(index))
        return true;
    std::wstring translated;
    for (AttributeKeyTranslator translate : attributeKeyTranslators()) {
        // Each translator starts from the original key, not from the previous translation.
        if (!translate(key, translated, version))
            return false;
        const std::int32_t other = table.findIndex(translated);
        // findIndex answers 0 for a key that is not registered, so 0 is not looked up.
        if (other != 0 && lookup(other))
            return true;
    }
    return false;
}

} // namespace

void AttributeValueTable::appendBool(AttributeStore::AttrIndexSet& set, std::int32_t attribute, bool value) {
    const std::int32_t p = nextPosition(boolValues.bitCount);
    // A new word is opened at bit counts 0, 32, 64 and so on. It starts as zero, so false needs no
    // write, and with 33 bits stored a true sets bit 1 of the second word.
    if (boolValues.bitCount % 32 == 0)
        boolValues.words.push_back(0u);
    if (value)
        boolValues.words.back() |= 1u << (boolValues.bitCount % 32);
    ++boolValues.bitCount;
    assignSlot(boolSlots, set.bools, attribute, p);
}

void AttributeValueTable::appendFloat(AttributeStore::AttrIndexSet& set, std::int32_t attribute, double value) {
    appendValue(floatValues, floatSlots, set.floats, attribute, value);
}

// A null pointer is appended like any other value: the attribute then counts as set, and its
// lookup returns true with a null result.
void AttributeValueTable::appendString(AttributeStore::AttrIndexSet& set, std::int32_t attribute, StringPtr value) {
    appendValue(stringValues, stringSlots, set.strings, attribute, std::move(value));
}

void AttributeValueTable::appendBoolArray(AttributeStore::AttrIndexSet& set, std::int32_t attribute,
                                          BoolArrayPtr value) {
    appendValue(boolArrayValues, boolArraySlots, set.boolArrays, attribute, std::move(value));
}

void AttributeValueTable::appendFloatArray(AttributeStore::AttrIndexSet& set, std::int32_t attribute,
                                           FloatArrayPtr value) {
    appendValue(floatArrayValues, floatArraySlots, set.floatArrays, attribute, std::move(value));
}

void AttributeValueTable::appendStringArray(AttributeStore::AttrIndexSet& set, std::int32_t attribute,
                                            StringArrayPtr value) {
    appendValue(stringArrayValues, stringArraySlots, set.stringArrays, attribute, std::move(value));
}

// The key table is given the same mutex that the getters and setters lock.
AttributeStore::AttributeStore() : table(mutex), values(std::make_unique<AttributeValueTable>()) {}

// Defined here, where AttributeValueTable is a complete type, as destroying `values` requires.
AttributeStore::~AttributeStore() = default;

// The result is a new object even for a null set, so a setter can change it without affecting
// shapes that share the old one. The index lists are copied, the values are not.
std::shared_ptr<AttributeStore::AttrIndexSet> AttributeStore::copyAttrIndexSet(const AttrIndexSetPtr& set) {
    return set ? std::make_shared<AttrIndexSet>(*set) : std::make_shared<AttrIndexSet>();
}

// Generates two getters and a setter for one column. The getter by index takes no lock, so its
// caller must already hold the mutex; the getter by key holds it shared and calls the former. A
// std::shared_mutex must not be locked again by the thread that owns it, so the getter by key may
// not be called with the lock held. After setFloat on set A returns B, A still gives its earlier
// value and B the new one; a caller that drops the result loses the change.
#define MOX_ATTRIBUTE_COLUMN(Name, Value, Code)                                                                        \
    bool AttributeStore::get##Name(const AttrIndexSetPtr& set, std::int32_t index, const std::wstring& key,            \
                                   const util::Version& version, Value& out) const {                                   \
        if (!set)                                                                                                      \
            return false;                                                                                              \
        return lookupTranslated(table, index, key, version,                                                            \
                                [&](std::int32_t a) { return values->lookup##Name(set, a, out); });                    \
    }                                                                                                                  \
    bool AttributeStore::get##Name(const AttrIndexSetPtr& set, const std::wstring& key, const util::Version& version,  \
                                   Value& out) const {                                                                 \
        std::shared_lock<std::shared_mutex> held(mutex);                                                               \
        return get##Name(set, table.findIndex(key), key, version, out);                                                \
    }                                                                                                                  \
    AttributeStore::AttrIndexSetPtr AttributeStore::set##Name(const AttrIndexSetPtr& set, const std::wstring& key,     \
                                                              Value value) {                                           \
        std::unique_lock<std::shared_mutex> held(mutex);                                                               \
        const std::int32_t index = table.getOrAddIndex(key, Code);                                                     \
        std::shared_ptr<AttrIndexSet> copy = copyAttrIndexSet(set);                                                    \
        values->append##Name(*copy, index, std::move(value));                                                          \
        return copy;                                                                                                   \
    }

// Name is pasted into the lookup and append calls, so it must match their names exactly; Code is
// the type under which a setter registers the key.
MOX_ATTRIBUTE_COLUMN(Bool, bool, ATTR_BOOL)
MOX_ATTRIBUTE_COLUMN(Float, double, ATTR_FLOAT)
MOX_ATTRIBUTE_COLUMN(String, StringPtr, ATTR_STRING)
MOX_ATTRIBUTE_COLUMN(BoolArray, BoolArrayPtr, ATTR_BOOLARRAY)
MOX_ATTRIBUTE_COLUMN(FloatArray, FloatArrayPtr, ATTR_FLOATARRAY)
MOX_ATTRIBUTE_COLUMN(StringArray, StringArrayPtr, ATTR_STRINGARRAY)

#undef MOX_ATTRIBUTE_COLUMN
