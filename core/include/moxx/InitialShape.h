#pragma once

#include "mox/API.h"
#include "mox/InitialShape.h"

#include <memory>
#include <string>

namespace moxx {

class Geometry;
class ResolveMap;

// The extension view of an initial shape, as generation reads it.
class MOX_CORE_API InitialShape : public mox::InitialShape {
public:
    // A new reference to the shape's geometry.
    virtual std::shared_ptr<Geometry> getGeometry() const = 0;
    // The warnings collected while the shape was built, possibly empty.
    virtual const std::wstring& getWarnings() const = 0;
    // getResolveMap, typed as the extension-API map.
    virtual const ResolveMap* getExtensionResolveMap() const = 0;

protected:
    InitialShape() = default;
    ~InitialShape() override = default;
};

} // namespace moxx
