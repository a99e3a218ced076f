#include "util/mesh/GeometricPrimitives.h"

#include <cmath>

namespace util {

bool isReflexCorner(const Mesh::VertexList& vertices, const Mesh::Polygon& face, std::size_t corner) {
    const Mesh::IndexList& c = face.vertexIndices;
    const std::size_t n = c.size();
    if (n == 0)
        return false;
    const std::size_t i = corner % n;
    const Vector3<float>& prev = vertices[c[(i + n - 1) % n]];
    const Vector3<float>& here = vertices[c[i]];
    const Vector3<float>& next = vertices[c[(i + 1) % n]];
    Vector3<float> k = Vector3<float>::cross(here - prev, next - here);
    k.normalize();
    const float ax = std::fabs(k.x), ay = std::fabs(k.y), az = std::fabs(k.z);
    int axis = 2;
    if (ax > ay && ax > az)
        axis = 0;
    else if (ay > ax && ay > az)
        axis = 1;
    return k[axis] * face.normal[axis] < 0.f;
}

void copyIndicesRotated(const Mesh::IndexList& source, std::uint32_t* destination) {
    const std::size_t n = source.size();
    if (n == 0)
        return;
    destination[0] = source[n - 1];
    for (std::size_t i = 1; i < n; ++i)
        destination[i] = source[i - 1];
}

} // namespace util
