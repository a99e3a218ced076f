#pragma once

#include "mox/API.h"
#include "mox/ContentType.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mox {
class Cache;
}

namespace moxx {

class CTString;
class Geometry;
class LBC;
class Material;
class ResolveMap;
class Table;
class Texture;
class URI;

// The one road from an asset key to decoded content. Each call turns the key into a URI with
// the resolve map (or parses the key itself when the map has none), looks for the content in
// the cache under the URI's text, and on a miss opens a stream through a stream adaptor and
// decodes it with the best decoder of the content type; the result is stored in the cache, so
// every later caller on any thread shares the same object. cache and resolveMap may be null.
// Warnings are appended to *warnings (null: dropped). Failures are exceptions; a failed decode
// is never cached.
//
// Misses of one kind are serialised: compiled rules, geometries, textures, and raw data with
// texts and tables each have one mutex. A decoder may resolve content of other kinds, but
// content of its own kind on the same thread fails with StatusException 21.
namespace DataBackend {

MOX_CORE_API std::shared_ptr<LBC> resolveLBC(mox::Cache* cache, const std::wstring& key, const ResolveMap* resolveMap);
MOX_CORE_API std::shared_ptr<Geometry> resolveGeometry(mox::Cache* cache, const std::wstring& key,
                                                       const ResolveMap* resolveMap, std::wstring* warnings);
// Never cached: decoded on every call; appended to materials in the decoder's order.
MOX_CORE_API void resolveMaterial(mox::Cache* cache, std::vector<std::shared_ptr<Material>>& materials,
                                  const std::wstring& key, const ResolveMap* resolveMap, std::wstring* warnings);
// With a cache, the texture returned lies over the cache's persistent blobs.
MOX_CORE_API std::shared_ptr<Texture> resolveTexture(mox::Cache* cache, const std::wstring& key,
                                                     const ResolveMap* resolveMap, std::wstring* warnings);
// Every byte of the stream; StatusException 11 for a stream that fails.
MOX_CORE_API std::shared_ptr<std::vector<std::uint8_t>>
resolveBinaryData(mox::Cache* cache, const std::wstring& key, const ResolveMap* resolveMap, std::wstring* warnings);
MOX_CORE_API std::shared_ptr<CTString> resolveText(mox::Cache* cache, const std::wstring& key,
                                                   const ResolveMap* resolveMap, std::wstring* warnings);
MOX_CORE_API std::shared_ptr<Table> resolveTable(mox::Cache* cache, const std::wstring& key,
                                                 const ResolveMap* resolveMap, std::wstring* warnings);
// Whether the cache holds content of that type under the URI's text; false for a null cache
// or an invalid URI.
MOX_CORE_API bool isCached(mox::Cache* cache, mox::ContentType type, const std::shared_ptr<URI>& uri);
// Appends every byte the URI names to out: no cache, no decoder.
MOX_CORE_API void readURI(const std::shared_ptr<URI>& uri, std::vector<std::uint8_t>& out);

} // namespace DataBackend

} // namespace moxx
