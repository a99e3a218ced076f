/*
 * Finds the material textures that can move into atlas textures and points copies of the meshes
 * and materials at the atlas. buildAtlases drives the work: collectCandidates filters the layers
 * of the items and first serves what earlier placements already cover, collectCandidateBoxes works
 * out which part of each remaining texture is in use, and composeAtlas receives the result. A
 * second rewriteMeshes pass then applies the placements. The placed map links these steps and
 * outlives the call, so later calls can reuse an atlas. The input meshes and materials are only
 * read; changes go into the outputs.
 */
#include "core/moxx/materials/TextureAtlasBuilder.h"

#include "mox/AttributeMap.h"
#include "mox/OutputCallbacks.h"
#include "moxx/MOXUtils.h"
#include "util/RuntimeErrorST.h"
#include "util/materials/CoreShaderKeyIndices.h"
#include "util/materials/TextureAtlasLayers.h"
#include "util/materials/TextureAtlasReports.h"
#include "util/materials/TextureHeader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace util {

namespace {

// The u or v range over the coordinates the faces reference; false when they reference none.
bool referencedRange(const Mesh& mesh, std::size_t set, int coordinate, float& minimum, float& maximum) {
    if (set >= mesh.uvSets.size() || mesh.uvSets[set].empty())
        return false;
    // The range starts inverted, so if no face widens it, minimum stays above maximum and the
    // final test returns false. The lower start is -max() because min() of a float is the smallest
    // positive normal value.
    minimum = std::numeric_limits<float>::max();
    maximum = -std::numeric_limits<float>::max();
    mesh.getUVBounds(set, coordinate, minimum, maximum);
    return minimum <= maximum;
}

bool hasCoordinates(const Mesh& mesh, std::size_t set) {
    return set < mesh.uvSets.size() && !mesh.uvSets[set].empty();
}

// A missing transform or one without exactly five values counts as not identity. The comparison is
// exact, with no tolerance.
bool isIdentityTransform(const Material& material, std::uint64_t key) {
    std::uint64_t count = 0;
    const double* values = material.findFloats(key, &count);
    static const double identity[5] = {1.0, 1.0, 0.0, 0.0, 0.0};
    return values != nullptr && count == 5 && std::equal(values, values + 5, identity);
}

} // namespace

bool UVBox::contains(const UVBox& inner) const {
    if (inner.isEmpty() || isEmpty())
        return false;
    for (int a = 0; a < 3; ++a)
        if (inner.min[a] < min[a] || inner.max[a] > max[a])
            return false;
    return true;
}

void UVBox::unite(const UVBox& other) {
    if (other.isEmpty())
        return;
    // The first box that is not empty is copied whole, so the result starts from real bounds and
    // not from the empty defaults.
    if (isEmpty()) {
        *this = other;
        return;
    }
    for (int a = 0; a < 3; ++a) {
        min[a] = std::min(min[a], other.min[a]);
        max[a] = std::max(max[a], other.max[a]);
    }
}

// Compares two whole-tile shifts: by the floor of the minimum, which may overshoot 1, and by one
// tile more, which may undershoot 0. [2.25, 2.75] has no overshoot and gets -2. [0.9, 1.3] would
// overshoot by 0.3 but undershoot by only 0.1, so it gets -1 and becomes [-0.1, 0.3]. A tie takes
// the further shift.
float unitTileShift(float minimum, float maximum) {
    const float k = std::floor(minimum);
    const float q = minimum - k;
    const float overshoot = std::max(maximum - k - 1.0f, 0.0f);
    const float undershoot = 1.0f - q;
    return overshoot < undershoot ? -k : -(k + 1.0f);
}

bool uvSetFitsUnitTile(const Mesh& mesh, std::size_t set, bool allowRepeats) {
    if (!hasCoordinates(mesh, set))
        return false;
    if (allowRepeats)
        return true;
    for (int axis = 0; axis < 2; ++axis) {
        float minimum = 0.0f, maximum = 0.0f;
        if (!referencedRange(mesh, set, axis, minimum, maximum))
            return false;
        const float shift = unitTileShift(minimum, maximum);
        // The tolerance absorbs rounding at the tile edges: [-0.00001, 0.5] gets shift 0 and still
        // fits. The negated form also turns down NaN, for which both comparisons are false.
        if (!(minimum + shift > -1e-4f && maximum + shift < 1.0001f))
            return false;
    }
    return true;
}

