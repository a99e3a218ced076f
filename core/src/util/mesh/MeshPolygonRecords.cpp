/*
 * Builds a polygon record, moving the UV index sets in from the by-value parameter.
 */
#include "util/mesh/Mesh.h"

#include <utility>

namespace util {

Mesh::Polygon::Polygon(const IndexList& vertexIndices, const Vector3<float>& normal, UVIndexSets uvIndices)
    : vertexIndices(vertexIndices), uvIndices(std::move(uvIndices)), normal(normal) {}

} // namespace util
