// The plane operations built on the cut: trim by a plane, cut at an axis value, split of the
// faces along a plane with both sides kept, and the snap of near vertices onto a plane.
#include "util/meshcuts/MeshCuts.h"

#include <boost/dynamic_bitset.hpp>

#include <cmath>

namespace util {

void Mesh::trimByPlane(const Plane& plane) {
    std::vector<float> distances;
    computePlaneDistances(distances, plane, 8e-4f);
    CutOptions options;
    options.mergeVertices = true;
    // The merge distance matches the tolerance given to computePlaneDistances above.
    options.mergeTolerance = 8e-4f;
    options.removeSmallFaces = true;
    cutByDistances(distances, options);
}

void Mesh::cutByAxisPlane(int axis, float value, bool closeCut, std::unique_ptr<Mesh>* other, bool keepOther) {
    std::vector<float> distances;
    // The distances are value minus coordinate, so this mesh keeps the part at or below value and
    // the part above it goes to other when that is requested.
    computeAxisDistances(axis, value, distances);
    CutOptions options;
    options.closeCut = closeCut;
    options.other = other;
    options.keepOther = keepOther;
    options.mergeVertices = true;
    options.mergeTolerance = 8e-4f;
    options.removeSmallFaces = true;
    cutByDistances(distances, options);
}

// Both sides stay in this mesh, with no merge, caps or sliver removal. Distances are read through
// vertex indices, so there must be one per vertex.
void Mesh::splitFacesAlongPlane(const std::vector<float>& distances) {
    const std::size_t v0 = vertices.size();
    std::unique_ptr<HoleSplitHelper> holeHelper;
    if (!holes.empty())
        holeHelper = std::make_unique<HoleSplitHelper>(holes);
    bool touched = false;
    bool emptied = false;
    IndexList keptCutFaces, otherCutFaces;
    const std::size_t faceCount = faces.size();
    for (std::size_t f = 0; f < faceCount; ++f) {
        const std::size_t q = faces.size();
        // Fresh for every face, so all it holds afterwards comes from face f.
        PolygonList otherSide;
        const IndexList corners = faces[f].vertexIndices;
        const bool split = splitFaceByDistances(f, corners, distances, otherSide);
        // Separates the appended pieces by side: q up to j are kept, j onwards are other. If face
        // 3 of 10 splits into two kept pieces and one other, they are faces 3, 10 and 11, with q =
        // 10 and j = 11.
        const std::size_t j = faces.size();
        const Material material = faceRangeStarts.empty() ? this->material : getFaceMaterial(f);
        faces.insert(faces.end(), otherSide.begin(), otherSide.end());
        IndexList kept, other;
        if (!faces[f].vertexIndices.empty())
            kept.push_back(static_cast<std::uint32_t>(f));
        for (std::size_t k = q; k < j; ++k)
            kept.push_back(static_cast<std::uint32_t>(k));
        for (std::size_t k = j; k < faces.size(); ++k)
            other.push_back(static_cast<std::uint32_t>(k));
        if (split) {
            touched = true;
            if (holeHelper) {
                keptCutFaces.insert(keptCutFaces.end(), kept.begin(), kept.end());
                otherCutFaces.insert(otherCutFaces.end(), other.begin(), other.end());
            }
        }
        if (holeHelper)
            holeHelper->recordPieces(static_cast<std::uint32_t>(f), kept, other);
        // One range from q covers the pieces of both sides, since they all inherit the material of
        // face f.
        if (!faceRangeStarts.empty() && faces.size() > q &&
            !(faceRangeMaterials.back().ownValues() == material.ownValues())) {
            faceRangeMaterials.push_back(material);
            faceRangeStarts.push_back(static_cast<std::uint32_t>(q));
        }
        // A face entirely on the other side leaves an empty slot although the split reports no
        // contact, so this is tracked apart from touched.
        if (faces[f].vertexIndices.empty())
            emptied = true;
    }
    if (holeHelper) {
        VertexSelection onCut(v0);
        for (std::size_t i = 0; i < v0 && i < distances.size(); ++i)
            onCut[i] = distances[i] == 0.f;
        onCut.resize(vertices.size(), true);
        IndexList otherTable, keptTable;
        // Both tables index the same face list. The first cleanup appends faces and empties some
        // but moves none, so the kept piece numbers still hold for the second.
        holeHelper->rebuildHoleTable(vertices, faces, holeHelper->otherPieces, otherTable);
        holeHelper->cleanupHoleTable(vertices, v0, onCut, faces, otherCutFaces, otherTable);
        holeHelper->rebuildHoleTable(vertices, faces, holeHelper->keptPieces, keptTable);
        holeHelper->cleanupHoleTable(vertices, v0, onCut, faces, keptCutFaces, keptTable);
        holes = keptTable;
        // Groups carry their own terminator, so the two tables can simply be joined end to end.
        holes.insert(holes.end(), otherTable.begin(), otherTable.end());
    }
    if (touched)
        updateFaceNormals();
    if (touched || emptied)
        removeEmptyFaces();
    invalidateCaches();
}

void Mesh::snapToPlane(std::vector<float>& distances, const Plane& plane, float tolerance) {
    distances.resize(vertices.size());
    bool moved = false;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        Vector3<float>& p = vertices[i];
        float h = Vector3<float>::dot(plane.normal, p) + plane.d;
        if (std::fabs(h) < tolerance) {
            // Lands on the plane only if the normal has unit length. For normal (0, 0, 1) and d =
            // -5, a point at z = 5.0003 has h = 0.0003 and moves to z = 5.
            p = p - plane.normal * h;
            // Stores an exact zero instead of the rounding left by the move, because the cuts test
            // for d == 0.
            h = 0.f;
            moved = true;
        }
        distances[i] = h;
    }
    if (moved) {
        updateFaceNormals();
        invalidateCaches();
    }
}

} // namespace util
