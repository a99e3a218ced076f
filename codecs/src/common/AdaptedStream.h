#pragma once

#include <istream>
#include <memory>

namespace moxx {
class StreamAdaptor;
class URI;
} // namespace moxx

namespace common {

// A URI of any scheme opened for reading through the stream adaptor the extension manager finds
// for it. The adaptor stays alive while the stream is used and gets the stream back at the end.
// A URI that does not open is logged and throws StatusException 8.
class AdaptedStream {
public:
    explicit AdaptedStream(const std::shared_ptr<moxx::URI>& uri);
    ~AdaptedStream();
    AdaptedStream(const AdaptedStream&) = delete;
    AdaptedStream& operator=(const AdaptedStream&) = delete;

    std::istream& get() const { return *stream; }

private:
    void release() noexcept;

    std::shared_ptr<moxx::StreamAdaptor> adaptor;
    std::istream* stream = nullptr;
};

} // namespace common
