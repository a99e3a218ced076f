/*
 * Flattens finalized instances into one block of world-space meshes, with a record for each
 * instance saying which run of meshes is its own. Size estimates and texture use are gathered
 * along the way. Cache lookups are split off: packInstances only lists candidates by record index,
 * and markCachedElements later resolves them against the records of that same call.
 */
#include "i3s/FeaturePacking.h"

#include "common/UVMeasures.h"
#include "moxx/DataBackend.h"
#include "moxx/Geometry.h"
#include "moxx/Mesh.h"
#include "moxx/MeshBuilder.h"
#include "moxx/URI.h"

namespace i3s {

namespace {

std::uint64_t meshEstimate(const moxx::Mesh& mesh) {
    // Grows linearly with the faces: a mesh of 2 faces counts 280.
    return 132 * mesh.getFaceCount() + 16;
}

} // namespace

std::vector<InstanceRecord> packInstances(const std::vector<moxx::EncodePreparator::FinalizedInstance>& instances,
                                          const PackingTarget& target, CacheCandidates& candidates) {
    GeometryBlock& block = target.block;
    // The first feature (the only one per initial shape) sizes the block from the prepared
    // meshes, so that packing allocates each list once; later ones grow it geometrically.
    if (block.meshCount() == 0) {
        std::vector<const moxx::Mesh*> all;
        for (const auto& instance : instances)
            if (instance.getGeometry())
                for (const auto& mesh : instance.getGeometry()->getMeshes())
                    if (mesh)
                        all.push_back(mesh.get());
        block.reserve(all);
    }
    std::vector<InstanceRecord> records;
    records.reserve(instances.size());
    for (const auto& instance : instances) {
        // An instance without geometry still gets its record, so record indices match instance
        // indices.
        InstanceRecord& record = records.emplace_back();
        const auto& geometry = instance.getGeometry();
        if (!geometry)
            continue;
        record.hasGeometry = true;
        // The cache holds no invalid URI, the one rule-made geometry carries.
        std::shared_ptr<moxx::URI> uri = geometry->getURI();
        if (uri && uri->isValid() && uri->getScheme() != L"builtin")
            candidates.emplace_back(records.size() - 1, std::move(uri));
        // The run is measured by the block's own count, so skipped meshes do not enter it: a block
        // that goes from 5 to 7 meshes gives meshBegin 5 and meshCount 2.
        record.meshBegin = static_cast<std::uint32_t>(block.meshCount());
        const auto& meshes = geometry->getMeshes();
        const auto& materials = instance.getMaterials();
        const Placement placement(instance.getTransformation());
        for (std::size_t i = 0; i < meshes.size(); ++i) {
            if (!meshes[i])
                continue;
            const moxx::Mesh& mesh = *meshes[i];
            // A mesh beyond the end of the material list is packed with a null material and adds
            // no textures.
            const std::shared_ptr<moxx::Material>& material = i < materials.size() ? materials[i] : nullptr;
            target.geometryEstimate += meshEstimate(mesh);
            if (material)
                target.textures.add(material, common::uvBoundingBox(mesh), common::estimateUVScale(mesh));
            // Checked after the estimate and the textures, which therefore cover every mesh
            // present even once a conversion has failed.
            if (target.conversionFailure)
                continue;
            try {
                // True means the block took the mesh with its placement applied; otherwise a
                // transformed copy is built and appended.
                if (block.appendPlaced(mesh, placement, material))
                    continue;
                const std::shared_ptr<moxx::Mesh> world =
                    moxx::MeshBuilder(mesh, instance.getTransformation()).createShared();
                block.append(*world, material);
            } catch (...) {
                // Later meshes are skipped from here on, so the first failure is the one kept.
                target.conversionFailure = std::current_exception();
            }
        }
        record.meshCount = static_cast<std::uint32_t>(block.meshCount()) - record.meshBegin;
    }
    return records;
}

void markCachedElements(std::vector<InstanceRecord>& records, const CacheCandidates& candidates, mox::Cache* cache) {
    for (const auto& [index, uri] : candidates)
        records[index].ownElement = moxx::DataBackend::isCached(cache, mox::CT_GEOMETRY, uri);
}

} // namespace i3s
