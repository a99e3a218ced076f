#pragma once

#include "util/mesh/Mesh.h"

#include <string>

namespace util {

// The unit cube [0, 1]^3 of the unit-cube template (eight corners, six outward quads with their
// normals) with the default material and no texture coordinates.
class CubeMeshNoTex : public Mesh {
public:
    explicit CubeMeshNoTex(const std::string& name);
};

// The same cube with texture-coordinate set 0 holding (0,0), (1,0), (1,1), (0,1) and every face
// using them in corner order, so each face shows the whole texture once.
class CubeMesh : public CubeMeshNoTex {
public:
    explicit CubeMesh(const std::string& name);
};

} // namespace util
