#include "core/moxx/extensions/ExtensionManagerImpl.h"

#include "core/moxx/extensions/ExtensionLibrary.h"
#include "mox/DecoderInfo.h"
#include "mox/EncoderInfo.h"
#include "mox/Version.h"
#include "moxx/Decoder.h"
#include "moxx/Encoder.h"
#include "moxx/LogFormatter.h"
#include "moxx/ResolveMapProvider.h"
#include "moxx/StatusException.h"
#include "moxx/StreamAdaptor.h"
#include "moxx/URI.h"
#include "util/common/StringUtils.h"

#include <cstdio>
#include <limits>
#include <stdexcept>

namespace fs = std::filesystem;
using moxx::Extension;
using moxx::ExtensionFactory;

namespace {

// A factory counts as a kind only when its claimed kind and its base class agree.
bool isOfKind(const ExtensionFactory* factory, Extension::ExtensionType type) {
    if (factory->getExtensionType() != type)
        return false;
    switch (type) {
    case Extension::ET_ENCODER: return dynamic_cast<const moxx::EncoderFactory*>(factory) != nullptr;
    case Extension::ET_DECODER: return dynamic_cast<const moxx::DecoderFactory*>(factory) != nullptr;
    case Extension::ET_STREAMADAPTOR: return dynamic_cast<const moxx::StreamAdaptorFactory*>(factory) != nullptr;
    case Extension::ET_RESOLVEMAPPROVIDER:
        return dynamic_cast<const moxx::ResolveMapProviderFactory*>(factory) != nullptr;
    default: return false;
    }
}

// The factory's product as the wanted kind; a product of another kind is deleted and counts as
// none.
template <typename T> std::shared_ptr<T> productOf(Extension* extension) {
    if (extension == nullptr)
        return nullptr;
    T* typed = dynamic_cast<T*>(extension);
    if (typed == nullptr) {
        delete extension;
        return nullptr;
    }
    return std::shared_ptr<T>(typed);
}

std::string narrow(const std::wstring& text) {
    return util::StringUtils::toOSNarrow(text);
}

std::string printfText(const char* format, const std::string& a, const std::string& b) {
    const int n = std::snprintf(nullptr, 0, format, a.c_str(), b.c_str());
    std::string out(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    std::snprintf(out.data(), out.size() + 1, format, a.c_str(), b.c_str());
    return out;
}

void lowerAsciiLetters(std::wstring& text) {
    for (wchar_t& c : text)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
}

} // namespace

ExtensionManagerImpl::ExtensionManagerImpl(FactoryMaker compiledRuleDecoder)
    : compiledRuleDecoder(compiledRuleDecoder) {}

ExtensionManagerImpl::~ExtensionManagerImpl() {
    unregisterLibraries();
    for (const auto& entry : factories)
        if (ownedFactories.erase(entry.second) != 0)
            delete entry.second;
    factories.clear();
    // The factories replaced under their identifier during start-up.
    for (ExtensionFactory* factory : ownedFactories)
        delete factory;
    ownedFactories.clear();
    // A manager of an earlier, failed start-up must not clear its successor.
    if (moxx::ExtensionManager::instance() == this)
        moxx::ExtensionManager::setInstance(nullptr);
    embeddedResourceExtensions.clear();
    libraries.clear();
}

void ExtensionManagerImpl::unregisterLibraries() noexcept {
    for (const auto& [path, library] : libraries) {
        try {
            library->getFunction<ExtensionLibrary::RegisterFunction>("unregisterExtensionFactories")(this);
        } catch (const std::exception& e) {
            try {
                moxx::LogError("library '%s' failed to unregister its extension factories (reason: '%s')") %
                    path.string() % e.what();
            } catch (...) {
            }
        } catch (...) {
            try {
                moxx::LogError("library '%s' failed to unregister its extension factories (unknown reason)") %
                    path.string();
            } catch (...) {
            }
        }
    }
}

void ExtensionManagerImpl::addFactory(ExtensionFactory* factory) {
    if (factory == nullptr)
        throw std::invalid_argument("extension factory must not be null");
    const bool alreadyOwned = ownedFactories.count(factory) != 0;
    ownedFactories.insert(factory);
    std::wstring id;
    try {
        id = factory->getID();
    } catch (...) {
        if (!alreadyOwned) {
            ownedFactories.erase(factory);
            delete factory;
        }
        throw;
    }
    const auto [entry, added] = factories.try_emplace(id, factory);
    ExtensionFactory* previous = added ? nullptr : entry->second;
    entry->second = factory;
    if (journal != nullptr)
        journal->push_back({id, previous});
}

void ExtensionManagerImpl::listIds(Extension::ExtensionType type, std::vector<std::wstring>& ids) const {
    for (const auto& [id, factory] : factories)
        if (isOfKind(factory, type))
            ids.push_back(id);
}

void ExtensionManagerImpl::listEncoderIds(std::vector<std::wstring>& ids) const {
    listIds(Extension::ET_ENCODER, ids);
}

void ExtensionManagerImpl::listDecoderIds(std::vector<std::wstring>& ids) const {
    listIds(Extension::ET_DECODER, ids);
}

ExtensionFactory* ExtensionManagerImpl::findFactory(const std::wstring& id, Extension::ExtensionType type) const {
    const auto entry = factories.find(id);
    if (entry == factories.end() || !isOfKind(entry->second, type))
        return nullptr;
    return entry->second;
}

mox::EncoderInfo* ExtensionManagerImpl::createEncoderInfo(const std::wstring& id) const {
    const auto* factory = static_cast<moxx::EncoderFactory*>(findFactory(id, Extension::ET_ENCODER));
    if (factory == nullptr)
        throw moxx::StatusException(mox::STATUS_ENCODER_NOT_FOUND);
    return factory->createEncoderInfo();
}

mox::DecoderInfo* ExtensionManagerImpl::createDecoderInfo(const std::wstring& id) const {
    const auto* factory = static_cast<moxx::DecoderFactory*>(findFactory(id, Extension::ET_DECODER));
    if (factory == nullptr)
        throw moxx::StatusException(mox::STATUS_DECODER_NOT_FOUND);
    return factory->createDecoderInfo();
}

std::shared_ptr<moxx::Encoder> ExtensionManagerImpl::createEncoder(const std::wstring& id,
                                                                   const mox::AttributeMap* options,
                                                                   mox::Callbacks* callbacks) const {
    const auto* factory = static_cast<moxx::EncoderFactory*>(findFactory(id, Extension::ET_ENCODER));
    if (factory == nullptr) {
        moxx::LogError("Unknown encoder id '%ls'.") % id;
        throw moxx::StatusException(mox::STATUS_ENCODER_NOT_FOUND);
    }
    if (!factory->checkOptionKeys(options))
        throw std::invalid_argument("The specified default options for '" + narrow(id) +
                                    "' do not match the supported option key set.");
    moxx::Encoder* encoder = factory->create(options, callbacks);
    if (encoder == nullptr) {
        moxx::LogError("Creating encoder '%s' failed!") % id;
        throw moxx::StatusException(mox::STATUS_ENCODER_NOT_FOUND);
    }
    return std::shared_ptr<moxx::Encoder>(encoder);
}

std::shared_ptr<moxx::Decoder> ExtensionManagerImpl::createDecoderById(const std::wstring& id) const {
    ExtensionFactory* factory = findFactory(id, Extension::ET_DECODER);
    if (factory == nullptr) {
        moxx::LogError("Unknown decoder id '%ls'.") % id;
        throw moxx::StatusException(mox::STATUS_DECODER_NOT_FOUND);
    }
    std::shared_ptr<moxx::Decoder> decoder = productOf<moxx::Decoder>(factory->create());
    if (!decoder) {
        moxx::LogError("Creating decoder '%ls' failed!") % id;
        throw moxx::StatusException(mox::STATUS_DECODER_NOT_FOUND);
    }
    return decoder;
}

std::wstring ExtensionManagerImpl::findFactoryId(Extension::ExtensionType type, const std::shared_ptr<moxx::URI>& uri,
                                                 mox::ContentType contentType) const {
    std::wstring best;
    float bestMerit = -std::numeric_limits<float>::max();
    for (const auto& [id, factory] : factories) {
        if (!isOfKind(factory, type) || factory->getContentType() != contentType)
            continue;
        if (!factory->canHandleURI(uri))
            continue;
        // Strictly greater: equal merits keep the first identifier, and NaN never wins.
        const float merit = factory->getMerit();
        if (merit > bestMerit) {
            best = id;
            bestMerit = merit;
        }
    }
    return best;
}

std::shared_ptr<moxx::Decoder> ExtensionManagerImpl::createDecoder(mox::ContentType type,
                                                                   std::shared_ptr<moxx::URI> uri) const {
    const std::wstring& typeName = Extension::toString(type);
    const std::wstring id = findFactoryId(Extension::ET_DECODER, uri, type);
    if (id.empty())
        throw std::invalid_argument("could not find a decoder which matches content type '" + narrow(typeName) +
                                    "' and can handle the uri '" + uri->getUTF8String() + "'");
    return createDecoderById(id);
}

std::shared_ptr<moxx::StreamAdaptor> ExtensionManagerImpl::createStreamAdaptor(std::shared_ptr<moxx::URI> uri) const {
    const std::wstring id = findFactoryId(Extension::ET_STREAMADAPTOR, uri, mox::CT_UNDEFINED);
    if (id.empty())
        throw std::invalid_argument("could not find a stream adaptor which can handle the scheme or uri: '" +
                                    uri->getUTF8String() + "'");
    std::shared_ptr<moxx::StreamAdaptor> adaptor = productOf<moxx::StreamAdaptor>(factories.at(id)->create());
    if (!adaptor)
        throw std::runtime_error(
            printfText("Resolving URI '%s': could not create stream adaptor '%s'", uri->getUTF8String(), narrow(id)));
    return adaptor;
}

std::shared_ptr<moxx::ResolveMapProvider>
ExtensionManagerImpl::createResolveMapProvider(std::shared_ptr<moxx::URI> uri) const {
    const std::wstring id = findFactoryId(Extension::ET_RESOLVEMAPPROVIDER, uri, mox::CT_UNDEFINED);
    if (id.empty())
        throw std::invalid_argument("could not find a resolve map provider which can handle the scheme or uri: '" +
                                    uri->getUTF8String() + "'");
    std::shared_ptr<moxx::ResolveMapProvider> provider =
        productOf<moxx::ResolveMapProvider>(factories.at(id)->create());
    if (!provider)
        throw std::runtime_error(printfText("Resolving URI '%s': could not create resolve map provider '%s'",
                                            uri->getUTF8String(), narrow(id)));
    return provider;
}

bool ExtensionManagerImpl::hasEmbeddedResourceExtension(const std::wstring& extension) const {
    return embeddedResourceExtensions.count(extension) != 0;
}

void ExtensionManagerImpl::init(const wchar_t* const* pluginPaths, std::size_t count) {
    if (compiledRuleDecoder != nullptr)
        if (std::unique_ptr<ExtensionFactory> lbc = compiledRuleDecoder())
            addFactory(lbc.release());
    for (std::size_t i = 0; pluginPaths != nullptr && i < count; ++i)
        if (pluginPaths[i] != nullptr)
            loadPluginPath(pluginPaths[i], i);

    moxx::LogInfo("Available Extensions:");
    for (const auto& [id, factory] : factories)
        moxx::LogInfo("    %-45ls (%.1f) %ls") % id % static_cast<double>(factory->getMerit()) %
            factory->getDescription();
    collectEmbeddedResourceExtensions();
}

void ExtensionManagerImpl::collectEmbeddedResourceExtensions() {
    for (const auto& [id, factory] : factories) {
        if (!isOfKind(factory, Extension::ET_DECODER))
            continue;
        const std::unique_ptr<mox::DecoderInfo, void (*)(mox::DecoderInfo*)> info(
            static_cast<moxx::DecoderFactory*>(factory)->createDecoderInfo(),
            [](mox::DecoderInfo* i) { i->destroy(); });
        if (!info->canHandleEmbeddedResources())
            continue;
        const std::wstring text = info->getExtensions();
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t end = text.find(L';', start);
            if (end == std::wstring::npos)
                end = text.size();
            std::wstring piece = text.substr(start, end - start);
            if (!piece.empty()) {
                lowerAsciiLetters(piece);
                embeddedResourceExtensions.insert(piece);
            }
            start = end + 1;
        }
    }
}

