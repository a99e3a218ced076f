/*
 * Turns positions and vertex normals in place once the handle alone holds the geometry; (1, 2, 3)
 * becomes (1, 3, -2).
 */
#include "util/mesh/CoreGeometry.h"
#include "util/mesh/Mesh.h"

void CoreGeometry::convertZUpToYUp(CoreGeometryRef& handle) {
    makeUnique(handle);
    // A turn by -90 degrees about x: z becomes up.
    const auto turn = [](const util::Vector3<float>& v) { return util::Vector3<float>(v.x, v.z, -v.y); };
    for (auto& mesh : handle->meshes) {
        for (util::Vector3<float>& v : mesh->vertices)
            v = turn(v);
        for (util::Vector3<float>& n : mesh->normals) {
            n = turn(n);
            n.normalize();
        }
        // Face normals are recomputed from the positions, so this follows the vertex loop.
        mesh->updateFaceNormals();
        mesh->invalidateCaches();
    }
}
