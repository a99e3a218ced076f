#include "i3s/MergeableNodeContent.h"

#include "i3s/FeaturePacking.h"
#include "i3s/I3SEncoderState.h"
#include "i3s/Layer.h"
#include "i3s/MaterialDefinition.h"
#include "i3s/Store.h"

#include "moxx/Material.h"
#include "moxx/Texture.h"

#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace i3s {

using Instance = moxx::EncodePreparator::FinalizedInstance;

namespace {

struct FeatureGeometry {
    std::shared_ptr<const GeometryBlock> block;
    std::vector<InstanceRecord> instances;
};

} // namespace

struct MergeableNodeContent::Details {
    Layer* layer;
    bool backfaceCulling;
    std::shared_ptr<moxx::EncodePreparator> sharedPreparator;
    std::shared_ptr<GeometryBlock> block = std::make_shared<GeometryBlock>();
    std::map<std::uint64_t, FeatureGeometry> featuresById;
    std::map<std::uint64_t, std::shared_ptr<moxx::Reports>> reportsByFeature;
    std::map<std::uint64_t, std::uint64_t> initialShapeByFeature;
    std::vector<NodeMeshBundle> bundles;
    // Per bundle, its features' reports until the attribute storages are made.
    std::vector<std::vector<std::shared_ptr<moxx::Reports>>> bundleReports;
    // The estimates over the prepared (local) meshes, kept as they arrive.
    std::uint64_t geometryEstimate = 0;
    MaterialTextureSummary localTextures{common::TextureAtlas::MaterialComparator()};
    // A mesh that could not be moved to world space fails the conversion at finish, as it did
    // when meshes were converted there.
    std::exception_ptr conversionFailure;
    // The preparators' name namespaces while the initial shape is encoded.
    moxx::NamePreparator::NamespaceInfoPtr namespaces[2];
};

