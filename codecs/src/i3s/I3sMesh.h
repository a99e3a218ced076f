#pragma once

#include "i3s/GeometryBlock.h"
#include "i3s/JsonElement.h"

#include "common/atlas/MaterialComparator.h"
#include "common/atlas/TextureAtlasPacking.h"
#include "moxx/BoundingBox.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace moxx {
class Material;
class Mesh;
} // namespace moxx

namespace i3s {

class CoordinateSystem;
class TreeNode;

// One element of a feature as the node content hands it over: parallel mesh and material lists.
struct ElementInput {
    std::vector<MeshRef> meshes;
    std::vector<std::shared_ptr<moxx::Material>> materials;
    std::uint64_t elementId = 0;
};
struct FeatureInput {
    std::uint64_t featureId = 0;
    std::vector<ElementInput> elements;
};
using FeatureInputs = std::vector<FeatureInput>;

// Where each material landed in the node's atlas (vMin is the row top, vMax the row bottom).
using AtlasPlacements = std::map<std::shared_ptr<moxx::Material>, common::TextureAtlas::TextureTransform,
                                 common::TextureAtlas::MaterialComparator>;

// Byte layout of a geometry buffer of F faces and N features: header, five vertex sections of
// 3F corners, the feature ids and the face ranges.
struct GeometryLayout {
    std::uint64_t faceCount = 0;
    std::uint64_t positionOffset = 0, positionSize = 0;
    std::uint64_t normalOffset = 0, normalSize = 0;
    std::uint64_t uv0Offset = 0, uv0Size = 0;
    std::uint64_t colorOffset = 0, colorSize = 0;
    std::uint64_t regionOffset = 0, regionSize = 0;
    std::vector<std::uint64_t> lastFaceOfFeature;
    std::uint64_t featureIdOffset = 0, featureIdSize = 0;
    std::uint64_t faceRangeOffset = 0, faceRangeSize = 0;

    std::uint64_t bufferSize() const { return faceRangeOffset + faceRangeSize; }
};

// One row of the fixed geometry schema.
struct SchemaAttribute {
    std::uint32_t valuesPerElement;
    const char* valueType;
    const char* bufferName;
    const char* name;
};
const std::vector<SchemaAttribute>& featureSchema();
const std::vector<SchemaAttribute>& vertexSchema();
void writeSchemaAttribute(JsonWriter& json, const SchemaAttribute& row);
void writeGeometryBufferAttribute(JsonWriter& json, const SchemaAttribute& row, const char* binding);
void writeDefaultGeometrySchema(JsonWriter& json);

// The geometry of one material group of a node: features made of elements made of world-space
// meshes with their materials, laid out as the node's "0.bin".
class I3sMesh {
public:
    // One mesh of a block with its material, by index into the mesh's material table; the
    // mesh holds the blocks. Small, since every level of the tree holds its subtree's entries.
    struct Entry {
        const GeometryBlock* block = nullptr;
        std::uint32_t index = 0;
        std::uint32_t material = 0;
        std::uint32_t faceCount() const { return block ? block->span(index).faceCount : 0; }
    };
    using Elements = std::map<std::uint64_t, std::vector<Entry>>;
    using Features = std::map<std::uint64_t, Elements>;

    struct ElementRecord {
        std::uint64_t elementId;
        std::uint64_t sizeEstimate;
        moxx::BoundingBox box;
    };

    I3sMesh(const FeatureInputs& features, std::set<std::uint64_t> initialShapes, CoordinateSystem* coordinateSystem);
    // For a parent taking over a child's geometry: no initial shapes, the box not valid.
    I3sMesh(const I3sMesh& other);
    I3sMesh& operator=(const I3sMesh&) = delete;
    ~I3sMesh();

    std::vector<std::uint64_t> getFeatureIds() const;
    void collectVertexCoordinates(std::vector<double>& out) const;
    // Measures boundingBox from the vertices unless it is valid.
    void ensureBoundingBox();
    moxx::BoundingBox getFeatureBoundingBox(std::uint64_t featureId) const;
    moxx::BoundingBox getFeatureWorldBoundingBox(std::uint64_t featureId) const;
    // A box of the mesh's space as the output's box of its two corners.
    moxx::BoundingBox toWorldBoundingBox(const moxx::BoundingBox& box) const;
    // First and last face of a present feature.
    std::array<std::uint32_t, 2> getFaceRange(std::uint64_t featureId) const;
    // Every present feature's getFaceRange, in the order of getFeatureIds, in one pass.
    std::vector<std::array<std::uint32_t, 2>> getFaceRanges() const;
    void merge(const I3sMesh& other);
    double averageTexelSize(const AtlasPlacements& placements, double atlasWidth, double atlasHeight) const;
    std::vector<ElementRecord> getElements() const;
    void removeElement(std::uint64_t elementId);
    const GeometryLayout& computeLayout();

    void writeGeometryDescription(JsonWriter& json);
    // The buffer bytes as writeGeometry writes them (the owner gives folder and boxes).
    std::vector<std::uint8_t> buildGeometryBuffer(const AtlasPlacements& placements);
    void writeGeometry(Writer& writer, const AtlasPlacements& placements);

    const std::shared_ptr<moxx::Material>& materialOf(const Entry& e) const { return materialTable[e.material]; }
    // The entry's mesh as a reference that holds its block.
    MeshRef meshRefOf(const Entry& e) const;

    TreeNode* owner = nullptr;
    Features features;
    std::set<std::uint64_t> initialShapes;
    CoordinateSystem* coordinateSystem;
    bool boundingBoxValid = false;
    moxx::BoundingBox boundingBox;

private:
    // Where each material of the table landed (an entry's material indexes the list).
    std::vector<const common::TextureAtlas::TextureTransform*> placementsByMaterial(const AtlasPlacements& placements) const;
    struct OutputValues;
    // What the buffer needs of the host and the node (request's thread only).
    std::shared_ptr<OutputValues> outputValues(const AtlasPlacements& placements);
    // The buffer from those values and the blocks; reads nothing else, so it can run as a piece.
    void fillGeometryBuffer(const OutputValues& values, ByteSink& sink) const;
    // The table index of material, added when new.
    std::uint32_t materialIndex(const std::shared_ptr<moxx::Material>& material);
    void holdBlock(const std::shared_ptr<const GeometryBlock>& block);
    // The entries of other's elements with their material indices turned into this mesh's.
    std::vector<Entry> adopt(const I3sMesh& other, const std::vector<Entry>& entries);

    std::unique_ptr<GeometryLayout> layout;
    std::vector<std::shared_ptr<moxx::Material>> materialTable;
    std::vector<std::shared_ptr<const GeometryBlock>> blocks;
};

// The colour of a material as four bytes: diffuse colour truncated, opacity rounded half to
// even, each clamped to [0, 255] (NaN gives 0).
std::array<std::uint8_t, 4> colorBytes(const moxx::Material& material);

} // namespace i3s
