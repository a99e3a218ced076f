#pragma once

#include "util/materials/Material.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace util {

// Kind codes of the static material tables.
enum MaterialKeyKind : std::int32_t {
    MKK_SHADER_NAME = 0,
    MKK_INT = 1,
    MKK_INT_ARRAY = 2,
    MKK_FLOAT = 3,
    MKK_FLOAT_ARRAY = 4,
    MKK_STRING = 5,
    MKK_UNUSED = 6,
    MKK_TEXTURE_ARRAY = 7,
};

// One row of the core shader's key table; index is the row's own position.
struct CoreShaderKeyDefinition {
    std::uint64_t index;
    const wchar_t* name;
    std::uint64_t kind;  // MaterialKeyKind
    std::uint64_t count; // elements of an array kind, 0 for scalar kinds
};
extern const std::array<CoreShaderKeyDefinition, CORE_SHADER_KEY_ROWS> coreShaderKeyDefinitions;

// One material attribute of the rule language: its key row, kind and element. The row number
// is the material attribute index: 70 float attributes, then 13 string and texture attributes,
// each group in ascending code-unit order of the short names.
struct MaterialAttributeKey {
    std::int32_t keyRow;
    std::int32_t kind;
    std::int64_t element;
};
inline constexpr std::size_t MATERIAL_ATTRIBUTE_COUNT = 83;
extern const std::array<MaterialAttributeKey, MATERIAL_ATTRIBUTE_COUNT> materialAttributeKeyMap;
// Short names ("ambient.b", ...) of the material attributes, by attribute index.
extern const std::array<const wchar_t*, MATERIAL_ATTRIBUTE_COUNT> materialAttributeNames;

// Defaults of the builtin material by attribute index; each list ends with an entry whose
// index is MATERIAL_ATTRIBUTE_COUNT.
struct MaterialFloatDefault {
    std::int32_t index;
    double value;
};
struct MaterialStringDefault {
    std::int32_t index;
    const wchar_t* value;
};
extern const std::array<MaterialFloatDefault, 70> materialFloatDefaults;
extern const std::array<MaterialStringDefault, 3> materialStringDefaults;

// Builds the core shader "TownforgeShader" and the default material "TownforgeMaterial", fills
// coreShaderKeyIndexTable and installs both as the process-wide defaults. Runs once, during
// library start-up; a failure before the defaults are installed leaves the previous ones.
void initBuiltinShaderAndMaterial();

} // namespace util
