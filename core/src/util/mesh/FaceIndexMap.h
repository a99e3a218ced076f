#pragma once

#include "util/mesh/Mesh.h"

#include <map>

namespace util {

// Face index -> face indices, keys ascending, lists in insertion order. As a merge record it holds
// under a face that was merged away or replaced the faces that took it over.
class FaceIndexMap {
public:
    void add(std::uint32_t key, std::uint32_t value) { entries[key].push_back(value); }
    // The final faces of a face: itself without an entry, else what its entries resolve to, in
    // order. Iterative, each face expanded once, so long chains and cycles end.
    void resolve(std::uint32_t face, Mesh::IndexList& out) const;
    // The hole list after the faces of the record were merged into or replaced by others; a hole
    // of a split outer face goes to the pieces that contain it wholly.
    void remapHoleList(const Mesh::IndexList& oldHoles, const Mesh::VertexList& vertices,
                       const Mesh::PolygonList& faces, Mesh::IndexList& newHoles) const;

    bool empty() const { return entries.empty(); }
    const Mesh::IndexList* find(std::uint32_t key) const {
        const auto e = entries.find(key);
        return e == entries.end() ? nullptr : &e->second;
    }

    std::map<std::uint32_t, Mesh::IndexList> entries;
};

} // namespace util
