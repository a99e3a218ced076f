#include "core/moxx/encodeprep/EncodePreparatorImpl.h"
#include "util/materials/MaterialContainer.h"

#include <algorithm>

namespace {

bool holdsTexture(const util::MaterialContainerFlyweight& values) {
    const auto& textures = values.get().getTextures().getValues();
    return std::any_of(textures.begin(), textures.end(),
                       [](const auto& texture) { return texture && texture != util::emptyTexture(); });
}

} // namespace

// A texture may meet the texture pass, whose atlases and placements carry over between fetches,
// and an asset's prototype is kept by the preparator that first added it.
bool moxx::EncodePreparator::isSelfContained(const PreparedLeaves& leaves) {
    if (leaves.failure)
        return false;
    const bool plainLeaves = std::all_of(leaves.leaves.begin(), leaves.leaves.end(),
                                         [](const PreparedLeaf& leaf) { return leaf.packed && !leaf.uri; });
    if (!plainLeaves)
        return false;
    for (const std::vector<util::Material>& list : leaves.materialLists)
        for (const util::Material& material : list)
            if (holdsTexture(material.getOwnValues()) || holdsTexture(material.getFallbackValues()))
                return false;
    return true;
}
