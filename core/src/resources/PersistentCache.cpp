// The persistent blob caches of the texture sub-cache: owned copies of byte blocks, counted by
// locks and references; the non-redundant class stores identical bytes once.

#include "resources/ContentHash.h"
#include "resources/DefaultCache.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace resources {

using PersistentCache = DefaultCache::PersistentCache;
using PersistentCacheNR = DefaultCache::PersistentCacheNR;

// The entry holds its own copy, so the caller may free the data after insert. With size 0 the data
// may be null, so memcpy is skipped; ptr is still a pointer that delete[] accepts.
PersistentCache::PersistentEntry::PersistentEntry(const void* data, std::uint64_t size)
    : ptr(new std::uint8_t[size]), size(size) {
    if (size != 0)
        std::memcpy(ptr, data, size);
}

PersistentCache::PersistentEntry::~PersistentEntry() {
    delete[] ptr;
}

PersistentCache::~PersistentCache() = default;

// Goes from key to id to entry, and gives null when either step fails. It takes no lock itself:
// the callers hold the mutex, as they do for addKey and eraseIfFree.
PersistentCache::PersistentEntry* PersistentCache::find(const std::wstring& key) const {
    const auto k = keyMap.find(key);
    if (k == keyMap.end())
        return nullptr;
    const auto e = idMap.find(k->second);
    return e == idMap.end() ? nullptr : e->second.get();
}

// Records both directions: keyMap leads to the blob, and the entry's own list lets eraseIfFree
// remove every name of it. The entry must already be in idMap, or at() throws.
void PersistentCache::addKey(const std::wstring& key, std::uint64_t id) {
    keyMap[key] = id;
    idMap.at(id)->keys.push_back(key);
}

void PersistentCache::eraseIfFree(const std::wstring& key) {
    const auto k = keyMap.find(key);
    if (k == keyMap.end())
        return;
    const std::uint64_t id = k->second;
    const auto e = idMap.find(id);
    if (e == idMap.end()) {
        keyMap.erase(k);
        return;
    }
    // A single lock or reference is enough to keep the blob.
    if (e->second->lockCount != 0 || e->second->refCount != 0)
        return;
    const EntryPtr entry = e->second;
    forget(id, *entry);
    // Every key that shared the blob is absent from now on.
    for (const std::wstring& name : entry->keys) {
        const auto named = keyMap.find(name);
        // The id is compared so that a name that leads to another blob by now is kept.
        if (named != keyMap.end() && named->second == id)
            keyMap.erase(named);
    }
    idMap.erase(e);
}

void PersistentCache::insert(const std::wstring& key, const void* data, std::uint64_t size) {
    if (data == nullptr && size != 0)
        throw std::invalid_argument("persistent blob data must not be null");
    std::lock_guard<std::mutex> lock(mutex);
    // A known key only gains a lock; the new data is not looked at, even if its bytes differ.
    if (PersistentEntry* entry = find(key)) {
        ++entry->lockCount;
        return;
    }
    const std::uint64_t id = nextId++;
    idMap.emplace(id, std::make_shared<PersistentEntry>(data, size));
    addKey(key, id);
}

// Each call takes a reference that one release gives back. The pointer leads into the entry
// itself, so it is valid only while a reference or lock keeps the blob.
const void* PersistentCache::get(const std::wstring& key, std::uint64_t* size) {
    std::lock_guard<std::mutex> lock(mutex);
    PersistentEntry* entry = find(key);
    if (entry == nullptr)
        throw std::out_of_range("Unable to find key in unordered_map.");
    ++entry->refCount;
    if (size != nullptr)
        *size = entry->size;
    return entry->ptr;
}

// Counts never go below 0: an extra release or unlock leaves the blob as it is.
void PersistentCache::release(const std::wstring& key) {
    std::lock_guard<std::mutex> lock(mutex);
    PersistentEntry* entry = find(key);
    if (entry == nullptr || entry->refCount == 0)
        return;
    --entry->refCount;
    eraseIfFree(key);
}

// Works on the lock count as release does on the reference count. A blob with one reference left
// survives its last unlock and goes with that release.
void PersistentCache::unlock(const std::wstring& key) {
    std::lock_guard<std::mutex> lock(mutex);
    PersistentEntry* entry = find(key);
    if (entry == nullptr || entry->lockCount == 0)
        return;
    --entry->lockCount;
    eraseIfFree(key);
}

std::uint64_t PersistentCache::idOf(const std::wstring& key) {
    std::lock_guard<std::mutex> lock(mutex);
    const auto k = keyMap.find(key);
    if (k == keyMap.end() || idMap.count(k->second) == 0)
        return 0;
    return k->second;
}

PersistentCacheNR::~PersistentCacheNR() = default;

// Tries the same key first, then the same bytes under another key, and stores a new blob only when
// both fail.
void PersistentCacheNR::insert(const std::wstring& key, const void* data, std::uint64_t size) {
    if (data == nullptr && size != 0)
        throw std::invalid_argument("persistent blob data must not be null");
    std::lock_guard<std::mutex> lock(mutex);
    if (PersistentEntry* entry = find(key)) {
        ++entry->lockCount;
        return;
    }
    const std::uint64_t hash = contentHash(data, size);
    auto& candidates = hashIndex[hash];
    // The hash only narrows the choice; size and bytes decide, so different blobs with equal
    // hashes stay apart.
    for (std::uint64_t id : candidates) {
        const auto e = idMap.find(id);
        if (e == idMap.end() || e->second->size != size)
            continue;
        if (size != 0 && std::memcmp(e->second->ptr, data, size) != 0)
            continue;
        addKey(key, id);
        // The counts belong to the blob and not to the key: when a and b share one, a reference
        // taken through a also keeps b present.
        ++e->second->lockCount;
        return;
    }
    const std::uint64_t id = nextId++;
    idMap.emplace(id, std::make_shared<PersistentEntryNR>(data, size, hash));
    candidates.push_back(id);
    addKey(key, id);
}

// Takes the id out of its hash bucket when eraseIfFree drops the blob, and removes a bucket that
// becomes empty, so the index does not grow with dead ids.
void PersistentCacheNR::forget(std::uint64_t id, const PersistentEntry& entry) {
    // The cast relies on this class's insert, which stores PersistentEntryNR objects.
    const std::uint64_t hash = static_cast<const PersistentEntryNR&>(entry).hash;
    const auto list = hashIndex.find(hash);
    if (list == hashIndex.end())
        return;
    list->second.erase(std::remove(list->second.begin(), list->second.end(), id), list->second.end());
    if (list->second.empty())
        hashIndex.erase(list);
}

} // namespace resources
