#pragma once

#include "util/materials/Material.h"

namespace util {

// The material of a mesh built without one: a material on the process-wide empty shader.
Material makeDefaultMeshMaterial();

// Mesh operations compare materials by their own value sets; fallbacks do not count.
bool haveEqualOwnValues(const Material& a, const Material& b);

} // namespace util
