/*
 * Opens a URI in the constructor and keeps the stream together with the adaptor that made it, so
 * that one release path serves both a failed open and the destructor.
 */
#include "common/AdaptedStream.h"

#include "moxx/ExtensionManager.h"
#include "moxx/LogFormatter.h"
#include "moxx/StatusException.h"
#include "moxx/StreamAdaptor.h"
#include "moxx/URI.h"

namespace common {

AdaptedStream::AdaptedStream(const std::shared_ptr<moxx::URI>& uri) {
    adaptor = moxx::ExtensionManager::instance()->createStreamAdaptor(uri);
    stream = adaptor->createStream(uri);
    if (stream != nullptr && stream->good())
        return;
    // Handed back before the exception leaves, as the destructor would.
    release();
    moxx::LogError("Could not open stream for %1%") % uri->getUTF8String();
    throw moxx::StatusException(mox::STATUS_COULD_NOT_OPEN_FILE);
}

AdaptedStream::~AdaptedStream() {
    release();
}

// An exception from destroyStream is swallowed here, because leaving a noexcept function it would
// end the process.
void AdaptedStream::release() noexcept {
    if (stream != nullptr && adaptor) {
        try {
            adaptor->destroyStream(stream);
        } catch (...) {
        }
    }
    // With both members cleared, a second call does nothing.
    stream = nullptr;
    adaptor.reset();
}

} // namespace common
