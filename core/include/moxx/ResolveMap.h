#pragma once

#include "mox/API.h"
#include "mox/ResolveMap.h"
#include "moxx/URI.h"

#include <memory>
#include <string>
#include <vector>

namespace moxx {

// The extension view of a resolve map: lookups that return parsed URIs, reverse lookup and key
// search; and the helpers that place the keys an asset names next to the asset's own key.
class MOX_CORE_API ResolveMap : public mox::ResolveMap {
public:
    using mox::ResolveMap::searchKey;

    // The URI of the key in this map or down its chain; null when no map has it. The object is
    // shared with the map's cache (an unparsable URI string gives an invalid URI object).
    virtual std::shared_ptr<URI> resolveKey(const std::wstring& key) const = 0;
    // Every key of this map and its chain whose URI string equals the URI's text. A builtin URI
    // that no entry names gives its own text as the only key.
    virtual std::vector<std::wstring> getKeysForURI(std::shared_ptr<URI> uri) const = 0;
    // The joined search result ("key;key;..."); failures are thrown.
    virtual std::wstring searchKey(const std::wstring& project, const std::wstring& query) const = 0;

    // The map's URI of the key, or the key itself parsed as a URI (also when map is null).
    static std::shared_ptr<URI> resolveKeyWithURIFallback(const ResolveMap* map, const std::wstring& key);
    // The key with its last "/"-separated segment replaced ("a/b/c.png", "d.png" -> "a/b/d.png").
    static std::wstring replaceLastKeySegment(const std::wstring& key, const std::wstring& segment);
    // A reference made inside the asset of baseKey, taken relative to that asset's folder; "."
    // and ".." segments are collapsed.
    static std::wstring anchorRelativeKey(const std::wstring& baseKey, const std::wstring& relativeKey);
    // The key of a resource embedded in a container: the container's key as folder. An embedded
    // key that climbs out of its container throws StatusException 30.
    static std::wstring anchorEmbeddedKey(const std::wstring& containerKey, const std::wstring& embeddedKey);

protected:
    ResolveMap() = default;
    ResolveMap(const ResolveMap&) = default;
    ~ResolveMap() override = default;
};

} // namespace moxx
