/*
 * Counts the open decode scopes of each thread, and while that count is above 0 makes a URI that
 * names memory end in an exception.
 */
#include "resources/DecodeScope.h"

#include "moxx/LogFormatter.h"
#include "moxx/StatusException.h"

namespace resources {

namespace {

// A count rather than a flag keeps the outer scope active when an inner one ends. A new thread
// starts at 0, even when started inside a scope.
thread_local int decodeDepth = 0;

} // namespace

DecodeScope::DecodeScope() {
    ++decodeDepth;
}

DecodeScope::~DecodeScope() {
    --decodeDepth;
}

bool DecodeScope::active() {
    return decodeDepth > 0;
}

bool namesMemory(const moxx::URI& uri) {
    // Nesting is bounded by the URI parser, so this walk is too.
    for (const moxx::URI* u = &uri; u != nullptr; u = u->getNestedURI().get())
        if (u->getScheme() == moxx::URI::SCHEME_MEMORY)
            return true;
    return false;
}

void refuseMemoryInDecode(const moxx::URI& uri) {
    if (!DecodeScope::active() || !namesMemory(uri))
        return;
    moxx::LogError("Refused to resolve '%1%': asset data may not name memory URIs.") % uri.getUTF8String();
    throw moxx::StatusException(mox::STATUS_UNABLE_TO_RESOLVE);
}

std::shared_ptr<moxx::URI> keyToURI(const moxx::ResolveMap* map, const std::wstring& key) {
    if (map != nullptr)
        if (std::shared_ptr<moxx::URI> uri = map->resolveKey(key))
            return uri;
    // Reached when there is no map or it has no entry; a URI from the map returns above,
    // unchecked.
    std::shared_ptr<moxx::URI> uri = moxx::URI::create(key);
    refuseMemoryInDecode(*uri);
    return uri;
}

} // namespace resources
