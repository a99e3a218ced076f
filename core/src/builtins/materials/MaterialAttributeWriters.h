#pragma once

#include "util/materials/Material.h"

#include <memory>
#include <string>
#include <vector>

class Processor;

namespace materials {

// The texture of a rule's texture name, through the processor's asset resolution (which reports
// names that do not resolve and hands back its placeholder); the empty texture for "".
std::shared_ptr<const util::Texture> resolveUtilTexture(Processor& processor, const std::wstring& name);

// Writes the attributes named by short names ("color.r", "colormap", "shader", ...) with their
// values (texts, converted by the attribute's kind) into the current shape's material: one
// private copy of its own value set, written and interned once; "shader" is applied afterwards
// through the single-attribute writer. Unknown names are warned about and skipped; an illegal
// opacity-map mode is a rule error and skipped. names and values have equal lengths.
void setMaterialAttributeByName(Processor& processor, const std::vector<std::wstring>& names,
                                const std::vector<std::wstring>& values);

} // namespace materials
