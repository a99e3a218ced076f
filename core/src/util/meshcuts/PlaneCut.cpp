// The cut of a whole mesh along a signed distance: faces on the non-negative side stay, the rest
// is dropped or handed back as a second mesh; optional caps, merge of the on-cut vertices and
// removal of slivers.
#include "util/meshcuts/MeshCuts.h"

#include <boost/dynamic_bitset.hpp>

#include <cmath>

namespace util {

namespace {

// A cut side's material ranges: (material, first face), kept only when the material changes.
struct RangeList {
    // The two lists run in parallel: materials[i] applies from face starts[i] up to the next
    // start. Adding A at 0, A at 2 and B at 5 leaves starts 0 and 5.
    std::vector<Material> materials;
    Mesh::IndexList starts;

    void add(const Material& m, std::size_t first) {
        if (!materials.empty() && materials.back().ownValues() == m.ownValues())
            return;
        materials.push_back(m);
        starts.push_back(static_cast<std::uint32_t>(first));
    }
};

// Takes the last range that starts at or before the face, which relies on ascending starts. The
// mesh must have at least one range.
const Material& rangeMaterialOf(const Mesh& mesh, std::size_t face) {
    std::size_t r = 0;
    for (std::size_t k = 0; k < mesh.faceRangeStarts.size(); ++k)
        if (mesh.faceRangeStarts[k] <= face)
            r = k;
    return mesh.faceRangeMaterials[r];
}

void appendRange(Mesh::IndexList& list, std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to; ++k)
        list.push_back(static_cast<std::uint32_t>(k));
}

// Merge of the on-cut vertices, caps from the side's cut faces, removal of slivers.
void finishSide(Mesh& mesh, const Mesh::CutOptions& options, bool merge, std::size_t firstNewVertex,
                const Mesh::IndexList& cutFaces, VertexSelection& onCut) {
    // Merging precedes capping so that the cap edges are read from the merged vertices. The bits
    // go along because the edge collection still looks them up by vertex index.
    if (merge)
        mesh.mergeVertices(options.mergeTolerance, firstNewVertex, 0, true, nullptr, false, false, &onCut);
    if (options.closeCut) {
        Mesh::DirectedEdgeList edges;
        mesh.collectMarkedEdges(cutFaces, onCut, edges);
        mesh.capOpenings(edges);
    }
    // Comes last so that faces added by the caps are covered as well.
    if (options.removeSmallFaces)
        mesh.removeSmallFaces(1e-6f, true);
}

void cleanupAttributes(Mesh& mesh, std::size_t firstNormal, const std::array<std::size_t, Mesh::UV_SET_COUNT>& firstUV) {
    // The first-new counts refer to the lists as they stood before any removal, so each merge has
    // to run before the matching removal renumbers its list.
    mesh.mergeNormals(1e-8f, firstNormal);
    mesh.removeUnusedNormals();
    for (std::size_t s = 0; s < Mesh::UV_SET_COUNT; ++s) {
        mesh.mergeUVs(s, 1e-8f, firstUV[s]);
        mesh.removeUnusedUVs(s);
    }
}

} // namespace

void Mesh::computeAxisDistances(int axis, float value, std::vector<float>& distances) const {
    distances.resize(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        // The sign puts lower coordinates on the kept side. For value 5, a coordinate of 3 gives 2
        // and is kept, 7 gives -2 and goes to the other side, and 5.0005 becomes exactly 0.
        const float d = value - vertices[i][axis];
        distances[i] = std::fabs(d) < 8e-4f ? 0.f : d;
    }
}

// Yields one distance per coordinate of the set, not per vertex, so faces must read the result
// through their indices in that same set.
void Mesh::computeUVAxisDistances(std::size_t set, bool useV, float value, float tolerance,
                                  std::vector<float>& distances) const {
    const UVSet& uvs = uvSets[set];
    distances.resize(uvs.size());
    for (std::size_t i = 0; i < uvs.size(); ++i) {
        const float d = value - (useV ? uvs[i].y : uvs[i].x);
        distances[i] = std::fabs(d) < tolerance ? 0.f : d;
    }
}

