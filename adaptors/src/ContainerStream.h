#pragma once

#include "moxx/StreamAdaptor.h"
#include "moxx/URI.h"

#include <istream>
#include <memory>

namespace adaptors {

// The stream of a container (an archive or package), opened through the extension manager's
// adaptor for its URI and handed back to that adaptor when this object goes. Throws when there
// is no manager, no adaptor or no stream.
class ContainerStream {
public:
    explicit ContainerStream(const std::shared_ptr<moxx::URI>& uri);
    ~ContainerStream();
    ContainerStream(const ContainerStream&) = delete;
    ContainerStream& operator=(const ContainerStream&) = delete;

    std::istream& get() { return *stream; }

private:
    std::shared_ptr<moxx::StreamAdaptor> adaptor;
    std::istream* stream = nullptr;
};

} // namespace adaptors
