// Merge records of faces and the hole lists rebuilt from them.
#include "util/mesh/FaceIndexMap.h"

#include "util/mesh/MeshPredicates.h"

#include <algorithm>
#include <set>
#include <utility>

namespace util {

void FaceIndexMap::resolve(std::uint32_t face, Mesh::IndexList& out) const {
    // Depth-first over an explicit stack of (face, next entry): the output order of the recursive
    // definition without its depth.
    std::set<std::uint32_t> expanded;
    std::vector<std::pair<const Mesh::IndexList*, std::size_t>> stack;
    // Only faces with an entry are remembered as expanded. With 5 -> {7, 8} and 8 -> {9, 7},
    // resolving 5 gives 7, 9, 7, so callers must cope with repeats. A pure cycle such as 1 -> 2 ->
    // 1 adds nothing to out.
    auto visit = [&](std::uint32_t f) {
        const Mesh::IndexList* list = find(f);
        if (list == nullptr) {
            out.push_back(f);
        } else if (expanded.insert(f).second) {
            stack.emplace_back(list, 0);
        }
    };
    visit(face);
    while (!stack.empty()) {
        auto& [list, next] = stack.back();
        if (next == list->size()) {
            stack.pop_back();
            continue;
        }
        // The position advances before visit runs, because visit may grow the stack and leave both
        // references dangling. They are fetched anew in the next round.
        visit((*list)[next++]);
    }
}

void FaceIndexMap::remapHoleList(const Mesh::IndexList& oldHoles, const Mesh::VertexList& vertices,
                                 const Mesh::PolygonList& faces, Mesh::IndexList& newHoles) const {
    if (entries.empty()) {
        newHoles = oldHoles;
        return;
    }
    const Mesh::HoleMap old(oldHoles);
    Mesh::HoleMap remapped(Mesh::IndexList{});
    for (std::uint32_t f = 0; f < faces.size(); ++f) {
        const Mesh::IndexList* holes = old.find(f);
        if (holes == nullptr)
            continue;
        // The outer face may itself have been merged away or split, so its holes are offered to
        // each face it resolves to.
        Mesh::IndexList outers;
        resolve(f, outers);
        for (std::uint32_t c : outers) {
            for (std::uint32_t e : *holes) {
                Mesh::IndexList pieces;
                resolve(e, pieces);
                for (std::uint32_t x : pieces) {
                    // Outer faces merged into one, or holes merged into one, can bring the same
                    // pair again; it is listed once. The lookup is repeated for each piece because
                    // the push below changes the list.
                    const Mesh::IndexList* listed = remapped.find(c);
                    if (listed != nullptr && std::find(listed->begin(), listed->end(), x) != listed->end())
                        continue;
                    // A sole successor takes every piece without a geometric test. With several, a
                    // piece needs a vertex inside the candidate and none outside it, so one that
                    // straddles the split goes to neither side.
                    if (outers.size() > 1 && !(anyVertexInsidePolygon(vertices, faces, x, c) &&
                                               !anyVertexOutsidePolygon(vertices, faces[x], faces[c])))
                        continue;
                    remapped.holesOfFace[c].push_back(x);
                }
            }
        }
    }
    newHoles.clear();
    newHoles.reserve(3 * remapped.holesOfFace.size());
    remapped.toHoleList(newHoles);
}

} // namespace util
