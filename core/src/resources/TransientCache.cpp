// The transient sub-caches of the default cache: one per content type, and the non-redundant
// texture sub-cache that lets keys with shared persistent blobs share one entry.

#include "resources/DefaultCache.h"

#include <algorithm>

namespace resources {

using ContentTypeCache = DefaultCache::ContentTypeCache;
using ContentTypeNR = DefaultCache::ContentTypeNR;

ContentTypeCache::ContentTypeCache(std::vector<std::unique_ptr<PersistentCache>> persistentCaches)
    : persistentCaches(std::move(persistentCaches)) {}

ContentTypeCache::~ContentTypeCache() = default;

// Deletes the blobs of unheld entries and of all displaced ones; entries still held stay in idMap.
// The persistent caches are reset after the lock is released, and their slots stay as null
// pointers, which persistentCache then returns.
void ContentTypeCache::teardown() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The ids are collected first because erase removes from idMap, which would invalidate the
        // iterator of the running loop.
        std::vector<std::uint64_t> free;
        for (const auto& [id, entry] : idMap)
            if (entry->refCount <= 0)
                free.push_back(id);
        for (std::uint64_t id : free)
            erase(id);
        // Nothing can reach a displaced entry any more, so nobody can release it either.
        sweepDisplaced(true);
    }
    for (auto& cache : persistentCaches)
        cache.reset();
}

// The caller must hold the mutex. The pointer is borrowed from idMap and ends with the entry.
ContentTypeCache::TransientEntry* ContentTypeCache::find(const std::wstring& key) const {
    const auto k = keyMap.find(key);
    if (k == keyMap.end())
        return nullptr;
    const auto e = idMap.find(k->second);
    return e == idMap.end() ? nullptr : e->second.get();
}

// Points the key at entry id and keeps keyMap and the entries' key lists in step. The entry must
// already be in idMap, or at() throws. If key "a" moves from entry 1 to entry 2, entry 1 loses "a"
// from its list and is retired when that was its last key.
void ContentTypeCache::bindKey(const std::wstring& key, std::uint64_t id) {
    const auto [k, added] = keyMap.try_emplace(key, id);
    if (!added) {
        const std::uint64_t previous = k->second;
        if (previous == id)
            return;
        k->second = id;
        const auto old = idMap.find(previous);
        if (old != idMap.end()) {
            std::vector<std::wstring>& keys = old->second->keys;
            keys.erase(std::remove(keys.begin(), keys.end(), key), keys.end());
            if (keys.empty())
                retire(previous);
        }
    }
    idMap.at(id)->keys.push_back(key);
}

void ContentTypeCache::retire(std::uint64_t id) {
    const auto e = idMap.find(id);
    if (e == idMap.end())
        return;
    // This copy keeps the entry alive past idMap.erase. A blob still held goes to the displaced
    // list instead of being deleted, since callers have its raw pointer.
    EntryPtr entry = e->second;
    forget(id, *entry);
    idMap.erase(e);
    if (entry->refCount <= 0)
        DefaultCache::deleteBlob(entry->blob);
    else
        displaced.push_back(std::move(entry));
}

// Does not look at refCount, so callers must have found it to be zero or less. Every key sharing
// the entry goes with it, except one that has since been bound to another id.
void ContentTypeCache::erase(std::uint64_t id) {
    const auto e = idMap.find(id);
    if (e == idMap.end())
        return;
    EntryPtr entry = e->second;
    forget(id, *entry);
    for (const std::wstring& key : entry->keys) {
        const auto k = keyMap.find(key);
        if (k != keyMap.end() && k->second == id)
            keyMap.erase(k);
    }
    idMap.erase(e);
    DefaultCache::deleteBlob(entry->blob);
}

void ContentTypeCache::sweepDisplaced(bool all) {
    // Compacts in place: with counts 1, 0, 2 the first entry stays, the second blob is deleted and
    // the third entry moves to the second slot before the tail is cut.
    auto keep = displaced.begin();
    for (auto& entry : displaced) {
        if (all || entry->refCount <= 0)
            DefaultCache::deleteBlob(entry->blob);
        else
            *keep++ = std::move(entry);
    }
    displaced.erase(keep, displaced.end());
}

// A hit adds a hold that the caller gives back with release under the same key.
const void* ContentTypeCache::get(const std::wstring& key) {
    std::lock_guard<std::mutex> lock(mutex);
    TransientEntry* entry = find(key);
    if (entry == nullptr)
        return nullptr;
    ++entry->refCount;
    return entry->blob;
}

void ContentTypeCache::release(const std::wstring& key) {
    std::lock_guard<std::mutex> lock(mutex);
    // Reaching zero deletes nothing: the entry stays available to get until flush, remove or
    // teardown takes it.
    if (TransientEntry* entry = find(key))
        --entry->refCount;
}

