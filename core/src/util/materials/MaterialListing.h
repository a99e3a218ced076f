#pragma once

#include <memory>
#include <string>

// The material attribute listing behind getMaterial: the attributes by short name, in groups
// (scalar floats, colour and transform elements, strings, textures, then the shader), built
// once at start-up and only read afterwards.
namespace util {

// Fills the groups from the builtin attribute table and coreShaderKeyIndexTable, which must be
// filled already; also makes the shared "shader" name and the shared texts of 0, 1 and "".
void buildMaterialShortNameTable();

// The number as the rule language writes it; 0 and 1 hand out the shared texts.
std::shared_ptr<const std::wstring> formatMaterialNumber(double value);

// A new shared string with the number as the rule language writes it.
std::shared_ptr<const std::wstring> makeNumberString(double value);

} // namespace util
