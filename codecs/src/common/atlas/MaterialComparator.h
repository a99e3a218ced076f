#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <shared_mutex>
#include <unordered_map>

namespace moxx {
class Material;
class Texture;
} // namespace moxx

namespace common::TextureAtlas {

// A strict weak order on materials under which two materials are equal exactly when they give
// the atlas the same pixels: their usable textures (by size and digest), quantised roughness,
// metallic and emissive colour. The textures of each material are looked up once per comparator,
// or once for all comparators made with the same SharedTextureLookups; either cache holds the
// materials themselves, so a freed material's address cannot bring back another's entry.
class MaterialComparator {
public:
    using AtlasTextures = std::array<std::shared_ptr<moxx::Texture>, 7>;
    class SharedTextureLookups;

    MaterialComparator() = default;
    // Every copy of it, on any thread, looks up and keeps textures through shared.
    explicit MaterialComparator(std::shared_ptr<SharedTextureLookups> shared);
    MaterialComparator(const MaterialComparator&) = default;
    MaterialComparator& operator=(const MaterialComparator&) = default;
    virtual ~MaterialComparator() = default;

    virtual bool operator()(const std::shared_ptr<moxx::Material>& lhs, const std::shared_ptr<moxx::Material>& rhs) const;

private:
    const AtlasTextures& texturesOf(const std::shared_ptr<moxx::Material>& material) const;

    mutable std::map<std::shared_ptr<moxx::Material>, AtlasTextures> cache;
    std::shared_ptr<SharedTextureLookups> shared;
};

// Each material's usable atlas textures, looked up once for the comparators that share it; safe
// for several threads at once. An entry never changes once made, so each thread keeps its own
// index of the entries it has seen: the comparisons of a map's search take no lock, which every
// thread's finalisation would otherwise take twice per comparison.
class MaterialComparator::SharedTextureLookups {
public:
    SharedTextureLookups();
    const AtlasTextures& of(const std::shared_ptr<moxx::Material>& material);

private:
    struct Entry {
        std::shared_ptr<moxx::Material> material;
        AtlasTextures textures;
    };
    // Materials by address in shards of their own lock, so that a thread adding an entry holds
    // up few of the threads looking up others. A cache line each.
    struct alignas(64) Shard {
        std::shared_mutex mutex;
        std::unordered_map<const moxx::Material*, Entry> entries;
    };
    static constexpr std::size_t SHARDS = 16;
    std::array<Shard, SHARDS> shards;
    // Tells this table's entries in a thread's index from those of a table freed before it at
    // the same address.
    const std::uint64_t serial;
};

} // namespace common::TextureAtlas
