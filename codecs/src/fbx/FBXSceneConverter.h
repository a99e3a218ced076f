#pragma once

#include "fbx/file/Scene.h"

#include "mox/Cache.h"
#include "moxx/Content.h"
#include "moxx/Material.h"
#include "moxx/MeshBuilder.h"
#include "moxx/ResolveMap.h"
#include "moxx/Texture.h"
#include "moxx/URI.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Flattens an imported FBX scene into one geometry: one mesh per mesh node, each FBX mesh
// converted once and placed once per node with the node's transform and materials. One per
// decode call.
class FBXSceneConverter {
public:
    struct MeshRecord {
        std::shared_ptr<moxx::MeshBuilder> builder; // the mesh in the file's own coordinates
        std::int32_t materialCount = 0;             // of the mesh's first node
        bool fallbackUsed = false;                  // a polygon points at index materialCount
    };
    struct MeshInstance {
        std::uint64_t meshId = 0;
        std::vector<double> transform; // 16 values, column by column
        std::map<std::int32_t, std::uint64_t> materialIds;
    };
    // The UV slots one FBX UV set feeds, per UV set of a mesh.
    using SlotTable = std::vector<std::set<std::size_t>>;

    FBXSceneConverter(const std::wstring& key, const moxx::ResolveMap* resolveMap, mox::Cache* cache);

    // Walks the node tree from the root; never throws.
    void convertScene(const fbx::Scene& scene);
    // Appends the one geometry.
    void buildGeometry(std::vector<std::shared_ptr<moxx::Content>>& results);
    // Converts a material once; false (nothing stored) when its conversion failed.
    bool convertMaterial(const fbx::SurfaceMaterial& material);

    std::map<std::uint64_t, MeshRecord> meshes;
    std::vector<MeshInstance> instances;
    std::map<std::uint64_t, std::shared_ptr<moxx::Material>> materials;
    std::shared_ptr<moxx::Material> defaultMaterial;
    std::wstring key;
    std::shared_ptr<moxx::URI> uri;
    const moxx::ResolveMap* resolveMap;
    mox::Cache* cache;
    std::vector<std::wstring> warnings;
    std::string extractionFolder;
    std::string extractionFolderName;
    std::string sourcePath;
    bool collectTextures = true;

private:
    bool handleNode(const fbx::Node& node);
    bool loadMesh(const fbx::Node& node);
    void convertMesh(const fbx::Mesh& mesh);
    SlotTable mapUVSetsToSlots(const std::vector<std::string>& names, const fbx::Node* node) const;
    void collectUVSetSlots(const std::vector<std::string>& names, const std::vector<const fbx::SurfaceMaterial*>& list,
                           const char* property, std::size_t firstSlot, std::size_t nextSlot, SlotTable& table) const;
    void addFaces(const fbx::Mesh& mesh, MeshRecord& record, const SlotTable& slots);
    void addNormals(const fbx::Mesh& mesh, moxx::MeshBuilder& builder) const;
    void addUVs(const fbx::Mesh& mesh, moxx::MeshBuilder& builder, const SlotTable& slots) const;
    void assignMaterials(moxx::MeshBuilder& builder, const MeshInstance& instance, const MeshRecord& record);

    fbx::Vec3 readColorProperty(const fbx::SurfaceMaterial& material, const char* colorName, const char* factorName,
                                std::vector<std::string>& paths);
    void collectPath(const std::string& path, std::vector<std::string>& paths);
    void checkEmbeddedTexture(const std::string& path);
    std::shared_ptr<moxx::Texture> convertTexture(const std::string& path, std::wstring& keyOut);
    void addWarning(const std::wstring& warning);
};
