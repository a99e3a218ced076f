// The XML form of the default cache's sub-caches and entries (toXML of the cache).

#include "resources/DefaultCache.h"

#include "util/XMLUtils.h"
#include "util/common/StringUtils.h"

#include <sstream>

namespace resources {

namespace {

// The value goes in unchanged, so text that may hold markup characters must be escaped by the
// caller.
void valueElement(std::string& out, const char* name, const std::string& value) {
    out.append("\n\t<").append(name).append(">").append(value).append("</").append(name).append(">");
}

template <typename T> void valueElement(std::string& out, const char* name, T value) {
    // The string made here selects the overload above, so the call does not recurse.
    valueElement(out, name, std::to_string(value));
}

void pointerElement(std::string& out, const char* name, const void* pointer) {
    // The XML helper writes to a stream while the document is built in a string, hence the detour.
    std::ostringstream s;
    util::XMLUtils::writePointerElement(s, name, pointer);
    out += s.str();
}

// Keys are escaped, so that any key text keeps the document well-formed.
void writeKeyMap(std::string& out, const std::unordered_map<std::wstring, std::uint64_t>& keys) {
    out += "\n<Key2IDMap>";
    // The map is unordered, so the order of the entries can differ between two dumps with the same
    // content. Compare them by key, not by position.
    for (const auto& [key, id] : keys) {
        out += "\n\t<Key2IDEntry>";
        valueElement(out, "key", util::StringUtils::toUTF8(util::XMLUtils::escape(key)));
        valueElement(out, "id", id);
        out += "\n\t</Key2IDEntry>";
    }
    out += "\n\t</Key2IDMap>";
}

} // namespace

void DefaultCache::ContentTypeCache::TransientEntry::writeXML(std::string& out, std::uint64_t id) const {
    out += "\n\t<TransientEntry>";
    valueElement(out, "id", id);
    // Writes the address of the blob, not its contents.
    pointerElement(out, "ptr", blob);
    valueElement(out, "RefCount", refCount);
    out += "\n\t</TransientEntry>";
}

// Uses the same element name as the other transient entry; a reader can tell them apart only by
// the persistentIds, which appear when the signature is not empty.
void DefaultCache::ContentTypeNR::TransientEntryNR::writeXML(std::string& out, std::uint64_t id) const {
    out += "\n\t<TransientEntry>";
    valueElement(out, "id", id);
    pointerElement(out, "ptr", blob);
    valueElement(out, "RefCount", refCount);
    if (!signature.empty()) {
        // Copied into a vector because the helper takes a pointer to contiguous 64-bit integers
        // and a count.
        std::vector<std::int64_t> ids(signature.begin(), signature.end());
        std::ostringstream s;
        util::XMLUtils::writeInt64ArrayAttribute(s, L"persistentIds", ids.data(), ids.size());
        out += s.str();
    }
    out += "\n\t</TransientEntry>";
}

// Takes no lock itself; PersistentCache::writeXML calls it with the cache's mutex held, which
// keeps the counts steady.
void DefaultCache::PersistentCache::PersistentEntry::writeXML(std::string& out, std::uint64_t id) const {
    out += "\n\t<PersistentEntry>";
    valueElement(out, "id", id);
    pointerElement(out, "ptr", ptr);
    valueElement(out, "size", size);
    valueElement(out, "lockCount", lockCount);
    valueElement(out, "refCount", refCount);
    out += "\n\t</PersistentEntry>";
}

void DefaultCache::PersistentCacheNR::PersistentEntryNR::writeXML(std::string& out, std::uint64_t id) const {
    out += "\n\t<PersistentEntry>";
    valueElement(out, "id", id);
    pointerElement(out, "ptr", ptr);
    valueElement(out, "size", size);
    valueElement(out, "lockCount", lockCount);
    valueElement(out, "refCount", refCount);
    // The hash is a number, not an address. It is cast to a pointer only to be printed in the same
    // form and is never dereferenced.
    pointerElement(out, "hash", reinterpret_cast<const void*>(static_cast<std::uintptr_t>(hash)));
    out += "\n\t</PersistentEntry>";
}

void DefaultCache::PersistentCache::writeXML(std::string& out) {
    // One lock spans both maps, so they show the same moment and the ids under the keys can be
    // matched with the entries that follow.
    std::lock_guard<std::mutex> lock(mutex);
    out += "\n<PersistentBlobCache>";
    valueElement(out, "PersistentBlobType", blobType);
    writeKeyMap(out, keyMap);
    out += "\n<ID2PersistentMap>";
    for (const auto& [id, entry] : idMap)
        entry->writeXML(out, id);
    out += "\n\t</ID2PersistentMap>";
    out += "\n</PersistentBlobCache>";
}

void DefaultCache::ContentTypeCache::writeXML(std::string& out, std::size_t contentType) {
    std::lock_guard<std::mutex> lock(mutex);
    // Without keys the sub-cache writes nothing at all, and its persistent caches are not visited
    // either.
    if (keyMap.empty())
        return;
    out += "\n<ContentTypeCache>";
    valueElement(out, "ContentType", contentType);
    out += "\n<TransientBlobCache>";
    writeKeyMap(out, keyMap);
    out += "\n<ID2TransientMap>";
    for (const auto& [id, entry] : idMap)
        entry->writeXML(out, id);
    out += "\n\t</ID2TransientMap>";
    // Persistent caches are locked after this sub-cache (lock order).
    for (const auto& cache : persistentCaches)
        cache->writeXML(out);
    // Closed only after the persistent caches, which are therefore nested inside this element.
    out += "\n</TransientBlobCache>";
    out += "\n</ContentTypeCache>";
}

} // namespace resources
