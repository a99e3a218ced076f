// Core geometry (single precision, ten UV sets, face ranges) to extension meshes.
#include "core/moxx/geometry/MeshConversion.h"
#include "core/moxx/materials/MaterialImpl.h"
#include "moxx/LogFormatter.h"
#include "moxx/Mesh.h"
#include "moxx/MeshBuilder.h"
#include "util/RuntimeErrorST.h"
#include "util/common/StringUtils.h"
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"

#include <map>
#include <string_view>

namespace {

using util::Mesh;

// The number of sets up to the last one that is not empty.
template <typename Sets> std::size_t keptSetCount(const Sets& sets, std::size_t count) {
    // Empty sets before the last filled one still count, so set numbers do not shift: sizes 0, 12,
    // 0 give 2, and set 1 stays set 1. All sets empty gives 0.
    std::size_t kept = 0;
    for (std::size_t s = 0; s < count; ++s)
        if (!sets[s].empty())
            kept = s + 1;
    return kept;
}

// Without a cache every call makes a new material, so equal materials are not shared. With a cache
// the stored pointer is handed out, and a material it lacks ends the whole conversion with an
// exception.
std::shared_ptr<moxx::Material> extensionMaterial(const util::Material& material, const MaterialCache* cache) {
    if (cache == nullptr)
        return std::make_shared<MaterialImpl>(material);
    auto found = cache->find(material.getOwnValues());
    if (found == cache->end())
        throw util::RuntimeErrorST(
            "convertCoreGeometryToMeshes: material cache did not contain all materials as expected, aborting.");
    return found->second;
}

// The hole group of every outer face: the first group of the table that starts with the face,
// as a scan of the table from its start finds it.
std::map<std::uint32_t, Mesh::IndexList> holeGroups(const Mesh::IndexList& holes) {
    // The table is a run of groups: an outer face, its holes, then HOLE_END. The entries 4, 7, 8,
    // HOLE_END, 9, 3 give 4 -> {7, 8} and 9 -> {3}; the last group needs no end mark.
    std::map<std::uint32_t, Mesh::IndexList> groups;
    std::size_t i = 0;
    while (i < holes.size()) {
        const std::uint32_t outer = holes[i++];
        Mesh::IndexList members;
        while (i < holes.size() && holes[i] != Mesh::HOLE_END)
            members.push_back(holes[i++]);
        // Steps over HOLE_END. After an unterminated last group this goes one past the size, which
        // the loop's less-than test still ends on.
        ++i;
        // emplace leaves an existing entry alone, which is what makes the first group of a face
        // win over later ones.
        groups.emplace(outer, std::move(members));
    }
    return groups;
}

// The range of face j: the last range whose start is at most j, 0 before the first start.
std::uint32_t rangeOfFace(const Mesh::IndexList& starts, std::size_t j) {
    // With starts 0, 4, 10, face 3 gives range 0, face 4 gives 1 and face 12 gives 2. The scan
    // stops at the first start beyond j, so a lower start behind it is not seen.
    std::uint32_t k = 0;
    for (std::size_t r = 0; r < starts.size() && starts[r] <= j; ++r)
        k = static_cast<std::uint32_t>(r);
    return k;
}

void appendCoords(std::vector<double>& out, const Mesh::VertexList& list) {
    out.reserve(out.size() + 3 * list.size());
    for (const auto& v : list) {
        out.push_back(v.x);
        out.push_back(v.y);
        out.push_back(v.z);
    }
}

} // namespace

