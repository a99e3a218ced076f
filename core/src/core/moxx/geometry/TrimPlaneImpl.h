#pragma once

#include "core/moxx/geometry/TrimPlanePayload.h"
#include "moxx/TrimPlane.h"

// The trim-plane view that the core makes; held in shared pointers made with their control block.
class TrimPlaneImpl : public moxx::TrimPlane {
public:
    explicit TrimPlaneImpl(Payload* payload) : moxx::TrimPlane(payload) {}
};
