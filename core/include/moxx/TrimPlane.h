#pragma once

#include "mox/API.h"

#include <memory>
#include <vector>

namespace moxx {

class Mesh;

// The read-only view of one trim plane of a finished shape: the plane's mesh, the end points of
// the shape edge it was made from and its class flags. Views never change once made.
class MOX_CORE_API TrimPlane {
public:
    struct Payload;

    virtual ~TrimPlane();
    TrimPlane(const TrimPlane&) = delete;
    TrimPlane& operator=(const TrimPlane&) = delete;

    bool isHorizontal() const;
    bool isVertical() const;
    bool isLimited() const;
    // The plane's mesh, shared: every call hands out the same object.
    std::shared_ptr<Mesh> getMesh();
    // x, y, z of the edge's first end point, then of its second: always six values.
    const std::vector<double>& getOrigEdgeCoords() const;

protected:
    // Takes ownership of the payload (null gives an empty view).
    explicit TrimPlane(Payload* payload);

    Payload* payload;
};

} // namespace moxx
