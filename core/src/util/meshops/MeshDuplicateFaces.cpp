// Removal of faces that run through the same cyclic vertex sequence as an earlier face: a face
// and its back side (mode 0 removes both) or any second copy (mode 2 removes the later one).
#include "util/RuntimeErrorST.h"
#include "util/mesh/Mesh.h"

#include <string>

namespace util {

namespace {

// The orientations of b found in a (b's corner k at a's corner (i + k) or (i - k), cyclic).
struct Orientations {
    bool same = false;
    bool reversed = false;
};

Orientations matchCycles(const Mesh::IndexList& a, const Mesh::IndexList& b, std::size_t i) {
    const std::size_t n = a.size();
    Orientations o{true, true};
    for (std::size_t k = 0; k < n && (o.same || o.reversed); ++k) {
        o.same = o.same && a[(i + k) % n] == b[k];
        o.reversed = o.reversed && a[(i + n - k) % n] == b[k];
    }
    return o;
}

} // namespace

std::uint64_t Mesh::removeDuplicateFaces(int mode, bool respectTexCoords, VertexSelection* selection) {
    if (mode != 0 && mode != 2)
        throw RuntimeErrorST("removeDuplicateFaces: mode " + std::to_string(mode) + " is not supported");
    // Faces are compared through the vertex lists of the primary polygons; a mesh whose primary
    // list holds its edges or points has no faces to compare there.
    if (faces.empty() || &getPrimaryPolygons() != &faces)
        return 0;
    const HoleMap holeMap(holes);
    std::vector<IndexList> vertexFaces;
    buildVertexPolygonLists(vertexFaces, &holeMap, selection);

    auto cornersMatch = [&](std::uint32_t a, std::uint32_t b, std::size_t i, bool reversed) {
        const std::size_t n = faces[a].vertexIndices.size();
        for (std::size_t k = 0; k < n; ++k)
            if (!faceCornersMatch(a, b, reversed ? (i + n - k) % n : (i + k) % n, k))
                return false;
        return true;
    };
    std::uint64_t count = 0;
    auto clearWithHoles = [&](std::uint32_t f) {
        if (const IndexList* faceHoles = holeMap.find(f))
            for (std::uint32_t h : *faceHoles)
                if (h < faces.size())
                    faces[h].clearIndices();
        faces[f].clearIndices();
        ++count;
    };

    for (const IndexList& list : vertexFaces) {
        for (std::size_t x = 0; x < list.size(); ++x) {
            const std::uint32_t a = list[x];
            for (std::size_t y = x + 1; y < list.size() && !faces[a].vertexIndices.empty(); ++y) {
                const std::uint32_t b = list[y];
                // A face through one vertex twice is listed twice and would match itself.
                if (b == a)
                    continue;
                const IndexList& va = faces[a].vertexIndices;
                const IndexList& vb = faces[b].vertexIndices;
                const std::size_t n = va.size();
                if (vb.size() != n)
                    continue;
                std::size_t i = 0;
                while (i < n && va[i] != vb[0])
                    ++i;
                if (i == n)
                    continue;
                Orientations o = matchCycles(va, vb, i);
                o.same = o.same && mode == 2;
                o.reversed = o.reversed && (mode == 0 || mode == 2);
                if (respectTexCoords) {
                    o.same = o.same && cornersMatch(a, b, i, false);
                    o.reversed = o.reversed && cornersMatch(a, b, i, true);
                }
                if (!o.same && !o.reversed)
                    continue;
                clearWithHoles(b);
                if (mode == 0) {
                    clearWithHoles(a);
                    break;
                }
            }
        }
    }
    if (count == 0)
        return 0;
    removeEmptyFaces();
    removeUnusedVertices(selection);
    invalidateCaches();
    return count;
}

} // namespace util
