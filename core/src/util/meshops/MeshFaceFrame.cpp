// The rectangle a face occupies in the frame of one of its edges, and its extent along a
// direction, over the face's corners already placed.
#include "util/mesh/Mesh.h"

#include <algorithm>
#include <limits>

namespace util {

void Mesh::getFaceEdgeFrame(const Vector3<float>* corners, std::size_t n, const Vector3<float>& placedNormal,
                            std::size_t corner, Vector3<float>& xAxis, Vector3<float>& yAxis, float& extentX,
                            float& extentY, Vector3<float>& minPoint, Vector3<float>& maxPoint) {
    if (n == 0)
        return;
    // Edges too short to give a direction are passed over, at most once round the face.
    std::size_t c = corner % n;
    Vector3<float> e = corners[(c + 1) % n] - corners[c];
    for (std::size_t tried = 1; e.length() < 8e-4f && tried < n; ++tried) {
        c = (c + 1) % n;
        e = corners[(c + 1) % n] - corners[c];
    }
    const Vector3<float> origin = corners[c];

    Vector3<float> normal = placedNormal;
    normal.normalize();
    yAxis = Vector3<float>::cross(normal, e);
    yAxis.normalize();
    float length;
    xAxis = e;
    xAxis.normalize(length);

    float maxX = length, minX = 0.f, maxY = 0.f, minY = 0.f;
    for (std::size_t k = 0; k < n; ++k) {
        if (k == c)
            continue;
        const Vector3<float> p = corners[k] - origin;
        const float u = Vector3<float>::dot(p, xAxis);
        const float v = Vector3<float>::dot(p, yAxis);
        maxX = std::max(maxX, u);
        minX = std::min(minX, u);
        maxY = std::max(maxY, v);
        minY = std::min(minY, v);
    }
    extentX = maxX - minX;
    extentY = maxY - minY;
    minPoint = origin + xAxis * minX + yAxis * minY;
    maxPoint = origin + xAxis * maxX + yAxis * maxY;
}

void Mesh::getFaceExtentAlong(const Vector3<float>* corners, std::size_t n, const Vector3<float>& direction,
                              float& offset, float& extent) {
    if (n == 0)
        return;
    float lo = std::numeric_limits<float>::max(), hi = -std::numeric_limits<float>::max(), first = 0.f;
    for (std::size_t k = 0; k < n; ++k) {
        const float d = Vector3<float>::dot(corners[k], direction);
        if (k == 0)
            first = d;
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    extent = hi - lo;
    offset = lo - first;
}

} // namespace util