bool ExtensionManagerImpl::isLibraryFile(const fs::path& path) {
    return fs::is_regular_file(fs::status(path)) && path.extension().string() == ".so";
}

void ExtensionManagerImpl::loadPluginPath(const std::wstring& path, std::size_t position) {
    moxx::LogDebug("moxPlugins item %1%: '%2%'") % position % path;
    const fs::path location(util::StringUtils::toOSNarrow(path));
    // A status that cannot be read (a symbolic link loop, a folder without search permission)
    // throws and ends the start-up; only a missing path is skipped.
    const fs::file_status status = fs::status(location);
    if (!fs::exists(status)) {
        moxx::LogWarning("Invalid plugin path: '%s'") % path;
        return;
    }
    if (isLibraryFile(location)) {
        loadLibrary(location);
        return;
    }
    if (!fs::is_directory(status))
        return;
    // Walks every depth in listing order; symbolic links to folders are not followed.
    for (fs::recursive_directory_iterator entry(location), end; entry != end; ++entry)
        if (isLibraryFile(entry->path()))
            loadLibrary(entry->path());
}

bool ExtensionManagerImpl::checkApiVersion(const ExtensionLibrary& library) {
    const int major = library.getFunction<ExtensionLibrary::VersionFunction>("getVersionMajor")();
    const int minor = library.getFunction<ExtensionLibrary::VersionFunction>("getVersionMinor")();
    const mox::Version* version = mox::getVersion();
    if (major == version->versionMajor && minor == version->versionMinor)
        return true;
    moxx::LogWarning("extension library '%s' NOT loaded due to api version mismatch: mox has version %d.%d.x, "
                     "extension library has version %d.%d.x") %
        library.getFileName() % version->versionMajor % version->versionMinor % major % minor;
    return false;
}

