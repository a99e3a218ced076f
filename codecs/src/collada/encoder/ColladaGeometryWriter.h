#pragma once

#include "collada/encoder/ColladaEncodeState.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace moxx {
class Mesh;
}

namespace collada {

// What the statistics of a document need to know of its meshes, in write order.
struct MeshStatistics {
    std::vector<const moxx::Mesh*> meshes;
    std::map<const moxx::Mesh*, std::size_t> indexOf;
};

// The texture-coordinate sets a mesh writes: 0 for NONE, 1 for FIRST (when it has any), all for
// ALL.
std::size_t boundUVSetCount(const ColladaEncodeState& state, const moxx::Mesh& mesh);

// library_geometries: every mesh of every geometry not written before in this document, with
// ids Geometry0, Geometry1, ...; answers mesh -> geometry id.
std::map<const moxx::Mesh*, std::string> writeGeometries(ColladaEncodeState& state, MeshStatistics& statistics);

} // namespace collada
