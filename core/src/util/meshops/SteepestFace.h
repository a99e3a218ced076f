#pragma once

#include "util/math/Matrix.h"
#include "util/mesh/Mesh.h"

namespace util {

// The steepest face of the faces placed by m: angle receives its slope in degrees (0 level,
// 90 a wall) and direction the unit horizontal direction in which it descends. The first of
// equally steep faces wins; all-level faces report 0 and (0, 0, 0).
void getSteepestFaceDirection(const Matrix<float>& m, const Mesh::PolygonList& faces, double& angle,
                              Vector3<double>& direction);

} // namespace util
