#pragma once

#include "util/materials/Material.h"

#include <string>

// Puts the texture into element 0 of the material's "opacityMap" (the material takes the key's
// default list first when its own values lack it) and drops the handle.
void setOpacityMapTexture(util::Material& material, util::Material::TexturePtr texture, const std::wstring& uri);
