/*
 * Maps a layer number to the shader key indices that hold its texture and transform, and reads a
 * texture's header into a plain record.
 */
#include "util/materials/TextureAtlasLayers.h"

#include "util/materials/CoreShaderKeyIndices.h"

#include <cstring>

namespace util {

TextureLayerKeys textureLayerKeys(const Material& material, std::size_t layer) {
    const CoreShaderKeyIndices& k = getCoreShaderKeyIndices(material.ownValues());
    // Layers 0 and 2 share the diffuse key and differ by element, 0 and 1, but each has its own
    // transform key.
    const TextureLayerKeys table[TEXTURE_LAYER_COUNT] = {
        {k.diffuseMap, 0, k.colormapTrafo},       {k.bumpMap, 0, k.bumpmapTrafo},
        {k.diffuseMap, 1, k.dirtmapTrafo},        {k.specularMap, 0, k.specularmapTrafo},
        {k.opacityMap, 0, k.opacitymapTrafo},     {k.normalMap, 0, k.normalmapTrafo},
        {k.emissiveMap, 0, k.emissivemapTrafo},   {k.occlusionMap, 0, k.occlusionmapTrafo},
        {k.roughnessMap, 0, k.roughnessmapTrafo}, {k.metallicMap, 0, k.metallicmapTrafo}};
    // The layer is not checked here, so it must be below 10.
    return table[layer];
}

bool readTextureHeader(const Texture& texture, TextureHeader& header) {
    const std::shared_ptr<Datablock>& block = texture.getHeader();
    // A larger block passes too; only its first 1208 bytes are copied.
    if (!block || block->getData() == nullptr || block->getSize() < sizeof(TextureHeader))
        return false;
    std::memcpy(&header, block->getData(), sizeof(TextureHeader));
    return true;
}

} // namespace util
