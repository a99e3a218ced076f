// Face and edge indices of scope alignment: faces counted without holes, edges running on from a
// face's outer ring into the rings of its holes.
#include "util/mesh/Mesh.h"

#include <cstdint>

namespace util {

namespace {

// -1 is the last of n; callers make sure n > 0.
std::size_t wrapIndex(std::int64_t v, std::size_t n) {
    const std::int64_t count = static_cast<std::int64_t>(n);
    return static_cast<std::size_t>((count + v % count) % count);
}

} // namespace

bool Mesh::resolveFaceEdgeIndices(int& up, int& face, int& edge) const {
    const HoleMap holeMap(holes);
    IndexList outerFaces;
    for (std::uint32_t f = 0; f < faces.size(); ++f)
        if (holeMap.findOuterFace(f) == HOLE_END)
            outerFaces.push_back(f);
    // Every face a hole, or no face at all: nothing to wrap into.
    if (outerFaces.empty())
        return false;

    std::uint32_t chosen = outerFaces[wrapIndex(face, outerFaces.size())];
    std::int64_t corner = edge;
    if (!holes.empty()) {
        const IndexList* faceHoles = holeMap.find(chosen);
        std::size_t total = faces[chosen].vertexIndices.size();
        if (faceHoles != nullptr)
            for (std::uint32_t h : *faceHoles)
                total += h < faces.size() ? faces[h].vertexIndices.size() : 0;
        if (total == 0)
            return false;
        std::size_t ringEdge = wrapIndex(edge, total);
        std::size_t ringLength = faces[chosen].vertexIndices.size();
        if (ringEdge >= ringLength && faceHoles != nullptr) {
            ringEdge -= ringLength;
            for (std::uint32_t h : *faceHoles) {
                const std::size_t length = h < faces.size() ? faces[h].vertexIndices.size() : 0;
                if (ringEdge < length) {
                    chosen = h;
                    break;
                }
                ringEdge -= length;
            }
        }
        corner = static_cast<std::int64_t>(ringEdge);
    }

    const std::size_t n = faces[chosen].vertexIndices.size();
    if (n == 0)
        return false;
    face = static_cast<int>(chosen);
    edge = static_cast<int>(wrapIndex(corner, n));
    if (holeMap.findOuterFace(chosen) != HOLE_END)
        up = -up;
    return true;
}

} // namespace util
