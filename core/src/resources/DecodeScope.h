#pragma once

#include "moxx/ResolveMap.h"
#include "moxx/URI.h"

#include <memory>
#include <string>

namespace resources {

// Marks the current thread as working on asset data (a decoder's decode, rule execution) for
// its lifetime; scopes nest. Under it a key that no resolve-map entry holds is asset data
// parsed as a URI, and such a URI must never reach process memory.
class DecodeScope {
public:
    DecodeScope();
    ~DecodeScope();
    DecodeScope(const DecodeScope&) = delete;
    DecodeScope& operator=(const DecodeScope&) = delete;

    static bool active();
};

// Whether the URI or one nested in it has the scheme "memory".
bool namesMemory(const moxx::URI& uri);

// Under a DecodeScope, a URI that names memory is refused: an error line and
// moxx::StatusException 21 "Unable to resolve.". Outside one it passes.
void refuseMemoryInDecode(const moxx::URI& uri);

// The key's URI: the map's entry when it has one (always honoured), else the key parsed as a
// URI, refused under a DecodeScope when it names memory.
std::shared_ptr<moxx::URI> keyToURI(const moxx::ResolveMap* map, const std::wstring& key);

} // namespace resources
