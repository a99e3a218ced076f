/*
 * Gathers the materials and mesh blocks of a node into one definition, derives its blending, atlas
 * texture and layer material from them, and writes these as JSON. A definition holds pairs of
 * material and mesh directly, through a shared source mesh, or through the definitions of child
 * nodes in parts; visitPairs hides the difference from the code that reads them. Opacity is
 * settled on construction or after merging, while the texture waits for ensureTexture, which also
 * fills the key that decides the layer material's index. Equal keys get one number in the
 * registry, and the layer functions at the end write the keys and the texture sets they refer to
 * by fixed ids.
 */
#include "i3s/MaterialDefinition.h"

#include "i3s/BinaryTexture.h"
#include "i3s/GeometryArena.h"
#include "i3s/MergeableNodeContent.h"
#include "i3s/OrderedDraws.h"
#include "i3s/Store.h"
#include "i3s/TreeNode.h"

#include "common/JsonNumbers.h"
#include "moxx/Material.h"
#include "moxx/Texture.h"

#include <tuple>
#include <unordered_set>

namespace i3s {

namespace TA = common::TextureAtlas;

namespace {

// The material objects a walk over pairs has met: what the walk asks of a material depends on
// the material alone, and most pairs of a definition share a few objects.
class MetMaterials {
public:
    bool firstTime(const moxx::Material* m) {
        // Runs of one material skip the hash lookup. For A, A, B, A the answers are true, false,
        // true, false, and only the second A ends here; the last one is found in the set. Callers
        // pass no null, which would match the initial value of last.
        if (m == last)
            return false;
        last = m;
        return met.insert(m).second;
    }

private:
    const moxx::Material* last = nullptr;
    std::unordered_set<const moxx::Material*> met;
};

// Null entries and invalid textures do not count, so a list of nothing else is the same as an
// empty one.
bool hasValidTexture(const std::vector<std::shared_ptr<moxx::Texture>>& textures) {
    for (const auto& t : textures)
        if (t && t->isValid())
            return true;
    return false;
}

// The output has exactly three numbers whatever the length of the input: {0.2, 0.4} gives 0.2,
// 0.4, 0, an empty list gives three zeros, and a fourth value is dropped.
void writeFirstThree(JsonWriter& json, const char* key, const std::vector<double>& values) {
    json.Key(key);
    json.StartArray();
    for (std::size_t i = 0; i < 3; ++i)
        common::json::writeDouble(json, i < values.size() ? values[i] : 0.0);
    json.EndArray();
}

void writeTextureReference(JsonWriter& json, const char* key, int textureSet) {
    json.Key(key);
    json.StartObject();
    json.Key("textureSetDefinitionId");
    json.Int(textureSet);
    json.Key("texCoord");
    json.Int(0);
    json.EndObject();
}

} // namespace

// Flattens the inputs into two parallel lists that visitPairs joins by position. The first
// material alone decides semiTransparent and may be null. computeOpacityKind comes last because it
// needs both the filled lists and semiTransparent. The node is not set here, yet ensureTexture and
// writeMaterialJson need it.
MaterialDefinition::MaterialDefinition(const FeatureInputs& features, bool backfaceCulling)
    : cullBack(backfaceCulling) {
    for (const FeatureInput& f : features)
        for (const ElementInput& e : f.elements) {
            materials.insert(materials.end(), e.materials.begin(), e.materials.end());
            meshes.insert(meshes.end(), e.meshes.begin(), e.meshes.end());
        }
    if (!materials.empty())
        material = materials.front();
    semiTransparent = material && material->opacity() < 1.0;
    computeOpacityKind();
}

// Copies no pairs: the definition shares the mesh and reads its entries on each visit. Elements
// about to leave that mesh therefore have to be copied out first, with detachFrom.
MaterialDefinition::MaterialDefinition(std::shared_ptr<const I3sMesh> mesh, bool backfaceCulling)
    : source(std::move(mesh)), cullBack(backfaceCulling) {
    // The first material of the list, as for a definition made from its inputs.
    const auto firstMaterial = [this]() -> std::shared_ptr<moxx::Material> {
        for (const auto& [featureId, elements] : source->features)
            for (const auto& [elementId, entries] : elements)
                if (!entries.empty())
                    return source->materialOf(entries.front());
        return nullptr;
    };
    material = firstMaterial();
    semiTransparent = material && material->opacity() < 1.0;
    computeOpacityKind();
}

// Takes over the appearance but not the pairs, parts, source or texture. mergeChildContent relies
// on this: it copies the definition of the largest child and then adds all contributing children
// as parts, the largest included, so copied pairs would be visited twice.
MaterialDefinition::MaterialDefinition(const MaterialDefinition& source, TreeNode* node, std::uint64_t id)
    : node(node), material(source.material), index(source.index), id(id), semiTransparent(source.semiTransparent),
      blend(source.blend), cullBack(source.cullBack), opacityKind(source.opacityKind) {}

// Visits the definition's own pairs, then those of its source, then each part with everything
// below it before the next part. With parts A and B, where A has part A1, the order is this, A,
// A1, B. The order matters, since ensureTexture takes the first pair's material for the layer
// values.
void MaterialDefinition::visitPairs(const PairVisitor& visit) const {
    const auto visitOwn = [&](const MaterialDefinition& d) {
        for (std::size_t i = 0; i < d.meshes.size() && i < d.materials.size(); ++i)
            visit(d.materials[i], d.meshes[i].block.get(), d.meshes[i].index);
        if (d.source)
            for (const auto& [featureId, elements] : d.source->features)
                for (const auto& [elementId, entries] : elements)
                    for (const I3sMesh::Entry& e : entries)
                        visit(d.source->materialOf(e), e.block, e.index);
    };
    // The definitions nest as deep as the node tree: walked with a stack of our own.
    std::vector<std::pair<const MaterialDefinition*, std::size_t>> stack{{this, 0}};
    visitOwn(*this);
    while (!stack.empty()) {
        auto& [definition, next] = stack.back();
        if (next == definition->parts.size()) {
            stack.pop_back();
            continue;
        }
        // The position moves on before the push below, which may reallocate the stack and leave
        // definition and next dangling. Neither is used after it in this round.
        const MaterialDefinition* part = definition->parts[next++].get();
        visitOwn(*part);
        stack.emplace_back(part, 0);
    }
}

// Counts pairs, not distinct materials: one material on three meshes counts three times, and a
// null material counts too.
std::size_t MaterialDefinition::materialCount() const {
    std::size_t count = 0;
    visitPairs([&](const std::shared_ptr<moxx::Material>&, const GeometryBlock*, std::uint32_t) { ++count; });
    return count;
}

// Copies the pairs out of the source before elements are removed from it, so that the definition
// still covers what the node budget cuts. reduceContent calls it ahead of its removeElement loop.
// Any other mesh than the source is left alone, which also makes a second call harmless.
void MaterialDefinition::detachFrom(const I3sMesh& mesh) {
    if (source.get() != &mesh)
        return;
    for (const auto& [featureId, elements] : source->features)
        for (const auto& [elementId, entries] : elements)
            for (const I3sMesh::Entry& e : entries) {
                materials.push_back(source->materialOf(e));
                meshes.push_back(source->meshRefOf(e));
            }
    // Without this, visitPairs would report the remaining entries twice, once from the lists and
    // once from the source.
    source.reset();
}

// The kind is 1 unless some material has a valid opacity map in RGB8 or RGBA8, which makes it 2;
// maps in other formats leave it at 1. Blending follows from kind 2 or from a first material with
// opacity below 1.
void MaterialDefinition::computeOpacityKind() {
    opacityKind = 1;
    MetMaterials met;
    visitPairs([&](const std::shared_ptr<moxx::Material>& m, const GeometryBlock*, std::uint32_t) {
        if (!m || !met.firstTime(m.get()))
            return;
        for (const auto& t : m->opacityMap())
            if (t && t->isValid() && (t->getFormat() == moxx::Texture::RGB8 || t->getFormat() == moxx::Texture::RGBA8))
                opacityKind = 2;
    });
    blend = semiTransparent || opacityKind == 2;
}

// Replaces the kind copied from the largest child by that of all parts, without walking their
// pairs. If the largest has kind 1 and a small one kind 2, the result is 2 and blend is on. It has
// to run after the last part is added; semiTransparent stays as copied from the largest.
void MaterialDefinition::uniteOpacityKinds() {
    opacityKind = 1;
    for (const auto& part : parts)
        if (part->opacityKind == 2)
            opacityKind = 2;
    blend = semiTransparent || opacityKind == 2;
}

void MaterialDefinition::ensureTexture() {
    if (texture)
        return;
    OrderedDraws draws(*node->store, false);
    ensureTexture(draws);
}

// What one pass over the pairs collects for the texture and the layer key. It is kept after the
// pass only where a node above can build on it.
struct MaterialDefinition::TextureWalk {
    explicit TextureWalk(const common::TextureAtlas::MaterialComparator& comparator) : summary(comparator) {}
    MaterialTextureSummary summary;
    // The material of the first mesh (null for none or a mesh without one), once there is one.
    const moxx::Material* first = nullptr;
    bool firstSeen = false;
    // Over the materials met: any occlusion map, any metallic or roughness map, any material at
    // all, and whether all of them share the first one's metallic and roughness values.
    bool occlusionMaps = false;
    bool metallicRoughnessMaps = false;
    bool anyMaterial = false;
    bool uniform = true;
    double metallic = 0.0, roughness = 0.0;

