/*
 * Routes each cache call to the sub-cache of its content type, or to one of the persistent blob
 * caches that the texture sub-cache owns. The constructor builds them all and chooses the
 * non-redundant classes by cache type; the destructor tears them down in a fixed order. No lock is
 * taken at this level. For a type out of range, inserts and getPersistentBlob throw,
 * getTransientBlob reports a miss, and the release, unlock, flush and remove calls do nothing.
 */
#include "resources/DefaultCache.h"

#include "util/ExceptionTranslator.h"
#include "util/OutString.h"

#include <stdexcept>

namespace mox {

Cache::TransientBlob::TransientBlob() = default;
Cache::TransientBlob::~TransientBlob() = default;

// A cast from void adjusts no address, so the pointer must have been passed in as a TransientBlob
// pointer, not as one to the derived object.
void Cache::deleteTransientBlob(const void* blob) {
    delete static_cast<const TransientBlob*>(blob);
}

// An unknown type gives null instead of an exception, so callers must test the result.
CacheObject* CacheObject::create(CacheType type) {
    if (type != CACHE_TYPE_DEFAULT && type != CACHE_TYPE_NONREDUNDANT)
        return nullptr;
    return new resources::DefaultCache(type);
}

} // namespace mox

namespace resources {

namespace {

[[noreturn]] void refuse(const char* what) {
    throw std::out_of_range(what);
}

} // namespace

DefaultCache::DefaultCache(CacheType type) : cacheType(type) {
    for (std::size_t i = 0; i < CONTENT_TYPE_COUNT; ++i) {
        if (i != mox::CT_TEXTURE) {
            subCaches[i] = std::make_unique<ContentTypeCache>();
            continue;
        }
        std::vector<std::unique_ptr<PersistentCache>> blobs;
        // The blob caches are added in the order of their type numbers, because blobCache uses the
        // type as the index into this list.
        for (std::int32_t b = 0; b < static_cast<std::int32_t>(BLOB_TYPE_COUNT); ++b) {
            if (type == CACHE_TYPE_NONREDUNDANT)
                blobs.push_back(std::make_unique<PersistentCacheNR>(b));
            else
                blobs.push_back(std::make_unique<PersistentCache>(b));
        }
        if (type == CACHE_TYPE_NONREDUNDANT)
            subCaches[i] = std::make_unique<ContentTypeNR>(std::move(blobs));
        else
            subCaches[i] = std::make_unique<ContentTypeCache>(std::move(blobs));
    }
}

// The shape-tree sub-cache goes first: shape trees may hold content of the other sub-caches.
// Every sub-cache stays in place until all are torn down, since the blobs deleted meanwhile
// (textures over persistent blobs) call back into the cache.
DefaultCache::~DefaultCache() {
    subCaches[mox::CT_SHAPETREE]->teardown();
    for (std::size_t i = 0; i < CONTENT_TYPE_COUNT; ++i)
        if (i != mox::CT_SHAPETREE)
            subCaches[i]->teardown();
}

DefaultCache::ContentTypeCache* DefaultCache::subCache(mox::ContentType type) const {
    if (type < 0 || static_cast<std::size_t>(type) >= CONTENT_TYPE_COUNT)
        return nullptr;
    return subCaches[static_cast<std::size_t>(type)].get();
}

DefaultCache::PersistentCache* DefaultCache::blobCache(PersistentBlobType type) const {
    if (type < 0 || static_cast<std::size_t>(type) >= BLOB_TYPE_COUNT)
        return nullptr;
    return subCaches[mox::CT_TEXTURE]->persistentCache(static_cast<std::size_t>(type));
}

// An insert cannot ignore a bad type, since the caller must learn who owns the blob: after the
// exception it is still the caller's. The key becomes a std::wstring, so it must not be null.
const void* DefaultCache::insertTransientBlob(mox::ContentType type, const wchar_t* key, const void* blob) {
    ContentTypeCache* cache = subCache(type);
    if (cache == nullptr)
        refuse("content type is out of range");
    return cache->insert(key, blob);
}

const void* DefaultCache::getTransientBlob(mox::ContentType type, const wchar_t* key) {
    ContentTypeCache* cache = subCache(type);
    return cache == nullptr ? nullptr : cache->get(key);
}

void DefaultCache::releaseTransientBlob(mox::ContentType type, const wchar_t* key) {
    if (ContentTypeCache* cache = subCache(type))
        cache->release(key);
}

// This cache does not offer blobs ahead of a decode, so with it resolveTexture goes on to the
// builtin asset or the decode after both lookups miss.
bool DefaultCache::hasPersistentBlobs(mox::ContentType, const wchar_t*) {
    return false;
}

void DefaultCache::insertPersistentBlob(PersistentBlobType type, const wchar_t* key, const void* data,
                                        std::uint64_t size) {
    PersistentCache* cache = blobCache(type);
    if (cache == nullptr)
        refuse("persistent blob type is out of range");
    cache->insert(key, data, size);
}

const void* DefaultCache::getPersistentBlob(PersistentBlobType type, const wchar_t* key, std::uint64_t* size) {
    PersistentCache* cache = blobCache(type);
    if (cache == nullptr)
        refuse("persistent blob type is out of range");
    return cache->get(key, size);
}

void DefaultCache::releasePersistentBlob(PersistentBlobType type, const wchar_t* key) {
    if (PersistentCache* cache = blobCache(type))
        cache->release(key);
}

// Gives back the lock that an insert left, while releasePersistentBlob gives back the reference of
// a get. A blob is erased when both counts are 0.
void DefaultCache::unlockPersistentBlob(PersistentBlobType type, const wchar_t* key) {
    if (PersistentCache* cache = blobCache(type))
        cache->unlock(key);
}

// The sub-caches are flushed one after another, so content that other threads add to an already
// flushed one meanwhile stays.
void DefaultCache::flushAll() {
    for (auto& cache : subCaches)
        cache->flush();
}

void DefaultCache::flush(mox::ContentType type) {
    if (ContentTypeCache* cache = subCache(type))
        cache->flush();
}

void DefaultCache::removeTransientBlob(mox::ContentType type, const wchar_t* key) {
    if (ContentTypeCache* cache = subCache(type))
        cache->remove(key);
}

char* DefaultCache::toXML(char* buffer, std::size_t* capacity, mox::Status* status) const {
    // No lock spans the loop, so the text may mix states of different moments. Exceptions are
    // turned into the status and do not leave this method.
    try {
        std::string text = "<DefaultCache>\n\t<nonRedundand>" + std::to_string(cacheType) + "</nonRedundand>";
        for (std::size_t i = 0; i < CONTENT_TYPE_COUNT; ++i)
            subCaches[i]->writeXML(text, i);
        text += "\n</DefaultCache>";
        return util::deliverString(text, buffer, capacity, status);
    } catch (...) {
        util::translateException("DefaultCache::toXML", status);
        return buffer;
    }
}

} // namespace resources
