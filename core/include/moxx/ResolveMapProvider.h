#pragma once

#include "mox/API.h"
#include "mox/ContentType.h"
#include "moxx/Extension.h"

#include <memory>

namespace mox {
class ResolveMap;
}

namespace moxx {

class URI;

// Makes resolve maps of containers (rule packages and the like).
class MOX_CORE_API ResolveMapProvider : public Extension {
public:
    ~ResolveMapProvider() override;
    // ET_RESOLVEMAPPROVIDER
    ExtensionType getExtensionType() const override;
    // CT_UNDEFINED
    mox::ContentType getContentType() const override;
    // A new map of the container's entries owned by the caller (released with destroy), or null
    // when the provider cannot make one.
    virtual const mox::ResolveMap* createResolveMap(std::shared_ptr<URI> uri) const = 0;

protected:
    ResolveMapProvider();
    ResolveMapProvider(const ResolveMapProvider&) = default;
    ResolveMapProvider& operator=(const ResolveMapProvider&) = default;
};

// Base of resolve-map-provider factories: content type undefined, extension type resolve-map
// provider.
class MOX_CORE_API ResolveMapProviderFactory : public ExtensionFactory {
public:
    ~ResolveMapProviderFactory() override;
    mox::ContentType getContentType() const override;
    Extension::ExtensionType getExtensionType() const override;

protected:
    ResolveMapProviderFactory();
    ResolveMapProviderFactory(const ResolveMapProviderFactory&) = default;
    ResolveMapProviderFactory& operator=(const ResolveMapProviderFactory&) = default;
};

} // namespace moxx
