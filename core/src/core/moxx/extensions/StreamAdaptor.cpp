#include "moxx/StreamAdaptor.h"

namespace moxx {

StreamAdaptor::StreamAdaptor() = default;
StreamAdaptor::~StreamAdaptor() = default;

Extension::ExtensionType StreamAdaptor::getExtensionType() const {
    return ET_STREAMADAPTOR;
}

mox::ContentType StreamAdaptor::getContentType() const {
    return mox::CT_UNDEFINED;
}

// resolve is defined with the data backend (resources/StreamResolve.cpp).

StreamAdaptorFactory::StreamAdaptorFactory() = default;
StreamAdaptorFactory::~StreamAdaptorFactory() = default;

mox::ContentType StreamAdaptorFactory::getContentType() const {
    return mox::CT_UNDEFINED;
}

Extension::ExtensionType StreamAdaptorFactory::getExtensionType() const {
    return Extension::ET_STREAMADAPTOR;
}

} // namespace moxx
