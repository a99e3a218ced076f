#pragma once

#include "i3s/MergeableNodeContent.h"

#include <vector>

namespace moxx {
class Material;
}

namespace i3s {

class MaterialDefinition;
class Store;

// What a node texture and its layer definition read of a walk over a definition's pairs: the
// texture summary, the first material and the maps and values the layer definition tells apart.
struct TextureWalk {
    std::vector<const MaterialDefinition*> definitions; // whose own lists were walked, in order
    std::vector<MaterialTextureRecord> records;
    const moxx::Material* first = nullptr;
    bool occlusionMaps = false;
    bool metallicRoughnessVaries = false;
};

// Walks the own lists of the definitions in their order (those of listWalked), dropping what it
// has read of the store's geometry as it goes.
TextureWalk walkTextures(std::vector<const MaterialDefinition*> definitions, Store& store);

} // namespace i3s
