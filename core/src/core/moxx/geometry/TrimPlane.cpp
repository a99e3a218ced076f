/*
 * Gives read access to a payload that the view owns from construction to destruction.
 */
#include "moxx/TrimPlane.h"

#include "core/moxx/geometry/TrimPlanePayload.h"

namespace moxx {

// Takes ownership of the payload; null gives a default one. The resize pads a short list with
// zeros and cuts a longer one to six.
TrimPlane::TrimPlane(Payload* payload) : payload(payload != nullptr ? payload : new Payload()) {
    // Encoders index the six coordinates without checking.
    this->payload->origEdgeCoords.resize(6, 0.0);
}

TrimPlane::~TrimPlane() {
    delete payload;
}

bool TrimPlane::isHorizontal() const {
    return payload->isHorizontal;
}

bool TrimPlane::isVertical() const {
    return payload->isVertical;
}

bool TrimPlane::isLimited() const {
    return payload->isLimited;
}

std::shared_ptr<Mesh> TrimPlane::getMesh() {
    return payload->mesh;
}

// The reference points into the payload and is valid only while this view lives.
const std::vector<double>& TrimPlane::getOrigEdgeCoords() const {
    return payload->origEdgeCoords;
}

} // namespace moxx
