#pragma once

#include "moxx/Mesh.h"
#include "moxx/TrimPlane.h"

#include <memory>
#include <vector>

namespace moxx {

// Storage of a trim-plane view, filled from a shape's util::TrimPlane.
struct TrimPlane::Payload {
    // First end point x, y, z, then the second.
    std::vector<double> origEdgeCoords = std::vector<double>(6, 0.0);
    bool isHorizontal = false;
    bool isVertical = false;
    bool isLimited = false;
    std::shared_ptr<Mesh> mesh;
};

} // namespace moxx
