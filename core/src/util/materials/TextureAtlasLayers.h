#pragma once

#include "util/materials/Material.h"
#include "util/materials/TextureHeader.h"

#include <cstddef>
#include <cstdint>

namespace util {

// The ten texture slots of a material, lined up with the ten UV sets of a mesh.
inline constexpr std::size_t TEXTURE_LAYER_COUNT = 10;

struct TextureLayerKeys {
    std::uint64_t texture;
    std::uint64_t element;
    std::uint64_t transform;
};

// The texture key, its element and the transform key of a layer below TEXTURE_LAYER_COUNT.
TextureLayerKeys textureLayerKeys(const Material& material, std::size_t layer);

// Copies the texture's header block; false (header untouched) when it has none of full size.
bool readTextureHeader(const Texture& texture, TextureHeader& header);

} // namespace util
