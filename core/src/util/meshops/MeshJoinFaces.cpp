// Removal of faces that cancel each other: two faces over the same corner cycle in opposite
// orientation, such as the walls that two neighbouring solids build against each other.
#include "util/mesh/Mesh.h"
#include "util/RuntimeErrorST.h"

#include <algorithm>
#include <map>

namespace util {

namespace {

// The rotation of the cycle that is smallest in lexicographic order, so that equal cycles get
// equal keys wherever they start.
Mesh::IndexList canonicalCycle(const Mesh::IndexList& cycle) {
    const std::size_t n = cycle.size();
    const std::uint32_t smallest = *std::min_element(cycle.begin(), cycle.end());
    Mesh::IndexList best, candidate(n);
    for (std::size_t start = 0; start < n; ++start) {
        if (cycle[start] != smallest)
            continue;
        for (std::size_t i = 0; i < n; ++i)
            candidate[i] = cycle[(start + i) % n];
        if (best.empty() || candidate < best)
            best = candidate;
    }
    return best;
}

} // namespace

std::uint64_t Mesh::joinFacesAcrossSharedEdges(int mode) {
    if (mode != 0)
        throw RuntimeErrorST("joinFacesAcrossSharedEdges: mode " + std::to_string(mode) + " is not supported");
    if (faces.empty())
        return 0;
    const HoleMap map(holes);
    // Unmatched faces by their canonical cycle.
    std::map<IndexList, std::vector<std::uint32_t>> open;
    std::vector<std::uint32_t> cancelled;
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const auto face = static_cast<std::uint32_t>(f);
        const IndexList& cycle = faces[f].vertexIndices;
        if (cycle.empty() || map.findOuterFace(face) != HOLE_END)
            continue;
        IndexList reversed(cycle.rbegin(), cycle.rend());
        auto partner = open.find(canonicalCycle(reversed));
        if (partner != open.end() && !partner->second.empty()) {
            cancelled.push_back(partner->second.front());
            cancelled.push_back(face);
            partner->second.erase(partner->second.begin());
            continue;
        }
        open[canonicalCycle(cycle)].push_back(face);
    }
    if (cancelled.empty())
        return 0;

    std::uint64_t removed = 0;
    auto clear = [&](std::uint32_t f) {
        if (!faces[f].vertexIndices.empty()) {
            faces[f].clearIndices();
            ++removed;
        }
    };
    for (std::uint32_t f : cancelled) {
        clear(f);
        if (const IndexList* faceHoles = map.find(f))
            for (std::uint32_t h : *faceHoles)
                if (h < faces.size())
                    clear(h);
    }
    removeEmptyFaces();
    removeUnusedVertices();
    invalidateCaches();
    return removed;
}

} // namespace util
