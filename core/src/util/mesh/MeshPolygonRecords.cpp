#include "util/mesh/Mesh.h"

namespace util {

Mesh::Polygon::Polygon(const IndexList& vertexIndices, const Vector3<float>& normal,
                       const std::array<IndexList, UV_SET_COUNT>& uvIndices)
    : vertexIndices(vertexIndices), uvIndices(uvIndices), normal(normal) {}

} // namespace util
