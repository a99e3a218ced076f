/*
 * Steps through usable textures, either across the selected lists of a material or within one
 * list. Each call to next resumes behind the previous hit, and the accessors are meaningful only
 * after it returned true. The lists are not copied, so they must stay unchanged during the walk.
 */
#include "common/MaterialTextureEnumerator.h"

#include "moxx/Material.h"
#include "moxx/Texture.h"

namespace common {

namespace {

bool usable(const std::shared_ptr<moxx::Texture>& texture) {
    return texture && texture->isValid();
}

} // namespace

MaterialTextureEnumerator::MaterialTextureEnumerator(const std::shared_ptr<moxx::Material>* material, void* userValue,
                                                     std::uint32_t keyFlags)
    : material(material), user(userValue), flags(keyFlags) {}

const std::vector<std::shared_ptr<moxx::Texture>>& MaterialTextureEnumerator::texturesOf(const moxx::Material& m,
                                                                                         std::int32_t keyIndex) {
    switch (keyIndex) {
    case 0: return m.bumpMap();
    case 1: return m.diffuseMap();
    case 2: return m.normalMap();
    case 3: return m.opacityMap();
    case 4: return m.specularMap();
    case 5: return m.emissiveMap();
    case 6: return m.occlusionMap();
    case 7: return m.roughnessMap();
    default: return m.metallicMap();
    }
}

bool MaterialTextureEnumerator::scanCurrentList() {
    // Skipped entries still advance index, so it remains the position in the full list.
    for (; currentTexture != endTexture; ++currentTexture, ++index)
        if (usable(*currentTexture))
            return true;
    return false;
}

bool MaterialTextureEnumerator::next() {
    if (material == nullptr || !*material)
        return false;
    // Before the first call key is -1 and the iterators are unset, so there is nothing to step
    // past.
    if (key != -1 && key < KEY_COUNT) {
        ++currentTexture;
        ++index;
        if (scanCurrentList())
            return true;
    }
    // At the end key rests at KEY_COUNT, so further calls return false.
    while (key < KEY_COUNT) {
        ++key;
        if (key >= KEY_COUNT)
            break;
        if ((flags & (1u << key)) == 0)
            continue;
        const auto& list = texturesOf(**material, key);
        currentTexture = list.begin();
        endTexture = list.end();
        index = 0;
        if (scanCurrentList())
            return true;
    }
    return false;
}

bool ValidTextureEnumerator::next() {
    if (textures == nullptr)
        return false;
    // The index starts at the largest size_t, and the first increment wraps it to 0.
    for (++index; index < textures->size(); ++index)
        if (usable((*textures)[index]))
            return true;
    return false;
}

} // namespace common
