#pragma once

#include "core/moxx/materials/TextureRegions.h"
#include "util/materials/Material.h"
#include "util/mesh/Mesh.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace mox {
class SimpleOutputCallbacks;
}

namespace util {

using TextureHandle = std::shared_ptr<const Texture>;

// A box in a texture's UV space (u, v, w; w is 0). Empty when min[0] > max[0].
struct UVBox {
    float min[3] = {1.0f, 1.0f, 0.0f};
    float max[3] = {0.0f, 0.0f, 0.0f};

    bool isEmpty() const { return min[0] > max[0]; }
    // Both boundaries inclusive; an empty box is inside nothing.
    bool contains(const UVBox& inner) const;
    void unite(const UVBox& other);
};

// One texture placed in an atlas: the pixel position of its image and the part of the texture the
// atlas holds. scaled is the texture whose pixels were copied (the texture itself or a scaled
// copy), kept per placement so that a later scaling of the same texture cannot change what an
// earlier placement maps to.
struct AtlasPlacement {
    TextureHandle atlas;
    std::int32_t x = 0;
    std::int32_t y = 0;
    UVBox box;
    TextureHandle scaled;
};

struct AtlasCandidate {
    TextureHandle texture;
    UVBox box;
};

// The shift that moves the range [minimum, maximum] into the unit tile with the least overshoot.
float unitTileShift(float minimum, float maximum);
// Whether the face-referenced coordinates of the set fit one unit tile after unitTileShift on each
// axis (always with repeats, never without coordinates).
bool uvSetFitsUnitTile(const Mesh& mesh, std::size_t set, bool allowRepeats);
// The part of a texture the layer's coordinates use (UV set 0 when the layer's set is empty);
// an axis spanning more than a tile covers the whole texture.
UVBox textureLayerUVBox(const Mesh& mesh, std::size_t layer);
// Sets the layer's texture slot (0 to 9) to the texture; util::RuntimeErrorST for other layers.
void convertLegacyTexture(Material& material, std::size_t layer, const TextureHandle& texture);
// The texture scaled by the codecs library's raw-pixel encoder so that its larger side is
// maxDimension.
TextureHandle fetchRawTexturePixels(const TextureHandle& texture, std::uint32_t maxDimension);

// Moves the textures of prepared meshes into atlas textures and rewrites copies of the meshes and
// materials to use them. It keeps its placements and its atlas count for later calls.
class TextureAtlasBuilder {
public:
    explicit TextureAtlasBuilder(const AtlasSettings& settings) : settings(settings) {}

    // The number of atlas textures this call made. Copies and regions go into outputs by item.
    // The materials, by item, are the caller's: reading them in place writes no shared count.
    std::uint32_t buildAtlases(const std::vector<std::shared_ptr<Mesh>>& items,
                               const std::vector<const Material*>& materials, TexturePassResult& outputs,
                               mox::SimpleOutputCallbacks* callbacks, bool createTextureAtlases, bool forceAtlasing,
                               std::uint32_t maxTexSize);

    const AtlasSettings& getSettings() const { return settings; }
    std::uint32_t getAtlasCount() const { return atlasCount; }

private:
    using Use = std::pair<std::uint64_t, std::uint64_t>;
    // Equal content sits together: the content hash, height, width, then the address.
    struct ContentLess {
        bool operator()(const TextureHandle& a, const TextureHandle& b) const;
    };
    using TextureUses = std::map<TextureHandle, std::vector<Use>, ContentLess>;

    struct Context {
        const std::vector<std::shared_ptr<Mesh>>& items;
        const std::vector<const Material*>& materials;
        TexturePassResult& outputs;
    };

    void collectCandidates(const Context& context, TextureUses& candidates, mox::SimpleOutputCallbacks* callbacks,
                           std::uint32_t maxTexSize);
    std::vector<AtlasCandidate> collectCandidateBoxes(const Context& context, const TextureUses& candidates) const;
    std::uint32_t composeAtlas(const std::vector<AtlasCandidate>& candidates, mox::SimpleOutputCallbacks* callbacks,
                               bool createTextureAtlases, bool forceAtlasing, std::uint32_t maxTexSize);
    void rewriteMeshes(const Context& context, const TextureUses& textures, TextureUses* uncovered);
    void rewriteItemLayer(const Context& context, const Use& use, const AtlasPlacement& placement);
    std::uint32_t borderWidth() const;
    std::uint32_t borderHeight() const;

    AtlasSettings settings;
    // Ordered by address; the handles keep the textures alive, so no address is reused.
    std::map<TextureHandle, std::vector<AtlasPlacement>> placed;
    std::uint32_t atlasCount = 0;
};

} // namespace util