    // Expects each material once, though repeats would only cost time. The first one sets the
    // values to compare with: metallic 0 followed by 0.5 makes uniform false, and nothing sets it
    // back.
    void meet(const moxx::Material& m) {
        occlusionMaps = occlusionMaps || hasValidTexture(m.occlusionMap());
        metallicRoughnessMaps =
            metallicRoughnessMaps || hasValidTexture(m.metallicMap()) || hasValidTexture(m.roughnessMap());
        if (!anyMaterial) {
            anyMaterial = true;
            metallic = m.metallic();
            roughness = m.roughness();
        } else if (m.metallic() != metallic || m.roughness() != roughness) {
            uniform = false;
        }
    }
    // Whether some material met has other metallic or roughness values than `of`.
    bool differsFrom(const moxx::Material& of) const {
        return anyMaterial && (!uniform || metallic != of.metallic() || roughness != of.roughness());
    }
    // As walking the meshes of the parts one after the other, when each part kept its walk: the
    // summary folds theirs in, and the values met are theirs together.
    bool buildOn(const std::vector<std::shared_ptr<const MaterialDefinition>>& parts) {
        // All parts are checked before any is folded in. A refusal thus leaves this walk empty,
        // and ensureTexture can fill it from the pairs without counting anything twice.
        for (const auto& part : parts)
            if (!part->textureWalk || !part->textureWalk->summary.replayable())
                return false;
        for (const auto& part : parts) {
            const TextureWalk& w = *part->textureWalk;
            summary.replay(w.summary);
            if (!firstSeen && w.firstSeen) {
                firstSeen = true;
                first = w.first;
            }
            occlusionMaps = occlusionMaps || w.occlusionMaps;
            metallicRoughnessMaps = metallicRoughnessMaps || w.metallicRoughnessMaps;
            if (w.anyMaterial && !anyMaterial) {
                anyMaterial = true;
                metallic = w.metallic;
                roughness = w.roughness;
                uniform = w.uniform;
            } else if (w.anyMaterial) {
                // Two parts that are uniform in themselves may still differ: one with roughness
                // 0.2 throughout and one with 0.8 give false here.
                uniform = uniform && w.uniform && w.metallic == metallic && w.roughness == roughness;
            }
        }
        return true;
    }
};

void MaterialDefinition::ensureTexture(OrderedDraws& draws) {
    if (texture)
        return;
    Store& store = *node->store;
    auto walk = std::make_shared<TextureWalk>(store.getMaterialComparator());
    // Set before anything is added, as a walk that is kept has to be replayable for the node
    // above.
    if (node->keepsTextureWalk)
        walk->summary.keepShares();
    MetMaterials met;
    // buildOn covers the parts alone, so a definition with pairs of its own or a source goes
    // through all pairs instead. The same happens when some part kept no walk.
    if (!meshes.empty() || source || !walk->buildOn(parts)) {
        GeometryArena& arena = *store.getGeometryArena();
        std::size_t read = 0;
        // One walk: the texture's summary and the maps and values the layer definition tells apart.
        visitPairs([&](const std::shared_ptr<moxx::Material>& m, const GeometryBlock* block, std::uint32_t mesh) {
            if (block && m)
                walk->summary.add(m, block->uvBox(mesh), block->uvScale(mesh));
            // An upper level reads the UVs of its whole subtree: what it has read can go.
            if (++read % 4096 == 0)
                arena.dropResident();
            // The first pair counts even if its material is null. The key then keeps its default
            // factors unless a texture sets them to 1.
            if (!walk->firstSeen) {
                walk->firstSeen = true;
                walk->first = m.get();
            }
            // The summary above needs every pair, because UV boxes differ from mesh to mesh, but
            // maps and values belong to the material and are looked at once.
            if (m && met.firstTime(m.get()))
                walk->meet(*m);
        });
    }
    // Copied out here because the walk may be moved into textureWalk below, after which the local
    // pointer is null.
    const moxx::Material* first = walk->first;
    const bool occlusionMaps = walk->occlusionMaps;
    const bool metallicRoughnessVaries =
        walk->metallicRoughnessMaps || (first != nullptr && walk->differsFrom(*first));
    texture = std::make_shared<BinaryTexture>(node, walk->summary.records(), opacityKind, draws);
    if (node->keepsTextureWalk) {
        walk->summary.releaseLookups();
        textureWalk = std::move(walk);
    }
    LayerMaterialKey key;
    key.blend = blend;
    key.cullBack = cullBack;
    key.colorKind = texture->getColorKind();
    key.hasNormalTexture = texture->isSlotUsed(TA::NORMAL);
    // Occlusion shares an atlas slot with roughness and metallic, so a used slot does not tell
    // which of them is present. The flags from the walk do.
    key.hasOcclusionTexture = texture->isSlotUsed(TA::ROUGHNESS_METALLIC) && occlusionMaps;
    key.hasMetallicRoughnessTexture = texture->isSlotUsed(TA::ROUGHNESS_METALLIC) && metallicRoughnessVaries;
    key.hasEmissiveTexture = texture->isSlotUsed(TA::EMISSIVE);
    // With a texture the values come from its pixels, and factors of 1 leave them unscaled. It
    // also lets definitions that differ only in their first material's values share a key.
    if (key.hasMetallicRoughnessTexture) {
        key.metallic = 1.0;
        key.roughness = 1.0;
    } else if (first != nullptr) {
        key.metallic = first->metallic();
        key.roughness = first->roughness();
    }
    if (key.hasEmissiveTexture)
        key.emissive = {1.0, 1.0, 1.0};
    else if (first != nullptr)
        key.emissive = first->emissiveColor();
    // The index goes through draws, so that nodes finalised side by side are still numbered in the
    // order of the tree walk.
    draws.layerMaterial(key, index);
}

// Needs node for the page index that makes the name. Without a material the colours and factors
// are written as zeros, while diffuse is white in either case.
void MaterialDefinition::writeMaterialJson(JsonWriter& json) const {
    const std::string name = "DefaultMaterial" + std::to_string(node->pageIndex);
    json.Key(name.c_str());
    json.StartObject();
    writeString(json, "name", name);
    writeString(json, "type", "standard");
    json.Key("params");
    json.StartObject();
    json.Key("vertexRegions");
    json.Bool(true);
    json.Key("vertexColors");
    json.Bool(true);
    json.Key("useVertexColorAlpha");
    json.Bool(semiTransparent);
    json.Key("transparency");
    json.Int(0);
    json.Key("reflectivity");
    common::json::writeDouble(json, material ? material->reflectivity() : 0.0);
    json.Key("shininess");
    common::json::writeDouble(json, material ? material->shininess() : 0.0);
    writeFirstThree(json, "ambient", material ? material->ambientColor() : std::vector<double>{});
    writeFirstThree(json, "diffuse", {1.0, 1.0, 1.0});
    writeFirstThree(json, "specular", material ? material->specularColor() : std::vector<double>{});
    writeString(json, "renderMode", "solid");
    json.Key("castShadows");
    json.Bool(true);
    json.Key("receiveShadows");
    json.Bool(true);
    writeString(json, "cullFace", cullBack ? "back" : "none");
    json.EndObject();
    json.EndObject();
}

// Both sides must list the same fields in the same order. Keys that differ only in a field left
// out here would count as equal and share one layer material.
bool LayerMaterialKey::operator<(const LayerMaterialKey& o) const {
    return std::tie(blend, cullBack, colorKind, hasNormalTexture, hasOcclusionTexture, hasMetallicRoughnessTexture,
                    hasEmissiveTexture, metallic, roughness, emissive) <
           std::tie(o.blend, o.cullBack, o.colorKind, o.hasNormalTexture, o.hasOcclusionTexture,
                    o.hasMetallicRoughnessTexture, o.hasEmissiveTexture, o.metallic, o.roughness, o.emissive);
}

std::uint64_t LayerMaterialRegistry::registerKey(const LayerMaterialKey& key) {
    // emplace leaves a known key's number alone, so A, B, A yields the numbers n, n + 1, n. The
    // counter moves only on insertion, which keeps the numbers free of gaps.
    const auto [it, inserted] = indices.emplace(key, nextIndex);
    if (inserted)
        ++nextIndex;
    return it->second;
}

std::vector<LayerMaterialKey> LayerMaterialRegistry::listLayerMaterials() const {
    // The map runs in key order, so each key is placed by its number. This relies on the numbers
    // being exactly 0 to size - 1.
    std::vector<LayerMaterialKey> keys(indices.size());
    for (const auto& [key, index] : indices)
        keys[index] = key;
    return keys;
}

void writeLayerMaterial(JsonWriter& json, const LayerMaterialKey& key) {
    json.StartObject();
    // Blending wins over the colour kind: kind 2 gives "mask" only when blend is off, and other
    // kinds give "opaque".
    writeString(json, "alphaMode", key.blend ? "blend" : key.colorKind == 2 ? "mask" : "opaque");
    json.Key("doubleSided");
    json.Bool(false);
    writeString(json, "cullFace", key.cullBack ? "back" : "none");
    if (key.hasNormalTexture)
        writeTextureReference(json, "normalTexture", 4);
    // Set 2 serves occlusion here and metallic and roughness below, matching their common atlas
    // slot. These ids are positions in the layer's texture set list, so that list and these
    // numbers must change together.
    if (key.hasOcclusionTexture)
        writeTextureReference(json, "occlusionTexture", 2);
    if (key.hasEmissiveTexture)
        writeTextureReference(json, "emissiveTexture", 3);
    writeFirstThree(json, "emissiveFactor", key.emissive);
    json.Key("pbrMetallicRoughness");
    json.StartObject();
    json.Key("baseColorFactor");
    json.StartArray();
    for (int i = 0; i < 4; ++i)
        json.Int(1);
    json.EndArray();
    // Kind 0 has no colour texture, kind 1 refers to set 0 and any other kind to set 1.
    if (key.colorKind != 0)
        writeTextureReference(json, "baseColorTexture", key.colorKind == 1 ? 0 : 1);
    if (key.hasMetallicRoughnessTexture) {
        json.Key("metallicFactor");
        json.Int(1);
        json.Key("roughnessFactor");
        json.Int(1);
        writeTextureReference(json, "metallicRoughnessTexture", 2);
    } else {
        json.Key("metallicFactor");
        common::json::writeDouble(json, key.metallic);
        json.Key("roughnessFactor");
        common::json::writeDouble(json, key.roughness);
    }
    json.EndObject();
    json.EndObject();
}

// Each set takes two consecutive numbers, the second for the dds form. A firstNumber of 0 gives
// the names "0" and "0_0_1"; 4 gives "0_0_4" and "0_0_5".
void writeTextureSetDefinition(JsonWriter& json, const char* firstFormat, int firstNumber) {
    const auto format = [&json](const std::string& name, const char* type) {
        json.StartObject();
        writeString(json, "name", name);
        writeString(json, "format", type);
        json.EndObject();
    };
    json.StartObject();
    json.Key("formats");
    json.StartArray();
    format(firstNumber == 0 ? std::string("0") : "0_0_" + std::to_string(firstNumber), firstFormat);
    format("0_0_" + std::to_string(firstNumber + 1), "dds");
    json.EndArray();
    json.Key("atlas");
    json.Bool(true);
    json.EndObject();
}

std::wstring SharedResource::getFolder() const {
    return owner->getFolder() + L"shared/";
}

void SharedResource::writeJson(JsonWriter& json, Writer& writer, ReportList&) {
    json.StartObject();
    json.Key("materialDefinitions");
    json.StartObject();
    material->writeMaterialJson(json);
    json.EndObject();
    json.Key("textureDefinitions");
    // A node whose texel size was never measured has no texture yet, and the next line
    // dereferences it. If there is one already, the call returns at once.
    material->ensureTexture();
    material->texture->writeTextureDefinitions(json);
    json.EndObject();
    material->texture->serialize(writer);
}

} // namespace i3s
