#pragma once

#include "util/mesh/Mesh.h"

#include <cstddef>
#include <vector>

namespace util {

// Signed distances from p along the unit direction d to the crossings of the line with the
// edges of face `face` of the trim plane; a crossing at a corner counts once.
void getLineCrossingsOfFace(const Mesh& trimPlane, std::size_t face, const Vector3<float>& p, const Vector3<float>& d,
                            std::vector<float>& crossings);

} // namespace util