void ExtensionManagerImpl::registerLibraryFactories(const ExtensionLibrary& library) {
    const auto registerFactories =
        library.getFunction<ExtensionLibrary::RegisterFunction>("registerExtensionFactories");
    const std::set<ExtensionFactory*> ownedBefore = ownedFactories;
    std::vector<Change> changes;
    journal = &changes;
    try {
        registerFactories(this);
    } catch (...) {
        journal = nullptr;
        for (auto change = changes.rbegin(); change != changes.rend(); ++change) {
            if (change->previous != nullptr)
                factories[change->id] = change->previous;
            else
                factories.erase(change->id);
        }
        // Deleted now, while the library's code is still loaded.
        for (auto factory = ownedFactories.begin(); factory != ownedFactories.end();) {
            if (ownedBefore.count(*factory) == 0) {
                delete *factory;
                factory = ownedFactories.erase(factory);
            } else {
                ++factory;
            }
        }
        throw;
    }
    journal = nullptr;
}

void ExtensionManagerImpl::loadLibrary(const fs::path& path) {
    try {
        auto library = std::make_shared<ExtensionLibrary>(path);
        if (!library->isLoaded()) {
            moxx::LogWarning("failed to load library %s") % library->getFileName();
            return;
        }
        if (!checkApiVersion(*library))
            return;
        // Recorded before its factories arrive, so a library whose factories are registered is
        // always recorded. A path recorded before keeps its first object; this one only lowers
        // the module's load count again when it goes.
        const auto [recorded, isNew] = libraries.try_emplace(path, library);
        try {
            registerLibraryFactories(*library);
        } catch (...) {
            if (isNew)
                libraries.erase(recorded);
            throw;
        }
    } catch (const std::exception& e) {
        moxx::LogDebug("library '%s' is not a compatible extension (reason: '%s')") % path.string() % e.what();
    } catch (...) {
        moxx::LogDebug("library '%s' is not a compatible extension (unknown reason)") % path.string();
    }
}
