#pragma once

#include <array>
#include <cstdint>
#include <string>

// Value-type codes of the attribute index of extracted shape trees.
enum AttributeKeyType : std::int32_t {
    AKT_NONE = -1, // identity keys of the extracted tree
    AKT_STRING = 0,
    AKT_FLOAT = 1,
    AKT_BOOL = 2,
    AKT_STRING_ARRAY = 3,
    AKT_FLOAT_ARRAY = 4,
    AKT_BOOL_ARRAY = 5,
};

struct BuiltinAttributeKey {
    std::wstring name;
    AttributeKeyType type;
};

// The attribute names every shape has without a rule declaring them. Readers address rows by
// position, so the order and the sizes are fixed.
extern const std::array<BuiltinAttributeKey, 2> internalShapeAttributeKeys;
extern const std::array<BuiltinAttributeKey, 8> initialShapeAttributeKeys;
extern const std::array<BuiltinAttributeKey, 83> materialAttributeKeys;
extern const std::array<BuiltinAttributeKey, 23> shapeAttributeKeys;
extern const std::array<BuiltinAttributeKey, 6> reservedAttributeKeys;
