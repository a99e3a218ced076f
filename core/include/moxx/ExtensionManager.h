#pragma once

#include "mox/API.h"
#include "mox/ContentType.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace mox {
class AttributeMap;
class Callbacks;
class DecoderInfo;
class EncoderInfo;
} // namespace mox

namespace moxx {

class Decoder;
class Encoder;
class ExtensionFactory;
class ResolveMapProvider;
class StreamAdaptor;
class URI;

// The process-wide registry of extension factories. It is filled during library start-up on one
// thread; afterwards every operation only reads, from any number of threads.
class MOX_CORE_API ExtensionManager {
public:
    // Shutdown: lets every loaded library unregister, deletes every factory, unloads the
    // libraries.
    virtual ~ExtensionManager();
    // Registers the factory under its identifier and owns it from now on. A factory registered
    // under an identifier already present replaces that entry.
    virtual void addFactory(ExtensionFactory* factory) = 0;
    // Append the identifiers of all encoder (decoder) factories, in identifier order.
    virtual void listEncoderIds(std::vector<std::wstring>& ids) const = 0;
    virtual void listDecoderIds(std::vector<std::wstring>& ids) const = 0;
    // New descriptions owned by the caller; StatusException 20 (19) for an identifier without an
    // encoder (decoder) factory.
    virtual mox::EncoderInfo* createEncoderInfo(const std::wstring& id) const = 0;
    virtual mox::DecoderInfo* createDecoderInfo(const std::wstring& id) const = 0;
    // options must hold exactly the encoder's default option keys.
    virtual std::shared_ptr<Encoder> createEncoder(const std::wstring& id, const mox::AttributeMap* options,
                                                   mox::Callbacks* callbacks) const = 0;
    virtual std::shared_ptr<Decoder> createDecoderById(const std::wstring& id) const = 0;
    // The decoder of the highest merit among those of the content type that accept the URI.
    virtual std::shared_ptr<Decoder> createDecoder(mox::ContentType type, std::shared_ptr<URI> uri) const = 0;
    virtual std::shared_ptr<StreamAdaptor> createStreamAdaptor(std::shared_ptr<URI> uri) const = 0;
    virtual std::shared_ptr<ResolveMapProvider> createResolveMapProvider(std::shared_ptr<URI> uri) const = 0;
    // Start-up of the registry, called once by the library start-up: registers the compiled-rule
    // decoder and loads the extension libraries that the plug-in paths name.
    virtual void init(const wchar_t* const* pluginPaths, std::size_t count) = 0;

    // The current manager; null before start-up and after shutdown.
    static ExtensionManager* const& instance();
    // Installs manager (null clears the instance).
    static void setInstance(ExtensionManager* manager);

    ExtensionManager(const ExtensionManager&) = delete;
    ExtensionManager& operator=(const ExtensionManager&) = delete;

protected:
    ExtensionManager();
};

} // namespace moxx
