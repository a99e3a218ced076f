#pragma once

#include "mox/API.h"

namespace moxx {

// Base of every content object that decoders produce and the data backend hands out.
class MOX_CORE_API Content {
public:
    Content();
    virtual ~Content();

protected:
    Content(const Content&) = default;
    Content& operator=(const Content&) = default;
};

} // namespace moxx
