/*
 * Resolves keys to URIs from a table that is fixed at construction, and asks the downstream map
 * for keys it does not hold. The string lookups share one path: resolveKey finds the entry, and
 * cachedURI parses its URI on first use and keeps the object. A reverse index leads from a URI
 * string back to its keys. The URI cache and the key list are filled later from const methods,
 * which is why cacheLock guards them.
 */
#include "resources/ResolveMapImpl.h"

#include "moxx/StatusException.h"
#include "resources/URIImpl.h"
#include "util/ExceptionTranslator.h"
#include "util/OutString.h"
#include "util/XMLUtils.h"

#include <sstream>

namespace resources {

namespace {

void setStatus(mox::Status* status, mox::Status value) {
    if (status != nullptr)
        *status = value;
}

// Null keys are caller errors.
void requireKey(const wchar_t* key) {
    if (key == nullptr)
        throw moxx::StatusException(mox::STATUS_ILLEGAL_VALUE);
}

} // namespace

ResolveMapImpl::ResolveMapImpl(EntryTable table, const ResolveMapImpl* downstreamMap) : downstream(downstreamMap) {
    entries.reserve(table.size());
    // Each entry is built in place because its atomic slot can be neither copied nor moved. The
    // URI is moved out of the table; the key is const there and gets copied.
    for (auto& [key, uri] : table)
        entries.emplace(std::piecewise_construct, std::forward_as_tuple(key), std::forward_as_tuple(std::move(uri)));
    reverseIndex.reserve(entries.size());
    // Several keys may name the same URI string, so the index holds one pair for each key.
    for (const auto& [key, entry] : entries)
        reverseIndex.emplace(entry.uri, key);
}

// Copies keys and URI strings only; parsed URIs and the downstream entries are left out.
EntryTable ResolveMapImpl::copyEntries() const {
    EntryTable copy;
    copy.reserve(entries.size());
    for (const auto& [key, entry] : entries)
        copy.emplace(key, entry.uri);
    return copy;
}

ResolveMapImpl::~ResolveMapImpl() = default;

// The pointer stays valid as long as the map, since entries does not change after construction.
const MapEntry* ResolveMapImpl::findOwnEntry(std::wstring_view key) const {
    // Found by its text: the key is not interned for the lookup.
    const auto it = entries.find(key);
    return it == entries.end() ? nullptr : &it->second;
}

// Looks in three places: the entry's own slot without a lock, the cache by URI string under the
// lock, and last a fresh parse. The second step serves an entry whose URI string was already
// parsed for another key.
moxx::URIPtr ResolveMapImpl::cachedURI(const MapEntry& entry) const {
    // Cache slots never move or change once filled, so a slot this entry has seen is read as is.
    if (const moxx::URIPtr* slot = entry.cached.load(std::memory_order_acquire))
        return *slot;
    {
        std::lock_guard<std::mutex> lock(cacheLock);
        const auto it = uriCache.find(entry.uri);
        if (it != uriCache.end()) {
            // The release store pairs with the acquire load above: a thread that sees the pointer
            // also sees the finished URI object behind it.
            entry.cached.store(&it->second, std::memory_order_release);
            return it->second;
        }
    }
    // Parsed outside the lock; when another thread was quicker its object is the one kept, so
    // each URI string still has one object per map.
    moxx::URIPtr parsed = moxx::URI::create(entry.uri.get());
    std::lock_guard<std::mutex> lock(cacheLock);
    const moxx::URIPtr& kept = uriCache.emplace(entry.uri, std::move(parsed)).first->second;
    entry.cached.store(&kept, std::memory_order_release);
    return kept;
}

// The first map along the chain that has the key wins, so an own entry hides a downstream one with
// the same key. Null means that no map has it.
moxx::URIPtr ResolveMapImpl::resolveKey(const std::wstring& key) const {
    if (const MapEntry* entry = findOwnEntry(key))
        return cachedURI(*entry);
    return downstream != nullptr ? downstream->resolveKey(key) : nullptr;
}

std::vector<std::wstring> ResolveMapImpl::getKeysForURI(moxx::URIPtr uri) const {
    std::vector<std::wstring> keys;
    if (!uri)
        return keys;
    const std::wstring& text = uri->getWideString();
    const auto range = reverseIndex.equal_range(std::wstring_view(text));
    for (auto it = range.first; it != range.second; ++it)
        keys.push_back(it->second.get());
    // Downstream keys follow the own ones and are not compared with them, so a key can appear
    // twice.
    if (downstream != nullptr) {
        std::vector<std::wstring> more = downstream->getKeysForURI(uri);
        keys.insert(keys.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    // When the last map of the chain has no key for a builtin URI, the URI's text serves as its
    // key. The maps above then get a list that is not empty and do not add it again.
    if (keys.empty() && uri->getScheme() == moxx::URI::SCHEME_BUILTIN)
        keys.push_back(text);
    return keys;
}

// The list is built once and belongs to the map, as do the strings it points to, so the caller
// must not free them. They are the texts of the interned keys here and downstream, not copies.
const wchar_t* const* ResolveMapImpl::getKeys(std::size_t* count, mox::Status* status) const {
    try {
        if (count == nullptr) {
            setStatus(status, mox::STATUS_UNSPECIFIED_ERROR);
            return nullptr;
        }
        // Held while the downstream map takes its own lock. Locks are therefore taken from the top
        // of the chain down, and since a map gets its downstream map at construction, the chain
        // cannot lead back here.
        std::lock_guard<std::mutex> lock(cacheLock);
        if (!keyListBuilt) {
            // Downstream keys first; a key present in both maps appears twice.
            if (downstream != nullptr) {
                std::size_t n = 0;
                mox::Status downstreamStatus = mox::STATUS_OK;
                const wchar_t* const* downstreamKeys = downstream->getKeys(&n, &downstreamStatus);
                if (downstreamStatus != mox::STATUS_OK)
                    throw moxx::StatusException(downstreamStatus);
                // An empty downstream map returns null with n at 0, which makes an empty range.
                keyList.assign(downstreamKeys, downstreamKeys + n);
            }
            for (const auto& entry : entries)
                keyList.push_back(entry.first.get().c_str());
            keyListBuilt = true;
        }
        *count = keyList.size();
        setStatus(status, mox::STATUS_OK);
        // An empty list gives null with STATUS_OK and a count of 0, so callers must tell failure
        // by the status and not by the pointer.
        return keyList.empty() ? nullptr : keyList.data();
    } catch (...) {
        util::translateException("ResolveMapImpl::getKeys", status);
        return nullptr;
    }
}

// Resolves the key fully, so the first call for a key also parses and caches its URI.
bool ResolveMapImpl::hasKey(const wchar_t* key, mox::Status* status) const {
    try {
        // Has to come before resolveKey, because making a std::wstring from a null pointer is
        // undefined behaviour.
        requireKey(key);
        const bool found = resolveKey(key) != nullptr;
        setStatus(status, mox::STATUS_OK);
        return found;
    } catch (...) {
        util::translateException("ResolveMapImpl::hasKey", status);
        return false;
    }
}

mox::Attributable::PrimitiveType ResolveMapImpl::getType(const wchar_t* key, mox::Status* status) const {
    try {
        requireKey(key);
        if (resolveKey(key) == nullptr) {
            setStatus(status, mox::STATUS_KEY_NOT_FOUND);
            return PT_UNDEFINED;
        }
        setStatus(status, mox::STATUS_OK);
        return PT_STRING;
    } catch (...) {
        util::translateException("ResolveMapImpl::getType", status);
        return PT_UNDEFINED;
    }
}

const wchar_t* ResolveMapImpl::getString(const wchar_t* key, mox::Status* status) const {
    try {
        requireKey(key);
        // The text lives in the URI object of the cache of the map that holds the entry.
        const moxx::URIPtr uri = resolveKey(key);
        if (uri == nullptr) {
            setStatus(status, mox::STATUS_KEY_NOT_FOUND);
            return nullptr;
        }
        setStatus(status, mox::STATUS_OK);
        // The pointer outlives the local uri, since the cache slot still holds the object.
        return uri->getWideString().c_str();
    } catch (...) {
        util::translateException("ResolveMapImpl::getString", status);
        return nullptr;
    }
}

// A resolve map holds strings only.
bool ResolveMapImpl::getBool(const wchar_t*, mox::Status* status) const {
    // The key is not examined here or in the getters below, so even a null key gives
    // STATUS_KEY_NOT_FOUND.
    setStatus(status, mox::STATUS_KEY_NOT_FOUND);
    return false;
}

std::int32_t ResolveMapImpl::getInt(const wchar_t*, mox::Status* status) const {
    setStatus(status, mox::STATUS_KEY_NOT_FOUND);
    return 0;
}

double ResolveMapImpl::getFloat(const wchar_t*, mox::Status* status) const {
    setStatus(status, mox::STATUS_KEY_NOT_FOUND);
    return 0.0;
}

// The count is left untouched in the array getters.
const bool* ResolveMapImpl::getBoolArray(const wchar_t*, std::size_t*, mox::Status* status) const {
    setStatus(status, mox::STATUS_KEY_NOT_FOUND);
    return nullptr;
}

const std::int32_t* ResolveMapImpl::getIntArray(const wchar_t*, std::size_t*, mox::Status* status) const {
    setStatus(status, mox::STATUS_KEY_NOT_FOUND);
    return nullptr;
}

const double* ResolveMapImpl::getFloatArray(const wchar_t*, std::size_t*, mox::Status* status) const {
    setStatus(status, mox::STATUS_KEY_NOT_FOUND);
    return nullptr;
}

const wchar_t* const* ResolveMapImpl::getStringArray(const wchar_t*, std::size_t*, mox::Status* status) const {
    setStatus(status, mox::STATUS_KEY_NOT_FOUND);
    return nullptr;
}

// Appends to out and calls itself for the downstream map first, so the innermost map is written
// first and each level above wraps it in one more element.
void ResolveMapImpl::writeXML(std::string& out) const {
    if (downstream != nullptr) {
        out += "<DownstreamResolveMap>\n";
        downstream->writeXML(out);
        out += "\n\n</DownstreamResolveMap>\n";
    }
    std::ostringstream own;
    own << "<ResolveMap>";
    for (const auto& [key, entry] : entries)
        util::XMLUtils::writeStringAttribute(own, key.get().c_str(), entry.uri.get().c_str());
    own << "\n</ResolveMap>";
    out += own.str();
}

char* ResolveMapImpl::toXML(char* buffer, std::size_t* capacity, mox::Status* status) const {
    try {
        // The text is complete before the buffer is passed on, so an exception in writeXML leaves
        // the caller's buffer as it was.
        std::string text;
        writeXML(text);
        return util::deliverString(text, buffer, capacity, status);
    } catch (...) {
        util::translateException("ResolveMapImpl::toXML", status);
        return buffer;
    }
}

} // namespace resources
