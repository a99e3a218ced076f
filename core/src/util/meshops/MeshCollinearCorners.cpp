// Corner angles and the removal of corners where a face outline folds back on itself.
#include "util/meshops/CornerAngles.h"

#include <algorithm>

namespace util {

// Measures the angle at each corner of an outline and takes out the corners where it turns back on
// itself. The angle lies between the directions to the two neighbours, so a straight corner
// measures 180 degrees and a spike close to 0, and only small angles are removed. A face is
// measured again after each pass, because losing a corner changes the angles beside it.
void computeCornerAngles(const Mesh::IndexList& vertexIndices, const Mesh::VertexList& vertices,
                         std::vector<float>& angles) {
    angles.clear();
    const std::size_t n = vertexIndices.size();
    if (n == 0)
        return;
    auto direction = [&](std::size_t from, std::size_t to) {
        Vector3<float> d = vertices[vertexIndices[to]] - vertices[vertexIndices[from]];
        d.normalize();
        return d;
    };
    Vector3<float> back = direction(0, n - 1);
    for (std::size_t i = 0; i < n; ++i) {
        const Vector3<float> ahead = direction(i, (i + 1) % n);
        angles.push_back(Vector3<float>::angle(back, ahead) * 57.29578f);
        back = -ahead;
    }
}

std::uint64_t Mesh::removeCollinearCorners(float toleranceDegrees) {
    std::uint64_t removed = 0;
    std::vector<float> angles;
    for (Polygon& face : faces) {
        while (!face.vertexIndices.empty()) {
            computeCornerAngles(face.vertexIndices, vertices, angles);
            if (!(toleranceDegrees > *std::min_element(angles.begin(), angles.end())))
                break;
            // Going from the last corner down keeps the entries of angles still to be visited in
            // step with the shrinking outline.
            for (std::size_t k = angles.size(); k-- > 0;) {
                if (!(angles[k] < toleranceDegrees))
                    continue;
                // A triangle cannot lose a corner and stay a face, so it is emptied whole and
                // counts 3.
                if (face.vertexIndices.size() == 3) {
                    face.clearIndices();
                    removed += 3;
                    break;
                }
                face.removeCorner(k, vertices);
                ++removed;
            }
            computeFaceNormal(vertices, &face, face.normal);
        }
    }
    if (removed == 0)
        return 0;
    removeEmptyFaces();
    removeUnusedVertices();
    invalidateCaches();
    return removed;
}

} // namespace util
