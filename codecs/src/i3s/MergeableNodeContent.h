#pragma once

#include "i3s/AttributeManager.h"
#include "i3s/I3sMesh.h"

#include "moxx/BoundingBox.h"
#include "moxx/EncodePreparator.h"
#include "moxx/Reports.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace mox {
class AttributeMap;
class Cache;
} // namespace mox
namespace moxx {
class InitialShape;
class Material;
class Shape;
} // namespace moxx

struct I3SEncoderState;

namespace i3s {

class Layer;
class MaterialDefinition;
struct PreparedFeatureGeometry;
class Store;

// What one node takes from a content: the geometry of one material group, its features' report
// values and its material.
struct NodeMeshBundle {
    std::shared_ptr<I3sMesh> mesh;
    std::shared_ptr<AttributeManager::AttributeStorage> attributes;
    std::shared_ptr<MaterialDefinition> material;
};

// The unit of geometry the index trees place into nodes.
class IMergeableNodeContent {
public:
    virtual ~IMergeableNodeContent() = default;
    virtual void unite(const std::shared_ptr<IMergeableNodeContent>& other) = 0;
    virtual std::vector<NodeMeshBundle> getMeshes() = 0;
    // For conversion side by side: the count of element ids getMeshes draws from the layer's
    // counter; none when the content converts only through getMeshes.
    virtual std::optional<std::uint64_t> elementIdCount() const { return std::nullopt; }
    // getMeshes in two steps. The first draws the element ids from firstElementId on and reads
    // and writes nothing but this content, the contents it united and their geometry, so that
    // contents can convert in pieces; the second adds the attribute storages, whose statistics
    // are the layer's, in tree order. Only for a content with an elementIdCount.
    virtual std::vector<NodeMeshBundle> convertApart(std::uint64_t firstElementId);
    virtual std::vector<NodeMeshBundle> addStorages();
    virtual const AttributeManager::ReportTypes& getReportTypes() const = 0;
    virtual std::uint64_t getSizeEstimate() const = 0;
    virtual const moxx::BoundingBox& getBoundingBox() const = 0;
};

// Materials that share a node material: untextured before textured, then by texture pixel
// format, opaque before transparent, reflectivity, shininess and specular colour. Diffuse
// colour and opacity values travel per vertex and do not split groups.
struct MaterialGroupLess {
    bool operator()(const std::shared_ptr<moxx::Material>& a, const std::shared_ptr<moxx::Material>& b) const;
};

// Per material (under the atlas comparator): the UV extent, texture scale and use count of the
// meshes that use it.
struct MaterialTextureRecord {
    std::shared_ptr<moxx::Material> material;
    common::TextureAtlas::UVBox uvBox;
    double scale;
    std::uint64_t count;
};

// Builds those records mesh by mesh, in the order the meshes are added.
class MaterialTextureSummary {
public:
    explicit MaterialTextureSummary(const common::TextureAtlas::MaterialComparator& comparator);
    void add(const std::shared_ptr<moxx::Material>& material, const common::TextureAtlas::UVBox& box,
             const std::array<double, 2>& scale);
    // Folds another summary's records in after this one's.
    void add(const MaterialTextureSummary& other);
    // From here on keeps what each mesh adds to its record, so that replay can fold the summary
    // into another one later.
    void keepShares() { keeping = true; }
    // Whether replay folds as adding the meshes one by one would: not after a box with a NaN,
    // whose minimum and maximum would come out by order, nor once the shares kept passed
    // MAX_SHARE_RUNS runs of equal values (they are dropped then).
    bool replayable() const { return keeping && !sawNaN; }
    static constexpr std::size_t MAX_SHARE_RUNS = std::size_t{1} << 20;
    // Folds the meshes of other, a replayable summary, in after this one's: the same records, to
    // the bit, as adding them here one by one.
    void replay(const MaterialTextureSummary& other);
    std::vector<MaterialTextureRecord> records() const;
    bool empty() const { return summary.empty(); }
    // Lets the lookups by material object go (the records stay).
    void releaseLookups() {
        std::unordered_map<const moxx::Material*, MaterialTextureRecord*>().swap(byObject);
        lastObject = nullptr;
        lastRecord = nullptr;
    }

private:
    std::map<std::shared_ptr<moxx::Material>, MaterialTextureRecord, common::TextureAtlas::MaterialComparator>
        summary;
    // The record of a material object seen before: the comparator reads the materials' values
    // and textures, where most meshes of a node share their material objects.
    std::unordered_map<const moxx::Material*, MaterialTextureRecord*> byObject;
    // What each mesh added to a record: the first one's scales, the later ones' shares as runs
    // of equal values (meshes of one building mostly share their texture scale).
    struct Shares {
        std::array<double, 2> first;
        std::vector<std::pair<double, std::uint32_t>> later;
    };
    void keepShare(Shares& kept, double share, std::uint32_t times);
    std::unordered_map<const MaterialTextureRecord*, Shares> shares;
    std::size_t shareRuns = 0;
    bool keeping = false;
    bool sawNaN = false;
    // The lookup of the latest material object (references into an unordered_map stay valid).
    const moxx::Material* lastObject = nullptr;
    MaterialTextureRecord** lastRecord = nullptr;
};

// The geometry of one initial shape, one feature at a time, until the index tree decides its
// node; then it converts into one bundle per material group. Each prepared instance is packed
// into world space as it arrives (GeometryBlock) and the prepared records are let go, so that
// nothing of the derivation outlives the encode call.
class MergeableNodeContent final : public IMergeableNodeContent {
public:
    MergeableNodeContent(mox::Cache* cache, I3SEncoderState* encoderContext, bool backfaceCulling, Layer* layer);
    ~MergeableNodeContent() override;

