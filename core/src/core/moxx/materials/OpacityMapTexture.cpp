#include "core/moxx/materials/OpacityMapTexture.h"

namespace {

// Row of "opacityMap" in the core shader's key table.
constexpr std::size_t OPACITY_MAP_ROW = 30;

} // namespace

void setOpacityMapTexture(util::Material& material, util::Material::TexturePtr texture, const std::wstring& uri) {
    material.setTextureArrayItem(util::coreShaderKeyIndexTable[OPACITY_MAP_ROW], 0, texture, uri);
    texture.reset();
}
