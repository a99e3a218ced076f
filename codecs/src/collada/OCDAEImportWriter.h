#pragma once

#include "collada/ImportWarnings.h"

#include <COLLADABUMathMatrix4.h>
#include <COLLADAFWIWriter.h>
#include <COLLADAFWImage.h>
#include <COLLADAFWUniqueId.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace COLLADAFW {
class EffectCommon;
class Node;
class Texture;
template <class T> class PointerArray;
} // namespace COLLADAFW

namespace mox {
class Cache;
}

namespace moxx {
class GeometryBuilder;
class Material;
class MaterialBuilder;
class MeshBuilder;
class Mesh;
class ResolveMap;
class Texture;
} // namespace moxx

namespace collada {

enum class ImportPass { COLLECT = 0, BUILD = 1 };

// A 4 x 4 row-major transform that knows when it is the identity, so that products with it are
// skipped.
struct Transform {
    COLLADABU::Math::Matrix4 matrix = COLLADABU::Math::Matrix4::IDENTITY;
    bool identity = true;

    static Transform of(const COLLADABU::Math::Matrix4& m);
    Transform operator*(const Transform& right) const;
    // Column-major, as the mesh builder takes it.
    std::vector<double> columnMajor() const;
};

enum EffectTextureSlot { DIFFUSE = 0, SPECULAR = 1, OPACITY = 2 };

struct MaterialRecord {
    COLLADAFW::UniqueId effectId;
    std::string name;
};

struct EffectRecord {
    std::shared_ptr<moxx::MaterialBuilder> builder;
    std::map<EffectTextureSlot, std::string> slotTexcoords;
};

struct MaterialGroup {
    std::uint64_t materialId = 0;
    // Per texture-coordinate input: (face, UV index into texCoords).
    std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> uvLists;
    std::map<std::size_t, std::size_t> setToList;
    std::uint32_t materialIndex = 0;
};

struct ConvertedGeometry {
    std::shared_ptr<moxx::MeshBuilder> meshBuilder;
    std::vector<double> texCoords;
    std::vector<MaterialGroup> groups;
};

struct MaterialBindingRecord {
    COLLADAFW::UniqueId material;
    std::map<std::string, std::size_t> semanticToSet;
};

struct GeometryInstance {
    COLLADAFW::UniqueId geometryId;
    Transform world;
    std::map<std::uint64_t, MaterialBindingRecord> bindings;
};

// The framework writer of a decode. The loader runs twice over one document: COLLECT records
// what later lookups need (visual scenes, library nodes, materials, images, unit and up axis),
// BUILD converts effects and geometries and records the geometry instances of the scene.
// Failures inside a callback are kept and end the load (the loader is C-backed and must not be
// unwound through); the decoder rethrows them once the load has returned.
class OCDAEImportWriter final : public COLLADAFW::IWriter {
public:
    static constexpr std::size_t MAX_GEOMETRY_INSTANCES = 1048576;
    // Node children and node instances nest the scene walk natively, and instances of instances
    // multiply: both are bounded, as for the other scene formats. Visits that place geometry meet
    // the instance limit first.
    static constexpr std::size_t MAX_NODE_DEPTH = 1024;
    static constexpr std::size_t MAX_NODE_VISITS = 4 * MAX_GEOMETRY_INSTANCES;

    OCDAEImportWriter(std::wstring key, const moxx::ResolveMap* resolveMap, mox::Cache* cache, std::string uriText);
    ~OCDAEImportWriter() override;

    void setPass(ImportPass p) {
        pass = p;
        nodeVisits = 0;
    }
    bool sawGlobalAsset() const { return globalAssetSeen; }
    // Rethrows what a callback kept, once.
    void rethrowPendingFailure();

    std::shared_ptr<moxx::GeometryBuilder> buildGeometry();
    std::wstring collectWarnings() const { return warnings.collect(); }
    bool hasWarnings() const { return !warnings.empty(); }

