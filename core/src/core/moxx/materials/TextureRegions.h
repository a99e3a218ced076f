#pragma once

#include "core/moxx/materials/TextureRegionRecord.h"
#include "moxx/EncodePreparator.h"
#include "util/materials/Material.h"
#include "util/mesh/Mesh.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// The texture regions of one texture-coordinate set travel with the faces of a mesh: four doubles
// per region (regionCoords) and the region of every face (0 when none is known).
using TextureRegionSet = TextureRegionRecord;
using TextureRegionSets = std::vector<TextureRegionSet>;

// Updates acc so that it describes the accumulated mesh of a faces followed by an appended mesh
// of b faces whose regions are add (none: null).
void appendTextureRegions(TextureRegionSets& acc, const TextureRegionSets* add, std::size_t a, std::size_t b);

// Maps every region of add to an equal region of acc (compared as doubles; NaN never matches),
// appending the regions acc lacks.
std::map<std::uint32_t, std::uint32_t> mergeRegionLists(std::vector<double>& acc, const std::vector<double>& add);

// Drops the face entries of the removed faces (indices before the removal) from every set.
void removeFaceRegions(TextureRegionSets& sets, util::SmallIndexList removedFaces);
// Rebuilds every set's face entries after faces were replaced: new face i takes the entry of
// source face origins[i].
void remapFaceRegions(TextureRegionSets& sets, const util::SmallIndexList& origins);

// The settings the texture atlas builder gets when a preparator makes it.
struct AtlasSettings {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool addWrapBorder = true;
    bool repeatingTextures = false;
};
// The side is 2 to the power of the low five bits of maxAtlasDim; util::RuntimeErrorST for a side
// above 65536, which no encoder can write.
AtlasSettings makeAtlasSettings(const moxx::EncodePreparator::PreparationFlags& flags);

// Empties every texture slot but the colour map (layer 0 of the diffuse map).
void clearNonColorTextureSlots(util::Material& material);

// clearNonColorTextureSlots once per distinct material: a fetch meets a few materials on many
// meshes, and each cleared slot is a copy and a rehash of the material's values. Not thread-safe.
class NonColorSlotClearing {
public:
    const util::Material& cleared(const util::Material& material);

private:
    struct Entry {
        // Held so that no other value set takes their addresses in the key.
        util::MaterialContainerFlyweight own;
        util::MaterialContainerFlyweight fallback;
        util::Material cleared;
    };
    std::map<std::array<const void*, 2>, Entry> entries;
};

// What a texture pass hands to grouping, by global mesh index (instances in order, the meshes of
// each prototype in order).
struct TexturePassResult {
    std::map<std::size_t, util::Material> materials;
    std::map<std::size_t, std::shared_ptr<util::Mesh>> meshes;
    std::map<std::size_t, TextureRegionSets> regions;
};
