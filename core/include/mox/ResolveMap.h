#pragma once

#include "mox/API.h"
#include "mox/Attributable.h"
#include "mox/Object.h"
#include "mox/Status.h"

#include <cstddef>

namespace mox {

// Maps asset keys (the names under which rule files and assets refer to assets) to URI strings.
// Every value is a string; a key the map lacks is looked up in its downstream map, and so on down
// the chain. A map never changes after it is made and may be read from any number of threads.
// Made by a ResolveMapBuilder or for a rule package, released with destroy().
class MOX_CORE_API ResolveMap : public Attributable, public Object {
public:
    // The keys of this map and its chain that match every token of the query, each followed by
    // ";", in case-insensitive order. At most *resultSize - 1 characters and a terminator are
    // copied; *resultSize becomes the text's length plus 1. Status 0 also when the text was cut,
    // so compare *resultSize with the capacity offered. A failure leaves an empty text, sets
    // *resultSize to 1 and returns null.
    virtual wchar_t* searchKey(const wchar_t* project, const wchar_t* query, wchar_t* result, std::size_t* resultSize,
                               Status* status = nullptr) const = 0;

protected:
    ResolveMap() = default;
    ResolveMap(const ResolveMap&) = default;
    ~ResolveMap() override = default;
};

// Collects key/URI entries and makes resolve maps of them. Not for concurrent use. Released with
// destroy().
class MOX_CORE_API ResolveMapBuilder : public Object {
public:
    static ResolveMapBuilder* create(Status* status = nullptr);
    // A builder holding a copy of the map's own entries (not those of its chain) and the map's
    // downstream map. Only maps made by this library are accepted (status 1 otherwise).
    static ResolveMapBuilder* createFromResolveMap(const ResolveMap* map, Status* status = nullptr);

    // A map with a copy of the entries and the current downstream map.
    virtual const ResolveMap* createResolveMap(Status* status = nullptr) const = 0;
    // A map that takes over the entries; the builder is then empty and has no downstream map.
    virtual const ResolveMap* createResolveMapAndReset(Status* status = nullptr) = 0;
    // Adds or replaces one entry (the last call wins). With isEmbeddedResource 0, a URI that
    // names a container asset also adds one entry per resource embedded in it, under the
    // container's key as folder. Null key or URI: status 1, nothing changes.
    virtual Status addEntry(const wchar_t* key, const wchar_t* uri, int isEmbeddedResource) = 0;
    // The map consulted for keys the new maps lack; null clears it. It must outlive every map
    // made with it, and be a map of this library (checked when a map is made).
    virtual Status setDownstreamResolveMap(const ResolveMap* downstream) = 0;

protected:
    ResolveMapBuilder() = default;
    ResolveMapBuilder(const ResolveMapBuilder&) = default;
    ~ResolveMapBuilder() override = default;
};

} // namespace mox
