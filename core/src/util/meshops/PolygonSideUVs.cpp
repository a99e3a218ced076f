// Texture coordinates of the wall quadrilaterals that extrusion builds along a face's edges.
#include "util/mesh/Mesh.h"

#include <cstddef>

namespace util {

void Mesh::Polygon::appendSideUVs(Polygon& side, std::size_t i) const {
    const std::size_t count = vertexIndices.size();
    if (count == 0)
        return;
    const std::size_t j = (i + 1) % count;
    for (std::size_t set = 0; set < Mesh::UV_SET_COUNT; ++set) {
        const Mesh::IndexList& own = uvIndices[set];
        if (own.size() != count)
            continue;
        Mesh::IndexList& out = side.uvIndices.edit(set);
        out.reserve(out.size() + 4);
        out.push_back(own[i]);
        out.push_back(own[j]);
        out.push_back(own[j]);
        out.push_back(own[i]);
    }
}

} // namespace util