    void addLeafShape(const std::shared_ptr<moxx::Shape>& shape, std::size_t initialShapeIndex,
                      const mox::AttributeMap* preparatorArgument, const std::shared_ptr<moxx::Reports>& reports);
    void addInitialShape(const moxx::InitialShape* initialShape, std::size_t initialShapeIndex,
                         const std::shared_ptr<moxx::Reports>& reports);
    void finishInitialShape(std::size_t initialShapeIndex, const std::shared_ptr<moxx::Reports>& reports);
    // The initial shape's one feature as made ahead (without leaves to add): what
    // finishInitialShape would have drawn, packed and reported. Only into a new content.
    void finishPrepared(PreparedFeatureGeometry& prepared, std::size_t initialShapeIndex,
                        const std::shared_ptr<moxx::Reports>& reports);

    // The per-initial-shape filler's collector (created there on first use).
    std::shared_ptr<moxx::EncodePreparator>& sharedPreparator();
    // A preparator over the content's own name namespaces.
    std::shared_ptr<moxx::EncodePreparator> createPreparator();

    void unite(const std::shared_ptr<IMergeableNodeContent>& other) override;
    std::vector<NodeMeshBundle> getMeshes() override;
    std::optional<std::uint64_t> elementIdCount() const override;
    std::vector<NodeMeshBundle> convertApart(std::uint64_t firstElementId) override;
    std::vector<NodeMeshBundle> addStorages() override;
    const AttributeManager::ReportTypes& getReportTypes() const override { return reportTypes; }
    std::uint64_t getSizeEstimate() const override;
    const moxx::BoundingBox& getBoundingBox() const override { return boundingBox; }

    // Texels of the first atlas page the content's textures would take.
    std::uint32_t estimateAtlasArea() const;
    // True when some feature holds a finalized instance.
    bool hasInstances() const;
    std::size_t featureCount() const;
    bool hasFeature(std::uint64_t featureId) const;
    // Moves the packed geometry into the store's arena and drops the names once the initial
    // shape is complete.
    void compact();

    Store* store = nullptr;
    mox::Cache* cache;
    I3SEncoderState* encoderContext;
    moxx::BoundingBox boundingBox;
    AttributeManager::ReportTypes reportTypes;
    bool converted = false;

private:
    struct Details;
    void fill(moxx::EncodePreparator& preparator, std::size_t initialShapeIndex,
              const std::shared_ptr<moxx::Reports>& reports);
    void addReports(std::uint64_t featureId, const std::shared_ptr<moxx::Reports>& reports);
    void convert(std::uint64_t& nextElementId);
    std::unique_ptr<Details> details;
};

} // namespace i3s