// Each axis is moved by the floor of its minimum: [2.25, 2.75] becomes [0.25, 0.75]. When the
// moved maximum passes 1, as for [0.9, 1.3], the axis takes the full range 0 to 1.
UVBox textureLayerUVBox(const Mesh& mesh, std::size_t layer) {
    const std::size_t set = hasCoordinates(mesh, layer) ? layer : 0;
    UVBox box;
    float range[2][2];
    // Both ranges are read before the box is written, so a failure on either axis returns a box
    // that is still empty.
    for (int axis = 0; axis < 2; ++axis)
        if (!referencedRange(mesh, set, axis, range[axis][0], range[axis][1]))
            return box;
    for (int axis = 0; axis < 2; ++axis) {
        const float e = std::floor(range[axis][0]);
        const float d = range[axis][1] - e;
        box.min[axis] = d > 1.0f ? 0.0f : range[axis][0] - e;
        box.max[axis] = d > 1.0f ? 1.0f : d;
    }
    box.min[2] = box.max[2] = 0.0f;
    return box;
}

void convertLegacyTexture(Material& material, std::size_t layer, const TextureHandle& texture) {
    if (layer >= TEXTURE_LAYER_COUNT)
        throw RuntimeErrorST("unknown legacy texture " + std::to_string(layer));
    const TextureLayerKeys keys = textureLayerKeys(material, layer);
    // The URI is a fixed marker, since the atlas is generated and has no source file of its own.
    material.setTextureArrayItem(keys.texture, keys.element, texture, L"<generated texture atlas>");
}

// The headers are read without checking the result: collectCandidates puts a texture into these
// maps only after its header was read successfully.
bool TextureAtlasBuilder::ContentLess::operator()(const TextureHandle& a, const TextureHandle& b) const {
    TextureHeader ha, hb;
    readTextureHeader(*a, ha);
    readTextureHeader(*b, hb);
    const int hash = std::memcmp(ha.contentHash, hb.contentHash, sizeof ha.contentHash);
    // memcmp only tells whether the hashes differ. The order comes from the words in native byte
    // order, which on little-endian machines can differ from the sign memcmp returns.
    if (hash != 0) {
        // Word by word, as four unsigned 32-bit numbers.
        for (int w = 0; w < 4; ++w) {
            std::uint32_t wa, wb;
            std::memcpy(&wa, ha.contentHash + 4 * w, 4);
            std::memcpy(&wb, hb.contentHash + 4 * w, 4);
            if (wa != wb)
                return wa < wb;
        }
    }
    if (ha.height != hb.height)
        return ha.height < hb.height;
    if (ha.width != hb.width)
        return ha.width < hb.width;
    // Two objects with equal content stay separate keys, next to each other. std::less gives a
    // total order over unrelated pointers, which the built-in < does not promise.
    return std::less<const Texture*>()(a.get(), b.get());
}

// The border grows with the logarithm of the atlas width: 2048 gives 11 + 1 = 12 pixels on each
// side, 1024 gives 11. Without wrap borders it is 0.
std::uint32_t TextureAtlasBuilder::borderWidth() const {
    return settings.addWrapBorder ? static_cast<std::uint32_t>(std::lround(std::log2(settings.width) + 1.0)) : 0u;
}

std::uint32_t TextureAtlasBuilder::borderHeight() const {
    return settings.addWrapBorder ? static_cast<std::uint32_t>(std::lround(std::log2(settings.height) + 1.0)) : 0u;
}

