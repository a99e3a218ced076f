/*
 * Asks the extension manager for an adaptor for the URI, lets it create the stream and hands the
 * stream back to the same adaptor on destruction.
 */
#include "ContainerStream.h"

#include "moxx/ExtensionManager.h"

#include <stdexcept>

namespace adaptors {

ContainerStream::ContainerStream(const std::shared_ptr<moxx::URI>& uri) {
    moxx::ExtensionManager* manager = moxx::ExtensionManager::instance();
    if (manager == nullptr)
        throw std::runtime_error("the library is not started");
    if (!uri)
        throw std::runtime_error("no container URI");
    adaptor = manager->createStreamAdaptor(uri);
    if (!adaptor)
        throw std::runtime_error("no stream adaptor for the container");
    stream = adaptor->createStream(uri);
    if (stream == nullptr)
        throw std::runtime_error("the container's adaptor gives no stream");
}

ContainerStream::~ContainerStream() {
    // Runs just after a constructor that did not throw, so adaptor and stream are both set.
    adaptor->destroyStream(stream);
}

} // namespace adaptors
