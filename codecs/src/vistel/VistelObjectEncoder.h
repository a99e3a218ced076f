#pragma once

#include "common/EncoderBase.h"
#include "moxx/EncodePreparator.h"
#include "moxx/NamePreparator.h"
#include "vistel/VistelMaterials.h"
#include "vistel/VistelObject.h"

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <set>
#include <vector>

// Keeps one object record per initial shape (prepared, triangulated, instanced geometry around the
// shape's bottom centre, and the shape tree's reports) and writes four entities of JSON member
// fragments at the end: "objects", "geometries", "materials" and "textures". The scene encoder
// drives one of these without its finish and lays the same records out as a scene.
namespace vistel {
class ObjectPreparation;
struct PreparedObject;
} // namespace vistel

class VistelObjectEncoder final : public common::EncoderBase<VistelObjectEncoder> {
public:
    struct MaterialContentLess {
        bool operator()(const std::shared_ptr<moxx::Material>& a, const std::shared_ptr<moxx::Material>& b) const;
    };
    using MaterialSet = std::set<std::shared_ptr<moxx::Material>, MaterialContentLess>;

    VistelObjectEncoder(const std::wstring& id, const mox::AttributeMap* options, mox::Callbacks* callbacks);
    ~VistelObjectEncoder() override;

    void init(moxx::GenerateContext& context) override;
    bool validate(moxx::GenerateContext& context, std::size_t initialShapeIndex) const override;
    using common::EncoderBase<VistelObjectEncoder>::encode;
    void encode(moxx::GenerateContext& context, std::size_t initialShapeIndex) override;
    void finish(moxx::GenerateContext& context) override;

    void setTextureSettings(std::int32_t mode, std::int32_t maxDimension, double scalingFactor, double quality,
                            std::int32_t compression);
    VistelTextureSettings textureSettings() const;

    const std::vector<std::shared_ptr<VistelObject>>& getObjects() const { return objects; }
    const MeshSet& getMeshes() const { return meshes; }

    // Per-layer settings the scene encoder writes before each use.
    std::int32_t objectInteraction = 0;
    std::int32_t objectMetadata = 3;
    std::int32_t textureEnable = 2;
    std::int32_t textureMaxDimension = 2048;
    double textureScalingFactor = 1.0;
    double textureQuality = 1.0;
    std::int32_t textureCompression = 6;

private:
    using MaterialRenames = std::unordered_map<const moxx::Material*, std::shared_ptr<moxx::Material>>;
    mox::SimpleOutputCallbacks& outputCallbacks() const;
    // The fetch's flags for a shape whose records are moved by -offset.
    moxx::EncodePreparator::PreparationFlags fetchFlags(const std::array<double, 3>& offset) const;
    // The preparator's materials for those of a fetch ahead, named in the order they were made.
    void nameFetched(const vistel::PreparedObject& made, MaterialRenames& renames);
    // "errorFallback" true or absent; false rethrows the exception being handled.
    void requireErrorFallback() const;
    void writeFragments(mox::SimpleOutputCallbacks& callbacks, mox::ContentType type, const wchar_t* name,
                        const std::vector<std::string>& fragments, bool logWriteFailure) const;

    double vertexPrecision = 0.001;
    double normalPrecision = 0.001;
    double texcoordPrecision = 0.0001;
    bool includeMaterials = true;
    std::vector<std::size_t> encodedShapes;
    moxx::DefaultNamePreparator namePreparator;
    moxx::NamePreparator::NamespaceInfoPtr namespaces[2];
    std::shared_ptr<moxx::EncodePreparator> preparator;
    // The leaves of each shape worked out on the worker that derived it.
    std::shared_ptr<const moxx::ShapePreparation> leafPreparation;
    // Or, without a material transformer, each self-contained shape fetched there.
    std::shared_ptr<const vistel::ObjectPreparation> objectPreparation;
    std::vector<std::shared_ptr<VistelObject>> objects;
    MeshSet meshes;
    MaterialSet materialSet;
    UniqueNameRegistry objectNames;
};
