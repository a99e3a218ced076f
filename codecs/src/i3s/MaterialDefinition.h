#pragma once

#include "i3s/I3sMesh.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace moxx {
class Material;
class Mesh;
} // namespace moxx

namespace i3s {

class BinaryTexture;
class TreeNode;

// The material of one node: the materials and meshes of a material group, its transparency and
// culling.
class MaterialDefinition {
public:
    static constexpr std::uint64_t UNREGISTERED = std::numeric_limits<std::uint64_t>::max();

    MaterialDefinition(const FeatureInputs& features, bool backfaceCulling);

    // 2 when some material's opacity map holds a valid RGB8 or RGBA8 texture, else 1.
    void computeOpacityKind();

    std::shared_ptr<BinaryTexture> texture;
    TreeNode* node = nullptr;
    std::shared_ptr<moxx::Material> material;
    std::vector<std::shared_ptr<moxx::Material>> materials;
    std::vector<std::shared_ptr<moxx::Mesh>> meshes;
    std::uint64_t index = UNREGISTERED;
    std::uint64_t id = 0;
    bool semiTransparent = false;
    bool blend = false;
    bool cullBack = false;
    std::uint8_t opacityKind = 1;
};

} // namespace i3s
