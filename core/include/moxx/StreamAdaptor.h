#pragma once

#include "mox/API.h"
#include "mox/ContentType.h"
#include "moxx/Extension.h"

#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace mox {
class Cache;
}

namespace moxx {

class Content;
class ResolveMap;
class URI;

// Opens the bytes that a URI names as an input stream.
class MOX_CORE_API StreamAdaptor : public Extension {
public:
    ~StreamAdaptor() override;
    // ET_STREAMADAPTOR
    ExtensionType getExtensionType() const override;
    // CT_UNDEFINED
    mox::ContentType getContentType() const override;
    // Opens the URI that the key resolves to, decodes it with the best decoder of the content
    // type and appends the decoded content to results; implemented once here, adaptors do not
    // replace it.
    virtual void resolve(std::vector<std::shared_ptr<Content>>& results, mox::Cache* cache, const std::wstring& key,
                         mox::ContentType type, const ResolveMap* resolveMap, std::wstring& warnings) const;
    // A new stream over the URI's bytes, never null (a stream that cannot deliver data comes back
    // in an error state). It is released only through destroyStream of the same adaptor.
    virtual std::istream* createStream(std::shared_ptr<URI> uri) = 0;
    virtual void destroyStream(std::istream* stream) = 0;

protected:
    StreamAdaptor();
    StreamAdaptor(const StreamAdaptor&) = default;
    StreamAdaptor& operator=(const StreamAdaptor&) = default;
};

// Base of stream-adaptor factories: content type undefined, extension type stream adaptor.
class MOX_CORE_API StreamAdaptorFactory : public ExtensionFactory {
public:
    ~StreamAdaptorFactory() override;
    mox::ContentType getContentType() const override;
    Extension::ExtensionType getExtensionType() const override;

protected:
    StreamAdaptorFactory();
    StreamAdaptorFactory(const StreamAdaptorFactory&) = default;
    StreamAdaptorFactory& operator=(const StreamAdaptorFactory&) = default;
};

} // namespace moxx
