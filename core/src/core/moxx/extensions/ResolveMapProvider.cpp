#include "moxx/ResolveMapProvider.h"

namespace moxx {

ResolveMapProvider::ResolveMapProvider() = default;
ResolveMapProvider::~ResolveMapProvider() = default;

Extension::ExtensionType ResolveMapProvider::getExtensionType() const {
    return ET_RESOLVEMAPPROVIDER;
}

mox::ContentType ResolveMapProvider::getContentType() const {
    return mox::CT_UNDEFINED;
}

ResolveMapProviderFactory::ResolveMapProviderFactory() = default;
ResolveMapProviderFactory::~ResolveMapProviderFactory() = default;

mox::ContentType ResolveMapProviderFactory::getContentType() const {
    return mox::CT_UNDEFINED;
}

Extension::ExtensionType ResolveMapProviderFactory::getExtensionType() const {
    return Extension::ET_RESOLVEMAPPROVIDER;
}

} // namespace moxx
