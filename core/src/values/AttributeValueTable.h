#pragma once

#include "values/AttributeColumns.h"

#include <cstdint>
#include <vector>

// The store's value columns: the lookups of AttributeColumns plus the append of one write. An
// append lengthens only the list of the new set it is given, never a published one.
struct AttributeValueTable : AttributeColumns {
    void appendBool(AttributeStore::AttrIndexSet& set, std::int32_t attribute, bool value);
    void appendFloat(AttributeStore::AttrIndexSet& set, std::int32_t attribute, double value);
    void appendString(AttributeStore::AttrIndexSet& set, std::int32_t attribute, StringPtr value);
    void appendBoolArray(AttributeStore::AttrIndexSet& set, std::int32_t attribute, BoolArrayPtr value);
    void appendFloatArray(AttributeStore::AttrIndexSet& set, std::int32_t attribute, FloatArrayPtr value);
    void appendStringArray(AttributeStore::AttrIndexSet& set, std::int32_t attribute, StringArrayPtr value);
};
