/*
 * Builds cubes from the shared unit-cube template; the textured one adds four coordinates that all
 * six faces index.
 */
#include "util/mesh/CubeMesh.h"

#include "util/mesh/BasicCubeMesh.h"

namespace util {

CubeMeshNoTex::CubeMeshNoTex(const std::string& name)
    : Mesh(name, unitCubeTemplate().vertices, unitCubeTemplate().faces) {}

CubeMesh::CubeMesh(const std::string& name) : CubeMeshNoTex(name) {
    uvSets[0] = {{0.f, 0.f}, {1.f, 0.f}, {1.f, 1.f}, {0.f, 1.f}};
    for (Polygon& face : faces)
        face.uvIndices.edit(0) = {0, 1, 2, 3};
}

} // namespace util
