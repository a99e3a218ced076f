#pragma once

#include "util/materials/Material.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The rule-language material attribute tables: the setters that "set" finds by full name
// ("material.color.r"), the short-name descriptors that "setMaterial" writes in one batch, and
// the short names that the batch forwards to the single-attribute writer. Filled once at
// start-up by buildMaterialAttributeTable and read without locks afterwards.
namespace materials {

using FloatSetter = std::function<void(util::Material&, double)>;
using TextureSetter = std::function<void(util::Material&, const util::Material::TexturePtr&, const std::wstring&)>;
// Throws std::runtime_error "illegal value" for a value the attribute does not accept, leaving
// the material as it was.
using StringSetter = std::function<void(util::Material&, const std::wstring&)>;

struct MaterialAttributeDescriptor {
    std::uint64_t keyIndex;                  // the key in the core shader
    std::int64_t element;                    // -1 for scalar keys
    std::int32_t kind;                       // util::MaterialKeyKind: float, float array, string, texture array
    std::vector<std::wstring> allowedValues; // empty: any value
};

// 70 float attributes by full name.
const std::unordered_map<std::wstring, FloatSetter>& materialFloatSetters();
// The 10 texture attributes by full name; the setter stores the texture and the URI text.
const std::unordered_map<std::wstring, TextureSetter>& materialTextureSetters();
// "material.name", "material.opacitymap.mode" and "material.shader".
const std::unordered_map<std::wstring, StringSetter>& materialStringSetters();
// 82 short names: every material attribute except "shader".
const std::unordered_map<std::wstring, MaterialAttributeDescriptor>& materialAttributeDescriptors();
// Short names the batch hands to the single-attribute writer: "shader".
const std::unordered_set<std::wstring>& materialForwardedNames();

// Fills the tables in attribute-index order from the material attribute key map and
// coreShaderKeyIndexTable, which must be filled already. Called by the start-up of the builtin
// material; a repeated call builds the same tables again.
void buildMaterialAttributeTable();

} // namespace materials
