// The volume cut on the shared face splitter: plane cuts, the centroid inside test, cut volumes for
// holes, re-joining, and the clean-up that keeps the vertices on volume edges.
#include "util/mesh/Mesh.h"
#include "util/mesh/MeshConnectivity.h"
#include "util/mesh/MeshPredicates.h"
#include "util/mesh/TriangleMesh.h"
#include "util/mesh/TriangleTests.h"
#include "util/mesh/Triangulator.h"
#include "util/meshops/DuplicateVertices.h"

#include <boost/dynamic_bitset.hpp>

#include <memory>
#include <set>

namespace util {

namespace {

using V = Vector3<float>;

constexpr float ON_VOLUME_EDGE = 8e-4f;
constexpr float HOLE_PARTNER_DISTANCE = 0.0024f;

// The mean of the corners, not of the area. The polygon must have corners, as their count is the
// divisor.
V centroid(const Mesh::VertexList& vertices, const Mesh::Polygon& p) {
    V sum(0.f, 0.f, 0.f);
    for (std::uint32_t v : p.vertexIndices)
        sum += vertices[v];
    return sum * (1.f / static_cast<float>(p.vertexIndices.size()));
}

// A hole's cut volume with its triangles, for the duration of one face step.
struct CutVolume {
    // Both are kept because both are used later: the volume's planes cut the outer face, and its
    // triangles tell which pieces lie in the hole.
    std::unique_ptr<Mesh> volume;
    std::unique_ptr<TriangleMesh> triangles;
};

// An untouched hole, with the point that later shows which surviving piece contains it.
struct UnchangedHole {
    std::uint32_t face;
    V centre;
};

void writeHoleTable(Mesh& mesh, const Mesh::FaceHoleMap& holes) {
    mesh.holes.clear();
    for (const auto& [face, list] : holes) {
        // Empty lists do occur: an unchanged face without holes still gets an entry in
        // cutFaceWithVolume.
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
            // Close to the edge's line and no farther from either end than the edge is long. With
            // length 4, a point 5 along the line is rejected although it is on the line.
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
        // The two bits are swapped, so the number of removable vertices stays the same. The
        // partner may be an original vertex, as the search starts at 0. Without a kept vertex in
        // range, the hole's vertex stays removable.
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

// Needs one cache per volume face. Pieces from one plane are the input of the next, so a face may
// end up in many parts.
bool Mesh::cutPiecesByVolumePlanes(PolygonList& pieces, const Mesh& volume, DistanceCaches& caches, float tolerance) {
    bool touched = false;
    for (std::size_t k = 0; k < volume.faces.size(); ++k) {
        computeFacePlaneDistances(caches[k], volume, k, tolerance);
        PolygonList next;
        for (const Polygon& piece : pieces)
            touched = cutPieceByDistances(piece, caches[k], next) || touched;
        pieces.swap(next);
    }
    return touched;
}

// One point can speak for a whole piece only after the pieces were cut by the planes of this same
// volume, so cutPiecesByVolumePlanes has to come first.
std::size_t Mesh::removePiecesInsideVolume(const TriangleMesh& volumeTriangles, PolygonList& pieces) const {
    const std::size_t before = pieces.size();
    std::erase_if(pieces, [&](const Polygon& p) {
        return isPointInsideMesh(centroid(vertices, p), *volumeTriangles.vertices, *volumeTriangles.indices);
    });
    return before - pieces.size();
}

std::uint8_t Mesh::cutFaceWithVolume(std::uint32_t f, const Mesh& volume, const TriangleMesh& volumeTriangles,
                                     DistanceCaches& caches, const HoleMap& holeMap, Triangulator& triangulator,
                                     FaceHoleMap& holesOut, const V& direction, float a, float b, float tolerance) {
    // A hole is dealt with in the step of its outer face, which needs both together.
    if (holeMap.findOuterFace(f) != HOLE_END)
        return CUT_UNCHANGED;
    const std::size_t v0 = vertices.size();
    const auto f0 = static_cast<std::uint32_t>(faces.size());
    const IndexList* listed = holeMap.find(f);
    // A named empty list, so that the reference below has something to bind to that lives as long
    // as the function.
    const IndexList noHoles;
    const IndexList& faceHoles = listed != nullptr ? *listed : noHoles;

    IndexList changed;
    std::vector<UnchangedHole> unchanged;
    std::vector<CutVolume> cutVolumes;
    for (std::uint32_t h : faceHoles) {
        PolygonList pieces{faces[h]};
        const bool touched = cutPiecesByVolumePlanes(pieces, volume, caches, tolerance);
        const std::size_t removed = removePiecesInsideVolume(volumeTriangles, pieces);
        if (!touched && removed == 0) {
            unchanged.push_back({h, centroid(vertices, faces[h])});
            continue;
        }
        changed.push_back(h);
        // The hole lies wholly inside the volume, which removes that area itself, so no cut volume
        // is needed.
        if (pieces.empty())
            continue;
        CutVolume cv;
        cv.volume = extrudeFaceToVolume(*this, h, direction, a, b);
        cv.triangles = triangulator.createTriangleMesh(*cv.volume, cv.volume->vertices, 0);
        cutVolumes.push_back(std::move(cv));
    }

    PolygonList pieces{faces[f]};
    cutPiecesByVolumePlanes(pieces, volume, caches, tolerance);
    for (const CutVolume& cv : cutVolumes) {
        // The passed caches hold distances to the main volume's planes; each cut volume has its
        // own planes and needs its own.
        DistanceCaches fresh(cv.volume->faces.size());
        cutPiecesByVolumePlanes(pieces, *cv.volume, fresh, tolerance);
    }
    // Tested before the hole areas are taken out, so that only the main volume decides whether the
    // face changes. If not, face and holes stay, and the holes are listed again because
    // writeHoleTable rebuilds the whole table when another face changes.
    if (removePiecesInsideVolume(volumeTriangles, pieces) == 0) {
        IndexList& out = holesOut[f];
        out.insert(out.end(), faceHoles.begin(), faceHoles.end());
        return CUT_UNCHANGED;
    }
    // Touched holes become part of the new outlines, so their own faces go. This waits until the
    // face is known to change, as the unchanged result above still refers to them.
    for (std::uint32_t h : changed)
        faces[h].clearIndices();
    if (pieces.empty()) {
        faces[f].clearIndices();
        return CUT_EMPTIED;
    }
    for (const CutVolume& cv : cutVolumes)
        removePiecesInsideVolume(*cv.triangles, pieces);
    // rejoinPieces finds neighbours by shared vertex indices, so the cut points are welded first;
    // this may empty the list again.
    mergeCutVertices(v0, vertices, caches, pieces, true);
    if (pieces.empty()) {
        faces[f].clearIndices();
        return CUT_EMPTIED;
    }
    FaceHoleMap loops;
    rejoinPieces(vertices, pieces, loops);
    faces[f] = pieces[0];
    for (std::size_t i = 1; i < pieces.size(); ++i)
        faces.push_back(pieces[i]);
    for (std::uint32_t i = 0; i < pieces.size(); ++i) {
        // Piece 0 is face f and piece i is face f0 + i - 1. With f = 4, f0 = 20 and piece 2 a loop
        // of piece 0, holesOut[4] receives 20 + 2 - 1 = 21. Loops come after the joined pieces, so
        // j is at least 1.
        const std::uint32_t k = i == 0 ? f : f0 + i - 1;
        if (const auto it = loops.find(i); it != loops.end())
            for (std::uint32_t j : it->second)
                holesOut[k].push_back(f0 + j - 1);
        for (const UnchangedHole& u : unchanged)
            if (isPointInsideFace(vertices, faces[k], u.centre))
                holesOut[k].push_back(u.face);
    }
    return CUT_REPLACED;
}

std::uint32_t Mesh::cutWithVolume(const Mesh& volume, const V* direction, float a, float b, float tolerance) {
    if (vertices.empty())
        return CUT_EMPTIED;
    const std::size_t v0 = vertices.size();
    Triangulator triangulator;
    const std::unique_ptr<TriangleMesh> volumeTriangles = triangulator.createTriangleMesh(volume, volume.vertices, 0);
    DistanceCaches caches(volume.faces.size());
    const HoleMap holeMap(holes);
    FaceHoleMap holesOut;
    // Taken before the loop, so appended pieces are not cut a second time.
    const auto faceCount = static_cast<std::uint32_t>(faces.size());
    std::uint32_t code = CUT_EMPTIED;
    for (std::uint32_t i = 0; i < faceCount; ++i) {
        const V d = direction != nullptr ? *direction : -faces[i].normal;
        const std::uint8_t c =
            cutFaceWithVolume(i, volume, *volumeTriangles, caches, holeMap, triangulator, holesOut, d, a, b, tolerance);
        // The first face sets the code, since the initial CUT_EMPTIED would turn an unchanged
        // first face into CUT_REPLACED.
        code = i == 0 ? c : combineCutResults(code, c);
    }
    if (code == CUT_REPLACED) {
        // The order matters. The table comes first, because removableVertices reads it; the weld
        // keeps emptied faces, so the indices just written still fit; the selection is made after
        // the weld and used before unused vertices go, because its bits are vertex numbers.
        writeHoleTable(*this, holesOut);
        const std::size_t merged = mergeCutVertices(v0, vertices, caches, faces, false);
        VertexSelection removable = removableVertices(*this, volume, v0);
        const std::uint64_t removed = removeCollinearVertices(2.f, false, &removable);
        removeUnusedVertices();
        removeEmptyFaces();
        if (merged > 0 || removed > 0)
            updateFaceNormals();
        invalidateCaches();
    } else if (code == CUT_EMPTIED) {
        removeEmptyFaces();
        removeUnusedVertices();
    } else {
        // Trial cuts of faces that stayed whole may have left vertices behind.
        removeUnusedVertices();
    }
    return code;
}

} // namespace util
