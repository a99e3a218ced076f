// The volume cut on the shared face splitter: plane cuts, the centroid inside test, cut volumes for
// holes, re-joining, and the clean-up that keeps the vertices on volume edges.
#include "util/meshcuts/VolumeCut.h"

#include "util/mesh/MeshConnectivity.h"
#include "util/mesh/MeshPredicates.h"
#include "util/mesh/TriangleTests.h"
#include "util/mesh/Triangulator.h"
#include "util/meshcuts/RejoinPieces.h"
#include "util/meshops/DuplicateVertices.h"

#include <boost/dynamic_bitset.hpp>

#include <memory>
#include <set>

namespace util {

namespace {

using V = Vector3<float>;

constexpr float ON_VOLUME_EDGE = 8e-4f;
constexpr float HOLE_PARTNER_DISTANCE = 0.0024f;

V centroid(const Mesh::VertexList& vertices, const Mesh::Polygon& p) {
    V sum(0.f, 0.f, 0.f);
    for (std::uint32_t v : p.vertexIndices)
        sum += vertices[v];
    return sum * (1.f / static_cast<float>(p.vertexIndices.size()));
}

// A hole's cut volume with its triangles, for the duration of one face step.
struct CutVolume {
    std::unique_ptr<Mesh> volume;
    std::unique_ptr<TriangleMesh> triangles;
};

struct UnchangedHole {
    std::uint32_t face;
    V centre;
};

void writeHoleTable(Mesh& mesh, const FaceHoleMap& holes) {
    mesh.holes.clear();
    for (const auto& [face, list] : holes) {
        if (list.empty())
            continue;
        mesh.holes.push_back(face);
        mesh.holes.insert(mesh.holes.end(), list.begin(), list.end());
        mesh.holes.push_back(Mesh::HOLE_END);
    }
}

// Removable bits: the cut's new vertices, but not those on an edge of the volume; a hole's vertex
// hands its bit to the first kept vertex next to it.
VertexSelection removableVertices(const Mesh& mesh, const Mesh& volume, std::size_t v0) {
    VertexSelection bits(mesh.vertices.size());
    for (std::size_t i = v0; i < mesh.vertices.size(); ++i)
        bits.set(i);
    const MeshConnectivity connectivity(volume);
    for (const MeshConnectivity::Edge& e : connectivity.edges) {
        const V& a = volume.vertices[e.first];
        const V& b = volume.vertices[e.second];
        V d = b - a;
        float length = 0.f;
        d.normalize(length);
        for (std::size_t i = v0; i < mesh.vertices.size(); ++i) {
            const V& p = mesh.vertices[i];
            const V w = p - a;
            const V offLine = w - d * V::dot(w, d);
            if (offLine.length() <= ON_VOLUME_EDGE && w.length() <= length && (p - (a + d * length)).length() <= length)
                bits.reset(i);
        }
    }
    if (mesh.holes.empty())
        return bits;
    const Mesh::HoleMap holeMap(mesh.holes);
    std::set<std::uint32_t> holeVertices;
    for (const auto& [hole, outer] : holeMap.outerOfHole)
        for (std::uint32_t v : mesh.faces[hole].vertexIndices)
            holeVertices.insert(v);
    for (std::uint32_t v : holeVertices) {
        if (!bits.test(v))
            continue;
        for (std::size_t j = 0; j < mesh.vertices.size(); ++j)
            if (!bits.test(j) && (mesh.vertices[j] - mesh.vertices[v]).length() < HOLE_PARTNER_DISTANCE) {
                bits.set(j);
                bits.reset(v);
                break;
            }
    }
    return bits;
}

} // namespace

bool cutPiecesByVolumePlanes(Mesh& mesh, Mesh::PolygonList& pieces, const Mesh& volume, DistanceCaches& caches,
                             float tolerance) {
    bool touched = false;
    for (std::size_t k = 0; k < volume.faces.size(); ++k) {
        mesh.computeFacePlaneDistances(caches[k], volume, k, tolerance);
        Mesh::PolygonList next;
        for (const Mesh::Polygon& piece : pieces)
            touched = mesh.cutPieceByDistances(piece, caches[k], next) || touched;
        pieces.swap(next);
    }
    return touched;
}

std::size_t removePiecesInsideVolume(const Mesh& mesh, const TriangleMesh& volumeTriangles, Mesh::PolygonList& pieces) {
    const std::size_t before = pieces.size();
    std::erase_if(pieces, [&](const Mesh::Polygon& p) {
        return isPointInsideMesh(centroid(mesh.vertices, p), *volumeTriangles.vertices, *volumeTriangles.indices);
    });
    return before - pieces.size();
}

std::uint8_t cutFaceWithVolume(Mesh& mesh, std::uint32_t f, const Mesh& volume, const TriangleMesh& volumeTriangles,
                               DistanceCaches& caches, const Mesh::HoleMap& holeMap, Triangulator& triangulator,
                               FaceHoleMap& holesOut, const V& direction, float a, float b, float tolerance) {
    if (holeMap.findOuterFace(f) != Mesh::HOLE_END)
        return CUT_UNCHANGED;
    const std::size_t v0 = mesh.vertices.size();
    const auto f0 = static_cast<std::uint32_t>(mesh.faces.size());
    const Mesh::IndexList* holes = holeMap.find(f);
    const Mesh::IndexList noHoles;
    const Mesh::IndexList& faceHoles = holes != nullptr ? *holes : noHoles;

    Mesh::IndexList changed;
    std::vector<UnchangedHole> unchanged;
    std::vector<CutVolume> cutVolumes;
    for (std::uint32_t h : faceHoles) {
        Mesh::PolygonList pieces{mesh.faces[h]};
        const bool touched = cutPiecesByVolumePlanes(mesh, pieces, volume, caches, tolerance);
        const std::size_t removed = removePiecesInsideVolume(mesh, volumeTriangles, pieces);
        if (!touched && removed == 0) {
            unchanged.push_back({h, centroid(mesh.vertices, mesh.faces[h])});
            continue;
        }
        changed.push_back(h);
        if (pieces.empty())
            continue;
        CutVolume cv;
        cv.volume = Mesh::extrudeFaceToVolume(mesh, h, direction, a, b);
        cv.triangles = triangulator.createTriangleMesh(*cv.volume, cv.volume->vertices, 0);
        cutVolumes.push_back(std::move(cv));
    }

    Mesh::PolygonList pieces{mesh.faces[f]};
    cutPiecesByVolumePlanes(mesh, pieces, volume, caches, tolerance);
    for (const CutVolume& cv : cutVolumes) {
        DistanceCaches fresh(cv.volume->faces.size());
        cutPiecesByVolumePlanes(mesh, pieces, *cv.volume, fresh, tolerance);
    }
    if (removePiecesInsideVolume(mesh, volumeTriangles, pieces) == 0) {
        Mesh::IndexList& out = holesOut[f];
        out.insert(out.end(), faceHoles.begin(), faceHoles.end());
        return CUT_UNCHANGED;
    }
    for (std::uint32_t h : changed)
        mesh.faces[h].clearIndices();
    if (pieces.empty()) {
        mesh.faces[f].clearIndices();
        return CUT_EMPTIED;
    }
    for (const CutVolume& cv : cutVolumes)
        removePiecesInsideVolume(mesh, *cv.triangles, pieces);
    mergeCutVertices(v0, mesh.vertices, caches, pieces, true);
    if (pieces.empty()) {
        mesh.faces[f].clearIndices();
        return CUT_EMPTIED;
    }
    FaceHoleMap loops;
    rejoinPieces(mesh.vertices, pieces, loops);
    mesh.faces[f] = pieces[0];
    for (std::size_t i = 1; i < pieces.size(); ++i)
        mesh.faces.push_back(pieces[i]);
    for (std::uint32_t i = 0; i < pieces.size(); ++i) {
        const std::uint32_t k = i == 0 ? f : f0 + i - 1;
        if (const auto it = loops.find(i); it != loops.end())
            for (std::uint32_t j : it->second)
                holesOut[k].push_back(f0 + j - 1);
        for (const UnchangedHole& u : unchanged)
            if (isPointInsideFace(mesh.vertices, mesh.faces[k], u.centre))
                holesOut[k].push_back(u.face);
    }
    return CUT_REPLACED;
}

std::uint32_t cutWithVolume(Mesh& mesh, const Mesh& volume, const V* direction, float a, float b, float tolerance) {
    if (mesh.vertices.empty())
        return CUT_EMPTIED;
    const std::size_t v0 = mesh.vertices.size();
    Triangulator triangulator;
    const std::unique_ptr<TriangleMesh> volumeTriangles = triangulator.createTriangleMesh(volume, volume.vertices, 0);
    DistanceCaches caches(volume.faces.size());
    const Mesh::HoleMap holeMap(mesh.holes);
    FaceHoleMap holesOut;
    const auto faceCount = static_cast<std::uint32_t>(mesh.faces.size());
    std::uint32_t code = CUT_EMPTIED;
    for (std::uint32_t i = 0; i < faceCount; ++i) {
        const V d = direction != nullptr ? *direction : -mesh.faces[i].normal;
        const std::uint8_t c = cutFaceWithVolume(mesh, i, volume, *volumeTriangles, caches, holeMap, triangulator,
                                                 holesOut, d, a, b, tolerance);
        code = i == 0 ? c : combineCutResults(code, c);
    }
    if (code == CUT_REPLACED) {
        writeHoleTable(mesh, holesOut);
        const std::size_t merged = mergeCutVertices(v0, mesh.vertices, caches, mesh.faces, false);
        VertexSelection removable = removableVertices(mesh, volume, v0);
        const std::uint64_t removed = mesh.removeCollinearVertices(2.f, false, &removable);
        mesh.removeUnusedVertices();
        mesh.removeEmptyFaces();
        if (merged > 0 || removed > 0)
            mesh.updateFaceNormals();
        mesh.invalidateCaches();
    } else if (code == CUT_EMPTIED) {
        mesh.removeEmptyFaces();
        mesh.removeUnusedVertices();
    } else {
        mesh.removeUnusedVertices();
    }
    return code;
}

} // namespace util
