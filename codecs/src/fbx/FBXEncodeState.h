#pragma once

#include "common/ContentLess.h"

#include "fbx/FBXEncoderOptions.h"
#include "fbx/FBXNamePreparator.h"
#include "fbx/file/WritableScene.h"
#include "mox/ContentType.h"
#include "mox/OutputCallbacks.h"
#include "moxx/EncodePreparator.h"
#include "moxx/MOXUtils.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace mox {
class AttributeMap;
}
namespace moxx {
class EncodeTasks;
class GenerateContext;
class Geometry;
class InitialShape;
class Material;
class Mesh;
class ShapePreparation;
class Texture;
} // namespace moxx

using common::ContentLess;

// One use of a texture: the texture, its UV set and its transform.
struct TextureKey {
    std::shared_ptr<moxx::Texture> texture;
    std::int32_t uvSet = 0;
    double tu = 0, tv = 0, su = 1, sv = 1, rw = 0;

    // Field by field; the doubles in a total order with NaN after every number and NaNs equal,
    // so that the map keyed by it stays a strict weak order.
    bool operator<(const TextureKey& other) const;
};

struct TextureFiles {
    std::string relativeName; // UTF-8, empty when only the full path is set
    std::string fullPath;     // UTF-8
};

// What one written file reports with "writeLog".
struct FBXWriteLog {
    std::vector<std::wstring> meshNames;
    std::vector<std::int32_t> meshPolygonCounts;
    std::vector<std::int32_t> meshOccurrences;
    std::vector<std::map<std::wstring, std::int32_t>> meshMaterials;
    std::vector<std::wstring> materialNames;
    std::vector<std::vector<std::wstring>> textureColumns;

    void clear();
    // Bookkeeping of one mesh node using the mesh at position p of the scene's list.
    void countMeshNode(std::size_t p, const std::wstring& materialKey, bool instanced);
    // Row m of texture column t.
    void setTexture(std::size_t t, std::size_t m, const std::wstring& name);
};

// One statistics map handed to the callbacks when the file closes.
struct StatsEntry {
    const std::size_t* indices = nullptr;
    std::size_t count = 0;
    mox::ContentType contentType = mox::CT_UNDEFINED;
    moxx::MOXUtils::ObjectPtr<const mox::AttributeMap> map;
};

// The working state of one FBX export, from init to finish.
struct FBXEncodeState {
    std::wstring encoderId;
    mox::SimpleOutputCallbacks* callbacks = nullptr;
    FBXEncodeOptions options;

    FBXNamePreparator names;
    moxx::NamePreparator::NamespaceInfoPtr meshNamespace, materialNamespace, initialShapeNamespace, nodeNamespace,
        textureFileNamespace, outputFileNamespace;
    std::shared_ptr<moxx::EncodePreparator> preparator;
    // Works out each initial shape's leaves on the worker that derived them.
    std::shared_ptr<const moxx::ShapePreparation> leafPreparation;
    // The request's pieces, for the writer's compression.
    moxx::EncodeTasks* encodeTasks = nullptr;
    moxx::MOXUtils::ObjectPtr<mox::FileOutputCallbacks> tempCallbacks;

    bool instancesFetched = true;
    std::vector<std::size_t> encodedShapeIndices;
    FBXWriteLog log;
    std::uint32_t fileCounter = 0;

    std::unique_ptr<fbx::out::Manager> manager;
    fbx::out::Scene* scene = nullptr;
    std::vector<fbx::out::Mesh*> sceneMeshes;
    // Meshes made by createMeshes whose arrays fillMeshes has still to write.
    struct MeshFill {
        const moxx::Mesh* source = nullptr;
        fbx::out::Mesh* mesh = nullptr;
    };
    std::vector<MeshFill> meshFills;
    // Element bytes of the scene's arrays compressed as they were filled.
    std::uint64_t packedAheadBytes = 0;
    std::map<const moxx::Geometry*, std::size_t> geometryMeshIndex;
    std::map<std::shared_ptr<moxx::Material>, fbx::out::SurfaceMaterial*, ContentLess> surfaceMaterials;
    std::map<TextureKey, fbx::out::FileTexture*> fileTextures;
    std::map<std::shared_ptr<moxx::Texture>, TextureFiles, ContentLess> textureFileCache;