// The slower path, taken when convertFacesDirectly returns null. Unlike that one it accepts point
// and edge polygons.
std::shared_ptr<moxx::Mesh> convertThroughBuilder(const Mesh& mesh, std::size_t uvSetCount,
                                                  const TextureRegionRecords& regions, const double offset[3],
                                                  const std::vector<std::shared_ptr<moxx::Material>>& materials,
                                                  bool ranged) {
    moxx::MeshBuilder builder;

    std::vector<double> vertices;
    vertices.reserve(3 * mesh.vertices.size());
    for (const auto& v : mesh.vertices) {
        // Widened before the addition so that the sum is not rounded to float: 0.5 with an offset
        // of 100000000 stays 100000000.5, where a float sum would lose the half.
        vertices.push_back(static_cast<double>(v.x) + offset[0]);
        vertices.push_back(static_cast<double>(v.y) + offset[1]);
        vertices.push_back(static_cast<double>(v.z) + offset[2]);
    }
    std::vector<double> normals;
    // Normals are directions, so the offset is not added to them.
    appendCoords(normals, mesh.normals);

    const std::map<std::uint32_t, Mesh::IndexList> groups = holeGroups(mesh.holes);
    for (std::size_t j = 0; j < mesh.faces.size(); ++j) {
        const Mesh::Polygon& face = mesh.faces[j];
        // UV lists are trimmed per face, independently of the mesh's UV sets.
        std::vector<std::vector<std::uint32_t>> uvIndices(face.uvIndices.usedCount());
        for (std::size_t k = 0; k < uvIndices.size(); ++k)
            uvIndices[k] = face.uvIndices[k].toVector();
        std::vector<std::uint32_t> holeList;
        // A face that reports holes but starts no group in the table aborts the conversion.
        if (mesh.getFaceHoleCount(static_cast<std::uint32_t>(j)) > 0) {
            auto group = groups.find(static_cast<std::uint32_t>(j));
            if (group == groups.end())
                throw std::runtime_error("illegal hole index.");
            holeList = group->second.toVector();
        }
        std::uint32_t materialIndex = ranged ? rangeOfFace(mesh.faceRangeStarts, j) : 0;
        // Ranges beyond the material list use the last material: with two materials, range 2
        // becomes 1. The list must not be empty, or the subtraction would wrap; convertMesh puts
        // at least one material in it.
        if (materialIndex >= materials.size())
            materialIndex = static_cast<std::uint32_t>(materials.size() - 1);
        const std::size_t added =
            builder.addFace(face.vertexIndices.toVector(), holeList, materialIndex, face.normalIndices.toVector(), uvIndices);
        // The region is set on the index addFace returned, while the record is read by the core
        // face number j. A record with fewer entries than faces makes at() throw.
        for (std::size_t k = 0; k < regions.size(); ++k)
            builder.setFaceTextureRegionIndex(added, k, regions[k].faceRegions.at(j));
    }

    // These polygons follow all the faces and get material 0, no holes and no texture indices,
    // whatever the mesh holds for them.
    if (!mesh.points.empty() || !mesh.edges.empty()) {
        moxx::LogWarning("convertCoreGeometryToMeshes() : vertex/edge faces encountered, ignoring material details!");
        for (const Mesh::PolygonList* list : {&mesh.points, &mesh.edges})
            for (const Mesh::Polygon& polygon : *list)
                builder.addFace(polygon.vertexIndices.toVector(), {}, 0, polygon.normalIndices.toVector(), {});
    }

    builder.addVertexCoords(vertices);
    builder.addNormalCoords(normals);
    for (std::size_t s = 0; s < uvSetCount; ++s) {
        std::vector<double> uvs;
        uvs.reserve(2 * mesh.uvSets[s].size());
        for (const auto& uv : mesh.uvSets[s]) {
            uvs.push_back(uv.x);
            uvs.push_back(uv.y);
        }
        // Makes the set exist even when it is empty; region 0 comes with it.
        builder.addUVCoords(s, uvs);
        // The first four values stand for region 0, which the set already has, so only the rest is
        // passed on: 12 values add two regions, numbered 1 and 2.
        if (s < regions.size() && regions[s].regionCoords.size() > 4)
            builder.addTextureRegionCoords(s, regions[s].regionCoords.data() + 4, regions[s].regionCoords.size() - 4);
    }
    builder.addMaterials(materials);
    builder.setName(util::StringUtils::fromUTF8(mesh.name));

    std::wstring report;
    std::shared_ptr<moxx::Mesh> converted = builder.createSharedAndReset(&report);
    if (!report.empty())
        moxx::LogDebug("convertCoreGeometryToMeshes() : %s") % report;
    return converted;
}

namespace {

std::shared_ptr<moxx::Mesh> convertMesh(const Mesh& mesh, const TextureRegionRecords& regions, const double offset[3],
                                        const MaterialCache* cache, const util::RunPieces* runPieces) {
    // Capped at UV_SET_COUNT because the direct path keeps its per-set totals and write positions
    // in arrays of that length.
    const std::size_t uvSetCount = keptSetCount(mesh.uvSets, std::min(mesh.uvSets.size(), Mesh::UV_SET_COUNT));
    // Both lists are needed for ranges. If either is empty, the mesh's own material becomes the
    // single entry and every face gets index 0.
    const bool ranged = !mesh.faceRangeStarts.empty() && !mesh.faceRangeMaterials.empty();
    std::vector<std::shared_ptr<moxx::Material>> materials;
    if (!ranged) {
        materials.push_back(extensionMaterial(mesh.material, cache));
    } else {
        // One entry per range, in order and with duplicates kept, since a face's range number is
        // used as its index into this list.
        for (const util::Material& m : mesh.faceRangeMaterials)
            materials.push_back(extensionMaterial(m, cache));
    }
    // Null means the direct path declined the mesh, not that conversion failed. It moves the
    // materials out only once nothing can make it decline any more, so the list is still complete
    // for the builder below.
    if (std::shared_ptr<moxx::Mesh> direct =
            convertFacesDirectly(mesh, uvSetCount, regions, offset, materials, ranged, runPieces))
        return direct;
    return convertThroughBuilder(mesh, uvSetCount, regions, offset, materials, ranged);
}

} // namespace

// A mesh without faces, edges and points adds nothing, even if it has vertices, so positions in
// out need not match those in the geometry. The index and count serve only the log message.
void appendConvertedMesh(const Mesh& mesh, std::size_t index, std::size_t count, std::string_view geometryName,
                         const TextureRegionRecords& regions, const double offset[3],
                         std::vector<std::shared_ptr<moxx::Mesh>>& out, const MaterialCache* materialCache,
                         const util::RunPieces* runPieces) {
    if (mesh.faces.empty() && mesh.edges.empty() && mesh.points.empty()) {
        moxx::LogDebug("GeometryImpl::GeometryImpl() : mesh with no faces encountered, ignoring. [mesh '%s', %d "
                       "of %d of GAP '%s']") %
            mesh.name % static_cast<int>(index) % static_cast<int>(count) % std::string(geometryName);
        return;
    }
    out.push_back(convertMesh(mesh, regions, offset, materialCache, runPieces));
}

// Appends to out and keeps what is there. If a mesh throws, those converted before it remain in
// out.
void convertCoreGeometryToMeshes(const CoreGeometryRef& geometry, const std::vector<TextureRegionRecords>& regions,
                                 const double offset[3], std::vector<std::shared_ptr<moxx::Mesh>>& out,
                                 const MaterialCache* materialCache) {
    static const TextureRegionRecords NO_REGIONS;
    const CoreGeometry& core = *geometry;
    const std::size_t n = core.meshes.size();
    // Region records are matched by a mesh's position in the geometry, so a skipped mesh still
    // uses up its entry; meshes past the end of the records get the empty one.
    for (std::size_t i = 0; i < n; ++i)
        appendConvertedMesh(*core.meshes[i], i, n, core.name.view(), i < regions.size() ? regions[i] : NO_REGIONS,
                            offset, out, materialCache);
}