void Mesh::markOnCutVertices(std::size_t vertexCountBefore, std::size_t vertexCountNow,
                             const std::vector<float>& distances, int textureSet, const PolygonList& polygons,
                             VertexSelection& bits) const {
    bits.clear();
    bits.resize(vertexCountBefore, false);
    if (textureSet >= 0) {
        const auto set = static_cast<std::size_t>(textureSet);
        for (const Polygon& p : polygons) {
            const IndexList& uv = p.uvIndices[set];
            // Pieces made by the cut can refer to coordinates and vertices past the old lists;
            // those have no distance or no bit yet and are skipped.
            for (std::size_t c = 0; c < uv.size() && c < p.vertexIndices.size(); ++c)
                if (uv[c] < distances.size() && p.vertexIndices[c] < vertexCountBefore)
                    bits[p.vertexIndices[c]] = distances[uv[c]] == 0.f;
        }
    } else {
        for (std::size_t i = 0; i < vertexCountBefore && i < distances.size(); ++i)
            bits[i] = distances[i] == 0.f;
    }
    // All vertices appended by the cut lie on it, so the added bits start out set.
    bits.resize(vertexCountNow, true);
}

// Leaves the first kept piece in faces[f], appends further ones to faces and puts the other side
// into otherSide. It returns true if the face touches the cut at all, even with a single corner,
// since such faces can border the opening to be capped.
bool Mesh::splitFaceByDistances(std::size_t f, const IndexList& corners, const std::vector<float>& distances,
                                PolygonList& otherSide) {
    float minimum = 0.f, maximum = 0.f;
    Polygon::getDistanceRange(corners, distances, minimum, maximum);
    // A face lying entirely in the cut belongs to neither side and is emptied. This must be tested
    // first, because the next test would send it to the other side.
    if (minimum == 0.f && maximum == 0.f) {
        faces[f].clearIndices();
        return true;
    }
    // Distances 0, -1, -2 move the whole face across but still return true, as one corner is on
    // the cut.
    if (maximum <= 0.f) {
        otherSide.push_back(faces[f]);
        faces[f].clearIndices();
        return maximum == 0.f;
    }
    if (minimum >= 0.f)
        return minimum == 0.f;

    std::vector<float> crossings;
    Polygon::computeEdgeCrossings(corners, distances, crossings);
    // Without usable crossings there is nothing to split, yet the face still counts as touched.
    if (!normalizeFaceCrossings(faces[f], corners, distances, crossings))
        return true;

    const std::size_t n = corners.size();
    // Finds the side on which the outline begins, even if corner 0 is on the cut: it goes to the
    // first non-zero distance and flips once per mark passed. For distances 0, 3, -2 with a mark
    // on edge 0, the flip turns the positive corner 1 into a start on the other side.
    bool startOnKept = false;
    bool toggle = false;
    for (std::size_t i = 0; i < n; ++i) {
        const float d = distances[corners[i]];
        if (d > 0.f) {
            startOnKept = !toggle;
            break;
        }
        if (d < 0.f) {
            startOnKept = toggle;
            break;
        }
        if (crossings[i] >= 0.f)
            toggle = !toggle;
    }

    PolygonList kept;
    const std::size_t otherStart = otherSide.size();
    const Polygon face = faces[f];
    splitFaceAtCrossings(face, startOnKept, crossings, kept, otherSide);
    const std::size_t appendedFrom = faces.size();
    if (kept.empty()) {
        faces[f].clearIndices();
    } else {
        faces[f] = kept.front();
        faces.insert(faces.end(), kept.begin() + 1, kept.end());
    }
    // Only pieces from this face may be turned, hence the bounds otherStart and appendedFrom;
    // earlier entries of otherSide belong to other faces.
    if (crossings[0] < 0.f) {
        if (startOnKept) {
            for (std::size_t k = otherStart; k < otherSide.size(); ++k)
                if (otherSide[k].vertexIndices.size() != 1)
                    otherSide[k].rotate(1);
        } else {
            faces[f].rotate(1);
            for (std::size_t k = appendedFrom; k < faces.size(); ++k)
                if (faces[k].vertexIndices.size() != 1)
                    faces[k].rotate(1);
        }
    }
    return true;
}

