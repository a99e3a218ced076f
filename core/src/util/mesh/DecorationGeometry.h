#pragma once

#include "util/math/Matrix.h"
#include "util/mesh/Mesh.h"

#include <vector>

namespace util {

// Instance matrices that draw the edges and points of a mesh as unit-cube boxes and spheres. All
// positions go through the world matrix w, the records' normals through its normal matrix; the
// mesh is not changed. out gets one matrix per edge (point), each mapping [0, 1]^3.

// A box of the edge's length from its first vertex towards its second, with a thickness x
// thickness cross-section centred on the edge line, its z axis along the edge's normal.
void computeEdgeDecorationTransforms(const Mesh& mesh, const Matrix<float>& w, float thickness,
                                     std::vector<Matrix<float>>& out);
// A cube of edge size centred on the point, its y axis along the point's normal.
void computePointDecorationTransforms(const Mesh& mesh, const Matrix<float>& w, float size,
                                      std::vector<Matrix<float>>& out);

// The shared low-polygon sphere "Sphere" inside [0, 1]^3 (centre 0.5, radius 0.5): 26 vertices,
// 16 quads and 16 triangles. Built once, on first use; never to be changed.
const Mesh& getSphereDecorationMesh();

} // namespace util