    void cancel(const COLLADAFW::String& errorMessage) override;
    void start() override {}
    void finish() override {}
    bool writeGlobalAsset(const COLLADAFW::FileInfo* asset) override;
    bool writeScene(const COLLADAFW::Scene* scene) override;
    bool writeVisualScene(const COLLADAFW::VisualScene* visualScene) override;
    bool writeLibraryNodes(const COLLADAFW::LibraryNodes* libraryNodes) override;
    bool writeGeometry(const COLLADAFW::Geometry* geometry) override;
    bool writeMaterial(const COLLADAFW::Material* material) override;
    bool writeEffect(const COLLADAFW::Effect* effect) override;
    bool writeCamera(const COLLADAFW::Camera*) override { return true; }
    bool writeImage(const COLLADAFW::Image* image) override;
    bool writeLight(const COLLADAFW::Light*) override { return true; }
    bool writeAnimation(const COLLADAFW::Animation*) override { return true; }
    bool writeAnimationList(const COLLADAFW::AnimationList*) override { return true; }
    bool writeSkinControllerData(const COLLADAFW::SkinControllerData*) override { return true; }
    bool writeController(const COLLADAFW::Controller*) override { return true; }
    bool writeFormulas(const COLLADAFW::Formulas*) override { return true; }
    bool writeKinematicsScene(const COLLADAFW::KinematicsScene*) override { return true; }

private:
    // Runs a callback's work; a failure is kept for the decoder and stops the load.
    bool guarded(const std::function<void()>& step);

    void applyGlobalAsset(const COLLADAFW::FileInfo& asset);
    void processNodes(const COLLADAFW::PointerArray<COLLADAFW::Node>& nodes, const Transform& parent);
    void recordGeometryInstances(const COLLADAFW::Node& node, const Transform& world);
    void processInstanceNodes(const COLLADAFW::Node& node, const Transform& world);

    // Mesh conversion.
    void convertGeometry(const COLLADAFW::Geometry& geometry);

    // Effects, materials and images.
    void storeMaterial(const COLLADAFW::Material& material);
    void processEffect(const COLLADAFW::Effect& effect);
    void fillFromCommonProfile(const COLLADAFW::EffectCommon& profile, EffectRecord& record);
    std::pair<std::shared_ptr<moxx::Texture>, std::wstring>
    resolveEffectTexture(const COLLADAFW::EffectCommon& profile, const COLLADAFW::Texture& texture);
    std::shared_ptr<moxx::Material> resolveMaterial(const MaterialRecord& record);

    // Material binding.
    void bindMaterials(moxx::MeshBuilder& builder, const GeometryInstance& instance, const ConvertedGeometry& geometry,
                       const std::shared_ptr<moxx::Material>& defaultMaterial);
    std::shared_ptr<moxx::Mesh> createInstanceMesh(moxx::MeshBuilder& builder);

    const std::wstring key;
    const moxx::ResolveMap* const resolveMap;
    mox::Cache* const cache;
    const std::string uriText;
    ImportPass pass = ImportPass::COLLECT;
    bool globalAssetSeen = false;
    std::exception_ptr pendingFailure;

    std::map<COLLADAFW::UniqueId, const COLLADAFW::VisualScene*> visualScenes;
    std::map<COLLADAFW::UniqueId, const COLLADAFW::Node*> nodes;
    std::vector<COLLADAFW::UniqueId> expanding;
    std::size_t nodeDepth = 0;
    std::size_t nodeVisits = 0;
    std::vector<GeometryInstance> geometryInstances;
    std::map<COLLADAFW::UniqueId, ConvertedGeometry> geometries;
    std::map<COLLADAFW::UniqueId, EffectRecord> effects;
    std::map<COLLADAFW::UniqueId, MaterialRecord> materials;
    std::map<COLLADAFW::UniqueId, COLLADAFW::Image> images;
    Transform rootTransform;
    ImportWarnings warnings;
};

// "UniqueID(class,object,file)".
std::wstring uniqueIdText(const COLLADAFW::UniqueId& id);
// An object's name, or its id when it has none.
std::string nameOrId(const std::string& name, const std::string& id);
// name + " (id: " + unique id + ")".
std::wstring objectLabel(const std::string& name, const COLLADAFW::UniqueId& id);

} // namespace collada
