#pragma once

#include "util/math/Matrix.h"
#include "util/mesh/CoreGeometryRef.h"

#include <cstddef>
#include <vector>

// The geometry of a shape cut into one geometry per slab between consecutive positions, plus one
// for what lies beyond the last: n positions give n + 1 geometries named "from split", each in the
// space of transform x the geometry's geometry-to-scope mapping. Every cut is capped, so the slabs
// of a closed mass are closed again; the source is only read.
void splitGeometryAlongAxis(const CoreGeometryRef& geometry, const util::Matrix<float>& transform, int axis,
                            const std::vector<float>& positions, std::vector<CoreGeometryRef>& out);
// The same along u (or v) of texture set `set`; uvRange is the extent of that coordinate over the
// geometry, so that texture distances below the equivalent of 8e-4 units count as on the cut.
void splitGeometryAlongUV(const CoreGeometryRef& geometry, const util::Matrix<float>& transform, std::size_t set,
                          bool useV, const std::vector<float>& positions, float uvRange,
                          std::vector<CoreGeometryRef>& out);
