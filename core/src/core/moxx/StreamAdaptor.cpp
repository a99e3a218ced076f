#include "moxx/StreamAdaptor.h"

#include "moxx/StatusException.h"

namespace moxx {

StreamAdaptor::StreamAdaptor() = default;
StreamAdaptor::~StreamAdaptor() = default;

Extension::ExtensionType StreamAdaptor::getExtensionType() const {
    return ET_STREAMADAPTOR;
}

mox::ContentType StreamAdaptor::getContentType() const {
    return mox::CT_UNDEFINED;
}

// Decoding through an adaptor needs the data backend, which does not exist yet; until it does,
// no adaptor can resolve.
void StreamAdaptor::resolve(std::vector<std::shared_ptr<Content>>&, mox::Cache*, const std::wstring&, mox::ContentType,
                            const ResolveMap*, std::wstring&) const {
    throw StatusException(mox::STATUS_STREAM_ADAPTOR_NOT_FOUND);
}

StreamAdaptorFactory::StreamAdaptorFactory() = default;
StreamAdaptorFactory::~StreamAdaptorFactory() = default;

mox::ContentType StreamAdaptorFactory::getContentType() const {
    return mox::CT_UNDEFINED;
}

Extension::ExtensionType StreamAdaptorFactory::getExtensionType() const {
    return Extension::ET_STREAMADAPTOR;
}

} // namespace moxx
