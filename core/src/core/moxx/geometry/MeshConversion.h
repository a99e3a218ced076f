#pragma once

#include "core/moxx/materials/TextureRegionRecord.h"
#include "util/materials/MaterialContainer.h"
#include "util/mesh/CoreGeometryRef.h"
#include "util/meshops/RunPieces.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace moxx {
class Material;
class Mesh;
} // namespace moxx

namespace util {
class Mesh;
}

// Extension materials by the own values of the core material they were made from, so that the
// meshes of one conversion share their material objects.
using MaterialCache = std::map<util::MaterialContainerFlyweight, std::shared_ptr<moxx::Material>>;

// Appends one extension mesh per core mesh that has faces, edges or points (the others are
// skipped with a debug message), with every position moved by offset. regions holds one list
// per core mesh (a missing list counts as empty). With a material cache, every material of the
// geometry must be in it (util::RuntimeErrorST otherwise) and the meshes share its objects.
// Throws what the mesh builder's validation throws; meshes converted before a failure stay in
// out.
void convertCoreGeometryToMeshes(const CoreGeometryRef& geometry, const std::vector<TextureRegionRecords>& regions,
                                 const double offset[3], std::vector<std::shared_ptr<moxx::Mesh>>& out,
                                 const MaterialCache* materialCache);
// The same for core mesh `index` of `count` of the geometry named geometryName; runPieces may take
// runs of a large mesh's faces.
void appendConvertedMesh(const util::Mesh& mesh, std::size_t index, std::size_t count, std::string_view geometryName,
                         const TextureRegionRecords& regions, const double offset[3],
                         std::vector<std::shared_ptr<moxx::Mesh>>& out, const MaterialCache* materialCache,
                         const util::RunPieces* runPieces = nullptr);

// The extension mesh of a mesh of faces only, filled from its lists at once, with uvSetCount UV
// sets (up to the last filled one) and the given materials (moved into the mesh; ranged: faces
// take them by the face ranges). Null, with materials untouched, wherever the builder would refuse
// a list or repair one (a normal too short): the caller then converts through the builder, which
// raises or reports it. With runPieces, a large mesh without holes fills its face lists in runs of
// faces on it.
std::shared_ptr<moxx::Mesh> convertFacesDirectly(const util::Mesh& mesh, std::size_t uvSetCount,
                                                 const TextureRegionRecords& regions, const double offset[3],
                                                 std::vector<std::shared_ptr<moxx::Material>>& materials, bool ranged,
                                                 const util::RunPieces* runPieces = nullptr);
// The same through the builder's face records, for every mesh (edges and points too); raises what
// the builder refuses and logs what it repairs at debug level.
std::shared_ptr<moxx::Mesh> convertThroughBuilder(const util::Mesh& mesh, std::size_t uvSetCount,
                                                  const TextureRegionRecords& regions, const double offset[3],
                                                  const std::vector<std::shared_ptr<moxx::Material>>& materials,
                                                  bool ranged);

// A new core geometry named `name` from the extension meshes, each repaired by
// cleanupConvertedMesh; meshes left without vertices or polygons are dropped, and none left
// throws std::runtime_error "no valid meshes remain in geometry after cleanup". With centroid,
// it receives the mean of all positions and positions are made relative to it. Warnings are
// appended to report when given. With cornerMap, it receives for every corner of every kept
// face its running corner number from before the clean-up.
void convertMeshesToCoreGeometry(CoreGeometryRef& result, const std::wstring& name,
                                 const std::vector<std::shared_ptr<moxx::Mesh>>& meshes, double* centroid,
                                 std::wstring* report, std::vector<std::uint32_t>* cornerMap);

// The repair sequence of one converted mesh and its two report texts (logged at info level,
// appended to report with a line feed when given).
void cleanupConvertedMesh(const std::wstring& geometryName, util::Mesh& mesh, std::wstring* report);

// What the repair sequence changed.
struct CleanupCounts {
    bool facesRepaired = false;
    std::uint64_t illegalHoleEntries = 0;
    std::uint64_t holesOutside = 0;
    std::uint64_t holesInverted = 0;
    std::uint64_t zeroLengthEdges = 0;
    std::uint64_t zeroAngles = 0;
    std::uint64_t shortNormals = 0;
    std::uint64_t unusedVertices = 0;
    std::uint64_t unusedNormals = 0;
    std::uint64_t unusedUVs = 0;
};

// The two clean-up report texts; each is empty when none of its counts is set. meshName is the
// core mesh's UTF-8 name.
struct CleanupReports {
    std::wstring repairs;
    std::wstring unreferenced;
};
CleanupReports makeCleanupReports(const std::wstring& geometryName, const std::string& meshName,
                                  const CleanupCounts& counts);
