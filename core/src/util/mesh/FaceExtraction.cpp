// One face (with its holes) taken out of a mesh for planar work: nothing is shared between
// corners, not even between a face and a hole that touches it.
#include "util/mesh/Mesh.h"

namespace util {

namespace {

// Appends a copy of face whose corners point at new entries of target's lists.
void appendOwnCorners(Mesh& target, const Mesh& source, const Mesh::Polygon& face) {
    Mesh::Polygon copy;
    copy.normal = face.normal;
    copy.edgeNormals = face.edgeNormals;
    for (std::size_t c = 0; c < face.vertexIndices.size(); ++c) {
        copy.vertexIndices.push_back(static_cast<std::uint32_t>(target.vertices.size()));
        target.vertices.push_back(source.vertices[face.vertexIndices[c]]);
        // Normals are optional per face: an empty normalIndices stays empty in the copy. When
        // present it is read with the corner number c, so it must hold an entry for each corner.
        if (!face.normalIndices.empty()) {
            copy.normalIndices.push_back(static_cast<std::uint32_t>(target.normals.size()));
            target.normals.push_back(source.normals[face.normalIndices[c]]);
        }
        for (std::size_t s = 0; s < Mesh::UV_SET_COUNT; ++s) {
            if (face.uvIndices[s].empty())
                continue;
            // The new index is the set's size before the push, and each set grows on its own. A
            // face without indices in set s adds nothing there, so index values can differ between
            // sets.
            copy.uvIndices.edit(s).push_back(static_cast<std::uint32_t>(target.uvSets[s].size()));
            target.uvSets[s].push_back(source.uvSets[s][face.uvIndices[s][c]]);
        }
    }
    target.faces.push_back(std::move(copy));
}

std::unique_ptr<Mesh> emptyLike(const Mesh& source, std::uint32_t face) {
    return std::make_unique<Mesh>(source.name, source.getFaceMaterial(face));
}

} // namespace

std::unique_ptr<Mesh> Mesh::extractFaceWithHoles(const Mesh& source, const HoleMap& holeMap, std::uint32_t face) {
    // A face that is itself a hole gives nullptr, because it is taken out together with its outer
    // face. Callers looping over all faces must expect that.
    if (holeMap.findOuterFace(face) != HOLE_END)
        return nullptr;
    auto out = emptyLike(source, face);
    appendOwnCorners(*out, source, source.faces[face]);
    if (const IndexList* faceHoles = holeMap.find(face); faceHoles != nullptr && !faceHoles->empty()) {
        for (std::uint32_t h : *faceHoles)
            appendOwnCorners(*out, source, source.faces[h]);
        // The outer face was appended first and is face 0 here, its holes follow as 1 to n, hence
        // the <= in the bound. Two holes give the list 0, 1, 2, HOLE_END; a face without holes
        // leaves the list empty.
        for (std::uint32_t k = 0; k <= faceHoles->size(); ++k)
            out->holes.push_back(k);
        out->holes.push_back(HOLE_END);
    }
    return out;
}

std::unique_ptr<Mesh> Mesh::extractFace(const Mesh& source, std::uint32_t face) {
    auto out = emptyLike(source, face);
    appendOwnCorners(*out, source, source.faces[face]);
    return out;
}

Mesh& Mesh::constructFromTransformedFace(Mesh& target, const Mesh& source, std::size_t face, const Matrix<float>& m) {
    const Polygon& f = source.faces[face];
    VertexList corners;
    IndexList indices;
    // Corners are copied out in order, so a vertex used by two corners appears twice and the
    // indices are simply 0, 1, 2 and so on.
    for (std::uint32_t v : f.vertexIndices) {
        indices.push_back(static_cast<std::uint32_t>(corners.size()));
        corners.push_back(m.transformPoint(source.vertices[v]));
    }
    // The source face is no longer read from here on, so target may be the source mesh itself. The
    // stored normal is not carried over, since m may turn the face; it is computed again from the
    // moved corners.
    target = Mesh("", corners, {Polygon(indices)});
    target.updateFaceNormals();
    return target;
}

} // namespace util
