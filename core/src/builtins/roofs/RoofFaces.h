#pragma once

// The face a plane roof or a taper is built on.

#include "util/math/Matrix.h"

#include <cstddef>

class CoreGeometry;

namespace roofs {

// The first face, in mesh and face order, that is not a hole; true when it has three corners or
// more. Without such a face the outputs stay untouched.
bool findFirstFace(const CoreGeometry& geometry, std::size_t& mesh, std::size_t& face);

// Among the faces that are not holes and whose normal under `m` points mostly up (+y), the one
// with the highest mean corner height; the first face when none does. True when the chosen face
// has three corners or more.
bool findTopFace(const CoreGeometry& geometry, const util::Matrix<float>& m, std::size_t& mesh, std::size_t& face);

} // namespace roofs
