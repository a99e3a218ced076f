#include "i3s/MergeableNodeContent.h"

#include "i3s/I3SEncoderState.h"
#include "i3s/Layer.h"
#include "i3s/MaterialDefinition.h"
#include "i3s/Store.h"

#include "common/UVMeasures.h"
#include "moxx/DataBackend.h"
#include "moxx/Geometry.h"
#include "moxx/Material.h"
#include "moxx/Mesh.h"
#include "moxx/MeshBuilder.h"
#include "moxx/Texture.h"
#include "moxx/URI.h"

#include <stdexcept>

namespace i3s {

using Instance = moxx::EncodePreparator::FinalizedInstance;

struct MergeableNodeContent::Details {
    Layer* layer;
    bool backfaceCulling;
    std::shared_ptr<moxx::EncodePreparator> sharedPreparator;
    std::map<std::uint64_t, std::vector<Instance>> instancesByFeature;
    std::map<std::uint64_t, std::shared_ptr<moxx::Reports>> reportsByFeature;
    std::map<std::uint64_t, std::uint64_t> initialShapeByFeature;
    std::vector<NodeMeshBundle> bundles;
};

namespace {

std::uint64_t meshEstimate(const moxx::Mesh& mesh) {
    return 132 * mesh.getFaceCount() + 16;
}

const std::shared_ptr<moxx::Texture>* firstDiffuse(const moxx::Material& m) {
    const auto& maps = m.diffuseMap();
    return maps.empty() ? nullptr : &maps.front();
}

template <typename List> void mergeReportTypes(AttributeManager::ReportTypes& types, const List& list,
                                               mox::Attributable::PrimitiveType type) {
    for (const auto& [key, value] : list) {
        if (!key)
            continue;
        const auto [it, inserted] = types.emplace(*key, type);
        if (!inserted && it->second != type)
            throw std::runtime_error("Two reports with same name cannot have different types");
    }
}

} // namespace

bool MaterialGroupLess::operator()(const std::shared_ptr<moxx::Material>& a,
                                   const std::shared_ptr<moxx::Material>& b) const {
    if (a == b)
        return false;
    if (!a || !b)
        return !a;
    const auto* ta = firstDiffuse(*a);
    const auto* tb = firstDiffuse(*b);
    const bool va = ta != nullptr && *ta && (*ta)->isValid();
    const bool vb = tb != nullptr && *tb && (*tb)->isValid();
    if (va != vb)
        return !va;
    if (va && (*ta)->getFormat() != (*tb)->getFormat())
        return (*ta)->getFormat() < (*tb)->getFormat();
    const bool oa = a->opacity() == 1.0;
    const bool ob = b->opacity() == 1.0;
    if (oa != ob)
        return oa;
    if (a->reflectivity() != b->reflectivity())
        return a->reflectivity() < b->reflectivity();
    if (a->shininess() != b->shininess())
        return a->shininess() < b->shininess();
    const std::vector<double>& sa = a->specularColor();
    const std::vector<double>& sb = b->specularColor();
    for (std::size_t i = 0; i < 3 && i < sa.size() && i < sb.size(); ++i)
        if (sa[i] != sb[i])
            return sa[i] < sb[i];
    return false;
}

std::vector<MaterialTextureRecord>
summarizeMaterialTextures(const std::vector<std::shared_ptr<moxx::Material>>& materials,
                          const std::vector<std::shared_ptr<moxx::Mesh>>& meshes,
                          const common::TextureAtlas::MaterialComparator& comparator) {
    std::map<std::shared_ptr<moxx::Material>, MaterialTextureRecord, common::TextureAtlas::MaterialComparator>
        summary(comparator);
    for (std::size_t i = 0; i < meshes.size() && i < materials.size(); ++i) {
        if (!meshes[i] || !materials[i])
            continue;
        const common::TextureAtlas::UVBox box = common::uvBoundingBox(*meshes[i]);
        const std::array<double, 2> s = common::estimateUVScale(*meshes[i]);
        const auto it = summary.find(materials[i]);
        if (it == summary.end()) {
            const double positive = (s[0] > 0 ? 1 : 0) + (s[1] > 0 ? 1 : 0);
            const double scale = positive > 0 ? ((s[0] > 0 ? s[0] : 0) + (s[1] > 0 ? s[1] : 0)) / positive : 0.0;
            summary.emplace(materials[i], MaterialTextureRecord{materials[i], box, scale, 1});
            continue;
        }
        MaterialTextureRecord& r = it->second;
        for (int k = 0; k < 3; ++k) {
            r.uvBox.min[k] = std::min(r.uvBox.min[k], box.min[k]);
            r.uvBox.max[k] = std::max(r.uvBox.max[k], box.max[k]);
        }
        r.scale += 0.5 * (s[0] + s[1]);
        ++r.count;
    }
    std::vector<MaterialTextureRecord> out;
    out.reserve(summary.size());
    for (auto& [material, record] : summary)
        out.push_back(std::move(record));
    return out;
}

MergeableNodeContent::MergeableNodeContent(mox::Cache* cache, I3SEncoderState* encoderContext, bool backfaceCulling,
                                           Layer* layer)
    : cache(cache), encoderContext(encoderContext), details(new Details{layer, backfaceCulling, {}, {}, {}, {}, {}}) {}

MergeableNodeContent::~MergeableNodeContent() = default;

std::shared_ptr<moxx::EncodePreparator>& MergeableNodeContent::sharedPreparator() {
    return details->sharedPreparator;
}

void MergeableNodeContent::fill(moxx::EncodePreparator& preparator, std::size_t initialShapeIndex,
                                const std::shared_ptr<moxx::Reports>& reports) {
    const std::uint64_t id = details->layer->nextFeatureId++;
    details->initialShapeByFeature[id] = initialShapeIndex;
    moxx::BoundingBox box;
    preparator.computeBoundingBox(box);
    boundingBox.add(box);
    preparator.fetchFinalizedInstances(details->instancesByFeature[id], encoderContext->preparationFlags,
                                       encoderContext->callbacks);
    preparator.clear();
    details->reportsByFeature.emplace(id, reports);
    if (reports) {
        mergeReportTypes(reportTypes, reports->bools, mox::Attributable::PT_BOOL);
        mergeReportTypes(reportTypes, reports->floats, mox::Attributable::PT_FLOAT);
        mergeReportTypes(reportTypes, reports->strings, mox::Attributable::PT_STRING);
    }
}

void MergeableNodeContent::addLeafShape(const std::shared_ptr<moxx::Shape>& shape, std::size_t initialShapeIndex,
                                        const mox::AttributeMap* preparatorArgument,
                                        const std::shared_ptr<moxx::Reports>& reports) {
    const auto preparator = encoderContext->createPreparator();
    preparator->add(cache, shape, preparatorArgument, nullptr);
    fill(*preparator, initialShapeIndex, reports);
}

void MergeableNodeContent::addInitialShape(const moxx::InitialShape* initialShape, std::size_t initialShapeIndex,
                                           const std::shared_ptr<moxx::Reports>& reports) {
    const auto preparator = encoderContext->createPreparator();
    preparator->add(cache, initialShape, initialShapeIndex);
    fill(*preparator, initialShapeIndex, reports);
}

void MergeableNodeContent::finishInitialShape(std::size_t initialShapeIndex,
                                              const std::shared_ptr<moxx::Reports>& reports) {
    const std::shared_ptr<moxx::EncodePreparator> preparator = std::move(details->sharedPreparator);
    details->sharedPreparator.reset();
    if (!preparator || preparator->getMemoryEstimate(false) == 0)
        return;
    fill(*preparator, initialShapeIndex, reports);
}

void MergeableNodeContent::unite(const std::shared_ptr<IMergeableNodeContent>& otherContent) {
    const auto* other = dynamic_cast<const MergeableNodeContent*>(otherContent.get());
    if (other == nullptr || other == this)
        return;
    if (other->converted)
        throw std::runtime_error("Cannot unite with mesh - only with shape possible");
    for (const auto& [id, instances] : other->details->instancesByFeature)
        details->instancesByFeature.emplace(id, instances);
    for (const auto& [id, index] : other->details->initialShapeByFeature)
        details->initialShapeByFeature.emplace(id, index);
    for (const auto& [id, reports] : other->details->reportsByFeature)
        details->reportsByFeature.emplace(id, reports);
}

bool MergeableNodeContent::hasInstances() const {
    for (const auto& [id, instances] : details->instancesByFeature)
        if (!instances.empty())
            return true;
    return false;
}

std::size_t MergeableNodeContent::featureCount() const {
    return details->instancesByFeature.size();
}

const std::vector<Instance>* MergeableNodeContent::instancesOf(std::uint64_t featureId) const {
    const auto it = details->instancesByFeature.find(featureId);
    return it != details->instancesByFeature.end() ? &it->second : nullptr;
}

std::uint64_t MergeableNodeContent::getSizeEstimate() const {
    std::uint64_t geometry = 0;
    for (const auto& [id, instances] : details->instancesByFeature)
        for (const Instance& instance : instances)
            if (instance.getGeometry())
                for (const auto& mesh : instance.getGeometry()->getMeshes())
                    if (mesh)
                        geometry += meshEstimate(*mesh);
    return std::max<std::uint64_t>(geometry, estimateAtlasArea());
}

std::uint32_t MergeableNodeContent::estimateAtlasArea() const {
    std::vector<std::shared_ptr<moxx::Material>> materials;
    std::vector<std::shared_ptr<moxx::Mesh>> meshes;
    for (const auto& [id, instances] : details->instancesByFeature)
        for (const Instance& instance : instances) {
            if (!instance.getGeometry())
                continue;
            const auto& instanceMeshes = instance.getGeometry()->getMeshes();
            for (std::size_t i = 0; i < instanceMeshes.size(); ++i) {
                meshes.push_back(instanceMeshes[i]);
                materials.push_back(i < instance.getMaterials().size() ? instance.getMaterials()[i] : nullptr);
            }
        }
    const common::TextureAtlas::MaterialComparator comparator;
    std::vector<common::TextureAtlas::AtlasItem> items;
    for (const MaterialTextureRecord& r : summarizeMaterialTextures(materials, meshes, comparator))
        items.push_back({r.material, r.uvBox, r.scale, static_cast<double>(r.count)});
    if (items.empty())
        return 0;
    // The node atlas settings, without reduction by texel density.
    common::TextureAtlas::SingleAtlasPacker packer;
    packer.margin = 22;
    packer.minCellSize = 32;
    packer.minTextureSize = 10;
    packer.maxAtlasSize = 2048;
    packer.maxTextureSize = 2048 - 22;
    packer.texelSize = 0.0;
    const std::vector<common::TextureAtlas::PackedAtlas> atlases = packer.pack(common::TextureAtlas::createItemViews(items));
    std::uint32_t area = 0;
    if (!atlases.empty())
        for (const common::TextureAtlas::Cell& cell : atlases.front().cells)
            if (cell.page == 0)
                area += (cell.x1 - cell.x0) * (cell.y1 - cell.y0);
    return area;
}

std::vector<NodeMeshBundle> MergeableNodeContent::getMeshes() {
    struct FeatureRecord {
        std::shared_ptr<moxx::Reports> reports;
        std::vector<ElementInput> elements;
        std::uint64_t featureId;
    };
    using ElementLists = std::map<std::uint64_t, ElementInput>;
    const auto reportsCopy = details->reportsByFeature;
    std::map<std::shared_ptr<moxx::Material>, std::vector<FeatureRecord>, MaterialGroupLess> groups;
    for (const auto& [featureId, instances] : details->instancesByFeature) {
        // groupByMaterial: asset instances each get an element of their own, generated geometry
        // shares one element per feature.
        std::map<std::shared_ptr<moxx::Material>, ElementLists, MaterialGroupLess> byMaterial;
        bool sharedDrawn = false;
        std::uint64_t sharedElement = 0;
        for (const Instance& instance : instances) {
            const auto& geometry = instance.getGeometry();
            if (!geometry)
                continue;
            const std::shared_ptr<moxx::URI> uri = geometry->getURI();
            std::uint64_t elementId;
            if (uri && uri->getScheme() != L"builtin" &&
                moxx::DataBackend::isCached(cache, mox::CT_GEOMETRY, uri)) {
                elementId = details->layer->nextElementId++;
            } else {
                if (!sharedDrawn) {
                    sharedElement = details->layer->nextElementId++;
                    sharedDrawn = true;
                }
                elementId = sharedElement;
            }
            const auto& meshes = geometry->getMeshes();
            for (std::size_t i = 0; i < meshes.size(); ++i) {
                if (!meshes[i])
                    continue;
                const auto& material = i < instance.getMaterials().size() ? instance.getMaterials()[i] : nullptr;
                ElementInput& element = byMaterial[material][elementId];
                element.elementId = elementId;
                element.meshes.push_back(moxx::MeshBuilder(*meshes[i], instance.getTransformation()).createShared());
                element.materials.push_back(material);
            }
        }
        const auto reports = reportsCopy.find(featureId);
        for (auto& [material, elements] : byMaterial) {
            FeatureRecord record{reports != reportsCopy.end() ? reports->second : nullptr, {}, featureId};
            for (auto& [elementId, element] : elements)
                record.elements.push_back(std::move(element));
            groups[material].push_back(std::move(record));
        }
    }
    details->bundles.clear();
    details->bundles.reserve(groups.size());
    for (auto& [material, records] : groups) {
        std::set<std::uint64_t> initialShapes;
        FeatureInputs inputs;
        std::vector<std::shared_ptr<moxx::Reports>> reports;
        for (FeatureRecord& record : records) {
            initialShapes.insert(details->initialShapeByFeature.at(record.featureId));
            reports.push_back(record.reports);
            inputs.push_back({record.featureId, std::move(record.elements)});
        }
        NodeMeshBundle bundle;
        bundle.mesh = std::make_shared<I3sMesh>(inputs, std::move(initialShapes), store->getCoordinateSystem());
        bundle.attributes = store->getAttributeManager().createStorage(reports, bundle.mesh->getFeatureIds());
        bundle.material = std::make_shared<MaterialDefinition>(inputs, details->backfaceCulling);
        details->bundles.push_back(std::move(bundle));
    }
    converted = true;
    return details->bundles;
}

} // namespace i3s
