// The decode step every stream adaptor shares: open the stream, pick the decoder, decode.

#include "moxx/Decoder.h"
#include "moxx/LogFormatter.h"
#include "moxx/StreamAdaptor.h"
#include "moxx/URI.h"
#include "resources/BackendSupport.h"
#include "resources/DecodeScope.h"

#include <stdexcept>

namespace moxx {

void StreamAdaptor::resolve(std::vector<std::shared_ptr<Content>>& results, mox::Cache* cache, const std::wstring& key,
                            mox::ContentType type, const ResolveMap* resolveMap, std::wstring& warnings) const {
    const std::shared_ptr<URI> uri = resources::keyToURI(resolveMap, key);
    ExtensionManager& manager = resources::requireManager();
    // Streams are opened and handed back through the adaptor itself; resolve does not change it.
    auto& adaptor = const_cast<StreamAdaptor&>(*this);
    std::istream* stream = adaptor.createStream(uri);
    if (stream == nullptr || stream->rdstate() != std::ios::goodbit) {
        const std::string text =
            "StreamAdaptor::resolve() : invalid stream, cannot decode uri '" + uri->getUTF8String() + "'";
        LogError("%1%") % text;
        if (stream != nullptr)
            adaptor.destroyStream(stream);
        throw std::runtime_error(text);
    }
    // A failed decode leaves neither results nor warnings behind.
    const std::size_t resultCount = results.size();
    const std::size_t warningLength = warnings.size();
    try {
        const std::shared_ptr<Decoder> decoder = manager.createDecoder(type, uri);
        resources::DecodeScope scope;
        decoder->decode(results, *stream, cache, key, resolveMap, warnings);
        // A stream that goes bad while it is read (an archive entry found damaged only then) lost
        // data the decoder may have taken for the end.
        if (stream->bad()) {
            const std::string text =
                "StreamAdaptor::resolve() : the stream failed while decoding uri '" + uri->getUTF8String() + "'";
            LogError("%1%") % text;
            throw std::runtime_error(text);
        }
    } catch (...) {
        adaptor.destroyStream(stream);
        if (results.size() > resultCount)
            results.resize(resultCount);
        if (warnings.size() > warningLength)
            warnings.resize(warningLength);
        throw;
    }
    adaptor.destroyStream(stream);
}

} // namespace moxx
