#pragma once

#include "mox/Cache.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace resources {

// The library's cache: one transient sub-cache per content type, each with its own mutex (no
// cache-wide lock); the texture sub-cache owns the two persistent blob caches. Lock order: a
// sub-cache lock before a persistent blob cache lock, never the reverse.
class DefaultCache final : public mox::CacheObject {
public:
    static constexpr std::size_t CONTENT_TYPE_COUNT = 14;
    static constexpr std::size_t BLOB_TYPE_COUNT = 2;

    class PersistentCache;

    // Transient sub-cache of one content type.
    class ContentTypeCache {
    public:
        struct TransientEntry {
            TransientEntry(const void* blob, std::int64_t refCount) : blob(blob), refCount(refCount) {}
            virtual ~TransientEntry() = default;
            virtual void writeXML(std::string& out, std::uint64_t id) const;

            const void* blob;
            // "RefCount": the hold count; release may take it below 0.
            std::int64_t refCount;
            // The keys that name this entry (several only in the non-redundant texture cache).
            std::vector<std::wstring> keys;
        };

        explicit ContentTypeCache(std::vector<std::unique_ptr<PersistentCache>> persistentCaches = {});
        virtual ~ContentTypeCache();
        // The cache's teardown of this sub-cache: flushes (held entries keep their blobs), deletes
        // displaced entries, then the persistent blob caches go in blob-type order. Blobs deleted
        // here may still call into the cache.
        void teardown();
        ContentTypeCache(const ContentTypeCache&) = delete;
        ContentTypeCache& operator=(const ContentTypeCache&) = delete;

        virtual void release(const std::wstring& key);
        virtual const void* insert(const std::wstring& key, const void* blob);
        virtual void flush();
        virtual void remove(const std::wstring& key);
        const void* get(const std::wstring& key);

        PersistentCache* persistentCache(std::size_t type) const;
        // Writes nothing when the sub-cache holds no key.
        void writeXML(std::string& out, std::size_t contentType);

    protected:
        using EntryPtr = std::shared_ptr<TransientEntry>;

        // Under the lock: the entry of the key, or null.
        TransientEntry* find(const std::wstring& key) const;
        // Under the lock: maps the key to id (whose entry exists) and takes it from the entry it
        // named before; an entry left without keys is retired.
        void bindKey(const std::wstring& key, std::uint64_t id);
        // Under the lock: an entry no key reaches any more is deleted now when nobody holds it,
        // else kept aside until a flush, remove or teardown finds it free.
        void retire(std::uint64_t id);
        // Under the lock: deletes the entry's blob, erases the entry and every key naming it.
        void erase(std::uint64_t id);
        // Under the lock, for the non-redundant class: the entry is about to be deleted.
        virtual void forget(std::uint64_t, const TransientEntry&) {}
        void sweepDisplaced(bool all);

        std::mutex mutex;
        std::unordered_map<std::wstring, std::uint64_t> keyMap;
        std::unordered_map<std::uint64_t, EntryPtr> idMap;
        std::uint64_t nextId = 1;
        std::vector<std::unique_ptr<PersistentCache>> persistentCaches;
        // Entries that a re-insert displaced while they were held.
        std::vector<EntryPtr> displaced;
    };

    // The non-redundant texture sub-cache: keys whose header and pixel blobs are shared share
    // one transient entry.
    class ContentTypeNR final : public ContentTypeCache {
    public:
        using Signature = std::vector<std::uint64_t>;

        struct TransientEntryNR final : TransientEntry {
            TransientEntryNR(const void* blob, Signature signature)
                : TransientEntry(blob, 1), signature(std::move(signature)) {}
            void writeXML(std::string& out, std::uint64_t id) const override;
            // Empty for an entry stored unshared.
            Signature signature;
        };

        explicit ContentTypeNR(std::vector<std::unique_ptr<PersistentCache>> persistentCaches);
        ~ContentTypeNR() override;

        const void* insert(const std::wstring& key, const void* blob) override;

    protected:
        void forget(std::uint64_t id, const TransientEntry& entry) override;

    private:
        struct SignatureHash {
            std::size_t operator()(const Signature& s) const;
        };
        std::unordered_map<Signature, std::uint64_t, SignatureHash> signatureMap;
    };

