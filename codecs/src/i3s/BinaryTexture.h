#pragma once

#include "i3s/I3sMesh.h"
#include "i3s/JsonElement.h"
#include "i3s/MergeableNodeContent.h"

#include "common/atlas/TextureAtlasPacking.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace i3s {

class OrderedDraws;
class TreeNode;

// The atlas textures of one node: every material of the node's definition packed into one atlas
// per texture role, each written as JPEG or PNG and as DDS.
class BinaryTexture final : public Serializable {
public:
    // Image format codes of the texture export.
    static constexpr std::uint8_t JPEG = 1, PNG = 2, DDS = 4;

    // Its id is drawn through draws.
    BinaryTexture(TreeNode* node, std::vector<MaterialTextureRecord> summary, std::int32_t colorEncoding,
                  OrderedDraws& draws);

    // 0 without a colour atlas, 2 when a colour view has alpha, else 1.
    std::int32_t getColorKind() const;
    bool isSlotUsed(common::TextureAtlas::TextureType slot) const { return atlas.hasAtlasTexture(slot); }
    // (0, 0) for an unused slot.
    std::array<std::uint32_t, 2> slotPixelSize(common::TextureAtlas::TextureType slot) const {
        return atlas.atlasTextureSize(slot);
    }
    AtlasPlacements getAtlasPlacements() const;
    void writeTextureDefinitions(JsonWriter& json) const;
    // The slot's two files as (format code, path).
    static std::array<std::pair<std::uint8_t, std::wstring>, 2>
    textureFiles(const std::wstring& folder, std::size_t slot, std::int32_t colorEncoding);
    void serialize(Writer& writer) override;

    std::uint64_t getId() const { return id; }
    const common::TextureAtlas::Atlas& getAtlas() const { return atlas; }

private:
    TreeNode* node;
    std::uint64_t id;
    std::vector<MaterialTextureRecord> materials;
    common::TextureAtlas::Atlas atlas;
    std::int32_t colorEncoding;
};

// The decimal image id of a colour atlas of w x h pixels: 2^60 + w 2^44 + h 2^32 + id.
std::string textureImageId(std::uint32_t width, std::uint32_t height, std::uint64_t textureId);

} // namespace i3s
