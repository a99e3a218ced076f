#pragma once

#include "mox/ResolveMap.h"
#include "mox/Status.h"

#include <string>

namespace resources {

class ResolveMapBuilderImpl;

// The two outside operations that the expansion of a container entry needs.
class ContainerAccess {
public:
    virtual ~ContainerAccess() = default;
    // Whether the lower-cased file extension (".glb") belongs to a decoder that declares
    // embedded resources.
    virtual bool isContainerExtension(const std::wstring& lowerExtension) const = 0;
    // The container's own resolve map, owned by the caller (released with destroy); null with
    // the status set when it cannot be made.
    virtual const mox::ResolveMap* openContainerMap(const std::wstring& uri, mox::Status* status) const = 0;

protected:
    ContainerAccess() = default;
    ContainerAccess(const ContainerAccess&) = default;
    ContainerAccess& operator=(const ContainerAccess&) = default;
};

// What addEntry uses: the extension manager's set of container extensions and the resolve maps
// of the package layer.
const ContainerAccess& productionContainerAccess();

// The file extension of a URI string, lowered (letters A to Z): the text before the first "?"
// or "#", its last "/"-separated segment, from the segment's last "." on. Empty when there is
// none.
std::wstring containerExtension(const std::wstring& uri);

// Adds one entry per resource embedded in the container that uri names, under keys anchored at
// the container's key, each with isEmbeddedResource 1. Ok when uri names no container; else the
// first failing status (entries added before it stay). Exceptions pass to the caller.
mox::Status expandEmbeddedResources(ResolveMapBuilderImpl& builder, const std::wstring& key, const std::wstring& uri,
                                    const ContainerAccess& access);

} // namespace resources
