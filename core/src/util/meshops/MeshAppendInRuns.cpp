#include "util/meshops/MeshAppendInRuns.h"

#include "util/common/PagePopulation.h"

#include <algorithm>
#include <array>

namespace util {

namespace {

using UVCounts = std::array<std::size_t, Mesh::UV_SET_COUNT>;

bool hasSet(const Mesh& mesh, std::size_t k) {
    return k < mesh.uvSets.size() && !mesh.uvSets[k].empty();
}

// Where one mesh's lists go in the merged mesh.
struct Placement {
    std::size_t faces = 0;
    std::size_t vertices = 0;
    std::size_t normals = 0;
    UVCounts coords{}; // its texture coordinates
    UVCounts zeros{};  // the (0, 0) of its faces without coordinates in a set in use
};

bool layoutTaken(const Mesh& merged, const std::vector<Mesh*>& meshes, std::array<bool, Mesh::UV_SET_COUNT>& inUse) {
    if (meshes.empty() || !merged.faces.empty() || !merged.vertices.empty() || !merged.normals.empty() ||
        !merged.holes.empty() || !merged.edges.empty() || !merged.points.empty() ||
        merged.uvSets.size() < Mesh::UV_SET_COUNT)
        return false;
    for (const Mesh::UVSet& set : merged.uvSets)
        if (!set.empty())
            return false;
    const bool withNormals = !meshes.front()->normals.empty();
    for (std::size_t k = 0; k < Mesh::UV_SET_COUNT; ++k)
        inUse[k] = hasSet(*meshes.front(), k);
    for (const Mesh* mesh : meshes) {
        if (mesh == &merged || mesh->faces.empty() || !mesh->edges.empty() || !mesh->points.empty() ||
            mesh->normals.empty() == withNormals)
            return false;
        // A set that a later mesh brings first would give every earlier face a coordinate.
        for (std::size_t k = 0; k < Mesh::UV_SET_COUNT; ++k)
            if (hasSet(*mesh, k) && !inUse[k])
                return false;
    }
    return true;
}

void shift(std::span<std::uint32_t> list, std::uint32_t offset) {
    for (std::uint32_t& i : list)
        i += offset;
}

} // namespace

bool appendMeshesInRuns(Mesh& merged, const std::vector<Mesh*>& meshes, const RunPieces& runPieces) {
    std::array<bool, Mesh::UV_SET_COUNT> inUse{};
    if (!layoutTaken(merged, meshes, inUse))
        return false;
    const std::size_t count = meshes.size();
    // Only the sets in use are touched: without any, no face is read for them.
    const bool anyInUse = std::find(inUse.begin(), inUse.end(), true) != inUse.end();
    // The faces without coordinates in a set in use, each of which gets a (0, 0) of its own.
    std::vector<UVCounts> missing(count);
    if (anyInUse)
        runPieces(count, [&](std::size_t e) {
            for (const Mesh::Polygon& face : meshes[e]->faces)
                for (std::size_t k = 0; k < Mesh::UV_SET_COUNT; ++k)
                    if (inUse[k] && face.uvIndices[k].empty())
                        ++missing[e][k];
        });

    // A set in use starts with the (0, 0) that the first append gives it.
    std::vector<Placement> at(count);
    Placement end;
    for (std::size_t k = 0; k < Mesh::UV_SET_COUNT; ++k)
        end.coords[k] = inUse[k] ? 1 : 0;
    for (std::size_t e = 0; e < count; ++e) {
        const Mesh& mesh = *meshes[e];
        Placement& p = at[e];
        p.faces = end.faces;
        p.vertices = end.vertices;
        p.normals = end.normals;
        end.faces += mesh.faces.size();
        end.vertices += mesh.vertices.size();
        end.normals += mesh.normals.size();
        for (std::size_t k = 0; k < Mesh::UV_SET_COUNT; ++k) {
            p.coords[k] = end.coords[k];
            p.zeros[k] = p.coords[k] + (hasSet(mesh, k) ? mesh.uvSets[k].size() : 0);
            end.coords[k] = p.zeros[k] + missing[e][k];
        }
    }
    if (end.vertices > 0xFFFFFFFFu || end.normals > 0xFFFFFFFFu)
        return false;
    for (std::size_t k = 0; k < Mesh::UV_SET_COUNT; ++k)
        if (end.coords[k] > 0xFFFFFFFFu)
            return false;

    // Sized here on one thread, the lists' reserved pages would be faulted in one by one; the
    // faces' are the caller's to fault in.
    std::vector<PageRange> fresh;
    const auto reserved = [&fresh](const auto& list, std::size_t size) {
        fresh.push_back({list.data(), std::min(size, list.capacity()) * sizeof(list[0])});
    };
    reserved(merged.vertices, end.vertices);
    reserved(merged.normals, end.normals);
    for (std::size_t k = 0; k < Mesh::UV_SET_COUNT; ++k)
        if (inUse[k])
            reserved(merged.uvSets[k], end.coords[k]);
    populatePagesInRuns(fresh, runPieces);

    merged.faces.resize(end.faces);
    merged.vertices.resize(end.vertices);
    merged.normals.resize(end.normals);
    for (std::size_t k = 0; k < Mesh::UV_SET_COUNT; ++k)
        if (inUse[k])
            merged.uvSets[k].assign(end.coords[k], Vector2<float>(0.f, 0.f));
    for (std::size_t e = 0; e < count; ++e)
        for (const std::uint32_t h : meshes[e]->holes)
            merged.holes.push_back(h == Mesh::HOLE_END ? Mesh::HOLE_END : h + static_cast<std::uint32_t>(at[e].faces));

    runPieces(count, [&](std::size_t e) {
        Mesh& mesh = *meshes[e];
        const Placement& p = at[e];
        std::copy(mesh.vertices.begin(), mesh.vertices.end(), merged.vertices.begin() + static_cast<std::ptrdiff_t>(p.vertices));
        std::copy(mesh.normals.begin(), mesh.normals.end(), merged.normals.begin() + static_cast<std::ptrdiff_t>(p.normals));
        for (std::size_t k = 0; k < Mesh::UV_SET_COUNT; ++k)
            if (hasSet(mesh, k))
                std::copy(mesh.uvSets[k].begin(), mesh.uvSets[k].end(),
                          merged.uvSets[k].begin() + static_cast<std::ptrdiff_t>(p.coords[k]));
        const auto vertexOffset = static_cast<std::uint32_t>(p.vertices);
        const auto normalOffset = static_cast<std::uint32_t>(p.normals);
        UVCounts zero = p.zeros;
        for (std::size_t i = 0; i < mesh.faces.size(); ++i) {
            // Moved straight into its place, a fresh polygon whose lists hold no storage.
            Mesh::Polygon& f = merged.faces[p.faces + i];
            f = std::move(mesh.faces[i]);
            shift(f.vertexIndices, vertexOffset);
            if (normalOffset != 0)
                shift(f.normalIndices, normalOffset);
            if (!anyInUse)
                continue;
            for (std::size_t k = 0; k < Mesh::UV_SET_COUNT; ++k) {
                if (f.uvIndices[k].empty() && inUse[k])
                    f.uvIndices.edit(k).assign(f.vertexIndices.size(), static_cast<std::uint32_t>(zero[k]++));
                else if (inUse[k])
                    shift(f.uvIndices.entries(k), static_cast<std::uint32_t>(p.coords[k]));
            }
        }
        // Freed here, beside the other runs, rather than one after another by the caller.
        Mesh::PolygonList().swap(mesh.faces);
        Mesh::VertexList().swap(mesh.vertices);
        Mesh::VertexList().swap(mesh.normals);
        for (Mesh::UVSet& set : mesh.uvSets)
            Mesh::UVSet().swap(set);
        Mesh::IndexList().swap(mesh.holes);
        mesh.invalidateCaches();
    });
    merged.invalidateCaches();
    return true;
}

} // namespace util
