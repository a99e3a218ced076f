#pragma once

#include "moxx/Extension.h"
#include "moxx/ExtensionManager.h"

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class ExtensionLibrary;

// The registry of extension factories and the libraries that registered them. It is filled on
// one thread during start-up and only read afterwards, so it takes no lock.
class ExtensionManagerImpl final : public moxx::ExtensionManager {
public:
    // Makes the compiled-rule decoder's factory, which init registers before any plug-in; the
    // start-up passes it in, since the decoder lives above this layer. Null registers none.
    using FactoryMaker = std::unique_ptr<moxx::ExtensionFactory> (*)();
    explicit ExtensionManagerImpl(FactoryMaker compiledRuleDecoder = nullptr);
    // Shutdown: every loaded library unregisters (in path order; a failure is logged and the
    // shutdown goes on), every factory is deleted, the process-wide instance is cleared when it
    // is this manager, and the libraries are unloaded.
    ~ExtensionManagerImpl() override;

    void addFactory(moxx::ExtensionFactory* factory) override;
    void listEncoderIds(std::vector<std::wstring>& ids) const override;
    void listDecoderIds(std::vector<std::wstring>& ids) const override;
    mox::EncoderInfo* createEncoderInfo(const std::wstring& id) const override;
    mox::DecoderInfo* createDecoderInfo(const std::wstring& id) const override;
    std::shared_ptr<moxx::Encoder> createEncoder(const std::wstring& id, const mox::AttributeMap* options,
                                                 mox::Callbacks* callbacks) const override;
    std::shared_ptr<moxx::Decoder> createDecoderById(const std::wstring& id) const override;
    std::shared_ptr<moxx::Decoder> createDecoder(mox::ContentType type, std::shared_ptr<moxx::URI> uri) const override;
    std::shared_ptr<moxx::StreamAdaptor> createStreamAdaptor(std::shared_ptr<moxx::URI> uri) const override;
    std::shared_ptr<moxx::ResolveMapProvider> createResolveMapProvider(std::shared_ptr<moxx::URI> uri) const override;
    void init(const wchar_t* const* pluginPaths, std::size_t count) override;

    // The identifier of the factory of that kind and content type that accepts the URI with the
    // highest merit (ties: the first identifier); empty when none does. A NaN merit never wins.
    std::wstring findFactoryId(moxx::Extension::ExtensionType type, const std::shared_ptr<moxx::URI>& uri,
                               mox::ContentType contentType) const;
    // Whether the extension (already lowered by the caller) belongs to a decoder that can carry
    // embedded resources; compared exactly.
    bool hasEmbeddedResourceExtension(const std::wstring& extension) const;

    // One entry of the host's plug-in path list, at its position in the list.
    void loadPluginPath(const std::wstring& path, std::size_t position);
    // A regular file (symbolic links followed) whose extension is exactly ".so".
    static bool isLibraryFile(const std::filesystem::path& path);
    // Probes, loads, checks and registers one library and records it; failures are logged.
    void loadLibrary(const std::filesystem::path& path);
    // Whether the library reports the core's own major and minor version; a mismatch is logged.
    static bool checkApiVersion(const ExtensionLibrary& library);

private:
    // The registry entry of that identifier when it is a factory of that kind (its claimed kind
    // and its base class agree); null otherwise.
    moxx::ExtensionFactory* findFactory(const std::wstring& id, moxx::Extension::ExtensionType type) const;
    void listIds(moxx::Extension::ExtensionType type, std::vector<std::wstring>& ids) const;
    // Calls the library's registration; when it throws, the factories it added are deleted and
    // the entries they replaced come back before the exception goes on.
    void registerLibraryFactories(const ExtensionLibrary& library);
    void collectEmbeddedResourceExtensions();
    void unregisterLibraries() noexcept;

    // Loaded libraries by full path; paths compare element by element.
    std::map<std::filesystem::path, std::shared_ptr<ExtensionLibrary>> libraries;
    // Factory registry by identifier.
    std::map<std::wstring, moxx::ExtensionFactory*> factories;
    // Every factory the manager owns: the registered ones and those replaced under their
    // identifier, which are kept until shutdown.
    std::set<moxx::ExtensionFactory*> ownedFactories;
    std::set<std::wstring> embeddedResourceExtensions;
    FactoryMaker compiledRuleDecoder;
    // Registry changes of the library registration under way, for its roll-back.
    struct Change {
        std::wstring id;
        moxx::ExtensionFactory* previous;
    };
    std::vector<Change>* journal = nullptr;
};
