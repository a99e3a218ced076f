/*
 * Gives a mesh builder the materials of one geometry instance, together with the texture
 * coordinates their effects need, and then creates the mesh. For each face group the path leads
 * from the instance's binding to the material record and on to the effect, whose slots choose the
 * UV sets. A lookup that fails adds a warning and falls back to the default material, so the
 * import goes on.
 */
#include "collada/OCDAEImportWriter.h"

#include "moxx/Material.h"
#include "moxx/MaterialBuilder.h"
#include "moxx/Mesh.h"
#include "moxx/MeshBuilder.h"
#include "util/common/StringUtils.h"

#include <set>

namespace collada {

namespace {

using UVMaps = std::vector<std::map<std::uint32_t, std::uint32_t>>;

// Slots without a case of their own share set 0 and therefore also share that set's index map.
std::size_t uvSetOf(EffectTextureSlot slot) {
    switch (slot) {
    case SPECULAR: return 3;
    case OPACITY: return 4;
    default: return 0;
    }
}

void addSlotTextureCoordinates(EffectTextureSlot slot, moxx::MeshBuilder& builder,
                               const std::vector<std::pair<std::uint32_t, std::uint32_t>>& list,
                               const std::vector<double>& texCoords, UVMaps& uvMaps) {
    const std::size_t set = uvSetOf(slot);
    if (uvMaps.size() <= set)
        uvMaps.resize(set + 1);
    // Maps a source UV index to the index the builder returned, so a pair used by many faces is
    // added once per set. The maps last for all groups of one instance.
    std::map<std::uint32_t, std::uint32_t>& added = uvMaps[set];
    for (const auto& [face, k] : list) {
        // 2k + 1 in 64 bits: a UV index near 2^32 must not wrap into the array.
        if (2 * static_cast<std::uint64_t>(k) + 1 >= texCoords.size())
            continue;
        auto found = added.find(k);
        if (found == added.end())
            found = added.emplace(k, static_cast<std::uint32_t>(builder.addUVCoords(set, &texCoords[2 * std::size_t(k)])))
                        .first;
        builder.addFaceUVIndex(face, set, found->second);
    }
}

void bindTextureCoordinates(moxx::MeshBuilder& builder, const std::map<EffectTextureSlot, std::string>& slotTexcoords,
                            const std::map<std::string, std::size_t>& semanticToSet, const MaterialGroup& group,
                            const std::vector<double>& texCoords, UVMaps& uvMaps, ImportWarnings& warnings) {
    std::size_t unusedBindings = semanticToSet.size();
    for (const auto& [slot, texcoord] : slotTexcoords) {
        const std::vector<std::pair<std::uint32_t, std::uint32_t>>* list = nullptr;
        const auto bound = semanticToSet.find(texcoord);
        if (bound != semanticToSet.end()) {
            // Two lookups are needed: the semantic gives a set number, and the group maps that
            // number to a position in its own UV lists. The size test guards the access that
            // follows.
            const auto position = group.setToList.find(bound->second);
            if (position != group.setToList.end() && position->second < group.uvLists.size())
                list = &group.uvLists[position->second];
        }
        // A slot whose name leads to no list takes the group's set 0, if it has one. The map is
        // ordered, so looking at its first key is enough.
        if (!list && !group.setToList.empty() && group.setToList.begin()->first == 0 &&
            group.setToList.begin()->second < group.uvLists.size())
            list = &group.uvLists[group.setToList.begin()->second];
        if (!list)
            continue;
        addSlotTextureCoordinates(slot, builder, *list, texCoords, uvMaps);
        if (unusedBindings > 0)
            --unusedBindings;
    }
    // Two bindings with one slot served leave 1 here and raise the warning; raise adds its text
    // only once per decode.
    if (unusedBindings > 0)
        warnings.raise(ImportWarnings::TEXCOORD_BINDINGS_IGNORED);
}

} // namespace

void OCDAEImportWriter::bindMaterials(moxx::MeshBuilder& builder, const GeometryInstance& instance,
                                      const ConvertedGeometry& geometry,
                                      const std::shared_ptr<moxx::Material>& defaultMaterial) {
    // Clears the builder's materials first, so that a builder used for several instances starts
    // each one with an empty list.
    builder.resetMaterials();
    UVMaps uvMaps;
    static const std::map<EffectTextureSlot, std::string> NO_SLOTS;
    for (const MaterialGroup& group : geometry.groups) {
        std::shared_ptr<moxx::Material> material = defaultMaterial;
        const auto binding = instance.bindings.find(group.materialId);
        if (binding == instance.bindings.end()) {
            warnings.add(L"detected face material inconsistency, skipping face material with id " +
                         std::to_wstring(group.materialId));
        } else {
            const auto record = materials.find(binding->second.material);
            if (record == materials.end()) {
                warnings.add(L"detected material binding inconsistency for material id: " +
                             uniqueIdText(binding->second.material));
            } else {
                std::shared_ptr<moxx::Material> resolved = resolveMaterial(record->second);
                const auto effect = effects.find(record->second.effectId);
                // Coordinates are bound even when the material itself did not resolve. Without a
                // known effect the empty map serves no slot, so any bindings present count as
                // unused.
                bindTextureCoordinates(builder, effect != effects.end() ? effect->second.slotTexcoords : NO_SLOTS,
                                       binding->second.semanticToSet, group, geometry.texCoords, uvMaps, warnings);
                if (resolved)
                    material = std::move(resolved);
                else
                    warnings.add(L"detected effect binding inconsistency for material id: " +
                                 uniqueIdText(binding->second.material));
            }
        }
        // Runs once for every group, whatever failed above, so the materials are added in the
        // order of the groups. Skipping one would shift those after it.
        builder.addMaterial(material);
    }
}

// Turns a standard exception from the builder into a warning and a null result, so callers must be
// ready for null. A report without an exception becomes a warning too, and the mesh is still
// returned.
std::shared_ptr<moxx::Mesh> OCDAEImportWriter::createInstanceMesh(moxx::MeshBuilder& builder) {
    try {
        std::wstring report;
        std::shared_ptr<moxx::Mesh> mesh = builder.createShared(&report);
        if (!report.empty())
            warnings.add(report);
        return mesh;
    } catch (const std::exception& e) {
        warnings.add(L"mesh creation failed: " + util::StringUtils::toOSWide(e.what()));
        return nullptr;
    }
}

} // namespace collada
