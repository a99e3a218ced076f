// Textures that a mesh cannot show: without texture coordinates in set 0 and in a slot's own set,
// the slot's texture is dropped from the material.
#include "util/materials/CoreShaderKeyIndices.h"
#include "util/materials/Material.h"
#include "util/mesh/Mesh.h"

namespace util {

void Material::clearTextureWithoutUVs(std::uint64_t key, std::uint64_t element, const Mesh& mesh, std::uint64_t set) {
    if (!mesh.uvSets[0].empty() || mesh.faces.empty())
        return;
    std::uint64_t count = 0;
    const TexturePtr* textures = findTextureArray(key, &count);
    if (textures == nullptr || element >= count)
        return;
    if (set < mesh.uvSets.size() && !mesh.uvSets[set].empty())
        return;
    const TexturePtr& texture = textures[element];
    // The empty texture has no header: nothing to clear.
    if (texture && texture->getHeader())
        clearTextureArrayItem(key, element);
}

void Material::removeUnmappedTextures(const Mesh& mesh) {
    const CoreShaderKeyIndices& k = getCoreShaderKeyIndices(ownValues());
    // Texture slot i belongs to texture-coordinate set i.
    const std::pair<std::uint64_t, std::uint64_t> slots[Mesh::UV_SET_COUNT] = {
        {k.diffuseMap, 0}, {k.bumpMap, 0},     {k.diffuseMap, 1},   {k.specularMap, 0},  {k.opacityMap, 0},
        {k.normalMap, 0},  {k.emissiveMap, 0}, {k.occlusionMap, 0}, {k.roughnessMap, 0}, {k.metallicMap, 0}};
    for (std::uint64_t slot = 0; slot < Mesh::UV_SET_COUNT; ++slot)
        clearTextureWithoutUVs(slots[slot].first, slots[slot].second, mesh, slot);
}

} // namespace util
