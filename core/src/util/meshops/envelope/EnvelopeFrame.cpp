// The envelope's local frame and the welding of the assembled volume.
#include "util/mesh/FaceFrames.h"
#include "util/mesh/MeshConnectivity.h"
#include "util/meshops/envelope/EnvelopeSteps.h"

#include <cfloat>
#include <set>

namespace util {

// Takes over only the 3x3 part of the face frame. The translation column stays that of the
// identity, and flattenFace fills in the height itself.
Matrix<float> makeEnvelopeRotation(const Mesh& mesh, std::size_t faceIndex) {
    Matrix<float> faceFrame;
    makeFaceFrame(faceFrame, mesh, faceIndex);
    // -90 degrees about x after the face frame: (x, y, z) -> (x, z, -y), the normal becomes +y.
    Matrix<float> m;
    m.setIdentity();
    for (int col = 0; col < 3; ++col) {
        m(0, col) = faceFrame(0, col);
        m(1, col) = faceFrame(2, col);
        m(2, col) = -faceFrame(1, col);
    }
    return m;
}

// Splits the face into a flat copy at y = 0 and one height per vertex above the lowest. Corner
// heights 2.0, 2.3 and 2.1 give offsets 0, 0.3 and 0.1. The offsets run parallel to the copy's
// vertices and are never negative.
std::unique_ptr<Mesh> flattenFace(const Mesh& mesh, std::size_t faceIndex, Matrix<float>& frameOut,
                                  std::vector<float>& offsetsOut) {
    frameOut = makeEnvelopeRotation(mesh, faceIndex);
    Mesh copy;
    Mesh::constructFromTransformedFace(copy, mesh, faceIndex, frameOut);
    float lowest = FLT_MAX;
    for (const Vector3<float>& v : copy.vertices)
        lowest = std::min(lowest, v.y);
    offsetsOut.clear();
    Mesh::VertexList positions = copy.vertices;
    for (Vector3<float>& v : positions) {
        offsetsOut.push_back(v.y - lowest);
        v.y = 0.f;
    }
    auto flat = std::make_unique<Mesh>(positions, copy.faces, mesh.getFaceMaterial(faceIndex));
    flat->updateFaceNormals();
    // Set after the copy was made with the bare rotation, since the lowest height is known only
    // then. With a lowest height of 2.0 the entry is -2, which puts the lowest corner at y = 0.
    frameOut(1, 3) = -lowest;
    return flat;
}

namespace {

bool hasOpenEdge(const Mesh& mesh, const MeshConnectivity& connectivity) {
    for (const Mesh::Polygon& face : mesh.faces) {
        const Mesh::IndexList& c = face.vertexIndices;
        for (std::size_t j = 0; j < c.size(); ++j) {
            const std::uint32_t a = c[j], b = c[(j + 1) % c.size()];
            // The larger index goes into the upper half, so both directions of an edge find the
            // same entry: 3 to 7 and 7 to 3 both give 7 above 3.
            const std::uint64_t key = (static_cast<std::uint64_t>(std::max(a, b)) << 32) | std::min(a, b);
            const auto found = connectivity.edgeIndex.find(key);
            if (found != connectivity.edgeIndex.end() && connectivity.edges[found->second].faces.size() == 1)
                return true;
        }
    }
    return false;
}

// A vertex with exactly two distinct neighbours merely interrupts an edge, so it is taken out of
// every face, and faces left with fewer than three corners go too. The connectivity must describe
// the mesh as it is now, because its edges index the same vertices.
void removeDegreeTwoVertices(Mesh& mesh, const MeshConnectivity& connectivity) {
    std::vector<std::set<std::uint32_t>> neighbours(mesh.vertices.size());
    for (const MeshConnectivity::Edge& e : connectivity.edges) {
        neighbours[e.first].insert(e.second);
        neighbours[e.second].insert(e.first);
    }
    std::vector<bool> removed(mesh.vertices.size(), false);
    bool any = false;
    for (std::size_t v = 0; v < neighbours.size(); ++v)
        if (neighbours[v].size() == 2)
            removed[v] = any = true;
    if (!any)
        return;
    Mesh::PolygonList faces;
    for (const Mesh::Polygon& face : mesh.faces) {
        Mesh::IndexList kept;
        for (std::uint32_t v : face.vertexIndices)
            if (!removed[v])
                kept.push_back(v);
        if (kept.size() >= 3)
            faces.emplace_back(kept);
    }
    // The material stays: the envelope carries the face's material through to its result.
    mesh = Mesh(mesh.vertices, faces, mesh.material);
    mesh.removeUnusedVertices();
    mesh.updateFaceNormals();
}

} // namespace

// Welds with a tolerance that doubles from 0.0004 to 0.0128 over six passes and stops at the first
// one that leaves no open edge, so vertices are merged no more coarsely than needed. Each pass
// works on the result of the one before.
void closeEnvelopeMesh(Mesh& mesh) {
    float tolerance = 4e-4f;
    for (int pass = 0; pass < 6; ++pass, tolerance *= 2.f) {
        mesh.mergeVertices(tolerance);
        // Built anew in each pass, since merging changes which vertices the faces share.
        const MeshConnectivity connectivity(mesh);
        if (!hasOpenEdge(mesh, connectivity)) {
            removeDegreeTwoVertices(mesh, connectivity);
            return;
        }
    }
    mesh.removeCollinearVertices(2.f, false);
}

} // namespace util
