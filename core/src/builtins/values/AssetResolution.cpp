/*
 * Turns the names of geometries, textures, text files and tables into content and caches the
 * outcome by project and name. Each public resolver describes its differences in a Kind and passes
 * it to resolve, which searches the cache, finds the key, decodes the asset and stores the entry.
 * A missing or undecodable asset does not stop the caller: its entry holds an error and substitute
 * content. Builtin names skip the search in the resolve map.
 */
#include "builtins/values/AssetResolution.h"

#include "core/moxx/geometry/GeometryImpl.h"
#include "core/moxx/materials/TextureImpl.h"
#include "moxx/AssetError.h"
#include "moxx/CTString.h"
#include "moxx/DataBackend.h"
#include "moxx/Geometry.h"
#include "moxx/ResolveMap.h"
#include "moxx/Table.h"
#include "moxx/Texture.h"
#include "moxx/URI.h"
#include "moxx/URIUtils.h"
#include "resources/BuiltinAssets.h"
#include "resources/TextContent.h"
#include "util/materials/Material.h"
#include "util/common/StringUtils.h"
#include "vm/DerivationContext.h"
#include "vm/Processor.h"

#include <exception>
#include <functional>

namespace values {

namespace {

const std::wstring BUILTIN_PREFIX = L"builtin:";

// If s is shorter than the prefix, compare uses only what is there and reports a difference, so no
// length check is needed.
bool startsWith(const std::wstring& s, const std::wstring& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// The builtin names whose tessellation may be left out, with the default.
std::wstring withDefaultTessellation(const std::wstring& name) {
    // Only the bare names match, so "builtin:sphere" becomes "builtin:sphere_16_16", while a name
    // that already carries numbers passes through unchanged.
    if (name == L"builtin:sphere")
        return name + L"_16_16";
    for (const wchar_t* n :
         {L"builtin:cone", L"builtin:cylinder", L"builtin:disk_xy", L"builtin:disk_yz", L"builtin:disk_zx"})
        if (name == n)
            return name + L"_16";
    return name;
}

// What one kind of resolver does differently.
template <typename Content> struct Kind {
    // A reference to a cache in the derivation context, so a Kind must not outlive that context.
    // The resolvers below use theirs for a single call.
    AssetCache<Content>& cache;
    const wchar_t* notFound;
    // Receives the resolved key, not the name from the rule. It may throw; resolve turns the
    // exception into the error of the entry.
    std::function<Content(DerivationContext&, const std::wstring& key, std::wstring* warnings)> decode;
    // A function and not a value, so a substitute is built only once something has failed.
    std::function<Content()> fallback;
    std::function<std::wstring(const std::wstring& name, const std::wstring& project)> ruleError;
};

std::wstring narrowText(const char* what) {
    return util::StringUtils::toOSWide(what ? what : "");
}

// A failure is cached like a success, so as long as its entry is found, the asset is not searched
// or decoded again.
template <typename Content> Content resolve(Processor& processor, const std::wstring& name, const Kind<Content>& kind) {
    DerivationContext& context = *processor.derivationContext;
    const std::wstring project = *processor.getCurrentImportPrefix();
    const auto* entry = kind.cache.find(project, name);
    if (!entry) {
        // Built without the cache's mutex: key search and decoding may take long.
        AssetCacheEntry<Content> fresh;
        std::wstring resolvedKey, errorText, warnings;
        std::shared_ptr<moxx::URI> uri = resolveAssetKey(context.resolveMap, project, name, resolvedKey);
        // An empty key is the sign that nothing was found, which is why the key functions must
        // clear it on failure.
        if (resolvedKey.empty()) {
            errorText = kind.notFound;
        } else {
            try {
                fresh.content = kind.decode(context, resolvedKey, &warnings);
            } catch (const std::exception& e) {
                errorText = narrowText(e.what());
                // A non-empty text marks the failure further down, so an exception without a
                // message needs a replacement or it would pass for a success.
                if (errorText.empty())
                    errorText = L"Unspecified error.";
            } catch (...) {
                errorText = L"Unspecified error.";
            }
        }
        // A failed search leaves no URI, so the error object gets an empty one in place of a null
        // pointer.
        if (!uri)
            uri = moxx::URI::create();
        if (!errorText.empty()) {
            fresh.error = std::make_shared<moxx::AssetError>(0, name, uri, errorText);
            fresh.content = kind.fallback();
        }
        // Kept apart from the error: a decoder may report warnings and then throw, and the entry
        // then holds both.
        if (!warnings.empty())
            fresh.warning = std::make_shared<moxx::AssetError>(1, name, uri, warnings);
        entry = &kind.cache.insert(project, name, std::move(fresh));
    }
    // Outside the branch for new entries, so each use of a failed asset adds the error to the
    // processor, not just the first.
    if (entry->error)
        processor.addError(kind.ruleError(name, project));
    return entry->content;
}

// A null geometry also fails the cast and throws. During decoding, resolve catches this and falls
// back to the placeholder.
CoreGeometryRef coreOf(const std::shared_ptr<moxx::Geometry>& geometry, std::wstring* warnings) {
    auto* impl = dynamic_cast<GeometryImpl*>(geometry.get());
    if (!impl)
        throw std::runtime_error("geometry without core geometry");
    CoreGeometryRef core;
    impl->getCoreGeometry(core, warnings);
    return core;
}

} // namespace

// Returns the first candidate the map knows. In project "p", the key "a.png" is tried as
// "/p/assets/a.png" and then as "/p/a.png", so the assets folder wins. A key starting with "/" is
// taken as it stands, whatever the project.
std::shared_ptr<moxx::URI> findAssetKey(const moxx::ResolveMap* map, const std::wstring& key,
                                        const std::wstring& project, std::wstring& resolvedKey) {
    resolvedKey.clear();
    if (!map)
        return nullptr;
    std::vector<std::wstring> candidates;
    if (startsWith(key, L"/"))
        candidates = {key};
    else if (!project.empty())
        candidates = {L"/" + project + L"/assets/" + key, L"/" + project + L"/" + key};
    else
        candidates = {L"assets/" + key, key};
    for (const std::wstring& candidate : candidates) {
        if (std::shared_ptr<moxx::URI> uri = map->resolveKey(candidate)) {
            resolvedKey = candidate;
            return uri;
        }
    }
    return nullptr;
}

std::shared_ptr<moxx::URI> resolveAssetKey(const moxx::ResolveMap* map, const std::wstring& project,
                                           const std::wstring& name, std::wstring& resolvedKey) {
    // Handled before the map is touched, so builtin names work with a null map. The URI keeps the
    // name as written, while the key carries the default tessellation.
    if (startsWith(name, BUILTIN_PREFIX)) {
        resolvedKey = withDefaultTessellation(name);
        return moxx::URI::create(name);
    }
    return findAssetKey(map, name, project, resolvedKey);
}

// Built on the first call and shared from then on. Initialization of a local static is
// thread-safe, and if it throws, the next call tries again.
const CoreGeometryRef& placeholderGeometry() {
    static const CoreGeometryRef geometry =
        coreOf(BuiltinAssets::getBuiltinGeometry(BuiltinAssets::unknownAssetURI()), nullptr);
    return geometry;
}

const std::shared_ptr<moxx::Texture>& placeholderTexture() {
    static const std::shared_ptr<moxx::Texture> texture =
        BuiltinAssets::getBuiltinTexture(BuiltinAssets::unknownTextureURI());
    return texture;
}

const std::shared_ptr<moxx::CTString>& emptyTextContent() {
    static const std::shared_ptr<moxx::CTString> text =
        std::make_shared<resources::CTStringImpl>(resources::makeSharedEmptyString());
    return text;
}

const std::shared_ptr<moxx::Table>& emptyTableContent() {
    static const std::shared_ptr<moxx::Table> table =
        std::make_shared<resources::TableImpl>(0, 0, std::make_shared<resources::TableImpl::Cells>());
    return table;
}

CoreGeometryRef resolveGeometryAsset(Processor& processor, const std::wstring& name) {
    DerivationContext& context = *processor.derivationContext;
    const Kind<CoreGeometryRef> kind{
        context.geometryConverter.geometryCache,
        L"Geometry asset not found in ResolveMap.",
        [](DerivationContext& c, const std::wstring& key, std::wstring* warnings) {
            // Registered so that shapes keeping the asset's geometry convert to the asset itself.
            const std::shared_ptr<moxx::Geometry> asset =
                moxx::DataBackend::resolveGeometry(c.cache, key, c.resolveMap, warnings);
            // Taken before the registration, so an asset without core geometry throws here and is
            // not registered.
            CoreGeometryRef core = coreOf(asset, warnings);
            c.geometryConverter.registerGeometry(asset);
            return core;
        },
        [] { return placeholderGeometry(); },
        [](const std::wstring& n, const std::wstring& p) {
            return L"Asset '" + n + L"' (project '" + p + L"'): error, using 'builtin:unknownasset.png'.";
        },
    };
    return resolve(processor, name, kind);
}

std::shared_ptr<moxx::Texture> resolveTexture(Processor& processor, const std::wstring& name) {
    // An empty name is a valid request for no texture: it gives one shared empty texture, with no
    // cache entry and no error. The other resolvers have no such case and pass an empty name on to
    // resolve.
    if (name.empty()) {
        static const std::shared_ptr<moxx::Texture> empty = std::make_shared<TextureImpl>(util::emptyTexture());
        return empty;
    }
    DerivationContext& context = *processor.derivationContext;
    const Kind<std::shared_ptr<moxx::Texture>> kind{
        context.textureCache,
        L"Texture not found in ResolveMap.",
        [](DerivationContext& c, const std::wstring& key, std::wstring* warnings) {
            return moxx::DataBackend::resolveTexture(c.cache, key, c.resolveMap, warnings);
        },
        [] { return placeholderTexture(); },
        [](const std::wstring& n, const std::wstring& p) {
            return L"Texture '" + n + L"' (project '" + p + L"'): error, using '" +
                   BuiltinAssets::unknownTextureURI()->getWideString() + L"'.";
        },
    };
    return resolve(processor, name, kind);
}

// A failed file reads as an empty string, so callers have to look at the reported errors to tell
// it from a file that is really empty.
std::shared_ptr<moxx::CTString> resolveTextFile(Processor& processor, const std::wstring& name) {
    DerivationContext& context = *processor.derivationContext;
    const Kind<std::shared_ptr<moxx::CTString>> kind{
        context.textFileCache,
        L"Text file not found in ResolveMap.",
        [](DerivationContext& c, const std::wstring& key, std::wstring* warnings) {
            return moxx::DataBackend::resolveText(c.cache, key, c.resolveMap, warnings);
        },
        [] { return emptyTextContent(); },
        [](const std::wstring& n, const std::wstring& p) {
            return L"Text file '" + n + L"' (project '" + p + L"'): error, using empty string.";
        },
    };
    return resolve(processor, name, kind);
}

// On failure the caller gets the shared table of 0 rows and 0 columns instead of a null pointer.
std::shared_ptr<moxx::Table> resolveTableFile(Processor& processor, const std::wstring& name) {
    DerivationContext& context = *processor.derivationContext;
    const Kind<std::shared_ptr<moxx::Table>> kind{
        context.tableFileCache,
        L"Table file not found in ResolveMap.",
        [](DerivationContext& c, const std::wstring& key, std::wstring* warnings) {
            return moxx::DataBackend::resolveTable(c.cache, key, c.resolveMap, warnings);
        },
        [] { return emptyTableContent(); },
        [](const std::wstring& n, const std::wstring& p) {
            return L"Table file '" + n + L"' (project '" + p + L"'): error, using empty table.";
        },
    };
    return resolve(processor, name, kind);
}

} // namespace values
