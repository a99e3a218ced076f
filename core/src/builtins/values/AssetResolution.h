#pragma once

#include "util/mesh/CoreGeometryRef.h"

#include <memory>
#include <string>

namespace moxx {
class CTString;
class ResolveMap;
class Table;
class Texture;
class URI;
} // namespace moxx

class Processor;

// Asset names of the rule builtins turned into decoded content: the key search under the
// running rule's project, and one resolver per content kind over the derivation's caches. A
// resolver never fails the rule: a missing or undecodable asset gives a fallback, one
// moxx::AssetError record per (project, name) and a rule error on every call.
namespace values {

// The first present candidate key: an absolute key ("/..." ) alone; with a project P,
// "/P/assets/key" then "/P/key"; without, "assets/key" then the key. Null and an empty
// resolvedKey when none is present (or there is no map).
std::shared_ptr<moxx::URI> findAssetKey(const moxx::ResolveMap* map, const std::wstring& key,
                                        const std::wstring& project, std::wstring& resolvedKey);
// As findAssetKey, except that "builtin:" names are their own key (sphere, cone, cylinder and
// the disks get their default tessellation).
std::shared_ptr<moxx::URI> resolveAssetKey(const moxx::ResolveMap* map, const std::wstring& project,
                                           const std::wstring& name, std::wstring& resolvedKey);

// Never null; the geometry resolver's fallback is the builtin unknown-asset geometry.
CoreGeometryRef resolveGeometryAsset(Processor& processor, const std::wstring& name);
std::shared_ptr<moxx::Texture> resolveTexture(Processor& processor, const std::wstring& name);
std::shared_ptr<moxx::CTString> resolveTextFile(Processor& processor, const std::wstring& name);
std::shared_ptr<moxx::Table> resolveTableFile(Processor& processor, const std::wstring& name);

// The fallbacks, one object each for the process.
const CoreGeometryRef& placeholderGeometry();
const std::shared_ptr<moxx::Texture>& placeholderTexture();
const std::shared_ptr<moxx::CTString>& emptyTextContent();
const std::shared_ptr<moxx::Table>& emptyTableContent();

} // namespace values
