#pragma once

#include <array>
#include <map>
#include <memory>

namespace moxx {
class Material;
class Texture;
} // namespace moxx

namespace common::TextureAtlas {

// A strict weak order on materials under which two materials are equal exactly when they give
// the atlas the same pixels: their usable textures (by size and digest), quantised roughness,
// metallic and emissive colour. The textures of each material are looked up once per comparator;
// the cache holds the materials themselves, so a freed material's address cannot bring back
// another's entry.
class MaterialComparator {
public:
    MaterialComparator() = default;
    MaterialComparator(const MaterialComparator&) = default;
    MaterialComparator& operator=(const MaterialComparator&) = default;
    virtual ~MaterialComparator() = default;

    virtual bool operator()(const std::shared_ptr<moxx::Material>& lhs, const std::shared_ptr<moxx::Material>& rhs) const;

private:
    using AtlasTextures = std::array<std::shared_ptr<moxx::Texture>, 7>;
    const AtlasTextures& texturesOf(const std::shared_ptr<moxx::Material>& material) const;

    mutable std::map<std::shared_ptr<moxx::Material>, AtlasTextures> cache;
};

} // namespace common::TextureAtlas