std::uint32_t TextureAtlasBuilder::buildAtlases(const std::vector<std::shared_ptr<Mesh>>& items,
                                                const std::vector<const Material*>& materials,
                                                TexturePassResult& outputs, mox::SimpleOutputCallbacks* callbacks,
                                                bool createTextureAtlases, bool forceAtlasing,
                                                std::uint32_t maxTexSize) {
    const Context context{items, materials, outputs};
    TextureUses candidates;
    // This already rewrites the items that earlier placements cover. If that leaves no candidates,
    // no atlas is composed and the call returns 0, though outputs may have been filled.
    collectCandidates(context, candidates, callbacks, maxTexSize);
    if (candidates.empty())
        return 0;
    const std::uint32_t made = composeAtlas(collectCandidateBoxes(context, candidates), callbacks, createTextureAtlases,
                                            forceAtlasing, maxTexSize);
    // Must follow composeAtlas, because the rewrite finds only what placed holds by then. The null
    // argument means that textures still without a placement are not collected again.
    rewriteMeshes(context, candidates, nullptr);
    atlasCount += made;
    return made;
}

namespace {

// What a layer's texture slot holds, as far as the material alone decides: the texture (null
// when the slot has no readable texture) and, when the material rules it out, the reason.
struct LayerTexture {
    TextureHandle texture;
    std::uint32_t rejection = 0;
    bool isColormap = false; // the same texture as the material's colour map
};

using LayerTextures = std::array<LayerTexture, TEXTURE_LAYER_COUNT>;

// Materials sharing both value sets read the same textures: items repeat few materials.
class LayerTextureCache {
public:
    template <typename Make> const LayerTextures& get(const Material& material, Make make) {
        // The key is the pair of addresses of the value sets, not their content. This holds
        // because the cache lives for one collectCandidates call, during which the caller's
        // materials are only read.
        const Key key{reinterpret_cast<std::uintptr_t>(&material.ownValues()),
                      reinterpret_cast<std::uintptr_t>(&material.fallbackValues())};
        if (last != nullptr && lastKey == key)
            return *last;
        auto [it, inserted] = entries.try_emplace(key);
        if (inserted)
            it->second = make(material);
        lastKey = key;
        // Map nodes do not move when others are inserted, so this pointer stays valid while the
        // cache grows. It spares the lookup for runs of items with the same material.
        last = &it->second;
        return *last;
    }

private:
    using Key = std::pair<std::uintptr_t, std::uintptr_t>;
    std::map<Key, LayerTextures> entries;
    Key lastKey{0, 0};
    const LayerTextures* last = nullptr;
};

} // namespace