bool Mesh::cutByDistances(const std::vector<float>& distances, const CutOptions& options) {
    // Capping needs the on-cut vertices joined first, so closeCut turns the merge on by itself.
    const bool merge = options.mergeVertices || options.closeCut;
    const bool texture = options.textureSet >= 0;
    // Sizes are taken before the loop because everything appended from here on counts as created
    // by the cut.
    const std::size_t v0 = vertices.size();
    const std::size_t n0 = normals.size();
    std::array<std::size_t, UV_SET_COUNT> t0{};
    for (std::size_t s = 0; s < UV_SET_COUNT && s < uvSets.size(); ++s)
        t0[s] = uvSets[s].size();

    std::unique_ptr<HoleSplitHelper> holeHelper;
    if (!holes.empty())
        holeHelper = std::make_unique<HoleSplitHelper>(holes);
    const bool trackCutFaces = holeHelper || options.closeCut;

    bool result = false;
    PolygonList otherFaces;
    RangeList otherRanges;
    IndexList keptCutFaces, otherCutFaces;
    const bool withRanges = !faceRangeStarts.empty();
    // Fixed before the loop so that pieces appended to faces are not cut again.
    const std::size_t faceCount = faces.size();
    for (std::size_t f = 0; f < faceCount; ++f) {
        const std::size_t q = faces.size();
        const std::size_t k = otherFaces.size();
        // A copy, because splitFaceByDistances empties or replaces faces[f] and may reallocate the
        // list while corners is still in use.
        const IndexList corners =
            texture ? faces[f].uvIndices[static_cast<std::size_t>(options.textureSet)] : faces[f].vertexIndices;
        const bool touched = splitFaceByDistances(f, corners, distances, otherFaces);
        const bool fHasCorners = !faces[f].vertexIndices.empty();
        if (touched) {
            result = true;
            if (trackCutFaces) {
                if (fHasCorners)
                    keptCutFaces.push_back(static_cast<std::uint32_t>(f));
                appendRange(keptCutFaces, q, faces.size());
            }
            if (options.keepOther)
                appendRange(otherCutFaces, k, otherFaces.size());
        }
        if (holeHelper) {
            IndexList kept, other;
            if (fHasCorners)
                kept.push_back(static_cast<std::uint32_t>(f));
            appendRange(kept, q, faces.size());
            appendRange(other, k, otherFaces.size());
            holeHelper->recordPieces(static_cast<std::uint32_t>(f), kept, other);
        }
        if (withRanges) {
            // Lookups stay valid while ranges are added: new ones start at q, which is never below
            // faceCount and so lies beyond f.
            const Material material = rangeMaterialOf(*this, f);
            if (faces.size() > q && !(faceRangeMaterials.back().ownValues() == material.ownValues())) {
                faceRangeMaterials.push_back(material);
                faceRangeStarts.push_back(static_cast<std::uint32_t>(q));
            }
            if (options.keepOther && otherFaces.size() > k)
                otherRanges.add(material, k);
        }
        // When the other side is not wanted, the list is just scratch space for one face.
        if (!options.keepOther)
            otherFaces.clear();
    }

    VertexSelection onCut;
    markOnCutVertices(v0, vertices.size(), distances, options.textureSet, faces, onCut);

    if (options.keepOther && options.other != nullptr) {
        // Each side finishes with its own bits, since the merge on one mesh must not disturb those
        // of the other.
        VertexSelection otherOnCut = onCut;
        IndexList otherTable;
        if (holeHelper) {
            // The tables come before the mesh is built because the cleanup still adds joined faces
            // to otherFaces.
            holeHelper->rebuildHoleTable(vertices, otherFaces, holeHelper->otherPieces, otherTable);
            holeHelper->cleanupHoleTable(vertices, v0, otherOnCut, otherFaces, otherCutFaces, otherTable);
        }
        // Built while the vertex list is still unmerged, so the indices in otherFaces fit. It
        // starts with all vertices of both sides; the surplus goes in removeUnusedVertices below.
        auto other = std::make_unique<Mesh>(name, vertices, normals, uvSets, otherFaces, material, otherTable);
        if (otherRanges.materials.size() == 1) {
            other->material = otherRanges.materials.front();
        } else {
            other->faceRangeMaterials = otherRanges.materials;
            other->faceRangeStarts = otherRanges.starts;
        }
        if (result)
            finishSide(*other, options, merge, v0, otherCutFaces, otherOnCut);
        other->removeEmptyFaces();
        other->removeUnusedVertices();
        cleanupAttributes(*other, n0, t0);
        other->invalidateCaches();
        *options.other = std::move(other);
    }

    if (holeHelper) {
        IndexList keptTable;
        holeHelper->rebuildHoleTable(vertices, faces, holeHelper->keptPieces, keptTable);
        holeHelper->cleanupHoleTable(vertices, v0, onCut, faces, keptCutFaces, keptTable);
        holes = keptTable;
    }
    if (result)
        finishSide(*this, options, merge, v0, keptCutFaces, onCut);
    removeEmptyFaces();
    if (options.onCut != nullptr) {
        // Marks the caller already holds survive, so one selection can gather several cuts. The
        // resize is needed because |= works on bitsets of equal length.
        options.onCut->resize(onCut.size(), false);
        *options.onCut |= onCut;
    }
    // The caller's bits are passed along because removing vertices shifts the indices they stand
    // for.
    removeUnusedVertices(options.onCut);
    cleanupAttributes(*this, n0, t0);
    invalidateCaches();
    return result;
}

} // namespace util
