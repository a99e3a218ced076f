#pragma once

#include "mox/API.h"
#include "moxx/Content.h"

namespace moxx {

// Geometry content: what geometry decoders return for geometry assets and the data backend
// caches. Meshes, URI and attributes are added by the extension geometry.
class MOX_CORE_API Geometry : public Content {
public:
    ~Geometry() override;

protected:
    Geometry();
    Geometry(const Geometry&) = default;
    Geometry& operator=(const Geometry&) = default;
};

} // namespace moxx