// Sorts the texture uses into accepted and rejected, reports the rejected ones, then lets
// rewriteMeshes serve the accepted ones from earlier placements. Only those it could not serve end
// up in candidates.
void TextureAtlasBuilder::collectCandidates(const Context& context, TextureUses& candidates,
                                            mox::SimpleOutputCallbacks* callbacks, std::uint32_t maxTexSize) {
    TextureUses accepted;
    std::map<TextureHandle, std::uint32_t> rejected;
    auto reject = [&](const TextureHandle& texture, std::uint32_t reason) {
        // The reasons are bits and add up over items: a texture turned down with 1 on one item and
        // 2 on another is reported with 3. Nothing is recorded without callbacks.
        if (callbacks != nullptr)
            rejected[texture] |= reason;
    };
    const std::uint32_t bW = borderWidth();
    const std::uint32_t bH = borderHeight();
    const auto layerTextures = [&](const Material& material) {
        LayerTextures layers;
        for (std::size_t layer = 0; layer < TEXTURE_LAYER_COUNT; ++layer) {
            const TextureLayerKeys keys = textureLayerKeys(material, layer);
            TextureHandle texture = material.getMaterialTextureWithFallback(keys.texture, keys.element);
            TextureHeader header;
            if (!texture || !texture->isValid() || !readTextureHeader(*texture, header))
                continue;
            LayerTexture& slot = layers[layer];
            if (maxTexSize == 0) {
                // The sum is done in 64 bits so that a large width cannot wrap. With an atlas
                // width of 2048 and borders of 12, a texture 2048 wide needs 2072 and is rejected.
                // With a nonzero maxTexSize the texture's own size is not tested here, only
                // whether the limit leaves room between the borders.
                if (std::uint64_t{header.width} + 2 * bW > settings.width ||
                    std::uint64_t{header.height} + 2 * bH > settings.height)
                    slot.rejection = 4;
            } else if (maxTexSize <= 2 * bW || maxTexSize <= 2 * bH) {
                // No pixel of the texture would be left between the borders.
                slot.rejection = 4;
            }
            // Each further check runs only while the slot has no rejection, so a slot keeps the
            // first reason found.
            if (slot.rejection == 0 && header.format != 1 && header.format != 3 && header.format != 4)
                slot.rejection = 4;
            if (slot.rejection == 0 && !isIdentityTransform(material, keys.transform))
                slot.rejection = 2;
            if (layer != 0) {
                const TextureLayerKeys colormap = textureLayerKeys(material, 0);
                // Compares the handles, so another texture object with equal pixels does not count
                // as the colour map.
                slot.isColormap = texture == material.getMaterialTextureWithFallback(colormap.texture, colormap.element);
            }
            slot.texture = std::move(texture);
        }
        return layers;
    };
    LayerTextureCache cache;
    // Items without a matching material, or the reverse, are ignored.
    const std::size_t count = std::min(context.items.size(), context.materials.size());
    for (std::size_t i = 0; i < count; ++i) {
        const LayerTextures& layers = cache.get(*context.materials[i], layerTextures);
        const Mesh& mesh = *context.items[i];
        for (std::size_t layer = 0; layer < TEXTURE_LAYER_COUNT; ++layer) {
            const LayerTexture& slot = layers[layer];
            if (!slot.texture)
                continue;
            if (slot.rejection != 0) {
                reject(slot.texture, slot.rejection);
                continue;
            }
            // A layer without coordinates is accepted only if set 0 fits and its texture is also
            // the colour map. rewriteItemLayer leaves such a layer's coordinates alone, so it
            // relies on set 0 being remapped for the same texture through layer 0.
            if (uvSetFitsUnitTile(mesh, layer, settings.repeatingTextures) ||
                (layer != 0 && !hasCoordinates(mesh, layer) && uvSetFitsUnitTile(mesh, 0, settings.repeatingTextures) &&
                 slot.isColormap)) {
                accepted[slot.texture].emplace_back(i, layer);
                continue;
            }
            reject(slot.texture, 1);
        }
    }
    // Entries exist only when callbacks were given, so the pointer is not null here.
    if (!rejected.empty())
        reportRejectedTextures(*callbacks, rejected);
    rewriteMeshes(context, accepted, &candidates);
}

std::vector<AtlasCandidate> TextureAtlasBuilder::collectCandidateBoxes(const Context& context,
                                                                       const TextureUses& candidates) const {
    std::vector<AtlasCandidate> list;
    list.reserve(candidates.size());
    for (const auto& [texture, uses] : candidates) {
        AtlasCandidate candidate{texture, {}};
        for (const Use& use : uses)
            candidate.box.unite(textureLayerUVBox(*context.items[use.first], use.second));
        list.push_back(candidate);
    }
    return list;
}

void TextureAtlasBuilder::rewriteMeshes(const Context& context, const TextureUses& textures, TextureUses* uncovered) {
    for (const auto& [texture, uses] : textures) {
        bool rewritten = false;
        const auto found = placed.find(texture);
        if (found != placed.end()) {
            for (const Use& use : uses) {
                // The box is measured on the input mesh, not on the output copy, so layers already
                // rewritten cannot change it. The first placement that contains it wins.
                const UVBox box = textureLayerUVBox(*context.items[use.first], use.second);
                for (const AtlasPlacement& placement : found->second) {
                    if (placement.box.contains(box)) {
                        rewriteItemLayer(context, use, placement);
                        rewritten = true;
                        break;
                    }
                }
            }
        }
        if (!rewritten && uncovered != nullptr) {
            std::vector<Use>& list = (*uncovered)[texture];
            list.insert(list.end(), uses.begin(), uses.end());
        }
    }
}

