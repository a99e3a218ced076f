// The mode-0 removal of faces that cancel each other, under the name extrusion calls it by.
#include "util/mesh/Mesh.h"

namespace util {

std::uint64_t Mesh::joinFacesAcrossSharedEdges(int mode) {
    return removeDuplicateFaces(mode, false, nullptr);
}

} // namespace util