const void* ContentTypeCache::insert(const std::wstring& key, const void* blob) {
    std::lock_guard<std::mutex> lock(mutex);
    // The blob the key already holds, offered again: one more hold, never a second owner.
    if (TransientEntry* current = find(key); current != nullptr && current->blob == blob) {
        ++current->refCount;
        return blob;
    }
    const std::uint64_t id = nextId++;
    // The new entry starts with one hold, the inserting caller's, and must be in idMap before
    // bindKey looks it up.
    idMap.emplace(id, std::make_shared<TransientEntry>(blob, 1));
    bindKey(key, id);
    return blob;
}

void ContentTypeCache::flush() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::uint64_t> free;
    for (const auto& [id, entry] : idMap)
        if (entry->refCount <= 0)
            free.push_back(id);
    for (std::uint64_t id : free)
        erase(id);
    // Keys whose entry is gone.
    for (auto k = keyMap.begin(); k != keyMap.end();)
        k = idMap.count(k->second) == 0 ? keyMap.erase(k) : std::next(k);
    sweepDisplaced(false);
}

void ContentTypeCache::remove(const std::wstring& key) {
    std::lock_guard<std::mutex> lock(mutex);
    sweepDisplaced(false);
    const auto k = keyMap.find(key);
    if (k == keyMap.end())
        return;
    const auto e = idMap.find(k->second);
    if (e == idMap.end()) {
        keyMap.erase(k);
        return;
    }
    // A held entry is left in place with its keys, so remove has no effect on it.
    if (e->second->refCount > 0)
        return;
    erase(e->first);
}

DefaultCache::PersistentCache* ContentTypeCache::persistentCache(std::size_t type) const {
    return type < persistentCaches.size() ? persistentCaches[type].get() : nullptr;
}

ContentTypeNR::ContentTypeNR(std::vector<std::unique_ptr<PersistentCache>> persistentCaches)
    : ContentTypeCache(std::move(persistentCaches)) {}

ContentTypeNR::~ContentTypeNR() = default;

std::size_t ContentTypeNR::SignatureHash::operator()(const Signature& s) const {
    std::size_t h = 0;
    // The multiplication makes the order of ids count. Where std::hash returns the number itself,
    // (4, 9) gives 4000012 ^ 9 = 4000005, while (9, 4) gives 9000031.
    for (std::uint64_t id : s)
        h = h * 1000003u ^ std::hash<std::uint64_t>()(id);
    return h;
}

// The returned blob may differ from the one passed in. If key A stored blob X under ids (4, 9) and
// key B offers blob Y with the same ids, B is bound to A's entry and gets X; Y is neither stored
// nor deleted here, so the caller has to compare the pointers.
const void* ContentTypeNR::insert(const std::wstring& key, const void* blob) {
    // The ids the key names in the persistent blob caches, each read under that cache's lock
    // and before this sub-cache's lock (lock order).
    Signature signature;
    bool complete = true;
    for (const auto& cache : persistentCaches) {
        const std::uint64_t id = cache->idOf(key);
        complete = complete && id != 0;
        signature.push_back(id);
    }
    // One id of 0 clears the whole signature; a partial one could match keys that differ in the
    // blob they lack.
    if (!complete)
        signature.clear();

    std::lock_guard<std::mutex> lock(mutex);
    if (TransientEntry* current = find(key); current != nullptr && current->blob == blob) {
        ++current->refCount;
        return blob;
    }
    if (!signature.empty()) {
        const auto shared = signatureMap.find(signature);
        if (shared != signatureMap.end()) {
            const auto e = idMap.find(shared->second);
            if (e != idMap.end()) {
                const EntryPtr entry = e->second;
                bindKey(key, e->first);
                ++entry->refCount;
                return entry->blob;
            }
        }
    }
    // A key without both blobs is stored unshared: no signature, never matched.
    const std::uint64_t id = nextId++;
    idMap.emplace(id, std::make_shared<TransientEntryNR>(blob, signature));
    // Overwrites a mapping whose entry is no longer in idMap, which is why forget compares the id
    // before it erases.
    if (!signature.empty())
        signatureMap[signature] = id;
    bindKey(key, id);
    return blob;
}

// Uses the signature stored with the entry: the blobs may be gone by now, so the key's ids
// would no longer give it.
void ContentTypeNR::forget(std::uint64_t id, const TransientEntry& entry) {
    // The cast relies on insert above putting only TransientEntryNR objects into this sub-cache.
    const auto& signature = static_cast<const TransientEntryNR&>(entry).signature;
    if (signature.empty())
        return;
    const auto s = signatureMap.find(signature);
    if (s != signatureMap.end() && s->second == id)
        signatureMap.erase(s);
}

} // namespace resources
