// The data backend: from an asset key to decoded, cached content.

#include "moxx/DataBackend.h"

#include "core/moxx/materials/TextureImpl.h"
#include "mox/Cache.h"
#include "moxx/CTString.h"
#include "moxx/ExtensionManager.h"
#include "moxx/Geometry.h"
#include "moxx/LBC.h"
#include "moxx/LogFormatter.h"
#include "moxx/Material.h"
#include "moxx/StatusException.h"
#include "moxx/StreamAdaptor.h"
#include "moxx/Table.h"
#include "moxx/Texture.h"
#include "moxx/URI.h"
#include "resources/BackendLock.h"
#include "resources/BackendSupport.h"
#include "resources/BuiltinAssets.h"
#include "resources/CachedTexture.h"
#include "resources/DecodeScope.h"
#include "resources/TypedTransientCacheEntry.h"
#include "util/common/StringUtils.h"

#include <functional>

namespace moxx::DataBackend {

namespace {

using resources::BackendGroup;
using resources::BackendLock;
using resources::TypedTransientCacheEntry;
using Results = std::vector<std::shared_ptr<Content>>;

// A cache hit: the shared content, with the warnings of its decode appended. The hold taken by
// get is given back at once; the caller's shared pointer keeps the content alive.
template <typename T>
std::shared_ptr<T> lookup(mox::Cache* cache, mox::ContentType type, const std::wstring& uriText,
                          std::wstring* warnings) {
    // Without a cache the lookup is a plain miss, so the resolve functions can call it before they
    // test the pointer themselves.
    if (cache == nullptr)
        return nullptr;
    const void* blob = cache->getTransientBlob(type, uriText.c_str());
    if (blob == nullptr)
        return nullptr;
    std::shared_ptr<T> content;
    // An entry that does not hold a T, or holds a null content, counts as a miss, but the hold
    // taken above is still given back below.
    const auto* entry = TypedTransientCacheEntry<T>::fromBlob(blob);
    if (entry != nullptr) {
        content = entry->content;
        if (content && warnings != nullptr)
            warnings->append(entry->warnings);
    }
    // The content pointer and the warnings must be copied before this line. Once the hold is gone,
    // a flush or remove on another thread may delete the entry that both are read from.
    cache->releaseTransientBlob(type, uriText.c_str());
    return content;
}

// Stores the content and returns the stored one (an identical entry's content when the cache
// shares). The stored entry is flushable once nobody holds it.
template <typename T>
std::shared_ptr<T> store(mox::Cache* cache, mox::ContentType type, const std::wstring& uriText,
                         std::shared_ptr<T> content, const std::wstring& warnings) {
    // The entry gets a copy of the shared pointer, so content stays valid here even if the entry
    // is deleted further down.
    auto entry = std::make_unique<TypedTransientCacheEntry<T>>(content, warnings);
    // A throwing insert leaves the entry with us.
    const void* stored = cache->insertTransientBlob(type, uriText.c_str(), entry->asBlob());
    // Getting our own pointer back means that the cache now owns the entry, so the unique pointer
    // must let go of it or it would be deleted twice. Another pointer means that the cache kept an
    // entry it already had. Ours is then deleted and the caller gets the content of the kept one,
    // so equal content is shared.
    if (stored == entry->asBlob()) {
        entry.release();
    } else {
        entry.reset();
        if (const auto* other = TypedTransientCacheEntry<T>::fromBlob(stored); other != nullptr && other->content)
            content = other->content;
    }
    // The insert left one hold on the stored entry for us. If it were not released, no flush could
    // free the entry. The returned shared pointer keeps the content alive without it.
    cache->releaseTransientBlob(type, uriText.c_str());
    return content;
}

// Decodes through the adaptor the extension manager finds for the URI. logMissing writes the
// function's error line when no adaptor comes back.
Results decode(const std::shared_ptr<URI>& uri, mox::ContentType type, mox::Cache* cache, const std::wstring& key,
               const ResolveMap* map, std::wstring& warnings, const std::function<void()>& logMissing) {
    const std::shared_ptr<StreamAdaptor> adaptor = resources::requireManager().createStreamAdaptor(uri);
    if (!adaptor) {
        // The callback runs before the throw, so each resolve function writes its own error line
        // while all of them fail with the same status.
        logMissing();
        throw StatusException(mox::STATUS_STREAM_ADAPTOR_NOT_FOUND);
    }
    Results results;
    adaptor->resolve(results, cache, key, type, map, warnings);
    return results;
}

// The first result as T; a missing or foreign first result fails with 21.
template <typename T> std::shared_ptr<T> firstAs(const Results& results) {
    // The cast gives null for a result of another class, so an empty list and a foreign first
    // result end in the same check. Results after the first are ignored.
    std::shared_ptr<T> content = results.empty() ? nullptr : std::dynamic_pointer_cast<T>(results.front());
    if (!content)
        throw StatusException(mox::STATUS_UNABLE_TO_RESOLVE);
    return content;
}

// The cached resolve shared by every kind but textures: hit without the group's mutex; miss
// under it, looked up once more, obtained, stored, warnings appended.
template <typename T, typename Obtain>
std::shared_ptr<T> resolveCached(mox::Cache* cache, mox::ContentType type, BackendGroup group,
                                 const std::shared_ptr<URI>& uri, std::wstring* warnings, Obtain obtain) {
    // Entries are filed under the text of the resolved URI and not under the caller's key, so two
    // keys that map to the same URI share one entry.
    const std::wstring& uriText = uri->getWideString();
    if (std::shared_ptr<T> hit = lookup<T>(cache, type, uriText, warnings))
        return hit;
    // The lock is held until the function returns, so it covers the store as well. If it ended
    // before that, a second thread could miss and decode the same asset again.
    BackendLock lock(group, uriText);
    // Another thread may have stored the content while this one waited for the lock. Without this
    // second look the waiting thread would repeat the whole decode.
    if (std::shared_ptr<T> hit = lookup<T>(cache, type, uriText, warnings))
        return hit;
    // The warnings of this decode are collected apart from the caller's string, because the entry
    // must store these alone to repeat them on later hits. When obtain throws, nothing is stored
    // and the caller's string is unchanged.
    std::wstring fresh;
    std::shared_ptr<T> content = obtain(fresh);
    if (cache != nullptr)
        content = store<T>(cache, type, uriText, std::move(content), fresh);
    if (warnings != nullptr)
        warnings->append(fresh);
    return content;
}

bool isBuiltin(const URI& uri) {
    return uri.getScheme() == URI::SCHEME_BUILTIN;
}

[[noreturn]] void builtinNotFound(const URI& uri) {
    LogError("Builtin URI '%s' not found.") % uri.getUTF8String();
    throw StatusException(mox::STATUS_KEY_NOT_FOUND);
}

// A texture over the cache's blobs, for which the caller already holds one lock on each blob.
// Without the texture the locks are given back.
std::shared_ptr<Texture> textureOverBlobs(mox::Cache* cache, const std::wstring& uriText) {
    std::shared_ptr<const util::Texture> blobs;
    try {
        blobs = std::make_shared<resources::CachedTexture>(cache, uriText);
    } catch (...) {
        cache->unlockPersistentBlob(mox::Cache::PERSISTENT_BLOB_HEADER, uriText.c_str());
        cache->unlockPersistentBlob(mox::Cache::PERSISTENT_BLOB_PIXELS, uriText.c_str());
        throw;
    }
    // This stands outside the try block on purpose of the lock count: from here on the
    // CachedTexture owns both locks. If the allocation fails, its destructor gives them back, and
    // unlocking in the handler too would count them down twice.
    return std::make_shared<TextureImpl>(blobs);
}

// Copies the decoded texture into the cache's persistent blobs and returns the texture over
// them; a texture the runtime did not make stays as it is.
std::shared_ptr<Texture> persist(mox::Cache* cache, const std::wstring& uriText,
                                 const std::shared_ptr<Texture>& decoded) {
    const auto* impl = dynamic_cast<const TextureImpl*>(decoded.get());
    const std::shared_ptr<const util::Texture> record = impl != nullptr ? impl->getUtilTexture() : nullptr;
    // Without a util record or a header there is nothing to file as a header blob, so the decoded
    // texture itself is what the caller goes on to store.
    if (!record || !record->getHeader())
        return decoded;
    const std::shared_ptr<util::Datablock> pixels = record->getPixelData();
    const std::shared_ptr<util::Datablock>& header = record->getHeader();
    // Each insert leaves one lock on its blob, and textureOverBlobs takes both over. A texture
    // without pixel data still files a blob of size 0, so that there are two locks to hand on.
    cache->insertPersistentBlob(mox::Cache::PERSISTENT_BLOB_PIXELS, uriText.c_str(),
                                pixels ? pixels->getData() : nullptr, pixels ? pixels->getSize() : 0);
    try {
        cache->insertPersistentBlob(mox::Cache::PERSISTENT_BLOB_HEADER, uriText.c_str(), header->getData(),
                                    header->getSize());
    } catch (...) {
        // Only the pixel blob is locked at this point, so only that lock is given back. If it were
        // kept, the blob could not be freed, since no texture exists that would unlock it.
        cache->unlockPersistentBlob(mox::Cache::PERSISTENT_BLOB_PIXELS, uriText.c_str());
        throw;
    }
    return textureOverBlobs(cache, uriText);
}

void readAll(std::istream& stream, std::vector<std::uint8_t>& out, const std::shared_ptr<URI>& uri) {
    if (stream.fail() || stream.bad()) {
        LogError("Could not read from '%1%': the stream failed to open.") % uri;
        throw StatusException(mox::STATUS_FILE_READ_FAILED);
    }
    char chunk[4096];
    // The count of bytes that arrived is appended, not the chunk size, so a short last chunk adds
    // no stale bytes. With 10000 bytes the reads give 4096, 4096 and 1808, and the third sets eof
    // and ends the loop. An empty stream gives 0 bytes and passes as a success.
    while (stream.good()) {
        stream.read(chunk, sizeof chunk);
        out.insert(out.end(), chunk, chunk + stream.gcount());
    }
    // The end of the data sets eof (and fail); fail or bad without eof is a read error.
    if (stream.bad() || !stream.eof()) {
        LogError("Could not read from '%1%': the stream failed while reading.") % uri;
        throw StatusException(mox::STATUS_FILE_READ_FAILED);
    }
}

// Opens the URI's stream through the adaptor, reads all of it and hands the stream back.
void readStream(StreamAdaptor& adaptor, const std::shared_ptr<URI>& uri, std::vector<std::uint8_t>& out) {
    std::istream* stream = adaptor.createStream(uri);
    if (stream == nullptr) {
        LogError("Could not read from '%1%': the stream adaptor gave no stream.") % uri;
        throw StatusException(mox::STATUS_FILE_READ_FAILED);
    }
    // The raw stream pointer has no owner that would clean it up, so it must go back to the
    // adaptor that made it on the failing path too.
    try {
        readAll(*stream, out, uri);
    } catch (...) {
        adaptor.destroyStream(stream);
        throw;
    }
    adaptor.destroyStream(stream);
}

} // namespace

// Null is passed for the warnings, so those of the decode are stored with the entry but do not
// reach this caller.
std::shared_ptr<LBC> resolveLBC(mox::Cache* cache, const std::wstring& key, const ResolveMap* resolveMap) {
    const std::shared_ptr<URI> uri = resources::keyToURI(resolveMap, key);
    return resolveCached<LBC>(cache, mox::CT_LBC, BackendGroup::LBC, uri, nullptr, [&](std::wstring& warnings) {
        const Results results = decode(uri, mox::CT_LBC, cache, key, resolveMap, warnings, [] {
            LogError("Resolving LBC: could not create/find matching stream adaptor, resolve aborted.");
        });
        // Exactly one result is accepted here: none or two fail before the class of the first is
        // looked at. The other kinds take the first result and ignore the rest.
        if (results.size() != 1)
            throw StatusException(mox::STATUS_UNABLE_TO_RESOLVE);
        return firstAs<LBC>(results);
    });
}

std::shared_ptr<Geometry> resolveGeometry(mox::Cache* cache, const std::wstring& key, const ResolveMap* resolveMap,
                                          std::wstring* warnings) {
    const std::shared_ptr<URI> uri = resources::keyToURI(resolveMap, key);
    return resolveCached<Geometry>(
        cache, mox::CT_GEOMETRY, BackendGroup::GEOMETRY, uri, warnings, [&](std::wstring& fresh) {
            // A builtin URI does not go to a stream adaptor. A known one is made here with no
            // warnings and then cached like decoded content; an unknown one ends with an error
            // line and an exception.
            if (isBuiltin(*uri)) {
                if (!BuiltinAssets::isBuiltinGeometry(*uri))
                    builtinNotFound(*uri);
                return BuiltinAssets::getBuiltinGeometry(uri);
            }
            const Results results = decode(uri, mox::CT_GEOMETRY, cache, key, resolveMap, fresh, [&] {
                LogError("Resolving Geometry asset '%ls': could not create/find matching stream adaptor, resolve "
                         "aborted.") %
                    uri;
            });
            // An empty list has its own status and carries the decode's warnings as its message,
            // because the caller's warning string is not filled when this throws. A first result
            // of another class fails in firstAs instead.
            if (results.empty())
                throw StatusException(mox::STATUS_NO_GEOMETRY, util::StringUtils::toOSNarrow(fresh));
            return firstAs<Geometry>(results);
        });
}

// Unlike the other kinds, materials are neither looked up nor stored here and no backend lock is
// taken, so each call decodes again. The cache is just passed on to the adaptor. An empty result
// list is no error and adds nothing.
void resolveMaterial(mox::Cache* cache, std::vector<std::shared_ptr<Material>>& materials, const std::wstring& key,
                     const ResolveMap* resolveMap, std::wstring* warnings) {
    const std::shared_ptr<URI> uri = resources::keyToURI(resolveMap, key);
    std::wstring fresh;
    const Results results = decode(uri, mox::CT_MATERIAL, cache, key, resolveMap, fresh, [] {
        LogError("Resolving Material: could not create/find matching stream adaptor, resolve aborted.");
    });
    // The results are gathered here first, so that one foreign result among them leaves the
    // caller's vector and warnings as they were.
    std::vector<std::shared_ptr<Material>> decoded;
    for (const auto& content : results) {
        std::shared_ptr<Material> material = std::dynamic_pointer_cast<Material>(content);
        if (!material)
            throw StatusException(mox::STATUS_UNABLE_TO_RESOLVE);
        decoded.push_back(std::move(material));
    }
    materials.insert(materials.end(), decoded.begin(), decoded.end());
    if (warnings != nullptr)
        warnings->append(fresh);
}

// Follows the double lookup of resolveCached with one more source: transient entry first, then
// persistent blobs that the cache already holds, then the builtin asset or a decode. A texture
// built from held blobs is stored with empty warnings, because no decode ran to produce them.
std::shared_ptr<Texture> resolveTexture(mox::Cache* cache, const std::wstring& key, const ResolveMap* resolveMap,
                                        std::wstring* warnings) {
    const std::shared_ptr<URI> uri = resources::keyToURI(resolveMap, key);
    const std::wstring& uriText = uri->getWideString();
    if (std::shared_ptr<Texture> hit = lookup<Texture>(cache, mox::CT_TEXTURE, uriText, warnings))
        return hit;
    BackendLock lock(BackendGroup::TEXTURE, uriText);
    if (std::shared_ptr<Texture> hit = lookup<Texture>(cache, mox::CT_TEXTURE, uriText, warnings))
        return hit;

    // The cache already holds both blobs and counts one lock on each for the new texture.
    if (cache != nullptr && cache->hasPersistentBlobs(mox::CT_TEXTURE, uriText.c_str()))
        return store<Texture>(cache, mox::CT_TEXTURE, uriText, textureOverBlobs(cache, uriText), std::wstring());

    std::wstring fresh;
    std::shared_ptr<Texture> texture;
    // A builtin texture joins the decoded path again below, so with a cache it too is copied into
    // the persistent blobs.
    if (isBuiltin(*uri)) {
        if (BuiltinAssets::findBuiltinTexture(*uri) == nullptr)
            builtinNotFound(*uri);
        texture = BuiltinAssets::getBuiltinTexture(uri);
    } else {
        const Results results = decode(uri, mox::CT_TEXTURE, cache, key, resolveMap, fresh, [&] {
            LogError("Resolving Texture '%s': could not create/find matching stream adaptor, resolve aborted.") %
                uri->getUTF8String();
        });
        texture = firstAs<Texture>(results);
    }
    // The blobs must be filed before the entry is stored, because the stored texture reads from
    // them. Without a cache the texture made above is returned directly.
    if (cache != nullptr) {
        // Callers always receive the texture over the cache's blobs, never the decoded one.
        texture = store<Texture>(cache, mox::CT_TEXTURE, uriText, persist(cache, uriText, texture), fresh);
    }
    if (warnings != nullptr)
        warnings->append(fresh);
    return texture;
}

std::shared_ptr<std::vector<std::uint8_t>> resolveBinaryData(mox::Cache* cache, const std::wstring& key,
                                                             const ResolveMap* resolveMap, std::wstring* warnings) {
    using Bytes = std::vector<std::uint8_t>;
    const std::shared_ptr<URI> uri = resources::keyToURI(resolveMap, key);
    // Raw bytes are filed under CT_UNDEFINED, and the stream is read here without calling the
    // adaptor's resolve. This path produces no warnings, hence the unnamed parameter.
    return resolveCached<Bytes>(cache, mox::CT_UNDEFINED, BackendGroup::DATA, uri, warnings, [&](std::wstring&) {
        const std::shared_ptr<StreamAdaptor> adaptor = resources::requireManager().createStreamAdaptor(uri);
        if (!adaptor) {
            LogError("Resolving binary data for '%1%': could not create/find matching stream adaptor, resolve "
                     "aborted.") %
                uri;
            throw StatusException(mox::STATUS_STREAM_ADAPTOR_NOT_FOUND);
        }
        auto bytes = std::make_shared<Bytes>();
        // Room for one read chunk is set aside, so data of up to 4096 bytes is stored without a
        // second allocation.
        bytes->reserve(4096);
        readStream(*adaptor, uri, *bytes);
        return bytes;
    });
}

std::shared_ptr<CTString> resolveText(mox::Cache* cache, const std::wstring& key, const ResolveMap* resolveMap,
                                      std::wstring* warnings) {
    const std::shared_ptr<URI> uri = resources::keyToURI(resolveMap, key);
    // Text, tables and binary data share the DATA lock group, but the content type keeps their
    // entries apart. One URI resolved as text and then as a table is decoded twice and gives two
    // entries.
    return resolveCached<CTString>(cache, mox::CT_STRING, BackendGroup::DATA, uri, warnings, [&](std::wstring& fresh) {
        return firstAs<CTString>(decode(uri, mox::CT_STRING, cache, key, resolveMap, fresh, [&] {
            LogError("Resolving Text file '%ls': could not create/find matching stream adaptor, resolve aborted.") %
                uri;
        }));
    });
}

std::shared_ptr<Table> resolveTable(mox::Cache* cache, const std::wstring& key, const ResolveMap* resolveMap,
                                    std::wstring* warnings) {
    const std::shared_ptr<URI> uri = resources::keyToURI(resolveMap, key);
    return resolveCached<Table>(cache, mox::CT_TABLE, BackendGroup::DATA, uri, warnings, [&](std::wstring& fresh) {
        return firstAs<Table>(decode(uri, mox::CT_TABLE, cache, key, resolveMap, fresh, [&] {
            LogError("Resolving Table file '%ls': could not create/find matching stream adaptor, resolve aborted.") %
                uri;
        }));
    });
}

// The answer holds just for the moment of the call, since the entry may be flushed before the
// caller acts on it. Persistent blobs are not looked at, and a null or invalid URI counts as not
// cached.
bool isCached(mox::Cache* cache, mox::ContentType type, const std::shared_ptr<URI>& uri) {
    if (cache == nullptr || !uri || !uri->isValid())
        return false;
    const std::wstring& uriText = uri->getWideString();
    if (cache->getTransientBlob(type, uriText.c_str()) == nullptr)
        return false;
    // The test above took a hold on the entry, which would keep it from being flushed if it were
    // not given back.
    cache->releaseTransientBlob(type, uriText.c_str());
    return true;
}

// Reads the bytes afresh on each call and does not touch the cache. The URI must not be null.
void readURI(const std::shared_ptr<URI>& uri, std::vector<std::uint8_t>& out) {
    // The URI comes in ready-made and has not passed through keyToURI, so the check for memory
    // URIs has to be made here.
    resources::refuseMemoryInDecode(*uri);
    const std::shared_ptr<StreamAdaptor> adaptor = resources::requireManager().createStreamAdaptor(uri);
    if (!adaptor)
        throw StatusException(mox::STATUS_STREAM_ADAPTOR_NOT_FOUND);
    // The bytes go to a local buffer first, so a read that fails halfway leaves out unchanged. On
    // success they are added after what out already holds.
    std::vector<std::uint8_t> bytes;
    readStream(*adaptor, uri, bytes);
    out.insert(out.end(), bytes.begin(), bytes.end());
}

} // namespace moxx::DataBackend
