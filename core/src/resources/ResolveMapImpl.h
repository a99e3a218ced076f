#pragma once

#include "moxx/ResolveMap.h"
#include "resources/InternedString.h"
#include "resources/SearchCache.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace resources {

// Keys and URI strings, interned; found by their text without interning it. Iteration order is
// the hash order, on which nothing depends.
using EntryTable = std::unordered_map<InternedString, InternedString, InternedTextHash, InternedTextEqual>;

// An entry of a map: its URI string and, once the URI cache holds the parsed URI, a pointer to
// that cache slot, so that later lookups read it without taking the cache lock.
struct MapEntry {
    explicit MapEntry(InternedString uriString) : uri(std::move(uriString)) {}
    InternedString uri;
    mutable std::atomic<const moxx::URIPtr*> cached{nullptr};
};
using MapEntryTable = std::unordered_map<InternedString, MapEntry, InternedTextHash, InternedTextEqual>;

// The one implementation of both faces of a resolve map. Entries, reverse index and downstream
// map never change after construction and are read without locks; the key list and URI cache
// are filled on first use under the cache lock, searches run under the search lock. Locks go
// from a map towards its downstream maps, never back.
class ResolveMapImpl final : public moxx::ResolveMap {
public:
    using SearchResult = resources::SearchResult;

    // downstream is not owned and must outlive this map.
    ResolveMapImpl(EntryTable entries, const ResolveMapImpl* downstream);
    ~ResolveMapImpl() override;

    // mox::Attributable
    const wchar_t* const* getKeys(std::size_t* count, mox::Status* status = nullptr) const override;
    bool hasKey(const wchar_t* key, mox::Status* status = nullptr) const override;
    PrimitiveType getType(const wchar_t* key, mox::Status* status = nullptr) const override;
    bool getBool(const wchar_t* key, mox::Status* status = nullptr) const override;
    std::int32_t getInt(const wchar_t* key, mox::Status* status = nullptr) const override;
    double getFloat(const wchar_t* key, mox::Status* status = nullptr) const override;
    const wchar_t* getString(const wchar_t* key, mox::Status* status = nullptr) const override;
    const bool* getBoolArray(const wchar_t* key, std::size_t* count = nullptr,
                             mox::Status* status = nullptr) const override;
    const std::int32_t* getIntArray(const wchar_t* key, std::size_t* count = nullptr,
                                    mox::Status* status = nullptr) const override;
    const double* getFloatArray(const wchar_t* key, std::size_t* count = nullptr,
                                mox::Status* status = nullptr) const override;
    const wchar_t* const* getStringArray(const wchar_t* key, std::size_t* count = nullptr,
                                         mox::Status* status = nullptr) const override;
    wchar_t* searchKey(const wchar_t* project, const wchar_t* query, wchar_t* result, std::size_t* resultSize,
                       mox::Status* status = nullptr) const override;

    // mox::Object
    char* toXML(char* buffer, std::size_t* capacity, mox::Status* status = nullptr) const override;

    // moxx::ResolveMap
    moxx::URIPtr resolveKey(const std::wstring& key) const override;
    std::vector<std::wstring> getKeysForURI(moxx::URIPtr uri) const override;
    std::wstring searchKey(const std::wstring& project, const std::wstring& query) const override;

    // The search of the rule builtins: the joined text and the key list, shared with the search
    // cache. Failures are thrown.
    SearchResult searchKeyResult(const std::wstring& project, const std::wstring& query) const;

    const MapEntryTable& getEntries() const { return entries; }
    // The entries as a builder holds them.
    EntryTable copyEntries() const;
    const ResolveMapImpl* getDownstream() const { return downstream; }
    // The XML form written into out (downstream map first).
    void writeXML(std::string& out) const;

private:
    friend class KeySearch;

    // An own entry, or null.
    const MapEntry* findOwnEntry(std::wstring_view key) const;
    moxx::URIPtr cachedURI(const MapEntry& entry) const;

    MapEntryTable entries;
    std::unordered_multimap<InternedString, InternedString, InternedTextHash, InternedTextEqual> reverseIndex;
    const ResolveMapImpl* const downstream;

    mutable std::mutex cacheLock;
    mutable bool keyListBuilt = false;
    mutable std::vector<const wchar_t*> keyList;
    mutable std::unordered_map<InternedString, moxx::URIPtr> uriCache;

    mutable std::mutex searchLock;
    mutable SearchCache searchCache;
};

} // namespace resources