namespace {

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

namespace {

// A record's scale from its first mesh: the mean of the mesh's positive scales.
double firstScale(const std::array<double, 2>& s) {
    const double positive = (s[0] > 0 ? 1 : 0) + (s[1] > 0 ? 1 : 0);
    return positive > 0 ? ((s[0] > 0 ? s[0] : 0) + (s[1] > 0 ? s[1] : 0)) / positive : 0.0;
}

} // namespace

MaterialTextureSummary::MaterialTextureSummary(const common::TextureAtlas::MaterialComparator& comparator)
    : summary(comparator) {}

void MaterialTextureSummary::add(const std::shared_ptr<moxx::Material>& material,
                                 const common::TextureAtlas::UVBox& box, const std::array<double, 2>& s) {
    // Meshes in a row mostly share their material object: the last one is asked first.
    if (material.get() != lastObject || lastRecord == nullptr) {
        lastObject = material.get();
        lastRecord = &byObject[lastObject];
    }
    MaterialTextureRecord*& known = *lastRecord;
    if (keeping)
        for (int k = 0; k < 3; ++k)
            sawNaN = sawNaN || std::isnan(box.min[k]) || std::isnan(box.max[k]);
    if (known == nullptr) {
        const auto it = summary.find(material);
        if (it == summary.end()) {
            known = &summary.emplace(material, MaterialTextureRecord{material, box, firstScale(s), 1}).first->second;
            if (keeping)
                shares[known].first = s;
            return;
        }
        known = &it->second;
    }
    MaterialTextureRecord& r = *known;
    for (int k = 0; k < 3; ++k) {
        r.uvBox.min[k] = std::min(r.uvBox.min[k], box.min[k]);
        r.uvBox.max[k] = std::max(r.uvBox.max[k], box.max[k]);
    }
    const double share = 0.5 * (s[0] + s[1]);
    r.scale += share;
    ++r.count;
    if (keeping)
        keepShare(shares[&r], share, 1);
}

void MaterialTextureSummary::keepShare(Shares& kept, double share, std::uint32_t times) {
    // Equal to the bit, so that adding the run's value again gives each sum as it was.
    if (!kept.later.empty() && std::bit_cast<std::uint64_t>(kept.later.back().first) == std::bit_cast<std::uint64_t>(share) &&
        kept.later.back().second <= std::numeric_limits<std::uint32_t>::max() - times) {
        kept.later.back().second += times;
        return;
    }
    kept.later.emplace_back(share, times);
    if (++shareRuns > MAX_SHARE_RUNS) {
        // Too varied to keep: the summary is left to a walk of its meshes.
        keeping = false;
        shares.clear();
    }
}

void MaterialTextureSummary::replay(const MaterialTextureSummary& other) {
    for (const auto& [material, record] : other.summary) {
        const Shares& added = other.shares.at(&record);
        const auto it = summary.find(material);
        const bool fresh = it == summary.end();
        const double firstShare = 0.5 * (added.first[0] + added.first[1]);
        // A fresh record starts here with the other's first mesh too, and its later ones add in
        // their order, as the other's record did.
        MaterialTextureRecord& r = fresh ? summary.emplace(material, record).first->second : it->second;
        if (!fresh) {
            // Neither box holds a NaN: folding the minimum and maximum of the other's meshes at
            // once keeps the first of equal values, as folding them one by one does.
            for (int k = 0; k < 3; ++k) {
                r.uvBox.min[k] = std::min(r.uvBox.min[k], record.uvBox.min[k]);
                r.uvBox.max[k] = std::max(r.uvBox.max[k], record.uvBox.max[k]);
            }
            r.scale += firstShare;
            for (const auto& [share, times] : added.later)
                for (std::uint32_t k = 0; k < times; ++k)
                    r.scale += share;
            r.count += record.count;
        }
        if (!keeping)
            continue;
        Shares& mine = shares[&r];
        if (fresh)
            mine.first = added.first;
        else
            keepShare(mine, firstShare, 1);
        for (auto run = added.later.begin(); keeping && run != added.later.end(); ++run)
            keepShare(mine, run->first, run->second);
    }
    sawNaN = sawNaN || other.sawNaN;
}

void MaterialTextureSummary::add(const MaterialTextureSummary& other) {
    for (const auto& [material, record] : other.summary) {
        const auto it = summary.find(material);
        if (it == summary.end()) {
            summary.emplace(material, record);
            continue;
        }
        MaterialTextureRecord& r = it->second;
        for (int k = 0; k < 3; ++k) {
            r.uvBox.min[k] = std::min(r.uvBox.min[k], record.uvBox.min[k]);
            r.uvBox.max[k] = std::max(r.uvBox.max[k], record.uvBox.max[k]);
        }
        r.scale += record.scale;
        r.count += record.count;
    }
}

std::vector<MaterialTextureRecord> MaterialTextureSummary::records() const {
    std::vector<MaterialTextureRecord> out;
    out.reserve(summary.size());
    for (const auto& [material, record] : summary)
        out.push_back(record);
    return out;
}

MergeableNodeContent::MergeableNodeContent(mox::Cache* cache, I3SEncoderState* encoderContext, bool backfaceCulling,
                                           Layer* layer)
    : cache(cache), encoderContext(encoderContext), details(std::make_unique<Details>()) {
    details->layer = layer;
    details->backfaceCulling = backfaceCulling;
}

MergeableNodeContent::~MergeableNodeContent() = default;

std::shared_ptr<moxx::EncodePreparator>& MergeableNodeContent::sharedPreparator() {
    return details->sharedPreparator;
}

std::shared_ptr<moxx::EncodePreparator> MergeableNodeContent::createPreparator() {
    if (!details->namespaces[0]) {
        details->namespaces[0] = encoderContext->namePreparator.newNamespace();
        details->namespaces[1] = encoderContext->namePreparator.newNamespace();
    }
    return encoderContext->createPreparator(details->namespaces);
}

void MergeableNodeContent::fill(moxx::EncodePreparator& preparator, std::size_t initialShapeIndex,
                                const std::shared_ptr<moxx::Reports>& reports) {
    const std::uint64_t id = details->layer->nextFeatureId++;
    details->initialShapeByFeature[id] = initialShapeIndex;
    moxx::BoundingBox box;
    preparator.computeBoundingBox(box);
    boundingBox.add(box);
    std::vector<Instance> instances;
    preparator.fetchFinalizedInstances(instances, encoderContext->preparationFlags, encoderContext->callbacks);
    preparator.clear();
    FeatureGeometry& feature = details->featuresById[id];
    feature.block = details->block;
    CacheCandidates candidates;
    const PackingTarget target{*details->block, details->geometryEstimate, details->localTextures,
                               details->conversionFailure};
    feature.instances = packInstances(instances, target, candidates);
    markCachedElements(feature.instances, candidates, cache);
    addReports(id, reports);
}

std::vector<NodeMeshBundle> IMergeableNodeContent::convertApart(std::uint64_t) {
    throw std::logic_error("IMergeableNodeContent::convertApart : the content converts only through getMeshes");
}

std::vector<NodeMeshBundle> IMergeableNodeContent::addStorages() {
    throw std::logic_error("IMergeableNodeContent::addStorages : the content converts only through getMeshes");
}

void MergeableNodeContent::addReports(std::uint64_t id, const std::shared_ptr<moxx::Reports>& reports) {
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
    const auto preparator = createPreparator();
    preparator->add(cache, shape, preparatorArgument, nullptr);
    fill(*preparator, initialShapeIndex, reports);
}

void MergeableNodeContent::addInitialShape(const moxx::InitialShape* initialShape, std::size_t initialShapeIndex,
                                           const std::shared_ptr<moxx::Reports>& reports) {
    const auto preparator = createPreparator();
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

void MergeableNodeContent::finishPrepared(PreparedFeatureGeometry& prepared, std::size_t initialShapeIndex,
                                          const std::shared_ptr<moxx::Reports>& reports) {
    if (prepared.empty)
        return;
    // As fill: the feature is drawn before the fetch, whose messages and failure come here.
    const std::uint64_t id = details->layer->nextFeatureId++;
    details->initialShapeByFeature[id] = initialShapeIndex;
    boundingBox.add(prepared.box);
    moxx::LogCapture::replay(prepared.fetchMessages);
    if (prepared.fetchFailure)
        std::rethrow_exception(prepared.fetchFailure);
    // The content was new: the prepared block and its estimates are all it holds. What it keeps
    // until finish is copied here rather than kept where the worker made it, among the memory
    // that worker's heap reuses for the next shapes; the block's lists go at the freeze.
    details->block = std::make_shared<GeometryBlock>(std::move(*prepared.block));
    prepared.block.reset();
    details->geometryEstimate = prepared.geometryEstimate;
    details->localTextures.add(prepared.textures);
    details->conversionFailure = prepared.conversionFailure;
    FeatureGeometry& feature = details->featuresById[id];
    feature.block = details->block;
    feature.instances.assign(prepared.instances.begin(), prepared.instances.end());
    markCachedElements(feature.instances, prepared.candidates, cache);
    addReports(id, reports);
}

void MergeableNodeContent::unite(const std::shared_ptr<IMergeableNodeContent>& otherContent) {
    const auto* other = dynamic_cast<const MergeableNodeContent*>(otherContent.get());
    if (other == nullptr || other == this)
        return;
    if (other->converted)
        throw std::runtime_error("Cannot unite with mesh - only with shape possible");
    bool added = false;
    for (const auto& [id, feature] : other->details->featuresById)
        added = details->featuresById.emplace(id, feature).second || added;
    for (const auto& [id, index] : other->details->initialShapeByFeature)
        details->initialShapeByFeature.emplace(id, index);
    for (const auto& [id, reports] : other->details->reportsByFeature)
        details->reportsByFeature.emplace(id, reports);
    if (!added)
        return;
    details->geometryEstimate += other->details->geometryEstimate;
    details->localTextures.add(other->details->localTextures);
    if (!details->conversionFailure)
        details->conversionFailure = other->details->conversionFailure;
}

bool MergeableNodeContent::hasInstances() const {
    for (const auto& [id, feature] : details->featuresById)
        if (!feature.instances.empty())
            return true;
    return false;
}

std::size_t MergeableNodeContent::featureCount() const {
    return details->featuresById.size();
}

bool MergeableNodeContent::hasFeature(std::uint64_t featureId) const {
    return details->featuresById.count(featureId) != 0;
}

void MergeableNodeContent::compact() {
    details->block->freeze(details->layer->getStore().getGeometryArena());
    details->localTextures.releaseLookups();
    details->namespaces[0].reset();
    details->namespaces[1].reset();
}

std::uint64_t MergeableNodeContent::getSizeEstimate() const {
    return std::max<std::uint64_t>(details->geometryEstimate, estimateAtlasArea());
}

std::uint32_t MergeableNodeContent::estimateAtlasArea() const {
    std::vector<common::TextureAtlas::AtlasItem> items;
    for (const MaterialTextureRecord& r : details->localTextures.records())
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

void MergeableNodeContent::convert(std::uint64_t& nextElementId) {
    struct FeatureRecord {
        std::shared_ptr<moxx::Reports> reports;
        std::vector<ElementInput> elements;
        std::uint64_t featureId;
    };
    using ElementLists = std::map<std::uint64_t, ElementInput>;
    const auto reportsCopy = details->reportsByFeature;
    std::map<std::shared_ptr<moxx::Material>, std::vector<FeatureRecord>, MaterialGroupLess> groups;
    if (details->conversionFailure)
        std::rethrow_exception(details->conversionFailure);
    for (const auto& [featureId, feature] : details->featuresById) {
        // groupByMaterial: asset instances each get an element of their own, generated geometry
        // shares one element per feature.
        std::map<std::shared_ptr<moxx::Material>, ElementLists, MaterialGroupLess> byMaterial;
        // The group of a material object seen before: the comparator reads material values,
        // where most meshes of a feature share their material objects.
        std::unordered_map<const moxx::Material*, ElementLists*> byObject;
        bool sharedDrawn = false;
        std::uint64_t sharedElement = 0;
        for (const InstanceRecord& instance : feature.instances) {
            if (!instance.hasGeometry)
                continue;
            std::uint64_t elementId;
            if (instance.ownElement) {
                elementId = nextElementId++;
            } else {
                if (!sharedDrawn) {
                    sharedDrawn = true;
                    sharedElement = nextElementId++;
                }
                elementId = sharedElement;
            }
            for (std::uint32_t m = instance.meshBegin; m < instance.meshBegin + instance.meshCount; ++m) {
                const std::shared_ptr<moxx::Material>& material = feature.block->materialOf(m);
                ElementLists*& lists = byObject[material.get()];
                if (lists == nullptr)
                    lists = &byMaterial[material];
                ElementInput& element = (*lists)[elementId];
                element.elementId = elementId;
                element.meshes.emplace_back(feature.block, m);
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
    details->bundleReports.clear();
    details->bundleReports.reserve(groups.size());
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
        bundle.material = std::make_shared<MaterialDefinition>(bundle.mesh, details->backfaceCulling);
        details->bundles.push_back(std::move(bundle));
        details->bundleReports.push_back(std::move(reports));
    }
    converted = true;
}

std::vector<NodeMeshBundle> MergeableNodeContent::getMeshes() {
    convert(details->layer->nextElementId);
    return addStorages();
}

std::optional<std::uint64_t> MergeableNodeContent::elementIdCount() const {
    std::uint64_t count = 0;
    for (const auto& [featureId, feature] : details->featuresById) {
        bool shared = false;
        for (const InstanceRecord& instance : feature.instances) {
            if (!instance.hasGeometry)
                continue;
            if (instance.ownElement)
                ++count;
            else
                shared = true;
        }
        count += shared ? 1 : 0;
    }
    return count;
}

std::vector<NodeMeshBundle> MergeableNodeContent::convertApart(std::uint64_t firstElementId) {
    convert(firstElementId);
    for (const NodeMeshBundle& bundle : details->bundles)
        bundle.mesh->ensureBoundingBox();
    return details->bundles;
}

std::vector<NodeMeshBundle> MergeableNodeContent::addStorages() {
    for (std::size_t i = 0; i < details->bundles.size(); ++i) {
        NodeMeshBundle& bundle = details->bundles[i];
        bundle.attributes =
            store->getAttributeManager().createStorage(details->bundleReports[i], bundle.mesh->getFeatureIds());
    }
    details->bundleReports.clear();
    return details->bundles;
}

} // namespace i3s