void TextureAtlasBuilder::rewriteItemLayer(const Context& context, const Use& use, const AtlasPlacement& placement) {
    const auto [i, layer] = use;
    // The copy is made on the first rewritten layer of an item, and later layers edit the same
    // copy. An item with no rewritten layer gets none.
    std::shared_ptr<Mesh>& copy = context.outputs.meshes[i];
    if (!copy)
        copy = std::make_shared<Mesh>(*context.items[i]);
    Mesh& mesh = *copy;
    if (hasCoordinates(mesh, layer)) {
        TextureHeader scaled, atlas;
        readTextureHeader(*placement.scaled, scaled);
        readTextureHeader(*placement.atlas, atlas);
        const auto sW = static_cast<float>(scaled.width), sH = static_cast<float>(scaled.height);
        const auto aW = static_cast<float>(atlas.width), aH = static_cast<float>(atlas.height);
        const float du = placement.box.max[0] - placement.box.min[0];
        const float dv = placement.box.max[1] - placement.box.min[1];
        const auto px = static_cast<float>(placement.x), py = static_cast<float>(placement.y);
        // The exact comparison with 1 works because a use spanning more than one tile gives its
        // axis the bounds 0 and 1 exactly. Such coordinates must keep repeating, so they are not
        // squeezed into the atlas; the faces get the atlas rectangle as a region instead.
        if (settings.repeatingTextures && (du == 1.0f || dv == 1.0f)) {
            // Left, top, right and bottom as fractions of the atlas. With x 12, a scaled width of
            // 256, du 1 and an atlas width of 1024, u runs from 12/1024 to 268/1024.
            const float region[4] = {px / aW, py / aH, (du * sW + px) / aW, (dv * sH + py) / aH};
            TextureRegionSets& sets = context.outputs.regions[i];
            if (sets.size() <= layer)
                sets.resize(layer + 1);
            TextureRegionSet& set = sets[layer];
            // Region 0 is the whole square, the region of faces that have none.
            if (set.regionCoords.empty())
                set.regionCoords = {0.0, 0.0, 1.0, 1.0};
            // The search skips the reserved region 0. In a new set there is one region, so r stops
            // at 1 and the rectangle is appended as region 1; an equal rectangle found later is
            // shared.
            std::size_t r = 1;
            const std::size_t regionCount = set.regionCoords.size() / 4;
            while (r < regionCount &&
                   !(set.regionCoords[4 * r] == region[0] && set.regionCoords[4 * r + 1] == region[1] &&
                     set.regionCoords[4 * r + 2] == region[2] && set.regionCoords[4 * r + 3] == region[3]))
                ++r;
            if (r == regionCount)
                set.regionCoords.insert(set.regionCoords.end(), region, region + 4);
            if (set.faceRegions.size() < mesh.faces.size())
                set.faceRegions.resize(mesh.faces.size(), static_cast<std::uint32_t>(r));
            // Moves the box to the origin and stretches it to one unit: a v range of 0.25 to 0.75
            // becomes 0 to 1. An axis that already spans 0 to 1 is unchanged. The tiny limit
            // avoids dividing by zero when the box has no extent.
            mesh.translateUVs(layer, -placement.box.min[0], -placement.box.min[1]);
            mesh.scaleUVs(layer, du < 1e-25f ? 1.0f : 1.0f / du, dv < 1e-25f ? 1.0f : 1.0f / dv);
        } else {
            float u0 = 0.0f, u1 = 0.0f, v0 = 0.0f, v1 = 0.0f;
            referencedRange(mesh, layer, 0, u0, u1);
            referencedRange(mesh, layer, 1, v0, v1);
            // Goes from texture space to atlas space in order: into the unit tile and relative to
            // the box, then scaled, then offset. For u from 2.25 to 2.75 and a box starting at
            // 0.25, tu is -2.25, giving 0 to 0.5. Scaling by 256/1024 gives 0 to 0.125, and an x
            // of 12 adds 12/1024. Offsetting before scaling would shrink the offset too.
            const float tu = unitTileShift(u0, u1) - placement.box.min[0];
            const float tv = unitTileShift(v0, v1) - placement.box.min[1];
            if (tu != 0.0f || tv != 0.0f)
                mesh.translateUVs(layer, tu, tv);
            mesh.scaleUVs(layer, sW / aW, sH / aH);
            mesh.translateUVs(layer, px / aW, py / aH);
        }
    }
    // As with the mesh, the material is copied once per item, so atlas textures set for several
    // layers gather in one copy. This also runs for a layer without coordinates.
    auto material = context.outputs.materials.find(i);
    if (material == context.outputs.materials.end())
        material = context.outputs.materials.emplace(i, *context.materials[i]).first;
    convertLegacyTexture(material->second, layer, placement.atlas);
}

} // namespace util
