#pragma once

#include <cstdint>
#include <vector>

// The attribute values of one derivation. Shapes refer to their values through a shared index
// record; writing a value gives the shape a modified copy, so sets are never changed once shared.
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
};