    std::array<double, 3> offset{0.0, 0.0, 0.0};
    std::array<double, 3> effectiveOffset{0.0, 0.0, 0.0};

    // Forgets the scene and everything made for it (after an export or a failure).
    void resetScene();
};

namespace fbxencode {

// The key of a material in the statistics: its name and "_mat".
std::wstring materialKey(const moxx::Material& material);

// Scene content of the collected instances (nodes, meshes, materials).
void buildScene(FBXEncodeState& state, moxx::GenerateContext& context, const moxx::InitialShape* initialShape);
// The scene meshes of the instance's geometry, named and in order; their arrays are written by
// fillMeshes.
void createMeshes(FBXEncodeState& state, const moxx::EncodePreparator::FinalizedInstance& instance,
                  std::vector<fbx::out::Mesh*>& out);
// Control points, polygons, normals and UV sets of the meshes createMeshes made, each mesh a
// piece on the request's threads; the fetched geometry must still be held.
void fillMeshes(FBXEncodeState& state);
fbx::out::Node& addMeshNode(FBXEncodeState& state, fbx::out::Node& parent, const std::string& nodeName,
                            fbx::out::Mesh& mesh, const std::shared_ptr<moxx::Material>& material);
// T, R (XYZ Euler degrees) and S of the column-major matrix; a mirror becomes one negative scale.
void setNodeTransform(fbx::out::Node& node, const std::vector<double>& transformation);
std::string nodeNameUtf8(FBXEncodeState& state, const std::wstring& name);
// The faces in writing order: each face that is no hole, in hole mode followed by its holes
// (holeFlags, when given, tells which are holes).
std::vector<std::size_t> faceOrder(const moxx::Mesh& mesh, bool holeMode, std::vector<bool>* holeFlags);
void writePolygons(const moxx::Mesh& mesh, fbx::out::Mesh& out, bool holeMode, const std::vector<std::size_t>& order,
                   const std::vector<bool>& holeFlags);
// Every corner gets a normal: a face without normals of its own gets its face normal.
void writeNormals(const moxx::Mesh& mesh, fbx::out::Mesh& out, bool indexed, const std::vector<std::size_t>& order);
// Every corner gets a UV index per set: -1 ("unmapped") for a face without coordinates in it.
void writeUVSets(const moxx::Mesh& mesh, fbx::out::Mesh& out, bool onlyFirst, const std::vector<std::size_t>& order);
// The Newell normal of a polygon of the mesh, (0, 1, 0) when degenerate.
std::array<double, 3> faceNormal(const moxx::Mesh& mesh, std::size_t face);

// Materials and textures.
void createMaterials(FBXEncodeState& state, const std::vector<moxx::EncodePreparator::FinalizedInstance>& instances);
fbx::out::SurfaceMaterial& createSurfaceMaterial(FBXEncodeState& state, const moxx::Material& material);
void createFileTextures(FBXEncodeState& state, const moxx::Material& material,
                        const std::vector<std::shared_ptr<moxx::Texture>>& textures, std::int32_t slot,
                        std::size_t materialIndex, std::size_t& textureIndex);
void connectTextures(FBXEncodeState& state, const moxx::Material& material, fbx::out::SurfaceMaterial& surface);
TextureKey textureKey(const moxx::Material& material, const std::shared_ptr<moxx::Texture>& texture, std::int32_t slot,
                      std::size_t index);

// The two statistics maps of the file, appended to entries; the lists are emptied.
void writeLogStatistics(FBXEncodeState& state, std::vector<StatsEntry>& entries);

// Writes the scene into one output and resets the per-scene state; initialShapeName may be null.
void exportScene(FBXEncodeState& state, const std::wstring* initialShapeName);

} // namespace fbxencode
