#pragma once

#include "mox/API.h"
#include "mox/ContentType.h"
#include "mox/Object.h"

#include <cstdint>

namespace mox {

// Keeps decoded content alive across resolve and generate calls, shared by every thread that
// works for the host. Two kinds of content:
// - transient blobs: heap objects, one per key and content type, owned by the cache once
//   inserted and deleted when flushed or removed while nobody holds them (get/release count
//   the holds);
// - persistent blobs: byte blocks the cache copies in, counted by locks (owners of the block)
//   and references (readers holding a pointer into it); erased when both counts are 0.
// A host may supply its own implementation; CacheObject::create gives the library's.
class MOX_CORE_API Cache {
public:
    enum PersistentBlobType : std::int32_t {
        PERSISTENT_BLOB_HEADER = 0, // the serialised header block of a texture
        PERSISTENT_BLOB_PIXELS = 1, // the texture's pixel bytes
    };

    // Base of every transient blob: the cache deletes blobs through this virtual destructor.
    // Hand blobs over as a pointer to this base converted to const void*.
    class MOX_CORE_API TransientBlob {
    public:
        TransientBlob();
        virtual ~TransientBlob();

    protected:
        TransientBlob(const TransientBlob&) = default;
        TransientBlob& operator=(const TransientBlob&) = default;
    };

    // Stores the blob under the key with hold count 1 and returns the stored blob. A caller that
    // gets another pointer back (an identical entry already held) still owns its own blob.
    virtual const void* insertTransientBlob(ContentType type, const wchar_t* key, const void* blob) = 0;
    // The key's blob with its hold count raised by 1, or null.
    virtual const void* getTransientBlob(ContentType type, const wchar_t* key) = 0;
    // Lowers the hold count of the key's entry by 1; nothing when absent.
    virtual void releaseTransientBlob(ContentType type, const wchar_t* key) = 0;
    // True promises that the header and pixel blobs of the key are held and that one lock on
    // each is counted for the texture the caller builds over them without decoding.
    virtual bool hasPersistentBlobs(ContentType type, const wchar_t* key) = 0;
    // Copies the bytes in under the key with lock count 1, or adds a lock to the key's blob.
    virtual void insertPersistentBlob(PersistentBlobType type, const wchar_t* key, const void* data,
                                      std::uint64_t size) = 0;
    // The blob's bytes and size with its reference count raised by 1; std::out_of_range when the
    // key holds none.
    virtual const void* getPersistentBlob(PersistentBlobType type, const wchar_t* key, std::uint64_t* size) = 0;
    virtual void releasePersistentBlob(PersistentBlobType type, const wchar_t* key) = 0;
    virtual void unlockPersistentBlob(PersistentBlobType type, const wchar_t* key) = 0;
    // Deletes every transient blob that nobody holds (all content types, one after the other).
    virtual void flushAll() = 0;
    virtual void flush(ContentType type) = 0;
    // Removes the key's entry and deletes its blob unless it is held.
    virtual void removeTransientBlob(ContentType type, const wchar_t* key) = 0;

protected:
    Cache() = default;
    Cache(const Cache&) = default;
    Cache& operator=(const Cache&) = default;
    virtual ~Cache() = default;

    // Deletes a transient blob (a TransientBlob handed over as const void*); nothing for null.
    static void deleteTransientBlob(const void* blob);
};

// The library's cache, released with destroy().
class MOX_CORE_API CacheObject : public Object, public Cache {
public:
    enum CacheType : std::int32_t {
        CACHE_TYPE_DEFAULT = 0,
        // Identical texture bytes under different keys are stored once.
        CACHE_TYPE_NONREDUNDANT = 1,
    };

    // A new cache of that type; null for any other value.
    static CacheObject* create(CacheType type);

protected:
    CacheObject() = default;
    CacheObject(const CacheObject&) = default;
    ~CacheObject() override = default;
};

} // namespace mox