    // Persistent blob cache of one blob type.
    class PersistentCache {
    public:
        struct PersistentEntry {
            PersistentEntry(const void* data, std::uint64_t size);
            virtual ~PersistentEntry();
            PersistentEntry(const PersistentEntry&) = delete;
            PersistentEntry& operator=(const PersistentEntry&) = delete;
            virtual void writeXML(std::string& out, std::uint64_t id) const;

            std::uint8_t* ptr;
            std::uint64_t size;
            std::uint64_t lockCount = 1;
            std::uint64_t refCount = 0;
            std::vector<std::wstring> keys;
        };

        explicit PersistentCache(std::int32_t blobType) : blobType(blobType) {}
        virtual ~PersistentCache();
        PersistentCache(const PersistentCache&) = delete;
        PersistentCache& operator=(const PersistentCache&) = delete;

        virtual void insert(const std::wstring& key, const void* data, std::uint64_t size);
        virtual void release(const std::wstring& key);
        virtual void unlock(const std::wstring& key);
        const void* get(const std::wstring& key, std::uint64_t* size);

        // The id the key names (0 when it names no blob), under this cache's lock.
        std::uint64_t idOf(const std::wstring& key);
        void writeXML(std::string& out);

    protected:
        using EntryPtr = std::shared_ptr<PersistentEntry>;

        // Under the lock.
        PersistentEntry* find(const std::wstring& key) const;
        void addKey(const std::wstring& key, std::uint64_t id);
        // Under the lock: erases the entry when both counts are 0.
        void eraseIfFree(const std::wstring& key);
        virtual void forget(std::uint64_t, const PersistentEntry&) {}

        std::int32_t blobType;
        std::mutex mutex;
        std::unordered_map<std::wstring, std::uint64_t> keyMap;
        std::unordered_map<std::uint64_t, EntryPtr> idMap;
        std::uint64_t nextId = 1;
    };

    // Stores identical bytes once, found by content hash and byte comparison.
    class PersistentCacheNR final : public PersistentCache {
    public:
        struct PersistentEntryNR final : PersistentEntry {
            PersistentEntryNR(const void* data, std::uint64_t size, std::uint64_t hash)
                : PersistentEntry(data, size), hash(hash) {}
            void writeXML(std::string& out, std::uint64_t id) const override;
            std::uint64_t hash;
        };

        using PersistentCache::PersistentCache;
        ~PersistentCacheNR() override;

        void insert(const std::wstring& key, const void* data, std::uint64_t size) override;

    protected:
        void forget(std::uint64_t id, const PersistentEntry& entry) override;

    private:
        std::unordered_map<std::uint64_t, std::vector<std::uint64_t>> hashIndex;
    };

    explicit DefaultCache(CacheType type);
    ~DefaultCache() override;

    char* toXML(char* buffer, std::size_t* capacity, mox::Status* status = nullptr) const override;

    const void* insertTransientBlob(mox::ContentType type, const wchar_t* key, const void* blob) override;
    const void* getTransientBlob(mox::ContentType type, const wchar_t* key) override;
    void releaseTransientBlob(mox::ContentType type, const wchar_t* key) override;
    bool hasPersistentBlobs(mox::ContentType type, const wchar_t* key) override;
    void insertPersistentBlob(PersistentBlobType type, const wchar_t* key, const void* data,
                              std::uint64_t size) override;
    const void* getPersistentBlob(PersistentBlobType type, const wchar_t* key, std::uint64_t* size) override;
    void releasePersistentBlob(PersistentBlobType type, const wchar_t* key) override;
    void unlockPersistentBlob(PersistentBlobType type, const wchar_t* key) override;
    void flushAll() override;
    void flush(mox::ContentType type) override;
    void removeTransientBlob(mox::ContentType type, const wchar_t* key) override;

    // The deleter of transient blobs, for the sub-caches.
    static void deleteBlob(const void* blob) { deleteTransientBlob(blob); }

private:
    // Null outside 0-13 (0-1); the refusal of out-of-range types.
    ContentTypeCache* subCache(mox::ContentType type) const;
    PersistentCache* blobCache(PersistentBlobType type) const;

    std::array<std::unique_ptr<ContentTypeCache>, CONTENT_TYPE_COUNT> subCaches;
    std::int32_t cacheType;
};

} // namespace resources
