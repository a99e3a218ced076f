#pragma once

#include "i3s/I3sMesh.h"
#include "i3s/JsonElement.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <vector>

namespace moxx {
class Material;
class Mesh;
} // namespace moxx

namespace i3s {

class BinaryTexture;
class OrderedDraws;
class TreeNode;

// The material of one node: the materials and meshes of a material group, its transparency and
// culling, its texture once asked for and its place among the layer's material definitions.
class MaterialDefinition {
public:
    static constexpr std::uint64_t UNREGISTERED = std::numeric_limits<std::uint64_t>::max();
    // Leaf definitions draw no identifier: their "Texture Id" report reads -1.
    static constexpr std::uint64_t NO_ID = std::numeric_limits<std::uint64_t>::max();

    MaterialDefinition(const FeatureInputs& features, bool backfaceCulling);
    // A leaf's over the meshes of its node mesh, which it refers to and which must not change:
    // the mesh lists its features and elements in the order the inputs give them.
    MaterialDefinition(std::shared_ptr<const I3sMesh> mesh, bool backfaceCulling);
    // For an inner node: the source's first material, index and flags, empty lists, no texture.
    MaterialDefinition(const MaterialDefinition& source, TreeNode* node, std::uint64_t id);

    // 2 when some material's opacity map holds a valid RGB8 or RGBA8 texture, else 1.
    void computeOpacityKind();
    // The same for a definition without lists of its own: from its parts' kinds, each of which
    // stands for the part's whole list.
    void uniteOpacityKinds();
    // Builds the node texture and registers the layer definition, once.
    void ensureTexture();
    // As ensureTexture, with the texture id and the layer definition drawn through draws.
    void ensureTexture(OrderedDraws& draws);
    void writeMaterialJson(JsonWriter& json) const;

    // A material and a mesh as (block, index); the block is null for a missing mesh.
    using PairVisitor =
        std::function<void(const std::shared_ptr<moxx::Material>&, const GeometryBlock*, std::uint32_t)>;
    // Calls visit with every material and mesh this definition stands for, in list order: its
    // own lists or node mesh, then its parts' (depth first).
    void visitPairs(const PairVisitor& visit) const;
    // The length of the material list this definition stands for.
    std::size_t materialCount() const;
    // Before the node mesh it refers to changes: copies what it stands for into lists of its own.
    void detachFrom(const I3sMesh& mesh);

    std::shared_ptr<BinaryTexture> texture;
    // What the texture's walk found, kept when the node asks for it: a definition made of such
    // parts alone builds its texture from theirs without walking their meshes again.
    struct TextureWalk;
    std::shared_ptr<const TextureWalk> textureWalk;
    TreeNode* node = nullptr;
    std::shared_ptr<moxx::Material> material;
    // A leaf's parallel lists: each mesh of its material group with its material; or the node
    // mesh that holds them.
    std::vector<std::shared_ptr<moxx::Material>> materials;
    std::vector<MeshRef> meshes;
    std::shared_ptr<const I3sMesh> source;
    // An inner node's: its children's definitions, whose lists continue its own in this order.
    // Referred to rather than copied, since every level would hold the whole subtree's lists.
    std::vector<std::shared_ptr<const MaterialDefinition>> parts;
    std::uint64_t index = UNREGISTERED;
    std::uint64_t id = NO_ID;
    bool semiTransparent = false;
    bool blend = false;
    bool cullBack = false;
    std::uint8_t opacityKind = 1;
};

// The layer form of a material definition; equal keys are one layer definition.
struct LayerMaterialKey {
    bool blend = false;
    bool cullBack = false;
    // 0 no colour texture, 1 opaque colour texture, 2 colour texture with alpha.
    std::int32_t colorKind = 0;
    bool hasNormalTexture = false;
    bool hasOcclusionTexture = false;
    bool hasMetallicRoughnessTexture = false;
    bool hasEmissiveTexture = false;
    double metallic = 0.0;
    double roughness = 0.0;
    std::vector<double> emissive;

    bool operator<(const LayerMaterialKey& other) const;
};

class LayerMaterialRegistry {
public:
    // The key's index, a new one on first sight.
    std::uint64_t registerKey(const LayerMaterialKey& key);
    // The keys indexed by their index.
    std::vector<LayerMaterialKey> listLayerMaterials() const;

private:
    std::map<LayerMaterialKey, std::uint64_t> indices;
    std::uint64_t nextIndex = 0;
};

void writeLayerMaterial(JsonWriter& json, const LayerMaterialKey& key);
// {"formats":[{"name":"0" or "0_0_<n>","format":F},{"name":"0_0_<n+1>","format":"dds"}],"atlas":true}
void writeTextureSetDefinition(JsonWriter& json, const char* firstFormat, int firstNumber);

// The node's "shared/sharedResource.json"; writing it writes the node's texture files.
class SharedResource final : public JsonElement {
public:
    explicit SharedResource(TreeNode* owner) : owner(owner) {}
    void writeJson(JsonWriter& json, Writer& writer, ReportList& reports) override;
    std::wstring getFolder() const override;
    std::wstring getFileName() const override { return L"sharedResource.json"; }

    TreeNode* owner;
    std::shared_ptr<MaterialDefinition> material;
};

} // namespace i3s
