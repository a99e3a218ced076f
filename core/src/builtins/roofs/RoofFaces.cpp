/*
 * Picks the mesh and face index that a roof is built on: either the first outer face or the
 * highest face that looks mostly up. The search for the top face runs the first-face search up
 * front, so its outputs already hold a valid fallback before any candidates are compared. Both
 * skip holes through a HoleMap built per mesh.
 */
#include "builtins/roofs/RoofFaces.h"

#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"

#include <cmath>

namespace roofs {

using util::Mesh;

bool findFirstFace(const CoreGeometry& geometry, std::size_t& mesh, std::size_t& face) {
    for (std::size_t i = 0; i < geometry.meshes.size(); ++i) {
        const Mesh& m = *geometry.meshes[i];
        const Mesh::HoleMap holeMap(m.holes);
        for (std::uint32_t f = 0; f < m.faces.size(); ++f) {
            if (holeMap.findOuterFace(f) != Mesh::HOLE_END)
                continue;
            mesh = i;
            face = f;
            return m.faces[f].vertexIndices.size() >= 3;
        }
    }
    return false;
}

bool findTopFace(const CoreGeometry& geometry, const util::Matrix<float>& m, std::size_t& mesh, std::size_t& face) {
    if (!findFirstFace(geometry, mesh, face))
        return false;
    float bestHeight = 0.f;
    bool found = false;
    for (std::size_t i = 0; i < geometry.meshes.size(); ++i) {
        // Heights and normals are read from a copy moved by `m`, but the indices handed back
        // address the untouched meshes.
        const std::unique_ptr<Mesh> moved = geometry.meshes[i]->createTransformedGeometryOnly(m);
        const Mesh::HoleMap holeMap(moved->holes);
        for (std::uint32_t f = 0; f < moved->faces.size(); ++f) {
            const Mesh::Polygon& p = moved->faces[f];
            const util::Vector3<float>& n = p.normal;
            // Corner-less faces must go here, before the division by the corner count. The negated
            // test also drops a NaN normal, while an exact 45 degree slope still passes.
            if (holeMap.findOuterFace(f) != Mesh::HOLE_END || p.vertexIndices.empty() || !(n.y > 0.f) ||
                std::fabs(n.y) < std::fabs(n.x) || std::fabs(n.y) < std::fabs(n.z))
                continue;
            float sum = 0.f;
            for (const std::uint32_t v : p.vertexIndices)
                sum += moved->vertices[v].y;
            const float height = sum / static_cast<float>(p.vertexIndices.size());
            // The strict comparison keeps the earlier of two equally high faces.
            if (!found || height > bestHeight) {
                found = true;
                bestHeight = height;
                mesh = i;
                face = f;
            }
        }
    }
    return geometry.meshes[mesh]->faces[face].vertexIndices.size() >= 3;
}

} // namespace roofs
